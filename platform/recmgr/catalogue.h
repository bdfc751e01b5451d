#pragma once
// The administration tool's catalogue: for each numbered dataset file it knows,
// the create specification and the record's field names.
//
// A record group adds its files in a file of its own under
// platform/recmgr/catalogue/ (built into kuvdb), with one static entry a file:
//
//   static const recmgr::CatalogueEntry kDone{{
//       .number = 43, .record = "DistributionDoneRecord", .length = 12,
//       .keys = {{{1, 8, recmgr::kExtendedType, recmgr::kTypeUnsigned}}},
//       .fields = {{"jobId", 0, 4, recmgr::FieldType::kInt}, ...},
//   }};
#include <cstdint>
#include <string>
#include <vector>

#include "platform/recmgr/filespec.h"

namespace recmgr {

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

// One key segment as the create specification gives it (position from 1).
struct SegmentDef {
    uint16_t position;
    uint16_t length;
    uint16_t flags;  // kDuplicates, kModifiable, kDescending, kExtendedType (kSegmented is added)
    uint8_t type;
};
using KeyDef = std::vector<SegmentDef>;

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

}  // namespace recmgr
