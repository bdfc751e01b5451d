// Record-manager wrappers of the distribution files.
#include "agents/distrib/distfiles.h"

#include <cstring>
#include <ctime>

#include "dataset/btrv.h"
#include "dataset/naming.h"
#include "platform/dos/dos.h"

StationRecord g_stationRecord;

namespace {

constexpr int16_t kOpOpen = 0, kOpClose = 1, kOpInsert = 2, kOpGetEqual = 5, kOpGetNext = 6,
                  kOpGetFirst = 12, kOpCreate = 14;
constexpr int16_t kStatusFileLocked = 85;
constexpr std::time_t kLockWaitSeconds = 5;
constexpr size_t kKeySize = 255;

uint8_t g_jobBlock[128];
uint8_t g_logBlock[128];
uint8_t g_doneBlock[128];
uint8_t g_stationBlock[128];

int16_t Result(int16_t status) { return status == 0 ? 0 : kDistributionFileError; }

int16_t Open(uint8_t* block, const char* dataset, int16_t number, int16_t mode) {
    char name[kDatasetFileNameSize] = {};
    if (!MakeDatasetFileName(dataset ? dataset : "", name, "B", number)) return kDistributionFileError;
    const std::time_t start = dos::Now();
    std::time_t now = dos::Now();
    uint16_t length = 0;
    int16_t status = BTRV(kOpOpen, block, nullptr, &length, name, int8_t(mode));
    while (status == kStatusFileLocked && now - start < kLockWaitSeconds) {
        length = 0;
        status = BTRV(kOpOpen, block, nullptr, &length, name, int8_t(mode));
        now = dos::Now();
    }
    return Result(status);
}

int16_t Close(uint8_t* block) {
    uint16_t length = 0;
    return Result(BTRV(kOpClose, block, nullptr, &length, nullptr, 0));
}

int16_t Read(int16_t operation, uint8_t* block, void* record, uint16_t recordLength, void* key,
             int16_t keyNumber) {
    char scratch[kKeySize] = {};
    uint16_t length = recordLength;
    return Result(BTRV(operation, block, record, &length, key ? key : scratch, int8_t(keyNumber)));
}

int16_t Insert(uint8_t* block, void* record, uint16_t recordLength) {
    char key[kKeySize] = {};
    uint16_t length = recordLength;
    return Result(BTRV(kOpInsert, block, record, &length, key, 0));
}

// The create call's specification: the file, then one block per key segment.
#pragma pack(push, 1)
struct FileSpec {
    uint16_t recordLength;
    uint16_t pageSize;
    uint16_t keyCount;
    uint32_t recordCount;
    uint16_t fileFlags;
    uint8_t reserved[4];
};
struct KeySpec {
    uint16_t position;
    uint16_t length;
    uint16_t flags;
    uint32_t reserved;
    uint8_t extendedType;
    uint8_t reserved2[5];
};
struct CreateSpec {
    FileSpec file;
    KeySpec keys[3];
};
#pragma pack(pop)
static_assert(sizeof(FileSpec) == 16 && offsetof(FileSpec, recordCount) == 6 && offsetof(FileSpec, fileFlags) == 10);
static_assert(sizeof(KeySpec) == 16 && offsetof(KeySpec, flags) == 4 && offsetof(KeySpec, extendedType) == 10);

constexpr uint16_t kExtendedType = 0x100, kDuplicates = 0x01;
constexpr uint8_t kString = 0, kUnsignedBinary = 14, kAutoIncrement = 15;

int16_t Create(const char* dataset, int16_t number, const CreateSpec& spec) {
    char name[kDatasetFileNameSize] = {};
    if (!MakeDatasetFileName(dataset ? dataset : "", name, "B", number)) return kDistributionFileError;
    uint8_t block[128] = {};
    CreateSpec copy = spec;
    uint16_t length = uint16_t(sizeof(FileSpec) + spec.file.keyCount * sizeof(KeySpec));
    return Result(BTRV(kOpCreate, block, &copy, &length, name, 0));
}

CreateSpec Spec(uint16_t recordLength, uint16_t keyCount) {
    CreateSpec s;
    std::memset(&s, 0, sizeof s);
    s.file.recordLength = recordLength;
    s.file.pageSize = 4096;
    s.file.keyCount = keyCount;
    return s;
}

void SetKey(CreateSpec& s, int k, uint16_t position, uint16_t length, uint16_t flags, uint8_t type) {
    s.keys[k].position = position;
    s.keys[k].length = length;
    s.keys[k].flags = flags;
    s.keys[k].extendedType = type;
}

}  // namespace

// ---- JOB ---------------------------------------------------------------------------------

int16_t OpenJobFile(const char* dataset, int16_t mode) {
    return Open(g_jobBlock, dataset, kDistributionJobFile, mode);
}
int16_t CloseJobFile() { return Close(g_jobBlock); }
int16_t GetFirstJob(DistributionJobRecord* record) {
    return Read(kOpGetFirst, g_jobBlock, record, sizeof *record, nullptr, 0);
}
int16_t GetNextJob(DistributionJobRecord* record) {
    return Read(kOpGetNext, g_jobBlock, record, sizeof *record, nullptr, 0);
}
int16_t FindJob(DistributionJobRecord* record, void* key, int16_t keyNumber) {
    uint8_t walk[sizeof g_jobBlock];
    std::memcpy(walk, g_jobBlock, sizeof walk);
    int16_t result = Read(kOpGetEqual, g_jobBlock, record, sizeof *record, key, keyNumber);
    std::memcpy(g_jobBlock, walk, sizeof walk);
    return result;
}
int16_t InsertJob(DistributionJobRecord* record) { return Insert(g_jobBlock, record, sizeof *record); }
int16_t CreateJobFile(const char* dataset) {
    CreateSpec s = Spec(sizeof(DistributionJobRecord), 2);
    SetKey(s, 0, 1, 4, kExtendedType, kAutoIncrement);
    SetKey(s, 1, 5, 40, kExtendedType, kString);
    return Create(dataset, kDistributionJobFile, s);
}

// ---- LOG ---------------------------------------------------------------------------------

int16_t OpenLogFile(const char* dataset, int16_t mode) {
    return Open(g_logBlock, dataset, kDistributionLogFile, mode);
}
int16_t CloseLogFile() { return Close(g_logBlock); }
int16_t WriteLogRecord(int32_t jobId, int32_t stationId, uint8_t status) {
    DistributionLogRecord r;
    std::memset(&r, 0, sizeof r);
    r.jobId = jobId;
    r.stationId = stationId;
    r.time = int32_t(dos::Now());
    r.status = status;
    return Insert(g_logBlock, &r, sizeof r);
}
int16_t GetFirstLog(DistributionLogRecord* record) {
    return Read(kOpGetFirst, g_logBlock, record, sizeof *record, nullptr, 0);
}
int16_t GetNextLog(DistributionLogRecord* record) {
    return Read(kOpGetNext, g_logBlock, record, sizeof *record, nullptr, 0);
}
int16_t CreateLogFile(const char* dataset) {
    CreateSpec s = Spec(sizeof(DistributionLogRecord), 3);
    SetKey(s, 0, 1, 4, kExtendedType | kDuplicates, kUnsignedBinary);
    SetKey(s, 1, 5, 4, kExtendedType | kDuplicates, kUnsignedBinary);
    SetKey(s, 2, 9, 2, kExtendedType | kDuplicates, kUnsignedBinary);
    return Create(dataset, kDistributionLogFile, s);
}

// ---- DONE --------------------------------------------------------------------------------

int16_t OpenDoneFile(const char* dataset, int16_t mode) {
    return Open(g_doneBlock, dataset, kDistributionDoneFile, mode);
}
int16_t CloseDoneFile() { return Close(g_doneBlock); }
int16_t FindDoneRecord(DistributionDoneRecord* record, void* key, int16_t keyNumber) {
    return Read(kOpGetEqual, g_doneBlock, record, sizeof *record, key, keyNumber);
}
int16_t WriteDoneRecord(int32_t jobId, int32_t stationId) {
    DistributionDoneRecord r;
    r.jobId = jobId;
    r.stationId = stationId;
    r.time = int32_t(dos::Now());
    return Insert(g_doneBlock, &r, sizeof r);
}
int16_t GetFirstDone(DistributionDoneRecord* record) {
    return Read(kOpGetFirst, g_doneBlock, record, sizeof *record, nullptr, 0);
}
int16_t GetNextDone(DistributionDoneRecord* record) {
    return Read(kOpGetNext, g_doneBlock, record, sizeof *record, nullptr, 0);
}
int16_t CreateDoneFile(const char* dataset) {
    CreateSpec s = Spec(sizeof(DistributionDoneRecord), 1);
    SetKey(s, 0, 1, 8, kExtendedType, kUnsignedBinary);
    return Create(dataset, kDistributionDoneFile, s);
}

// ---- STATION -----------------------------------------------------------------------------

int16_t OpenStationFile(const char* dataset, int16_t mode) {
    return Open(g_stationBlock, dataset, kStationFile, mode);
}
int16_t CloseStationFile() { return Close(g_stationBlock); }
int16_t FindStationRecord(StationRecord* record, void* key, int16_t keyNumber) {
    return Read(kOpGetEqual, g_stationBlock, record, sizeof *record, key, keyNumber);
}
int16_t GetFirstStation(StationRecord* record) {
    return Read(kOpGetFirst, g_stationBlock, record, sizeof *record, nullptr, 0);
}
int16_t GetNextStation(StationRecord* record) {
    return Read(kOpGetNext, g_stationBlock, record, sizeof *record, nullptr, 0);
}
