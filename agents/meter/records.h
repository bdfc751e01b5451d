#pragma once
// Records of the metering files of a dataset. Integers are little-endian,
// texts NUL-terminated and zero-padded to their field's width, times signed
// 32-bit seconds since 1 January 1970.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "dataset/dataset.h"

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

// LoginRecord type of a running copy.
constexpr int32_t kLoginTypeInUse = 10;
// End time of a copy that still runs.
constexpr int32_t kLoginOpenEnd = 0x7FFFFFFF;
// Audit types.
constexpr int32_t kAuditClosed = 2;
constexpr int32_t kAuditSignature = 4;
constexpr int32_t kAuditLogout = 11;
constexpr int32_t kAuditReset = 12;
// ApplicationRecord status of a closed program.
constexpr int16_t kApplicationClosed = 1;
// ApplicationRecord project-code flags.
constexpr uint16_t kProjectCodePreset = 0x0001;
constexpr uint16_t kProjectCodeEnter = 0x0002;
constexpr uint16_t kProjectCodeListed = 0x0004;

#pragma pack(push, 1)

// File 12: one record per user id and server.
struct UserRecord {
    uint32_t userNumber;  // key 0, assigned by the record manager on insert
    char userId[128];     // key 1, duplicates (one record per server)
    char server[32];
    char groups[128];     // rewritten at every login
};

// File 13: one record per metered program.
struct ApplicationRecord {
    uint32_t applicationId;     // key 0
    char tag[32];               // key 1
    int16_t checkFiles;         // non-zero: compare the program's files at every counted start
    uint16_t projectCodeFlags;  // kProjectCode*
    int16_t status;             // kApplicationClosed, or open
    int16_t messageFlag;
    uint16_t reserved;
    int16_t freeCopies;
    uint8_t unused48[2];
    int16_t inUse;
    uint8_t unused52[30];
};

// File 14: the in-use record of one running copy.
struct LoginRecord {
    uint32_t userNumber;     // key 0 segment 1
    int32_t type;            // key 0 segment 2: always kLoginTypeInUse
    uint32_t applicationId;  // key 0 segment 3
    char station[32];
    char projectCode[32];
    int32_t startTime;
    int32_t endTime;         // kLoginOpenEnd while the copy runs
    uint8_t zero[194];
};

// File 19: the audit trail; the first 84 bytes are laid out as in LoginRecord.
struct AuditRecord {
    uint32_t userNumber;
    int32_t type;
    uint32_t applicationId;
    char station[32];
    char projectCode[32];
    int32_t startTime;
    int32_t endTime;
    uint8_t zero[176];
};

// File 16: the texts of one program.
struct ApplicationDetailRecord {
    uint32_t applicationId;  // key 0
    uint8_t unused4[64];
    char projectTemplate[32];  // the preset code, or the picture of the entry field
    char closedText[406];
    char launchMessage[128];
};

// File 17: the signature of one program file.
struct ScanTemplateRecord {
    uint32_t applicationId;  // key 0, duplicates
    uint8_t unused4[254];
    char path[128];          // at most 63 characters are used
    uint32_t size;
    uint16_t time;           // DOS packing
    uint16_t date;           // DOS packing
    uint8_t unused394[4];
    uint16_t checksum;       // FileChecksum
};

// File 9: one valid project code (written by an administration tool).
struct ProjectCodeRecord {
    uint32_t projectId;  // key 0
    char code[32];       // key 1: a code is valid when a record holds it
};

#pragma pack(pop)

static_assert(sizeof(ProjectCodeRecord) == 36 && offsetof(ProjectCodeRecord, code) == 4);

static_assert(sizeof(UserRecord) == 292);
static_assert(offsetof(UserRecord, userId) == 4 && offsetof(UserRecord, server) == 132 &&
              offsetof(UserRecord, groups) == 164);

static_assert(sizeof(ApplicationRecord) == 82);
static_assert(offsetof(ApplicationRecord, tag) == 4 && offsetof(ApplicationRecord, checkFiles) == 36 &&
              offsetof(ApplicationRecord, projectCodeFlags) == 38 && offsetof(ApplicationRecord, status) == 40 &&
              offsetof(ApplicationRecord, messageFlag) == 42 && offsetof(ApplicationRecord, reserved) == 44 &&
              offsetof(ApplicationRecord, freeCopies) == 46 && offsetof(ApplicationRecord, inUse) == 50 &&
              offsetof(ApplicationRecord, unused52) == 52);

static_assert(sizeof(LoginRecord) == 278);
static_assert(offsetof(LoginRecord, type) == 4 && offsetof(LoginRecord, applicationId) == 8 &&
              offsetof(LoginRecord, station) == 12 && offsetof(LoginRecord, projectCode) == 44 &&
              offsetof(LoginRecord, startTime) == 76 && offsetof(LoginRecord, endTime) == 80 &&
              offsetof(LoginRecord, zero) == 84);

static_assert(sizeof(AuditRecord) == 260);
static_assert(offsetof(AuditRecord, type) == 4 && offsetof(AuditRecord, applicationId) == 8 &&
              offsetof(AuditRecord, station) == 12 && offsetof(AuditRecord, projectCode) == 44 &&
              offsetof(AuditRecord, startTime) == 76 && offsetof(AuditRecord, endTime) == 80 &&
              offsetof(AuditRecord, zero) == 84);

static_assert(sizeof(ApplicationDetailRecord) == 634);
static_assert(offsetof(ApplicationDetailRecord, projectTemplate) == 68 &&
              offsetof(ApplicationDetailRecord, closedText) == 100 &&
              offsetof(ApplicationDetailRecord, launchMessage) == 506);

static_assert(sizeof(ScanTemplateRecord) == 400);
static_assert(offsetof(ScanTemplateRecord, path) == 258 && offsetof(ScanTemplateRecord, size) == 386 &&
              offsetof(ScanTemplateRecord, time) == 390 && offsetof(ScanTemplateRecord, date) == 392 &&
              offsetof(ScanTemplateRecord, checksum) == 398);
