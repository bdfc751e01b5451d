// The metering files: users, programs, in-use records, program texts,
// program-file signatures and the audit trail.
#include "platform/recmgr/catalogue.h"

namespace {

using recmgr::FieldType;
constexpr uint16_t X = recmgr::kExtendedType;
constexpr uint16_t D = recmgr::kDuplicates;

const recmgr::CatalogueEntry kUser{{
    .number = 12,
    .record = "UserRecord",
    .length = 292,
    .keys = {{{1, 4, X, recmgr::kTypeAutoIncrement}}, {{5, 128, X | D, recmgr::kTypeZString}}},
    .fields = {{"userNumber", 0, 4, FieldType::kUnsigned},
               {"userId", 4, 128, FieldType::kText},
               {"server", 132, 32, FieldType::kText},
               {"groups", 164, 128, FieldType::kText}},
}};

const recmgr::CatalogueEntry kApplication{{
    .number = 13,
    .record = "ApplicationRecord",
    .length = 82,
    .keys = {{{1, 4, X, recmgr::kTypeUnsigned}}, {{5, 32, X, recmgr::kTypeZString}}},
    .fields = {{"applicationId", 0, 4, FieldType::kUnsigned},
               {"tag", 4, 32, FieldType::kText},
               {"checkFiles", 36, 2, FieldType::kInt},
               {"projectCodeFlags", 38, 2, FieldType::kUnsigned},
               {"status", 40, 2, FieldType::kInt},
               {"messageFlag", 42, 2, FieldType::kInt},
               {"reserved44", 44, 2, FieldType::kHex},
               {"freeCopies", 46, 2, FieldType::kInt},
               {"unused48", 48, 2, FieldType::kHex},
               {"inUse", 50, 2, FieldType::kInt},
               {"unused52", 52, 30, FieldType::kHex}},
}};

// Key 0 of the in-use and audit files: user number, type, application id.
const recmgr::KeyDef kUserTypeApplication = {{1, 4, X | D, recmgr::kTypeUnsigned},
                                             {5, 4, X | D, recmgr::kTypeUnsigned},
                                             {9, 4, X | D, recmgr::kTypeUnsigned}};

const recmgr::CatalogueEntry kLogin{{
    .number = 14,
    .record = "LoginRecord",
    .length = 278,
    // Key 1, the station, serves the walks over every record.
    .keys = {kUserTypeApplication, {{13, 32, X | D, recmgr::kTypeZString}}},
    .fields = {{"userNumber", 0, 4, FieldType::kUnsigned},
               {"type", 4, 4, FieldType::kInt},
               {"applicationId", 8, 4, FieldType::kUnsigned},
               {"station", 12, 32, FieldType::kText},
               {"projectCode", 44, 32, FieldType::kText},
               {"startTime", 76, 4, FieldType::kInt},
               {"endTime", 80, 4, FieldType::kInt},
               {"zero84", 84, 194, FieldType::kHex}},
}};

const recmgr::CatalogueEntry kApplicationDetail{{
    .number = 16,
    .record = "ApplicationDetailRecord",
    .length = 634,
    .keys = {{{1, 4, X, recmgr::kTypeUnsigned}}},
    .fields = {{"applicationId", 0, 4, FieldType::kUnsigned},
               {"unused4", 4, 64, FieldType::kHex},
               {"projectTemplate", 68, 32, FieldType::kText},
               {"closedText", 100, 406, FieldType::kText},
               {"launchMessage", 506, 128, FieldType::kText}},
}};

const recmgr::CatalogueEntry kScanTemplate{{
    .number = 17,
    .record = "ScanTemplateRecord",
    .length = 400,
    .keys = {{{1, 4, X | D, recmgr::kTypeUnsigned}}},
    .fields = {{"applicationId", 0, 4, FieldType::kUnsigned},
               {"unused4", 4, 254, FieldType::kHex},
               {"path", 258, 128, FieldType::kText},
               {"size", 386, 4, FieldType::kUnsigned},
               {"time", 390, 2, FieldType::kUnsigned},
               {"date", 392, 2, FieldType::kUnsigned},
               {"unused394", 394, 4, FieldType::kHex},
               {"checksum", 398, 2, FieldType::kUnsigned}},
}};

const recmgr::CatalogueEntry kAudit{{
    .number = 19,
    .record = "AuditRecord",
    .length = 260,
    .keys = {kUserTypeApplication},
    .fields = {{"userNumber", 0, 4, FieldType::kUnsigned},
               {"type", 4, 4, FieldType::kInt},
               {"applicationId", 8, 4, FieldType::kUnsigned},
               {"station", 12, 32, FieldType::kText},
               {"projectCode", 44, 32, FieldType::kText},
               {"startTime", 76, 4, FieldType::kInt},
               {"endTime", 80, 4, FieldType::kInt},
               {"zero84", 84, 176, FieldType::kHex}},
}};

}  // namespace
