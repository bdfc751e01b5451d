// The event file: one record per posted event.
#include "platform/recmgr/catalogue.h"

namespace {

using recmgr::FieldType;
constexpr uint16_t X = recmgr::kExtendedType;

// Key 0 is tag, level, server, user id and station as stored (the first 226
// bytes), with duplicates: the same event may be posted many times.
const recmgr::CatalogueEntry kEvent{{
    .number = 21,
    .record = "EventRecord",
    .length = 882,
    .keys = {{{1, 226, X | recmgr::kDuplicates, recmgr::kTypeString}}},
    .fields = {{"tag", 0, 32, FieldType::kText},
               {"level", 32, 2, FieldType::kInt},
               {"server", 34, 32, FieldType::kText},
               {"userId", 66, 128, FieldType::kText},
               {"station", 194, 32, FieldType::kText},
               {"reserved226", 226, 6, FieldType::kHex},
               {"groups", 232, 128, FieldType::kText},
               {"note", 360, 128, FieldType::kText},
               {"startTime", 488, 4, FieldType::kInt},
               {"endTime", 492, 4, FieldType::kInt},
               {"reserved496", 496, 130, FieldType::kHex},
               {"user1", 626, 128, FieldType::kText},
               {"user2", 754, 128, FieldType::kText}},
}};

}  // namespace
