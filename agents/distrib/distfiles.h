#pragma once
// The distribution agent's dataset files: the STATION file (31), the LOG file
// (41), the JOB file (42) and the DONE file (43), their records, and each
// file's wrappers over the file layer. Every wrapper returns 0 on success and
// kDistributionFileError on failure.
#include <cstddef>
#include <cstdint>

#include "dataset/dataset.h"

#pragma pack(push, 1)

// File 31, written by the hardware inventory; key 0 is server and station (bytes 0-63).
struct StationRecord {
    char server[32];
    char station[32];
    int32_t stationId;           // the id job, log and DONE records use for this station
    uint8_t reserved68[128];
    char primaryUser[2116];      // user id of the station's primary user
};

// File 42: one distribution job. Key 0 the job id (autoincrement), key 1 the name.
struct DistributionJobRecord {
    int32_t jobId;
    char name[40];
    char scriptFile[150];        // "X:\PATH\FILE" or "SERVER/VOL:\PATH\FILE"
    int16_t active;              // 0: inactive
    uint8_t reserved196[2];
    int32_t windowStart;         // 0: no lower bound
    int32_t windowEnd;           // 0: no upper bound
    uint8_t reserved206[26];
    char groups[256];            // comma-separated group list; empty: no group targeting
    int32_t stations[128];       // station ids; the first 0 ends the list
    int32_t prerequisites[32];   // job ids; the first 0 ends the list
    uint8_t reserved1128[2];
    int16_t runOnce;             // non-zero: runs until the station has a DONE record
    int16_t disabled;            // non-zero: skipped, and no prerequisite
};

// File 41: one record per attempt and per file-level failure. Every key allows duplicates.
struct DistributionLogRecord {
    int32_t jobId;               // 0 when the status concerns a whole file
    int32_t stationId;
    int32_t time;
    uint8_t status;              // DistributionStatus
};

// File 43: one record per job completed on a station; key 0 (job id, station id) is unique.
struct DistributionDoneRecord {
    int32_t jobId;
    int32_t stationId;
    int32_t time;
};

#pragma pack(pop)

static_assert(sizeof(StationRecord) == 2312);
static_assert(offsetof(StationRecord, station) == 32 && offsetof(StationRecord, stationId) == 64 &&
              offsetof(StationRecord, reserved68) == 68 && offsetof(StationRecord, primaryUser) == 196);
static_assert(sizeof(DistributionJobRecord) == 1134);
static_assert(offsetof(DistributionJobRecord, name) == 4 && offsetof(DistributionJobRecord, scriptFile) == 44 &&
              offsetof(DistributionJobRecord, active) == 194 && offsetof(DistributionJobRecord, windowStart) == 198 &&
              offsetof(DistributionJobRecord, windowEnd) == 202 && offsetof(DistributionJobRecord, groups) == 232 &&
              offsetof(DistributionJobRecord, stations) == 488 &&
              offsetof(DistributionJobRecord, prerequisites) == 1000 &&
              offsetof(DistributionJobRecord, runOnce) == 1130 && offsetof(DistributionJobRecord, disabled) == 1132);
static_assert(sizeof(DistributionLogRecord) == 13);
static_assert(offsetof(DistributionLogRecord, stationId) == 4 && offsetof(DistributionLogRecord, time) == 8 &&
              offsetof(DistributionLogRecord, status) == 12);
static_assert(sizeof(DistributionDoneRecord) == 12);
static_assert(offsetof(DistributionDoneRecord, stationId) == 4 && offsetof(DistributionDoneRecord, time) == 8);

// The status byte of a log record.
enum DistributionStatus : uint8_t {
    kDistScriptSucceeded = 0,      // exit level 0; the DONE record was written first
    kDistScriptFailed = 1,         // a non-zero exit level, or the script could not be started
    kDistScriptNotFound = 2,
    kDistScriptNameInvalid = 3,    // neither drive form nor server-vol format, or too long
    kDistNoFreeDrive = 4,          // no letter F to Z free for the Temporary Drive
    kDistMappingFailed = 5,
    kDistInterpreterNotFound = 6,  // quorlin.exe not beside the script
    kDistJobFileNotOpened = 100,
    kDistNoFirstJob = 101,
    kDistDoneFileNotOpened = 200,
};

constexpr int16_t kDistributionFileError = 6;

// Open modes the agent uses.
constexpr int16_t kDistOpenNormal = kOpenNormal;
constexpr int16_t kDistOpenReadOnly = kOpenReadOnly;

// The station record that FindStationRecord fills for the run.
extern StationRecord g_stationRecord;

// ---- File 42 (JOB) -------------------------------------------------------------------
// An open fails when the file name cannot be made, on any non-zero status, and
// when the file stays locked (85) for five seconds.
int16_t OpenJobFile(const char* dataset, int16_t mode);
int16_t CloseJobFile();
int16_t GetFirstJob(DistributionJobRecord* record);
int16_t GetNextJob(DistributionJobRecord* record);
// Get equal; the walk of GetFirstJob/GetNextJob is not moved by it.
int16_t FindJob(DistributionJobRecord* record, void* key, int16_t keyNumber);
int16_t InsertJob(DistributionJobRecord* record);
int16_t CreateJobFile(const char* dataset);

// ---- File 41 (LOG) -------------------------------------------------------------------
int16_t OpenLogFile(const char* dataset, int16_t mode);
int16_t CloseLogFile();
// Inserts (job id, station id, the clock now, status).
int16_t WriteLogRecord(int32_t jobId, int32_t stationId, uint8_t status);
int16_t GetFirstLog(DistributionLogRecord* record);
int16_t GetNextLog(DistributionLogRecord* record);
int16_t CreateLogFile(const char* dataset);

// ---- File 43 (DONE) ------------------------------------------------------------------
int16_t OpenDoneFile(const char* dataset, int16_t mode);
int16_t CloseDoneFile();
int16_t FindDoneRecord(DistributionDoneRecord* record, void* key, int16_t keyNumber);
// Inserts (job id, station id, the clock now).
int16_t WriteDoneRecord(int32_t jobId, int32_t stationId);
int16_t GetFirstDone(DistributionDoneRecord* record);
int16_t GetNextDone(DistributionDoneRecord* record);
int16_t CreateDoneFile(const char* dataset);

// ---- File 31 (STATION) ---------------------------------------------------------------
int16_t OpenStationFile(const char* dataset, int16_t mode);
int16_t CloseStationFile();
int16_t FindStationRecord(StationRecord* record, void* key, int16_t keyNumber);
int16_t GetFirstStation(StationRecord* record);
int16_t GetNextStation(StationRecord* record);
