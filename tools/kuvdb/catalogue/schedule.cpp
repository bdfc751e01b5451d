// The scheduling agent's files: the scheduled jobs and the history of their runs.
#include "agents/sched/jobs.h"
#include "tools/kuvdb/catalogue.h"

namespace {

using kuvdb::FieldType;
constexpr uint16_t X = recmgr::kExtendedType;
constexpr uint16_t D = recmgr::kDuplicates;

// Key 0 the job name, key 1 the job group (a NUL-terminated text); both allow
// duplicates. The tools' own bytes follow the group.
const kuvdb::CatalogueEntry kScheduledJob{{
    .number = kScheduledJobFile,
    .record = "ScheduledJobRecord",
    .length = sizeof(ScheduledJobRecord),
    .keys = {{KUVDB_SEGMENT(ScheduledJobRecord, name, X | D, recmgr::kTypeString)},
             {KUVDB_SEGMENT(ScheduledJobRecord, group, X | D, recmgr::kTypeZString)}},
    .fields = {KUVDB_FIELD(ScheduledJobRecord, name, "name", FieldType::kText),
               KUVDB_FIELD(ScheduledJobRecord, kind, "kind", FieldType::kInt),
               KUVDB_FIELD(ScheduledJobRecord, command, "command", FieldType::kText),
               KUVDB_FIELD(ScheduledJobRecord, programText, "programText", FieldType::kText),
               KUVDB_FIELD(ScheduledJobRecord, recipients, "recipients", FieldType::kText),
               KUVDB_FIELD(ScheduledJobRecord, group, "group", FieldType::kText),
               KUVDB_FIELD(ScheduledJobRecord, toolData, "reserved546", FieldType::kHex),
               KUVDB_FIELD(ScheduledJobRecord, enabled, "enabled", FieldType::kInt),
               KUVDB_FIELD(ScheduledJobRecord, eventFlag, "eventFlag", FieldType::kInt),
               KUVDB_FIELD(ScheduledJobRecord, eventLevel, "eventLevel", FieldType::kInt),
               KUVDB_FIELD(ScheduledJobRecord, eventTag, "eventTag", FieldType::kText),
               KUVDB_FIELD(ScheduledJobRecord, repeatKind, "repeatKind", FieldType::kInt),
               KUVDB_FIELD(ScheduledJobRecord, hour, "hour", FieldType::kInt),
               KUVDB_FIELD(ScheduledJobRecord, minute, "minute", FieldType::kInt),
               KUVDB_FIELD(ScheduledJobRecord, afternoon, "afternoon", FieldType::kInt),
               KUVDB_FIELD(ScheduledJobRecord, weekday, "weekday", FieldType::kInt),
               KUVDB_FIELD(ScheduledJobRecord, month, "month", FieldType::kInt),
               KUVDB_FIELD(ScheduledJobRecord, day, "day", FieldType::kInt),
               KUVDB_FIELD(ScheduledJobRecord, year, "year", FieldType::kInt),
               KUVDB_FIELD(ScheduledJobRecord, nextRun, "nextRun", FieldType::kInt),
               KUVDB_FIELD(ScheduledJobRecord, runStart, "runStart", FieldType::kInt),
               KUVDB_FIELD(ScheduledJobRecord, lastEnd, "lastEnd", FieldType::kInt)},
}};

// Inserted only: key 0 the job name, key 1 the start, both with duplicates.
const kuvdb::CatalogueEntry kJobHistory{{
    .number = kJobHistoryFile,
    .record = "JobHistoryRecord",
    .length = sizeof(JobHistoryRecord),
    .keys = {{KUVDB_SEGMENT(JobHistoryRecord, name, X | D, recmgr::kTypeString)},
             {KUVDB_SEGMENT(JobHistoryRecord, start, X | D, recmgr::kTypeInteger)}},
    .fields = {KUVDB_FIELD(JobHistoryRecord, name, "name", FieldType::kText),
               KUVDB_FIELD(JobHistoryRecord, start, "start", FieldType::kInt),
               KUVDB_FIELD(JobHistoryRecord, end, "end", FieldType::kInt),
               KUVDB_FIELD(JobHistoryRecord, command, "command", FieldType::kText),
               KUVDB_FIELD(JobHistoryRecord, result, "result", FieldType::kInt)},
}};

}  // namespace
