// Interrupt vectors of the simulated PC and the DOS services of interrupt 21h.
#include <array>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"
#include "platform/workstation/workstation.h"

namespace dos {
namespace {

struct Table {
    std::array<Vector, 256> vectors;
    std::array<bool, 256> set{};
    std::function<uint8_t(uint16_t)> ports;
    ResidentRecordManager recmgr;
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
        Table& t = T();
        if (r.al() == 0x7B && !t.set[0x7B] && t.recmgr.present) {
            bool loaded = t.recmgr.present();
            r.es = loaded ? 0x1000 : 0;
            r.bx = loaded ? 0x33 : 0;
            return;
        }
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
    if (ws::DefaultInterrupt(0x21, r)) return;  // devices the profile loads
    r.carry = true;
    r.ax = 1;  // invalid function
}

}  // namespace

Vector GetVector(uint8_t intno) {
    Table& t = T();
    if (t.set[intno]) return t.vectors[intno];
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
    if (intno == 0x21) {
        Dos21(r);
        return;
    }
    if (intno == 0x7B && t.recmgr.serve) {
        t.recmgr.serve(r);
        return;
    }
    ws::DefaultInterrupt(intno, r);
}

uint8_t InPort(uint16_t port) {
    Table& t = T();
    return t.ports ? t.ports(port) : ws::DefaultInPort(port);
}

void SetResidentRecordManager(const ResidentRecordManager& rm) { T().recmgr = rm; }

void SetPortScript(std::function<uint8_t(uint16_t)> fn) { T().ports = std::move(fn); }

}  // namespace dos
