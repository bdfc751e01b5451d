#pragma once
// The NetBIOS network control block, as interrupt 5Ch takes it (Regs::ptr).
// The block's buffer address field keeps its place; the buffer itself travels
// as Regs::ptr2, the far pointer the field stands for.
#include <cstddef>
#include <cstdint>

namespace netbios {

#pragma pack(push, 1)
struct Ncb {
    uint8_t command;
    uint8_t retcode;
    uint8_t lsn;
    uint8_t num;
    uint32_t buffer;       // far address of the buffer (see Regs::ptr2)
    uint16_t length;
    char callname[16];
    char name[16];
    uint8_t rto;
    uint8_t sto;
    uint32_t post;
    uint8_t lanaNum;
    uint8_t cmdCplt;
    uint8_t reserve[14];
};
#pragma pack(pop)
static_assert(sizeof(Ncb) == 64);
static_assert(offsetof(Ncb, buffer) == 4 && offsetof(Ncb, length) == 8);
static_assert(offsetof(Ncb, callname) == 10 && offsetof(Ncb, cmdCplt) == 49);

constexpr uint8_t kAdapterStatus = 0x33;   // ADAPTER STATUS, wait
constexpr uint8_t kInvalidCommand = 0x7F;  // answered with 03h by a present NetBIOS
constexpr uint8_t kRcOk = 0x00;
constexpr uint8_t kRcInvalidCommand = 0x03;
constexpr uint8_t kRcTimeout = 0x05;
constexpr uint8_t kRcIncomplete = 0x06;
constexpr uint8_t kRcPending = 0xFF;
constexpr uint16_t kAdapterStatusSize = 60;  // the fixed part of the answer

}  // namespace netbios
