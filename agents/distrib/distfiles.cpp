// The distribution agent's dataset files: one table of file, number and create
// specification, and each file's wrappers over the file layer's path with the
// layer's own call and wait rule.
#include "agents/distrib/distfiles.h"

#include <cstring>

#include "dataset/dataset.h"
#include "platform/dos/dos.h"
#include "platform/recmgr/protocol.h"

StationRecord g_stationRecord;

namespace {

using namespace recmgr;

// The files, as rows of the table.
enum DistFile { kJob, kLog, kDone, kStation, kFileCount };

struct FileEntry {
    int16_t number;
    uint16_t recordLength;
    uint16_t keyCount;  // keys of the create specification; 0: the agent holds none
    CreateKeySpec keys[3];
};

constexpr CreateKeySpec Key(uint16_t position, uint16_t length, uint16_t flags, uint8_t type) {
    return CreateKeySpec{position, length, flags, 0, type, {}};
}
constexpr uint16_t kUnique = kKeyExtendedType;
constexpr uint16_t kDuplicates = kKeyExtendedType | kKeyDuplicates;
constexpr uint16_t kPageSize = 4096;

// The log has three duplicate keys (job id, station id, the low 16 bits of the
// time); the DONE file one unique key over job id and station id together.
constexpr FileEntry kFiles[kFileCount] = {
    {kDistributionJobFile, sizeof(DistributionJobRecord), 2,
     {Key(1, 4, kUnique, kKeyTypeAutoIncrement), Key(5, 40, kUnique, kKeyTypeString)}},
    {kDistributionLogFile, sizeof(DistributionLogRecord), 3,
     {Key(1, 4, kDuplicates, kKeyTypeUnsignedBinary), Key(5, 4, kDuplicates, kKeyTypeUnsignedBinary),
      Key(9, 2, kDuplicates, kKeyTypeUnsignedBinary)}},
    {kDistributionDoneFile, sizeof(DistributionDoneRecord), 1,
     {Key(1, 8, kUnique, kKeyTypeUnsignedBinary)}},
    {kStationFile, sizeof(StationRecord), 0, {}},
};

uint8_t g_blocks[kFileCount][kPositionBlockSize];

int16_t Result(int16_t status) { return status == 0 ? 0 : kDistributionFileError; }

// The file's name in the dataset; false when it cannot be made.
bool Name(DistFile file, const char* dataset, char (&name)[kDatasetFileNameSize]) {
    return MakeDatasetFileName(dataset ? dataset : "", name, "B", kFiles[file].number) != 0;
}

int16_t Open(DistFile file, const char* dataset, int16_t mode) {
    char name[kDatasetFileNameSize] = {};
    if (!Name(file, dataset, name)) return kDistributionFileError;
    return Result(AccessOpenRetry(kDatasetAccess, g_blocks[file], name, mode));
}

int16_t Close(DistFile file) {
    uint16_t length = 0;
    return Result(AccessCall(kDatasetAccess, kOpClose, g_blocks[file], nullptr, &length, nullptr, 0));
}

// A get of one record of the file's length; without a key, into a scratch key buffer.
int16_t Read(DistFile file, int16_t operation, void* record, void* key = nullptr, int16_t keyNumber = 0) {
    char scratch[kMaxKeyLength] = {};
    uint16_t length = kFiles[file].recordLength;
    return Result(AccessCall(kDatasetAccess, operation, g_blocks[file], record, &length, key ? key : scratch,
                             int8_t(keyNumber)));
}

int16_t Insert(DistFile file, void* record) {
    char key[kMaxKeyLength] = {};
    uint16_t length = kFiles[file].recordLength;
    return Result(AccessCall(kDatasetAccess, kOpInsert, g_blocks[file], record, &length, key, 0));
}

// The create specification of the table's row: the file, then its keys.
int16_t Create(DistFile file, const char* dataset) {
    char name[kDatasetFileNameSize] = {};
    if (!Name(file, dataset, name)) return kDistributionFileError;
    const FileEntry& entry = kFiles[file];
#pragma pack(push, 1)
    struct {
        CreateFileSpec file;
        CreateKeySpec keys[3];
    } spec;
#pragma pack(pop)
    std::memset(&spec, 0, sizeof spec);
    spec.file.recordLength = entry.recordLength;
    spec.file.pageSize = kPageSize;
    spec.file.keyCount = entry.keyCount;
    std::memcpy(spec.keys, entry.keys, entry.keyCount * sizeof(CreateKeySpec));
    uint16_t length = uint16_t(sizeof spec.file + entry.keyCount * sizeof(CreateKeySpec));
    return Result(AccessCreate(kDatasetAccess, &spec, length, name));
}

}  // namespace

// ---- JOB ---------------------------------------------------------------------------------

int16_t OpenJobFile(const char* dataset, int16_t mode) { return Open(kJob, dataset, mode); }
int16_t CloseJobFile() { return Close(kJob); }
int16_t GetFirstJob(DistributionJobRecord* record) { return Read(kJob, kOpGetFirst, record); }
int16_t GetNextJob(DistributionJobRecord* record) { return Read(kJob, kOpGetNext, record); }
int16_t FindJob(DistributionJobRecord* record, void* key, int16_t keyNumber) {
    // A lookup made while the file is walked leaves the walk where it was.
    uint8_t walk[kPositionBlockSize];
    std::memcpy(walk, g_blocks[kJob], sizeof walk);
    int16_t result = Read(kJob, kOpGetEqual, record, key, keyNumber);
    std::memcpy(g_blocks[kJob], walk, sizeof walk);
    return result;
}
int16_t InsertJob(DistributionJobRecord* record) { return Insert(kJob, record); }
int16_t CreateJobFile(const char* dataset) { return Create(kJob, dataset); }

// ---- LOG ---------------------------------------------------------------------------------

int16_t OpenLogFile(const char* dataset, int16_t mode) { return Open(kLog, dataset, mode); }
int16_t CloseLogFile() { return Close(kLog); }
int16_t WriteLogRecord(int32_t jobId, int32_t stationId, uint8_t status) {
    DistributionLogRecord r;
    std::memset(&r, 0, sizeof r);
    r.jobId = jobId;
    r.stationId = stationId;
    r.time = int32_t(dos::Now());
    r.status = status;
    return Insert(kLog, &r);
}
int16_t GetFirstLog(DistributionLogRecord* record) { return Read(kLog, kOpGetFirst, record); }
int16_t GetNextLog(DistributionLogRecord* record) { return Read(kLog, kOpGetNext, record); }
int16_t CreateLogFile(const char* dataset) { return Create(kLog, dataset); }

// ---- DONE --------------------------------------------------------------------------------

int16_t OpenDoneFile(const char* dataset, int16_t mode) { return Open(kDone, dataset, mode); }
int16_t CloseDoneFile() { return Close(kDone); }
int16_t FindDoneRecord(DistributionDoneRecord* record, void* key, int16_t keyNumber) {
    return Read(kDone, kOpGetEqual, record, key, keyNumber);
}
int16_t WriteDoneRecord(int32_t jobId, int32_t stationId) {
    DistributionDoneRecord r;
    r.jobId = jobId;
    r.stationId = stationId;
    r.time = int32_t(dos::Now());
    return Insert(kDone, &r);
}
int16_t GetFirstDone(DistributionDoneRecord* record) { return Read(kDone, kOpGetFirst, record); }
int16_t GetNextDone(DistributionDoneRecord* record) { return Read(kDone, kOpGetNext, record); }
int16_t CreateDoneFile(const char* dataset) { return Create(kDone, dataset); }

// ---- STATION -----------------------------------------------------------------------------

int16_t OpenStationFile(const char* dataset, int16_t mode) { return Open(kStation, dataset, mode); }
int16_t CloseStationFile() { return Close(kStation); }
int16_t FindStationRecord(StationRecord* record, void* key, int16_t keyNumber) {
    return Read(kStation, kOpGetEqual, record, key, keyNumber);
}
int16_t GetFirstStation(StationRecord* record) { return Read(kStation, kOpGetFirst, record); }
int16_t GetNextStation(StationRecord* record) { return Read(kStation, kOpGetNext, record); }
