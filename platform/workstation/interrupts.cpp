// What the simulated PC answers to the interrupts and ports its profile describes.
#include "platform/workstation/workstation.h"

namespace ws {

bool DefaultInterrupt(uint8_t intno, dos::Regs& r) {
    switch (intno) {
    case 0x2F:
        // IPX presence: AL = FFh when the profile loads IPX.
        if (r.ax == 0x7A00) {
            if (ProfileInt("network", "ipx", 0)) r.setAl(0xFF);
            return true;
        }
        return false;
    default:
        return false;
    }
}

uint8_t DefaultInPort(uint16_t port) {
    return 0xFF;  // an unconnected port
}

}  // namespace ws
