#pragma once
// Dataset file names and the catalogue of the dataset's numbered files.
//
// File n of the dataset X:\D\MTR.DSD is X:\D\MTR___0L.B for n = 21: the base
// name padded with '_' to six characters, n as two base-36 digits, and the
// extension. Number -1 names the descriptor itself.
#include <cstddef>
#include <cstdint>

// The number of one record type of the dataset; -1 is the descriptor.
enum FileNumber : int16_t {
    kDescriptorFile = -1,
    kProjectCodeFile = 9,
    kUserFile = 12,
    kApplicationFile = 13,
    kLoginFile = 14,
    kFileTagFile = 15,
    kApplicationDetailFile = 16,
    kScanTemplateFile = 17,
    kAuditFile = 19,
    kEventFile = 21,
    kVolumeFile = 22,
    kDirectoryFile = 23,
    kOwnerFile = 24,
    kScheduledJobFile = 25,
    kJobHistoryFile = 26,
    kFileActivityFile = 30,
    kStationFile = 31,
    kDistributionLogFile = 41,
    kDistributionJobFile = 42,
    kDistributionDoneFile = 43,
};

constexpr int16_t kLargestFileNumber = 1295;  // "ZZ"
constexpr size_t kDatasetFileNameSize = 64;   // the file layer's name buffers

struct FileNumberEntry {
    FileNumber number;
    const char* record;  // name of the record type
    uint16_t length;     // record length in bytes
};

// Every numbered file of a dataset; each has the extension "B".
inline constexpr FileNumberEntry kFileNumbers[] = {
    {kProjectCodeFile, "ProjectCodeRecord", 36},
    {kUserFile, "UserRecord", 292},
    {kApplicationFile, "ApplicationRecord", 82},
    {kLoginFile, "LoginRecord", 278},
    {kFileTagFile, "FileTagRecord", 258},
    {kApplicationDetailFile, "ApplicationDetailRecord", 634},
    {kScanTemplateFile, "ScanTemplateRecord", 400},
    {kAuditFile, "AuditRecord", 260},
    {kEventFile, "EventRecord", 882},
    {kVolumeFile, "VolumeRecord", 128},
    {kDirectoryFile, "DirectoryRecord", 152},
    {kOwnerFile, "OwnerRecord", 276},
    {kScheduledJobFile, "ScheduledJobRecord", 644},
    {kJobHistoryFile, "JobHistoryRecord", 170},
    {kFileActivityFile, "FileActivityRecord", 526},
    {kStationFile, "StationRecord", 2312},
    {kDistributionLogFile, "DistributionLogRecord", 13},
    {kDistributionJobFile, "DistributionJobRecord", 1134},
    {kDistributionDoneFile, "DistributionDoneRecord", 12},
};

// The catalogue entry of a number, or nullptr.
constexpr const FileNumberEntry* FindFileNumber(int16_t number) {
    for (const FileNumberEntry& e : kFileNumbers)
        if (e.number == number) return &e;
    return nullptr;
}
// The record length of a numbered file, 0 when the number is not in the catalogue.
constexpr uint16_t RecordLength(int16_t number) {
    const FileNumberEntry* e = FindFileNumber(number);
    return e ? e->length : 0;
}

// The library's extensions: numbered record files, chunk companions, and a third used by no program.
inline constexpr const char* kDatasetExtensions[] = {"B", "BH", "D"};

// Writes the two base-36 digits of number and a NUL (digits 0-9, then A-Z).
// Numbers outside 0 to 1295 give the empty text.
void FileNumberToBase36(int16_t number, char out[3]);

// Writes into out (kDatasetFileNameSize bytes) the name of file `number` of the
// dataset: drive and directory of the dataset path, the base name padded with
// '_' to six characters and the two digits, then '.' and the extension; for
// number -1 the descriptor's name with ".DSD". Returns 1, or 0 with out
// untouched when the base name has more than six characters, the number is
// neither -1 nor 0 to 1295, or the name would not fit in out.
int16_t MakeDatasetFileName(const char* datasetPath, char* out, const char* extension, int16_t number);
