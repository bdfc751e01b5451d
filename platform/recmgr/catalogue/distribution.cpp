// The software-distribution agent's files: the stations, the log, the jobs and
// the completed jobs.
#include "platform/recmgr/catalogue.h"

namespace {

using recmgr::FieldType;
constexpr uint16_t X = recmgr::kExtendedType;

// The hardware inventory writes the station file; the agent reads one record
// by key 0, server and station (bytes 0-63).
const recmgr::CatalogueEntry kStation{{
    .number = 31,
    .record = "StationRecord",
    .length = 2312,
    .keys = {{{1, 64, X, recmgr::kTypeString}}},
    .fields = {{"server", 0, 32, FieldType::kText},
               {"station", 32, 32, FieldType::kText},
               {"stationId", 64, 4, FieldType::kInt},
               {"reserved68", 68, 128, FieldType::kHex},
               {"primaryUser", 196, 2116, FieldType::kText}},
}};

// Every key allows duplicates: job id, station id, and the low 16 bits of the time.
const recmgr::CatalogueEntry kLog{{
    .number = 41,
    .record = "DistributionLogRecord",
    .length = 13,
    .keys = {{{1, 4, X | recmgr::kDuplicates, recmgr::kTypeUnsigned}},
             {{5, 4, X | recmgr::kDuplicates, recmgr::kTypeUnsigned}},
             {{9, 2, X | recmgr::kDuplicates, recmgr::kTypeUnsigned}}},
    .fields = {{"jobId", 0, 4, FieldType::kInt},
               {"stationId", 4, 4, FieldType::kInt},
               {"time", 8, 4, FieldType::kInt},
               {"status", 12, 1, FieldType::kUnsigned}},
}};

// Key 0 the job id (autoincrement), key 1 the job name (unique).
const recmgr::CatalogueEntry kJob{{
    .number = 42,
    .record = "DistributionJobRecord",
    .length = 1134,
    .keys = {{{1, 4, X, recmgr::kTypeAutoIncrement}}, {{5, 40, X, recmgr::kTypeString}}},
    .fields = {{"jobId", 0, 4, FieldType::kInt},
               {"name", 4, 40, FieldType::kText},
               {"scriptFile", 44, 150, FieldType::kText},
               {"active", 194, 2, FieldType::kUnsigned},
               {"reserved196", 196, 2, FieldType::kHex},
               {"windowStart", 198, 4, FieldType::kInt},
               {"windowEnd", 202, 4, FieldType::kInt},
               {"reserved206", 206, 26, FieldType::kHex},
               {"groups", 232, 256, FieldType::kText},
               {"stations", 488, 512, FieldType::kInt, 128},
               {"prerequisites", 1000, 128, FieldType::kInt, 32},
               {"reserved1128", 1128, 2, FieldType::kHex},
               {"runOnce", 1130, 2, FieldType::kUnsigned},
               {"disabled", 1132, 2, FieldType::kUnsigned}},
}};

// One unique key over job id and station id together.
const recmgr::CatalogueEntry kDone{{
    .number = 43,
    .record = "DistributionDoneRecord",
    .length = 12,
    .keys = {{{1, 8, X, recmgr::kTypeUnsigned}}},
    .fields = {{"jobId", 0, 4, FieldType::kInt},
               {"stationId", 4, 4, FieldType::kInt},
               {"time", 8, 4, FieldType::kInt}},
}};

}  // namespace
