#pragma once
// The distribution run: the station's record and its primary user, the walk
// over the JOB file in job-id order, the tests that decide whether a job is due
// on this station, and the run of a due job's Script File. Every message goes
// to the standard error stream.
#include <cstdint>

#include "agents/distrib/distfiles.h"

// Sizes of the per-job texts.
constexpr size_t kScriptPathSize = 150;
constexpr size_t kRunDirectorySize = 70;
constexpr size_t kCommandSize = 16;
constexpr size_t kDeviceSize = 3;  // "X:" and its NUL

// 0 when done (also when the logged-in user is not the station's primary user),
// 1 when a failure was reported.
int16_t DistributeForStation(const char* dataset);
// With the LOG and STATION files open and the station record read: 0 / 1.
int16_t RunDueJobs(const char* dataset);
int16_t ScanJobFile(const char* dataset);
// Runs the job when it is due on this station; skipped jobs leave no record.
void ConsiderJob(const DistributionJobRecord* job);
// Runs one job's Script File; the outcome is its log record.
void RunJobScript(const DistributionJobRecord* job);

// The first drive F to Z redirected exactly to text (case counts), or the
// first one not redirected: 0 with "X:" in device (3 bytes), 1 when none.
int16_t FindMappedDrive(const char* text, char* device);
int16_t FindFreeDrive(char* device);

// 1 when the station's id is among the first 128 entries, before the first 0.
int16_t InStationIdList(const int32_t* list);
// 1 when every enabled job of the 32-entry list (up to its first 0) has a DONE
// record for this station; missing and disabled jobs count as met.
int16_t PrerequisitesDone(const int32_t* list);
// 1 when the job exists and is not disabled; the walk over the JOB file stays where it was.
int16_t JobIsEnabled(int32_t jobId);
// 1 when this station has a DONE record of the job.
int16_t JobDoneOnStation(int32_t jobId);

// Writes into out (kScriptPathSize bytes) the script path with everything after
// its last '\', '/' or ':' replaced by "quorlin.exe". Returns 1, or 0 with out
// empty when the result would not fit.
int16_t MakeInterpreterPath(char* out, const char* scriptPath);
