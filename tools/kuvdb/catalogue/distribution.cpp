// The software-distribution agent's files: the stations, the log, the jobs and
// the completed jobs.
#include "agents/distrib/distrib.h"
#include "dataset/dataset.h"
#include "tools/kuvdb/catalogue.h"

namespace {

using kuvdb::FieldType;
constexpr uint16_t X = recmgr::kExtendedType;
constexpr uint16_t D = recmgr::kDuplicates;

// The hardware inventory writes the station file; the agent reads one record
// by key 0, server and station (the bytes before the station id).
const kuvdb::CatalogueEntry kStation{{
    .number = kStationFile,
    .record = "StationRecord",
    .length = sizeof(StationRecord),
    .keys = {{{1, uint16_t(offsetof(StationRecord, stationId)), X, recmgr::kTypeString}}},
    .fields = {KUVDB_FIELD(StationRecord, server, "server", FieldType::kText),
               KUVDB_FIELD(StationRecord, station, "station", FieldType::kText),
               KUVDB_FIELD(StationRecord, stationId, "stationId", FieldType::kInt),
               KUVDB_FIELD(StationRecord, reserved68, "reserved68", FieldType::kHex),
               KUVDB_FIELD(StationRecord, primaryUser, "primaryUser", FieldType::kText)},
}};

// Every key allows duplicates: job id, station id, and the low 16 bits of the time.
const kuvdb::CatalogueEntry kLog{{
    .number = kDistributionLogFile,
    .record = "DistributionLogRecord",
    .length = sizeof(DistributionLogRecord),
    .keys = {{KUVDB_SEGMENT(DistributionLogRecord, jobId, X | D, recmgr::kTypeUnsigned)},
             {KUVDB_SEGMENT(DistributionLogRecord, stationId, X | D, recmgr::kTypeUnsigned)},
             {{uint16_t(offsetof(DistributionLogRecord, time) + 1), 2, X | D, recmgr::kTypeUnsigned}}},
    .fields = {KUVDB_FIELD(DistributionLogRecord, jobId, "jobId", FieldType::kInt),
               KUVDB_FIELD(DistributionLogRecord, stationId, "stationId", FieldType::kInt),
               KUVDB_FIELD(DistributionLogRecord, time, "time", FieldType::kInt),
               KUVDB_FIELD(DistributionLogRecord, status, "status", FieldType::kUnsigned)},
}};

// Key 0 the job id (autoincrement), key 1 the job name (unique).
const kuvdb::CatalogueEntry kJob{{
    .number = kDistributionJobFile,
    .record = "DistributionJobRecord",
    .length = sizeof(DistributionJobRecord),
    .keys = {{KUVDB_SEGMENT(DistributionJobRecord, jobId, X, recmgr::kTypeAutoIncrement)},
             {KUVDB_SEGMENT(DistributionJobRecord, name, X, recmgr::kTypeString)}},
    .fields = {KUVDB_FIELD(DistributionJobRecord, jobId, "jobId", FieldType::kInt),
               KUVDB_FIELD(DistributionJobRecord, name, "name", FieldType::kText),
               KUVDB_FIELD(DistributionJobRecord, scriptFile, "scriptFile", FieldType::kText),
               KUVDB_FIELD(DistributionJobRecord, active, "active", FieldType::kUnsigned),
               KUVDB_FIELD(DistributionJobRecord, reserved196, "reserved196", FieldType::kHex),
               KUVDB_FIELD(DistributionJobRecord, windowStart, "windowStart", FieldType::kInt),
               KUVDB_FIELD(DistributionJobRecord, windowEnd, "windowEnd", FieldType::kInt),
               KUVDB_FIELD(DistributionJobRecord, reserved206, "reserved206", FieldType::kHex),
               KUVDB_FIELD(DistributionJobRecord, groups, "groups", FieldType::kText),
               KUVDB_FIELD(DistributionJobRecord, stations, "stations", FieldType::kInt),
               KUVDB_FIELD(DistributionJobRecord, prerequisites, "prerequisites", FieldType::kInt),
               KUVDB_FIELD(DistributionJobRecord, reserved1128, "reserved1128", FieldType::kHex),
               KUVDB_FIELD(DistributionJobRecord, runOnce, "runOnce", FieldType::kUnsigned),
               KUVDB_FIELD(DistributionJobRecord, disabled, "disabled", FieldType::kUnsigned)},
}};

// One unique key over job id and station id together (the bytes before the time).
const kuvdb::CatalogueEntry kDone{{
    .number = kDistributionDoneFile,
    .record = "DistributionDoneRecord",
    .length = sizeof(DistributionDoneRecord),
    .keys = {{{1, uint16_t(offsetof(DistributionDoneRecord, time)), X, recmgr::kTypeUnsigned}}},
    .fields = {KUVDB_FIELD(DistributionDoneRecord, jobId, "jobId", FieldType::kInt),
               KUVDB_FIELD(DistributionDoneRecord, stationId, "stationId", FieldType::kInt),
               KUVDB_FIELD(DistributionDoneRecord, time, "time", FieldType::kInt)},
}};

}  // namespace
