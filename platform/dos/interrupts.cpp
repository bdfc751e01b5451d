// Interrupt vectors of the simulated PC and the DOS services of interrupt 21h.
#include <array>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"
#include "platform/workstation/workstation.h"

namespace dos {
namespace {

// A resident program's vector (SetResidentVector).
struct Resident {
    bool installed = false;
    Vector vector;
    std::function<bool()> loaded;
};

struct Table {
    std::array<Vector, 256> vectors;
    std::array<bool, 256> set{};
    std::array<Resident, 256> resident;
    std::function<uint8_t(uint16_t)> ports;
};

Table& T() {
    static Table t;
    return t;
}

void Dos21(Regs& r) {
    switch (r.ah()) {
    case 0x30: {  // DOS version: AL major, AH minor
        int major = 0, minor = 0;
        ws::DosVersion(major, minor);
        r.ax = uint16_t((minor & 0xFF) << 8 | (major & 0xFF));
        r.bx = 0;
        r.cx = 0;
        return;
    }
    case 0x35: {  // get vector: ES:BX
        Vector v = GetVector(r.al());
        r.es = v.segment;
        r.bx = v.offset;
        return;
    }
    default:
        break;
    }
    if (ArenaInt21(r)) return;
    if (RedirectorInt21(r)) return;
    if (DiskInt21(r)) return;
    if (ws::DefaultInterrupt(0x21, r)) return;  // devices the profile loads
    r.carry = true;
    r.ax = 1;  // invalid function
}

}  // namespace

Vector GetVector(uint8_t intno) {
    Table& t = T();
    if (t.set[intno]) return t.vectors[intno];
    const Resident& res = t.resident[intno];
    if (res.installed) return !res.loaded || res.loaded() ? res.vector : Vector{};
    Vector v;
    ws::DefaultVector(intno, v.segment, v.offset, v.before);
    return v;
}

void SetVector(uint8_t intno, Vector v) {
    Table& t = T();
    t.vectors[intno] = std::move(v);
    t.set[intno] = true;
}

void ResetVectors() {
    Table& t = T();
    t.vectors = {};
    t.set = {};
}

void Int86(uint8_t intno, Regs& r) {
    Table& t = T();
    if (t.set[intno]) {
        if (t.vectors[intno].handler) t.vectors[intno].handler(r);
        return;
    }
    if (t.resident[intno].installed) {
        if (t.resident[intno].vector.handler) t.resident[intno].vector.handler(r);
        return;
    }
    if (intno == 0x21) {
        Dos21(r);
        return;
    }
    ws::DefaultInterrupt(intno, r);
}

uint8_t InPort(uint16_t port) {
    Table& t = T();
    return t.ports ? t.ports(port) : ws::DefaultInPort(port);
}

void SetResidentVector(uint8_t intno, Vector v, std::function<bool()> loaded) {
    Resident& res = T().resident[intno];
    res.installed = true;
    res.vector = std::move(v);
    res.loaded = std::move(loaded);
}

void SetPortScript(std::function<uint8_t(uint16_t)> fn) { T().ports = std::move(fn); }

}  // namespace dos
