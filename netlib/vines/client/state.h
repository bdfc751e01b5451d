#pragma once
// The VINES client's state, shared by its sources.
#include <cstdint>

#include "netlib/vines/client.h"

struct VinesClientState {
    uint8_t interrupt = 0;         // 0 until looked up
    uint16_t handle = 0;           // the registration, 0 until obtained
    uint16_t socket = 0xFFFF;      // the client socket of requests (FFFFh: none)
    uint16_t replySize = 1500;
    uint16_t locateWait = 15;
    VinesSession shared{};         // opened on first use, never closed
    uint16_t decodeStatus = 0;
};
VinesClientState& VinesState();

// Big-endian words and 32-bit values of the client's requests and replies.
inline void VinesPutWord(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline uint16_t VinesWordAt(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
