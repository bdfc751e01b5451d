// The event file: one record per posted event.
#include "eventwriter/eventwriter.h"
#include "tools/kuvdb/catalogue.h"

namespace {

using kuvdb::FieldType;
constexpr uint16_t X = recmgr::kExtendedType;

// Key 0 is tag, level, server, user id and station as stored (the first 226
// bytes), with duplicates: the same event may be posted many times.
const kuvdb::CatalogueEntry kEvent{{
    .number = EventFileNumber,
    .record = "EventRecord",
    .length = sizeof(EventRecord),
    .keys = {{{1, EventKeyLength, X | recmgr::kDuplicates, recmgr::kTypeString}}},
    .fields = {KUVDB_FIELD(EventRecord, tag, "tag", FieldType::kText),
               KUVDB_FIELD(EventRecord, level, "level", FieldType::kInt),
               KUVDB_FIELD(EventRecord, server, "server", FieldType::kText),
               KUVDB_FIELD(EventRecord, userId, "userId", FieldType::kText),
               KUVDB_FIELD(EventRecord, station, "station", FieldType::kText),
               KUVDB_FIELD(EventRecord, reserved1, "reserved226", FieldType::kHex),
               KUVDB_FIELD(EventRecord, groups, "groups", FieldType::kText),
               KUVDB_FIELD(EventRecord, note, "note", FieldType::kText),
               KUVDB_FIELD(EventRecord, startTime, "startTime", FieldType::kInt),
               KUVDB_FIELD(EventRecord, endTime, "endTime", FieldType::kInt),
               KUVDB_FIELD(EventRecord, reserved2, "reserved496", FieldType::kHex),
               KUVDB_FIELD(EventRecord, user1, "user1", FieldType::kText),
               KUVDB_FIELD(EventRecord, user2, "user2", FieldType::kText)},
}};

}  // namespace
