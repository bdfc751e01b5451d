// What the simulated PC answers to the interrupts and ports its profile describes.
//
// [hardware] cpu, video, math, game, mouse, ems, extended, memory and
// [network] ipx, vines, netbios, adapter (see the README). Without a profile the
// PC is a 486 with a math chip, VGA colour, a mouse, extended memory, no EMS and
// 640 KB, on no network.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <time.h>

#include "platform/workstation/netbios.h"
#include "platform/workstation/workstation.h"

namespace ws {
namespace {

// What a display adapter answers: the display combination code of interrupt
// 10h AX=1A00h (-1: not supported), the EGA information of AH=12h BL=10h (-1:
// no EGA BIOS, else BH), the equipment word's bits 4-5, and the Hercules
// identification in bits 4-6 of port 3BAh (-1: no retrace bit that changes).
struct Adapter {
    const char* name;
    int dcc;
    int ega;
    int equipment;
    int hercules;
};

constexpr Adapter kAdapters[] = {
    {"NONE", -1, -1, 0, -1},      {"MONO", -1, -1, 3, -1},    {"HGC", -1, -1, 3, 0x00},
    {"HGCPLUS", -1, -1, 3, 0x10}, {"HGCOTHER", -1, -1, 3, 0x50}, {"CGA", -1, -1, 2, -1},
    {"EGA", -1, 0, 0, -1},        {"EGAMONO", -1, 1, 0, -1},  {"MCGA", 0x0C, -1, 2, -1},
    {"MCGAMONO", 0x0B, -1, 2, -1}, {"VGA", 0x08, 0, 0, -1},   {"VGAMONO", 0x07, 1, 3, -1},
};

const Adapter& Video() {
    std::string name = ProfileString("hardware", "video", "VGA");
    for (const Adapter& a : kAdapters)
        if (::strcasecmp(a.name, name.c_str()) == 0) return a;
    return kAdapters[10];  // VGA
}

// A driver or device that is there (1) or not (0).
bool Present(const char* section, const char* key, long def) { return ProfileInt(section, key, def, 0, 1) != 0; }

bool Flag(const char* key, long def) { return Present("hardware", key, def); }

// The VINES client's interrupt ([network] vines, hexadecimal 60-66), 0 when none.
int VinesInterrupt() { return int(ProfileInt("network", "vines", 0, 0, 0xFF, 16)); }

bool NetBiosLoaded() { return Present("network", "netbios", 0); }

// The adapter's address ([network] adapter, twelve hexadecimal digits).
void AdapterAddress(uint8_t out[6]) {
    static const uint8_t kDefault[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    std::memcpy(out, kDefault, 6);
    std::string v = ProfileString("network", "adapter", "");
    if (v.size() != 12) return;
    for (char c : v)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return;
    for (int i = 0; i < 6; ++i) out[i] = uint8_t(std::strtol(v.substr(size_t(i) * 2, 2).c_str(), nullptr, 16));
}

constexpr uint16_t kEmsHandle = 0x07FE;  // the handle an open of the EMS device gets

void NetBios(dos::Regs& r) {
    auto* ncb = static_cast<netbios::Ncb*>(r.ptr);
    if (!ncb) return;
    uint8_t rc = netbios::kRcInvalidCommand;
    if (ncb->command == netbios::kAdapterStatus) {
        if (ncb->callname[0] != '*') {
            rc = netbios::kRcTimeout;  // no remote adapters on this network
        } else {
            uint8_t answer[netbios::kAdapterStatusSize] = {};
            AdapterAddress(answer);
            answer[6] = 3;  // major version
            uint16_t n = ncb->length < sizeof answer ? ncb->length : uint16_t(sizeof answer);
            if (r.ptr2 && n) std::memcpy(r.ptr2, answer, n);
            ncb->length = n;
            rc = n < sizeof answer ? netbios::kRcIncomplete : netbios::kRcOk;
        }
    }
    ncb->retcode = rc;
    ncb->cmdCplt = rc;
    r.setAl(rc);
}

}  // namespace

bool DefaultVector(uint8_t intno, uint16_t& segment, uint16_t& offset, uint8_t before[4]) {
    std::memset(before, 0, 4);
    bool set = false;
    if (intno == 0x5C) set = NetBiosLoaded();
    else if (intno == 0x33) set = Flag("mouse", 1);
    else if (intno == 0x67) set = Flag("ems", 0);
    int vines = VinesInterrupt();
    if (vines && intno == vines) {
        set = true;
        std::memcpy(before, "BANV", 4);
    }
    if (!set) return false;
    segment = uint16_t(0xC000 + intno * 0x10);
    offset = 0x0104;
    return true;
}

uint32_t LoadFlags(uint32_t value) {
    std::string cpu = ProfileString("hardware", "cpu", "80486");
    value |= 0x0002;  // bit 1 always reads as 1
    if (cpu == "8086" || cpu == "8088" || cpu == "80186" || cpu == "80188")
        return (value & 0x0FFF) | 0xF000;  // bits 12-15 stuck at 1
    if (cpu == "80286") return value & 0x0FFF;  // real mode: bits 12-15 stuck at 0
    if (cpu == "80386") return value & 0x00037FFF;  // no alignment-check bit
    return value & 0x003F7FFF;
}

bool DefaultInterrupt(uint8_t intno, dos::Regs& r) {
    switch (intno) {
    case 0x10: {  // video BIOS
        const Adapter& a = Video();
        if (r.ax == 0x1A00) {
            if (a.dcc >= 0) {
                r.setAl(0x1A);
                r.bx = uint16_t(a.dcc);
            }
            return true;
        }
        if (r.ah() == 0x12 && r.bl() == 0x10) {
            if (a.ega >= 0) {
                r.setBh(uint8_t(a.ega));
                r.setBl(3);  // 256 KB
                r.cx = 0x0009;
            }
            return true;
        }
        return false;
    }
    case 0x11: {  // equipment word
        uint16_t w = 0x0001;  // a floppy drive
        if (Flag("math", 1)) w |= 0x0002;
        w |= uint16_t(Video().equipment << 4);
        if (Flag("game", 0)) w |= 0x1000;
        r.ax = w;
        return true;
    }
    case 0x12:  // conventional memory in KB
        r.ax = uint16_t(ProfileInt("hardware", "memory", 640, 0, 640));
        return true;
    case 0x15:
        if (r.ah() == 0x88) {  // extended memory in KB
            long kb = ProfileInt("hardware", "extended", 3072, 0, 0xFFFF);
            if (kb > 0) {
                r.ax = uint16_t(kb);
                r.carry = false;
            } else {
                r.setAh(0x86);
                r.carry = true;
            }
            return true;
        }
        return false;
    case 0x21:
        // The EMS driver's device: open, IOCTL device information, close.
        if (r.ax == 0x3D00 && r.ptr && ::strcasecmp(static_cast<const char*>(r.ptr), "EMMXXXX0") == 0) {
            if (Flag("ems", 0)) {
                r.ax = kEmsHandle;
                r.carry = false;
            } else {
                r.ax = 2;  // file not found
                r.carry = true;
            }
            return true;
        }
        if (r.bx == kEmsHandle && (r.ax == 0x4400 || r.ah() == 0x3E) && Flag("ems", 0)) {
            if (r.ax == 0x4400) r.dx = 0x0080;  // a character device
            r.carry = false;
            return true;
        }
        return false;
    case 0x2F:
        // IPX presence: AL = FFh when the profile loads IPX.
        if (r.ax == 0x7A00) {
            if (Present("network", "ipx", 0)) r.setAl(0xFF);
            return true;
        }
        // The VINES software's announcement: BL = its interrupt (BX = 0 asks).
        if (r.ax == 0xD701 && r.bx == 0) {
            r.setBl(uint8_t(VinesInterrupt()));
            return true;
        }
        // A program that waits gives up the rest of its time slice.
        if (r.ax == 0x1680) {
            timespec ts{0, 10 * 1000 * 1000};
            ::nanosleep(&ts, nullptr);
            r.setAl(0);
            return true;
        }
        // The resident kernel's probe (BX = CX = 0, DS:SI its name): AX = FFFFh
        // when the profile loads it ([resident] kernel).
        if (r.ax == 0x5453 && r.bx == 0 && r.cx == 0) {
            const char* name = static_cast<const char*>(r.ptr);
            if (Present("resident", "kernel", 0) && name && std::strcmp(name, "QOTRIMUX") == 0)
                r.ax = 0xFFFF;
            return true;
        }
        return false;
    case 0x33:  // mouse driver reset
        if (r.ax == 0x0000 && Flag("mouse", 1)) {
            r.ax = 0xFFFF;
            r.bx = 2;
            return true;
        }
        return false;
    case 0x5C:
        if (!NetBiosLoaded()) return false;
        NetBios(r);
        return true;
    case 0x67:  // EMS status
        if (r.ah() == 0x40 && Flag("ems", 0)) {
            r.setAh(0);
            return true;
        }
        return false;
    default:
        return false;
    }
}

uint8_t DefaultInPort(uint16_t port) {
    if (port == 0x3BA) {
        const Adapter& a = Video();
        if (a.equipment != 3) return 0xFF;  // no monochrome adapter
        if (a.hercules < 0) return 0x00;    // retrace bit never changes
        static unsigned reads = 0;
        ++reads;
        return uint8_t(((reads / 8) & 1 ? 0x80 : 0x00) | a.hercules);
    }
    return 0xFF;  // an unconnected port
}

}  // namespace ws
