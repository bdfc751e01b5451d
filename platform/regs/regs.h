#pragma once
// Register set of a simulated interrupt or BIOS call. It depends on nothing:
// the DOS layer's calls take it, and so do the answers that the workstation
// profile gives for the hardware and drivers it describes, below the DOS layer.
#include <cstdint>

namespace dos {

struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
    bool carry = false;
    // Stands in for the far pointer a call passes or returns (DS:DX, DS:SI, ES:BX, ...).
    void* ptr = nullptr;
    // The second far pointer of calls that take two (ES:DI beside DS:SI).
    void* ptr2 = nullptr;

    uint8_t al() const { return uint8_t(ax & 0xFF); }
    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t bl() const { return uint8_t(bx & 0xFF); }
    uint8_t bh() const { return uint8_t(bx >> 8); }
    void setAl(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
    void setAh(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
    void setBl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
    void setBh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
};

}  // namespace dos
