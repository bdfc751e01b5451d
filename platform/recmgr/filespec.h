#pragma once
// The create specification of a record-manager file, and the order-preserving
// encoding of its keys.
//
// A create specification is a 16-byte file specification followed by one
// 16-byte block per key segment:
//   file:    0 record length, 2 page size, 4 number of keys, 6-9 record count
//            (0 at create), 10 file flags, 12-15 reserved
//   segment: 0 position (from 1), 2 length, 4 flags, 6-9 reserved, 10 extended
//            type, 11-15 reserved
// Numbers are little-endian. A key is its segments up to the first one without
// the segmented flag. Bytes after the last segment are ignored.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace recmgr {

#pragma pack(push, 1)
struct FileSpecBlock {
    uint16_t recordLength;
    uint16_t pageSize;
    uint16_t keyCount;
    uint32_t recordCount;
    uint16_t fileFlags;
    uint8_t reserved[4];
};
struct SegmentBlock {
    uint16_t position;  // counted from 1
    uint16_t length;
    uint16_t flags;
    uint32_t reserved;
    uint8_t type;
    uint8_t reserved2[5];
};
#pragma pack(pop)
static_assert(sizeof(FileSpecBlock) == 16);
static_assert(offsetof(FileSpecBlock, recordCount) == 6);
static_assert(offsetof(FileSpecBlock, fileFlags) == 10);
static_assert(sizeof(SegmentBlock) == 16);
static_assert(offsetof(SegmentBlock, flags) == 4);
static_assert(offsetof(SegmentBlock, type) == 10);

// Segment flags.
constexpr uint16_t kDuplicates = 0x01;
constexpr uint16_t kModifiable = 0x02;
constexpr uint16_t kSegmented = 0x10;
constexpr uint16_t kDescending = 0x40;
constexpr uint16_t kExtendedType = 0x100;
constexpr uint16_t kKnownSegmentFlags = kDuplicates | kModifiable | kSegmented | kDescending | kExtendedType;

// Segments of all keys together, so that stat's answer stays within 4096 bytes.
constexpr size_t kMaxSegments = 255;

// Extended types.
enum SegmentType : uint8_t {
    kTypeString = 0,
    kTypeInteger = 1,
    kTypeZString = 11,
    kTypeUnsigned = 14,
    kTypeAutoIncrement = 15,
};

struct Segment {
    uint16_t offset;  // from 0
    uint16_t length;
    uint16_t flags;
    uint8_t type;     // kTypeString when the segment has no extended type
};

struct Key {
    std::vector<Segment> segments;
    uint16_t length = 0;       // sum of the segment lengths
    bool duplicates = false;
    bool modifiable = false;
    bool autoIncrement = false;  // a single autoincrement segment
};

struct FileSpec {
    uint16_t recordLength = 0;
    uint16_t pageSize = 0;
    uint16_t fileFlags = 0;
    std::vector<Key> keys;
};

// Reads and checks a create specification; returns a record-manager status.
int16_t ParseFileSpec(const uint8_t* spec, size_t length, FileSpec& out);
// The create specification in its block form (record count 0), as stored and as stat returns it.
std::vector<uint8_t> SerializeFileSpec(const FileSpec& spec);

// The key's bytes as the caller sees them: its segments' record bytes, in order.
void ExtractKey(const Key& key, const uint8_t* record, uint8_t* out);
// Bytes that sort by memcmp as the record manager orders keys (types, descending
// segments), from a key in the caller's form. out holds key.length bytes.
void EncodeKey(const Key& key, const uint8_t* keyBytes, uint8_t* out);

// The value of a little-endian signed integer of 1 to 8 bytes.
int64_t ReadSigned(const uint8_t* p, size_t length);
void WriteSigned(uint8_t* p, size_t length, int64_t value);

}  // namespace recmgr
