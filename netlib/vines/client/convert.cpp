// The character conversions between the PC's code page 437 and the
// network's ISO 8859-1, for the bytes 80h-FFh (the others never change).
#include "netlib/vines/client/transport.h"

namespace {

// Code page 437's bytes 80h-FFh in ISO 8859-1; 0 where it has no such character.
constexpr uint8_t kPcToIso[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // 80h
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x00, 0x00,  // 90h
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x00, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // A0h
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                                  // B0h boxes
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                                  // C0h
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                                  // D0h
    0x00, 0xDF, 0x00, 0x00, 0x00, 0x00, 0xB5, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // E0h
    0x00, 0xB1, 0x00, 0x00, 0x00, 0x00, 0xF7, 0x00, 0xB0, 0x00, 0xB7, 0x00, 0x00, 0xB2, 0x00, 0xA0,  // F0h
};

// The accented letters of code page 437 without their accents; 01h for every other byte.
constexpr char kUnaccented[129] =
    "CueaaaaceeeiiiAA"  // 80h
    "E\1\1ooouuyOU\1\1\1\1\1"  // 90h
    "aiounN\1\1\1\1\1\1\1\1\1\1"  // A0h
    "\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1"
    "\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1"
    "\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1"
    "\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1"
    "\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1";

struct Tables {
    uint8_t isoToPc[128];
    Tables() {
        for (uint8_t& b : isoToPc) b = '?';  // no such character on the PC
        for (int pc = 0; pc < 128; ++pc)
            if (kPcToIso[pc]) isoToPc[kPcToIso[pc] - 0x80] = uint8_t(0x80 + pc);
    }
};

const Tables& T() {
    static const Tables t;
    return t;
}

}  // namespace

void VinesConvert(uint16_t kind, VinesText direction, char* text) {
    if (!text || kind != 1) return;  // every session of the system is of kind 1
    for (auto* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        if (*p < 0x80) continue;
        switch (direction) {
        case VinesText::SentName: *p = static_cast<unsigned char>(kUnaccented[*p - 0x80]); break;
        case VinesText::ReceivedName: *p = T().isoToPc[*p - 0x80]; break;
        case VinesText::PcToIso: *p = kPcToIso[*p - 0x80] ? kPcToIso[*p - 0x80] : '?'; break;
        }
    }
}
