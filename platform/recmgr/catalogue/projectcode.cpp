// The project-code file: one record per valid project code.
#include "platform/recmgr/catalogue.h"

namespace {

using recmgr::FieldType;
constexpr uint16_t X = recmgr::kExtendedType;

// Key 0 numbers the codes (assigned on insert); key 1, the code, is what a start looks up.
const recmgr::CatalogueEntry kProjectCode{{
    .number = 9,
    .record = "ProjectCodeRecord",
    .length = 36,
    .keys = {{{1, 4, X, recmgr::kTypeAutoIncrement}}, {{5, 32, X, recmgr::kTypeZString}}},
    .fields = {{"projectId", 0, 4, FieldType::kUnsigned}, {"code", 4, 32, FieldType::kText}},
}};

}  // namespace
