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
    kOpGetNextExtended = 36,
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
    case kOpGetNextExtended:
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

// ---- Get next extended (36) ------------------------------------------------------
// A filtered get-next along the position block's key path, walked by the record
// manager. The data buffer holds a descriptor, and the answer replaces it:
//
//   header     ExtendedHeader: the descriptor's length in bytes, and "EG" (the walk
//              begins after the current record) or "UC" (with the current record)
//   filter     ExtendedFilter, then termCount terms: an ExtendedTerm followed by its
//              value (length bytes, or with kCompareWithField the 2-byte offset of
//              the record's field to compare with)
//   extractor  ExtendedExtractor, then fieldCount ExtendedFields: the bytes of each
//              record to return
//
// The answer is a 2-byte record count, then per record an ExtendedRecord header and
// the extracted fields' bytes. Terms join left to right, AND before OR. The status
// says why the walk ended: 0 with recordCount records (or a full data buffer), 9 at
// the end of the key path, 60 after rejectCount rejected records (0: no limit), 64
// at the first record that fails the filter's equality terms on the leading
// segments of the key (when there is no OR), whatever the answer holds. The cursor
// stays on the last record looked at. A lock bias locks the last record returned.
#pragma pack(push, 1)
struct ExtendedHeader {
    uint16_t length;
    char kind[2];
};
struct ExtendedFilter {
    uint16_t rejectCount;
    uint16_t termCount;
};
struct ExtendedTerm {
    uint8_t type;        // a key segment's extended type
    uint16_t length;
    uint16_t offset;     // from 0
    uint8_t comparison;  // ExtendedComparison, plus kCompareWithField
    uint8_t connector;   // ExtendedConnector
};
struct ExtendedExtractor {
    uint16_t recordCount;
    uint16_t fieldCount;
};
struct ExtendedField {
    uint16_t length;
    uint16_t offset;
};
struct ExtendedRecord {
    uint16_t length;    // bytes of the record's extracted fields
    uint32_t position;  // physical position
};
#pragma pack(pop)
static_assert(sizeof(ExtendedHeader) == 4 && sizeof(ExtendedFilter) == 4 && sizeof(ExtendedTerm) == 7);
static_assert(sizeof(ExtendedExtractor) == 4 && sizeof(ExtendedField) == 4 && sizeof(ExtendedRecord) == 6);

enum ExtendedComparison : uint8_t {
    kCompareEqual = 1,
    kCompareGreater = 2,
    kCompareLess = 3,
    kCompareNotEqual = 4,
    kCompareGreaterOrEqual = 5,
    kCompareLessOrEqual = 6,
};
constexpr uint8_t kCompareWithField = 32;
enum ExtendedConnector : uint8_t { kConnectLast = 0, kConnectAnd = 1, kConnectOr = 2 };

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
