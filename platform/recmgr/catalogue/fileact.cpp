// The file-activity file: one record per transferred capture record.
#include "platform/recmgr/catalogue.h"

namespace {

using recmgr::FieldType;

// Records are only ever inserted, so the file has no key.
const recmgr::CatalogueEntry kFileActivity{{
    .number = 30,
    .record = "FileActivityRecord",
    .length = 526,
    .keys = {},
    .fields = {{"path", 0, 192, FieldType::kText},
               {"operation", 192, 4, FieldType::kInt},
               {"server", 196, 32, FieldType::kText},
               {"userId", 228, 128, FieldType::kText},
               {"station", 356, 32, FieldType::kText},
               {"groups", 388, 128, FieldType::kText},
               {"startTime", 516, 4, FieldType::kInt},
               {"endTime", 520, 4, FieldType::kInt},
               {"reserved524", 524, 2, FieldType::kHex}},
}};

}  // namespace
