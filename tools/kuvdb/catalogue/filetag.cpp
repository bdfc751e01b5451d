// The file-tag file: the program paths the Windows monitor meters.
#include "agents/monitor/monitor.h"
#include "dataset/dataset.h"
#include "tools/kuvdb/catalogue.h"

namespace {

using kuvdb::FieldType;
constexpr uint16_t X = recmgr::kExtendedType;

// Key 0, the normalised path, is what a start looks up.
const kuvdb::CatalogueEntry kFileTag{{
    .number = kFileTagFile,
    .record = "FileTagRecord",
    .length = sizeof(talvorwn::FileTagRecord),
    .keys = {{KUVDB_SEGMENT(talvorwn::FileTagRecord, path, X, recmgr::kTypeZString)}},
    .fields = {KUVDB_FIELD(talvorwn::FileTagRecord, path, "path", FieldType::kText),
               KUVDB_FIELD(talvorwn::FileTagRecord, applicationId, "applicationId", FieldType::kUnsigned)},
}};

}  // namespace
