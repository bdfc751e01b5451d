#pragma once
// What travels between a caller and the record-manager server: the operation
// codes, the layout of the caller's position block, and the request and reply
// frames on the server's socket.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace recmgr {

// ---- Operations -----------------------------------------------------------------
enum Op : int16_t {
    kOpOpen = 0,
    kOpClose = 1,
    kOpInsert = 2,
    kOpUpdate = 3,
    kOpDelete = 4,
    kOpGetEqual = 5,
    kOpGetNext = 6,
    kOpGetPrevious = 7,
    kOpGetGreater = 8,
    kOpGetGreaterOrEqual = 9,
    kOpGetLess = 10,
    kOpGetLessOrEqual = 11,
    kOpGetFirst = 12,
    kOpGetLast = 13,
    kOpCreate = 14,
    kOpStat = 15,
    kOpGetPosition = 22,
    kOpGetDirect = 23,
    kOpStepNext = 24,
    kOpStop = 25,
    kOpVersion = 26,
    kOpStepFirst = 33,
    kOpStepLast = 34,
    kOpStepPrevious = 35,
};
constexpr int16_t kKeyOnlyBias = 50;
constexpr int16_t kLockWaitBias = 100;
constexpr int16_t kLockNoWaitBias = 200;

enum class LockKind : uint8_t { kNone, kWait, kNoWait };

struct DecodedOp {
    bool valid = false;
    int16_t base = 0;   // operation without its biases
    bool keyOnly = false;
    LockKind lock = LockKind::kNone;
};

constexpr bool IsKeyedGet(int16_t base) { return base >= kOpGetEqual && base <= kOpGetLast; }
constexpr bool IsStep(int16_t base) {
    return base == kOpStepNext || (base >= kOpStepFirst && base <= kOpStepPrevious);
}
// Gets that read a key value from the key buffer.
constexpr bool TakesKey(int16_t base) {
    return base == kOpGetEqual || (base >= kOpGetGreater && base <= kOpGetLessOrEqual);
}

// Splits a biased operation code; invalid for codes and biases the record manager does not know.
inline DecodedOp DecodeOp(int16_t op) {
    DecodedOp d;
    if (op < 0) return d;
    int lock = op / 100;
    int rest = op % 100;
    if (lock > 2) return d;
    d.lock = lock == 1 ? LockKind::kWait : lock == 2 ? LockKind::kNoWait : LockKind::kNone;
    if (rest >= kKeyOnlyBias) {
        d.keyOnly = true;
        rest -= kKeyOnlyBias;
        if (!IsKeyedGet(int16_t(rest))) return d;
    }
    d.base = int16_t(rest);
    switch (d.base) {
    case kOpOpen: case kOpClose: case kOpInsert: case kOpUpdate: case kOpDelete:
    case kOpCreate: case kOpStat: case kOpGetPosition: case kOpStop: case kOpVersion:
        if (d.lock != LockKind::kNone) return d;
        break;
    case kOpGetDirect:
        break;
    default:
        if (!IsKeyedGet(d.base) && !IsStep(d.base)) return d;
    }
    d.valid = true;
    return d;
}

// ---- Position block -------------------------------------------------------------
constexpr size_t kPositionBlockSize = 128;
constexpr size_t kMaxKeys = 96;
constexpr size_t kMaxKeyLength = 255;
constexpr uint32_t kPositionMagic = 0x4250564B;  // "KVPB"

enum Where : uint8_t {
    kNowhere = 0,          // no record read yet
    kOnRecord = 1,         // record holds the current (or just deleted) record
    kBeforeFirst = 2,      // before the first record of the key path
    kAfterLast = 3,        // after the last record of the key path
    kBeforeFirstStep = 4,  // before the first record in physical order
    kAfterLastStep = 5,    // after the last record in physical order
};

// The record manager's state in the first bytes of the caller's 128-byte block.
// A byte copy of the block is an independent cursor on the same open file.
#pragma pack(push, 1)
struct PositionState {
    uint32_t magic;
    uint32_t instance;   // the server that opened the file
    uint32_t handle;     // the open file, within the session that opened it
    uint32_t reserved;
    int64_t record;      // physical position (row id) of the current record
    int16_t keyNumber;   // current key path
    uint8_t where;       // Where
    uint8_t keyCount;
    uint8_t keyLength[kMaxKeys];  // length of each key, for the caller's key buffers
    uint8_t pad[4];
};
#pragma pack(pop)
static_assert(sizeof(PositionState) == kPositionBlockSize);
static_assert(offsetof(PositionState, record) == 16);
static_assert(offsetof(PositionState, keyNumber) == 24);
static_assert(offsetof(PositionState, keyLength) == 28);

inline PositionState LoadPosition(const void* block) {
    PositionState s;
    std::memcpy(&s, block, sizeof s);
    return s;
}
inline void StorePosition(void* block, const PositionState& s) { std::memcpy(block, &s, sizeof s); }

// ---- Frames ------------------------------------------------------------------------
constexpr uint32_t kRequestMagic = 0x3151564B;  // "KVQ1"
constexpr uint32_t kReplyMagic = 0x3152564B;    // "KVR1"
constexpr size_t kMaxPath = 4096;               // open and create carry a host path
constexpr uint8_t kFramePosition = 0x01;        // a position block follows the header

#pragma pack(push, 1)
// Request: header, [position block], key bytes, data bytes.
struct RequestHeader {
    uint32_t magic;
    int16_t operation;
    int8_t keyNumber;
    uint8_t flags;
    uint16_t dataLength;  // the caller's data length (buffer size of a read)
    uint16_t dataBytes;   // data bytes that follow
    uint16_t keyBytes;    // key bytes (or path bytes) that follow
    uint16_t reserved;
};
// Reply: header, [position block], key bytes, data bytes.
struct ReplyHeader {
    uint32_t magic;
    int16_t status;
    uint16_t dataLength;  // the data length the caller gets back
    uint16_t dataBytes;
    uint8_t keyBytes;
    uint8_t flags;
};
#pragma pack(pop)
static_assert(sizeof(RequestHeader) == 16);
static_assert(sizeof(ReplyHeader) == 12);

constexpr size_t kMaxRequest = sizeof(RequestHeader) + kPositionBlockSize + kMaxPath + 65535;
constexpr size_t kMaxReply = sizeof(ReplyHeader) + kPositionBlockSize + kMaxKeyLength + 65535;

// The answer of operation 26.
#pragma pack(push, 1)
struct VersionInfo {
    uint16_t version;
    uint16_t revision;
    char kind;  // 'L': a local server
};
#pragma pack(pop)
static_assert(sizeof(VersionInfo) == 5);
constexpr uint16_t kVersion = 1;
constexpr uint16_t kRevision = 0;

}  // namespace recmgr
