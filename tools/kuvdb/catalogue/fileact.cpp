// The file-activity file: one record per transferred capture record.
#include "agents/fileact/transfer.h"
#include "tools/kuvdb/catalogue.h"

namespace {

using kuvdb::FieldType;

// Records are only ever inserted, so the file has no key.
const kuvdb::CatalogueEntry kFileActivity{{
    .number = FileActivityFileNumber,
    .record = "FileActivityRecord",
    .length = sizeof(FileActivityRecord),
    .keys = {},
    .fields = {KUVDB_FIELD(FileActivityRecord, path, "path", FieldType::kText),
               KUVDB_FIELD(FileActivityRecord, operation, "operation", FieldType::kInt),
               KUVDB_FIELD(FileActivityRecord, server, "server", FieldType::kText),
               KUVDB_FIELD(FileActivityRecord, userId, "userId", FieldType::kText),
               KUVDB_FIELD(FileActivityRecord, station, "station", FieldType::kText),
               KUVDB_FIELD(FileActivityRecord, groups, "groups", FieldType::kText),
               KUVDB_FIELD(FileActivityRecord, startTime, "startTime", FieldType::kInt),
               KUVDB_FIELD(FileActivityRecord, endTime, "endTime", FieldType::kInt),
               KUVDB_FIELD(FileActivityRecord, reserved, "reserved524", FieldType::kHex)},
}};

}  // namespace
