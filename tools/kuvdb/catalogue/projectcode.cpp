// The project-code file: one record per valid project code.
#include "agents/meter/meter.h"
#include "tools/kuvdb/catalogue.h"

namespace {

using kuvdb::FieldType;
constexpr uint16_t X = recmgr::kExtendedType;

// Key 0 numbers the codes (assigned on insert); key 1, the code, is what a start looks up.
const kuvdb::CatalogueEntry kProjectCode{{
    .number = kProjectCodeFile,
    .record = "ProjectCodeRecord",
    .length = sizeof(ProjectCodeRecord),
    .keys = {{KUVDB_SEGMENT(ProjectCodeRecord, projectId, X, recmgr::kTypeAutoIncrement)},
             {KUVDB_SEGMENT(ProjectCodeRecord, code, X, recmgr::kTypeZString)}},
    .fields = {KUVDB_FIELD(ProjectCodeRecord, projectId, "projectId", FieldType::kUnsigned),
               KUVDB_FIELD(ProjectCodeRecord, code, "code", FieldType::kText)},
}};

}  // namespace
