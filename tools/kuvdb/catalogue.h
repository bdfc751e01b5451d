#pragma once
// The administration tool's catalogue: for each numbered dataset file it knows,
// the create specification and the record's field names.
//
// A record group adds its files in a file of its own under tools/kuvdb/catalogue/
// (built into kuvdb), with one static entry a file. Offsets and widths come from
// the record structure itself; the entry gives each field's name and type:
//
//   static const kuvdb::CatalogueEntry kEvent{{
//       .number = kEventFile, .record = "EventRecord", .length = sizeof(EventRecord),
//       .keys = {{KUVDB_SEGMENT(EventRecord, tag, recmgr::kExtendedType, recmgr::kTypeString)}},
//       .fields = {KUVDB_FIELD(EventRecord, tag, "tag", kuvdb::FieldType::kText), ...},
//   }};
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/recmgr/filespec.h"

namespace kuvdb {

enum class FieldType {
    kText,      // NUL-terminated, zero-padded; JSON string (bytes as U+0000-U+00FF)
    kInt,       // signed little-endian, 1, 2, 4 or 8 bytes; JSON number
    kUnsigned,  // unsigned little-endian; JSON number
    kHex,       // raw bytes; JSON string of hex digits
};

struct FieldDef {
    const char* name;
    uint16_t offset;
    uint16_t length;  // the whole field; an array's elements are length / count bytes each
    FieldType type;
    uint16_t count = 1;  // more than 1: a JSON array of that many numbers
};

// The field of a record structure's member: its offset and size, and for a
// number array its element count. Texts are char arrays; numbers are integers
// or arrays of them; hex takes any member.
template <typename Member, FieldType type>
constexpr FieldDef MakeField(const char* name, size_t offset) {
    using Element = std::remove_all_extents_t<Member>;
    constexpr bool number = type == FieldType::kInt || type == FieldType::kUnsigned;
    static_assert(type != FieldType::kText || (std::is_array_v<Member> && std::is_same_v<Element, char>),
                  "a text field is a char array");
    static_assert(!number || std::is_integral_v<Element>, "a number field is an integer or an array of integers");
    return {name, uint16_t(offset), uint16_t(sizeof(Member)), type,
            uint16_t(number ? sizeof(Member) / sizeof(Element) : 1)};
}
#define KUVDB_FIELD(Record, member, name, type) \
    ::kuvdb::MakeField<decltype(Record::member), type>(name, offsetof(Record, member))

// One key segment as the create specification gives it (position from 1).
struct SegmentDef {
    uint16_t position;
    uint16_t length;
    uint16_t flags;  // recmgr::kDuplicates, kModifiable, kDescending, kExtendedType (kSegmented is added)
    uint8_t type;
};
using KeyDef = std::vector<SegmentDef>;
// A key segment over the whole of a record structure's member.
#define KUVDB_SEGMENT(Record, member, flags, type) \
    ::kuvdb::SegmentDef{uint16_t(offsetof(Record, member) + 1), uint16_t(sizeof(Record::member)), flags, type}

struct FileDef {
    int16_t number = 0;
    const char* record = "";
    uint16_t length = 0;
    uint16_t pageSize = 4096;
    uint16_t fileFlags = 0;
    std::vector<KeyDef> keys;
    std::vector<FieldDef> fields;
};

// Adds a file to the catalogue (a static object per file).
struct CatalogueEntry {
    explicit CatalogueEntry(FileDef def);
};

// Every file added, by number.
const std::vector<FileDef>& Catalogue();
const FileDef* FindCatalogueFile(int16_t number);

// The create specification: 16-byte file specification, then 16 bytes per segment.
std::vector<uint8_t> CreateSpecOf(uint16_t recordLength, uint16_t pageSize, uint16_t fileFlags,
                                  const std::vector<KeyDef>& keys);

// A key as the command line gives it: segments joined by '+', each
// POSITION:LENGTH[:TYPE[:FLAGS]], TYPE one of string, integer, zstring, unsigned,
// autoinc (or its number), FLAGS letters d (duplicates), m (modifiable),
// r (descending). Returns false with a message.
bool ParseKeyText(const std::string& text, KeyDef& out, std::string& error);

// Checks the fields against the record length: inside it, not overlapping,
// widths their types allow. Returns false with a message.
bool CheckFields(const FileDef& def, std::string& error);

// One record as a JSON object of its named fields (one line, no line end).
std::string RecordToJson(const FileDef& def, const uint8_t* record);
// A JSON object of named fields into a record (missing fields are zero).
bool RecordFromJson(const FileDef& def, const std::string& line, std::vector<uint8_t>& record, std::string& error);

std::string ToHex(const uint8_t* bytes, size_t length);
bool FromHex(const std::string& text, std::vector<uint8_t>& out);

}  // namespace kuvdb
