// The metering files: users, programs, in-use records, program texts,
// program-file signatures and the audit trail.
#include "agents/meter/meter.h"
#include "tools/kuvdb/catalogue.h"

namespace {

using kuvdb::FieldType;
constexpr uint16_t X = recmgr::kExtendedType;
constexpr uint16_t D = recmgr::kDuplicates;

const kuvdb::CatalogueEntry kUser{{
    .number = kUserFile,
    .record = "UserRecord",
    .length = sizeof(UserRecord),
    .keys = {{KUVDB_SEGMENT(UserRecord, userNumber, X, recmgr::kTypeAutoIncrement)},
             {KUVDB_SEGMENT(UserRecord, userId, X | D, recmgr::kTypeZString)}},
    .fields = {KUVDB_FIELD(UserRecord, userNumber, "userNumber", FieldType::kUnsigned),
               KUVDB_FIELD(UserRecord, userId, "userId", FieldType::kText),
               KUVDB_FIELD(UserRecord, server, "server", FieldType::kText),
               KUVDB_FIELD(UserRecord, groups, "groups", FieldType::kText)},
}};

const kuvdb::CatalogueEntry kApplication{{
    .number = kApplicationFile,
    .record = "ApplicationRecord",
    .length = sizeof(ApplicationRecord),
    .keys = {{KUVDB_SEGMENT(ApplicationRecord, applicationId, X, recmgr::kTypeUnsigned)},
             {KUVDB_SEGMENT(ApplicationRecord, tag, X, recmgr::kTypeZString)}},
    .fields = {KUVDB_FIELD(ApplicationRecord, applicationId, "applicationId", FieldType::kUnsigned),
               KUVDB_FIELD(ApplicationRecord, tag, "tag", FieldType::kText),
               KUVDB_FIELD(ApplicationRecord, checkFiles, "checkFiles", FieldType::kInt),
               KUVDB_FIELD(ApplicationRecord, projectCodeFlags, "projectCodeFlags", FieldType::kUnsigned),
               KUVDB_FIELD(ApplicationRecord, status, "status", FieldType::kInt),
               KUVDB_FIELD(ApplicationRecord, messageFlag, "messageFlag", FieldType::kInt),
               KUVDB_FIELD(ApplicationRecord, reserved, "reserved44", FieldType::kHex),
               KUVDB_FIELD(ApplicationRecord, freeCopies, "freeCopies", FieldType::kInt),
               KUVDB_FIELD(ApplicationRecord, unused48, "unused48", FieldType::kHex),
               KUVDB_FIELD(ApplicationRecord, inUse, "inUse", FieldType::kInt),
               KUVDB_FIELD(ApplicationRecord, unused52, "unused52", FieldType::kHex)},
}};

// Key 0 of the in-use and audit files: user number, type, application id (the
// audit record's first 84 bytes are laid out as the in-use record's).
const kuvdb::KeyDef kUserTypeApplication = {KUVDB_SEGMENT(LoginRecord, userNumber, X | D, recmgr::kTypeUnsigned),
                                            KUVDB_SEGMENT(LoginRecord, type, X | D, recmgr::kTypeUnsigned),
                                            KUVDB_SEGMENT(LoginRecord, applicationId, X | D, recmgr::kTypeUnsigned)};

const kuvdb::CatalogueEntry kLogin{{
    .number = kLoginFile,
    .record = "LoginRecord",
    .length = sizeof(LoginRecord),
    // Key 1, the station, serves the walks over every record.
    .keys = {kUserTypeApplication, {KUVDB_SEGMENT(LoginRecord, station, X | D, recmgr::kTypeZString)}},
    .fields = {KUVDB_FIELD(LoginRecord, userNumber, "userNumber", FieldType::kUnsigned),
               KUVDB_FIELD(LoginRecord, type, "type", FieldType::kInt),
               KUVDB_FIELD(LoginRecord, applicationId, "applicationId", FieldType::kUnsigned),
               KUVDB_FIELD(LoginRecord, station, "station", FieldType::kText),
               KUVDB_FIELD(LoginRecord, projectCode, "projectCode", FieldType::kText),
               KUVDB_FIELD(LoginRecord, startTime, "startTime", FieldType::kInt),
               KUVDB_FIELD(LoginRecord, endTime, "endTime", FieldType::kInt),
               KUVDB_FIELD(LoginRecord, zero, "zero84", FieldType::kHex)},
}};

const kuvdb::CatalogueEntry kApplicationDetail{{
    .number = kApplicationDetailFile,
    .record = "ApplicationDetailRecord",
    .length = sizeof(ApplicationDetailRecord),
    .keys = {{KUVDB_SEGMENT(ApplicationDetailRecord, applicationId, X, recmgr::kTypeUnsigned)}},
    .fields = {KUVDB_FIELD(ApplicationDetailRecord, applicationId, "applicationId", FieldType::kUnsigned),
               KUVDB_FIELD(ApplicationDetailRecord, unused4, "unused4", FieldType::kHex),
               KUVDB_FIELD(ApplicationDetailRecord, projectTemplate, "projectTemplate", FieldType::kText),
               KUVDB_FIELD(ApplicationDetailRecord, closedText, "closedText", FieldType::kText),
               KUVDB_FIELD(ApplicationDetailRecord, launchMessage, "launchMessage", FieldType::kText)},
}};

const kuvdb::CatalogueEntry kScanTemplate{{
    .number = kScanTemplateFile,
    .record = "ScanTemplateRecord",
    .length = sizeof(ScanTemplateRecord),
    .keys = {{KUVDB_SEGMENT(ScanTemplateRecord, applicationId, X | D, recmgr::kTypeUnsigned)}},
    .fields = {KUVDB_FIELD(ScanTemplateRecord, applicationId, "applicationId", FieldType::kUnsigned),
               KUVDB_FIELD(ScanTemplateRecord, unused4, "unused4", FieldType::kHex),
               KUVDB_FIELD(ScanTemplateRecord, path, "path", FieldType::kText),
               KUVDB_FIELD(ScanTemplateRecord, size, "size", FieldType::kUnsigned),
               KUVDB_FIELD(ScanTemplateRecord, time, "time", FieldType::kUnsigned),
               KUVDB_FIELD(ScanTemplateRecord, date, "date", FieldType::kUnsigned),
               KUVDB_FIELD(ScanTemplateRecord, unused394, "unused394", FieldType::kHex),
               KUVDB_FIELD(ScanTemplateRecord, checksum, "checksum", FieldType::kUnsigned)},
}};

const kuvdb::CatalogueEntry kAudit{{
    .number = kAuditFile,
    .record = "AuditRecord",
    .length = sizeof(AuditRecord),
    .keys = {kUserTypeApplication},
    .fields = {KUVDB_FIELD(AuditRecord, userNumber, "userNumber", FieldType::kUnsigned),
               KUVDB_FIELD(AuditRecord, type, "type", FieldType::kInt),
               KUVDB_FIELD(AuditRecord, applicationId, "applicationId", FieldType::kUnsigned),
               KUVDB_FIELD(AuditRecord, station, "station", FieldType::kText),
               KUVDB_FIELD(AuditRecord, projectCode, "projectCode", FieldType::kText),
               KUVDB_FIELD(AuditRecord, startTime, "startTime", FieldType::kInt),
               KUVDB_FIELD(AuditRecord, endTime, "endTime", FieldType::kInt),
               KUVDB_FIELD(AuditRecord, zero, "zero84", FieldType::kHex)},
}};

}  // namespace
