#pragma once
// The transfer agent: capture records into file 30 of a dataset, one
// FileActivityRecord each.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "dataset/dataset.h"

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

constexpr int16_t FileActivityFileNumber = kFileActivityFile;

#pragma pack(push, 1)
// One record of file 30; texts NUL-terminated and zero-filled.
struct FileActivityRecord {
    char path[192];
    int32_t operation;
    char server[32];
    char userId[128];
    char station[32];
    char groups[128];
    int32_t startTime;  // seconds since 1970 of the operation's local time
    int32_t endTime;    // of the close, or the start time when never closed
    uint8_t reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(FileActivityRecord) == 526);
static_assert(offsetof(FileActivityRecord, operation) == 192 && offsetof(FileActivityRecord, server) == 196 &&
              offsetof(FileActivityRecord, userId) == 228 && offsetof(FileActivityRecord, station) == 356 &&
              offsetof(FileActivityRecord, groups) == 388 && offsetof(FileActivityRecord, startTime) == 516 &&
              offsetof(FileActivityRecord, endTime) == 520 && offsetof(FileActivityRecord, reserved) == 524);

// Operation codes of file 30.
constexpr int32_t kActivityOther = 0;  // duplicated handle, unknown record type
constexpr int32_t kActivityProgramStart = 1;
constexpr int32_t kActivityOpen = 2;  // plus the two flags below
constexpr int32_t kActivityRead = 0x10;
constexpr int32_t kActivityWritten = 0x20;
constexpr int32_t kActivityDelete = 3;
constexpr int32_t kActivityRename = 4;

// Fills out (zeroed first) from one whole capture record as the capture reader
// gives it: path, operation, times and the record's own user and server (empty
// when it has none). False when a counted string runs past the record.
bool ConvertCaptureRecord(const uint8_t* record, size_t size, FileActivityRecord& out);

// Copies every record of the capture file into file 30 of the dataset, one "."
// each on standard output. 1 when file 30 could be opened, else 0 (after
// "Couldn't Access Dataset: '<dataset>'"). The capture file is only read.
int16_t TransferCaptureFile(const char* captureFile, const char* datasetPath);

// ---- The agent's options ("Velmo File Agent" of kuv.ini) ----------------------
constexpr const char* FileAgentSection = "Velmo File Agent";
constexpr size_t kFileAgentPathMax = 63;

struct FileAgentOptions {
    char dataset[kFileAgentPathMax + 1];
    char captureFile[kFileAgentPathMax + 1];
    int16_t helpFlag;
};
extern FileAgentOptions g_fileAgentOptions;
// ?, d (kuv.ini dataset), f (kuv.ini datfile).
extern OptionEntry g_fileAgentOptionTable[];

int16_t FileAgentHelpHandler(const char* value);
// A path of 1 to 63 characters; anything else is refused.
int16_t FileAgentDatasetHandler(const char* value);
int16_t FileAgentCaptureFileHandler(const char* value);
void ResetFileAgentOptions();

// Parses the arguments after the program name (onError is told an option
// error); then shows the usage box (-?) or transfers. Nothing more after an
// option error.
void RunFileAgent(char** arguments, int count, OptionErrorHandler onError, void (*showUsage)());
