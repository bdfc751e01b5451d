// Job selection and the script run of the distribution agent.
#include "agents/distrib/distribute.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "netlib/netlib.h"
#include "platform/dos/dos.h"

namespace {

constexpr size_t kMessageSize = 192;
constexpr size_t kMappingSize = 130;
constexpr int kStationListEntries = 128;
constexpr int kPrerequisiteEntries = 32;
constexpr int16_t kSwapOption = 12;
const char kInterpreterName[] = "quorlin.exe";
const char kSwapDirectory[] = "C:\\";

#pragma pack(push, 1)
struct DoneKey {
    int32_t jobId;
    int32_t stationId;
};
#pragma pack(pop)
static_assert(sizeof(DoneKey) == 8);

void Message(const char* format, ...) {
    char text[kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fputs(text, stderr);
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int32_t StationId() { return g_stationRecord.stationId; }

bool IsPrimaryUser(const char* user) {
    size_t n = ::strnlen(g_stationRecord.primaryUser, sizeof g_stationRecord.primaryUser);
    return std::strlen(user) == n && std::memcmp(user, g_stationRecord.primaryUser, n) == 0;
}

// The interpreter beside the script: as named, or by the program-name rule.
bool InterpreterPresent(const char* path) {
    return NetCheckAccess(path, 0) == 1 || !dos::ResolveProgram(path).empty();
}

// The texts a run needs from the script path: the interpreter path, and the run
// directory (drive and directory without its trailing separator) and command
// (name and extension). 0 when one of them does not fit its buffer (the texts are then not used).
int16_t SplitScriptPath(const char* script, char* interpreter, char* runDirectory, char* command) {
    if (!MakeInterpreterPath(interpreter, script)) return 0;
    std::string drive, dir, name, ext;
    dos::SplitPath(script, drive, dir, name, ext);
    std::string run = drive + dir;
    if (!run.empty()) run.pop_back();
    return CopyText(runDirectory, kRunDirectorySize, run) && CopyText(command, kCommandSize, name + ext);
}

void ScriptNameInvalid(const DistributionJobRecord* job) {
    Message("Script File Name Invalid (server-vol format)\n");
    WriteLogRecord(job->jobId, StationId(), kDistScriptNameInvalid);
}

}  // namespace

int16_t DistributeForStation(const char* dataset) {
    if (OpenLogFile(dataset, kDistOpenNormal) != 0) {
        Message("Cannot open the LOG file\n");
        return 1;
    }
    if (OpenStationFile(dataset, kDistOpenReadOnly) != 0) {
        Message("Cannot open the STATION file for DRAV\n");
        CloseLogFile();
        return 1;
    }
    // Server and station, each cut to its 32-byte field.
    char key[64] = {};
    CopyText(key, 32, NetGetServerName());
    CopyText(key + 32, 32, NetGetStationName());
    int16_t result = 0;
    if (FindStationRecord(&g_stationRecord, key, 0) != 0) {
        Message("Cannot access primary-user in the STATION file\n");
        Message("Hardware-Inventory (HOLBEN) must be collected prior to running DRAV\n");
        result = 1;
    } else if (IsPrimaryUser(NetGetUserId())) {
        result = RunDueJobs(dataset);
    }
    CloseStationFile();
    CloseLogFile();
    return result;
}

int16_t RunDueJobs(const char* dataset) {
    if (OpenDoneFile(dataset, kDistOpenNormal) != 0) {
        WriteLogRecord(0, StationId(), kDistDoneFileNotOpened);
        return 1;
    }
    int16_t scan = ScanJobFile(dataset);
    CloseDoneFile();
    return scan != 0 ? 1 : 0;
}

int16_t ScanJobFile(const char* dataset) {
    if (OpenJobFile(dataset, kDistOpenReadOnly) != 0) {
        WriteLogRecord(0, StationId(), kDistJobFileNotOpened);
        return 1;
    }
    DistributionJobRecord job;
    if (GetFirstJob(&job) != 0) {
        WriteLogRecord(0, StationId(), kDistNoFirstJob);
        CloseJobFile();
        return 0;
    }
    do {
        ConsiderJob(&job);
    } while (GetNextJob(&job) == 0);
    CloseJobFile();
    return 0;
}

void ConsiderJob(const DistributionJobRecord* job) {
    if (job->disabled != 0) return;
    if (job->active == 0) return;
    if (job->windowStart != 0 || job->windowEnd != 0) {
        // A bound of 0 is no bound.
        const int32_t now = int32_t(dos::Now());
        if (job->windowStart != 0 && job->windowStart > now) return;
        if (job->windowEnd != 0 && job->windowEnd < now) return;
    }
    char groups[sizeof job->groups + 1];
    CopyText(groups, sizeof groups, FieldText(job->groups, sizeof job->groups));
    const bool targeted = (groups[0] != '\0' && NetInGroupList(groups) != 0) ||
                          (job->stations[0] != 0 && InStationIdList(job->stations) != 0);
    if (!targeted) return;
    if (job->prerequisites[0] != 0 && PrerequisitesDone(job->prerequisites) != 1) return;
    if (job->runOnce != 0 && JobDoneOnStation(job->jobId) == 1) return;
    RunJobScript(job);
}

void RunJobScript(const DistributionJobRecord* job) {
    char field[sizeof job->scriptFile + 1];
    CopyText(field, sizeof field, FieldText(job->scriptFile, sizeof job->scriptFile));

    char script[kScriptPathSize] = {};
    char interpreter[kScriptPathSize] = {};
    char runDirectory[kRunDirectorySize] = {};
    char command[kCommandSize] = {};
    char device[kDeviceSize] = {};
    bool mapped = false;

    if (IsAsciiLetter(field[0]) && field[1] == ':') {
        if (!CopyText(script, sizeof script, field) || !SplitScriptPath(script, interpreter, runDirectory, command)) {
            ScriptNameInvalid(job);
            return;
        }
    } else {
        char copy[sizeof field];
        std::memcpy(copy, field, sizeof copy);
        char* colon = std::strchr(copy, ':');
        if (!colon || colon == copy) {
            ScriptNameInvalid(job);
            return;
        }
        *colon = '\0';
        const char* serverVolume = copy;
        const char* path = colon + 1;
        // Every text must fit before a drive is mapped for it; the letter does not change the lengths.
        if (!CopyText(script, sizeof script, std::string("F:") + path) ||
            !SplitScriptPath(script, interpreter, runDirectory, command)) {
            ScriptNameInvalid(job);
            return;
        }
        if (FindMappedDrive(serverVolume, device) != 0) {
            if (FindFreeDrive(device) != 0) {
                Message("Cannot Map Temporary Drive (all drives are in use)\n");
                WriteLogRecord(job->jobId, StationId(), kDistNoFreeDrive);
                return;
            }
            if (NetMapDrive(device, serverVolume, "") != 1) {
                Message("Cannot Map Temporary Drive (mapping failed)\n");
                WriteLogRecord(job->jobId, StationId(), kDistMappingFailed);
                return;
            }
            mapped = true;
        }
        CopyText(script, sizeof script, std::string(device) + path);
        SplitScriptPath(script, interpreter, runDirectory, command);
    }

    uint8_t status;
    if (NetCheckAccess(script, 0) != 1) {
        Message("Script File: %s Not Found\n", field);
        status = kDistScriptNotFound;
    } else if (!InterpreterPresent(interpreter)) {
        Message("Velmo Basic: %s Not Found\n", interpreter);
        status = kDistInterpreterNotFound;
    } else {
        dos::SwapSetOption(kSwapOption, 0);
        // A script that could not be started has not succeeded, whatever level it leaves.
        // The command is a file name: one with a blank would start its first word.
        const bool started = std::strpbrk(command, " \t") == nullptr &&
                             dos::SwapRun(command, 0, runDirectory, kSwapDirectory) == 0;
        if (started && dos::SwapExitLevel() == 0) {
            WriteDoneRecord(job->jobId, StationId());
            status = kDistScriptSucceeded;
        } else {
            status = kDistScriptFailed;
        }
    }
    WriteLogRecord(job->jobId, StationId(), status);
    if (mapped) NetUnmapDrive(device);
}

namespace {

// Calls found(device, mapping) for F: to Z: until it answers true.
template <typename Found>
int16_t ScanDrives(char* device, Found found) {
    for (char letter = 'F'; letter <= 'Z'; ++letter) {
        char name[kDeviceSize] = {letter, ':', '\0'};
        char mapping[kMappingSize] = {};
        NetGetDriveMapping(name, mapping, int16_t(sizeof mapping));
        mapping[sizeof mapping - 1] = '\0';
        if (found(mapping)) {
            std::memcpy(device, name, sizeof name);
            return 0;
        }
    }
    return 1;
}

}  // namespace

int16_t FindMappedDrive(const char* text, char* device) {
    return ScanDrives(device, [text](const char* mapping) { return std::strcmp(mapping, text) == 0; });
}

int16_t FindFreeDrive(char* device) {
    return ScanDrives(device, [](const char* mapping) { return mapping[0] == '\0'; });
}

int16_t InStationIdList(const int32_t* list) {
    for (int i = 0; i < kStationListEntries && list[i] != 0; ++i)
        if (list[i] == StationId()) return 1;
    return 0;
}

int16_t PrerequisitesDone(const int32_t* list) {
    for (int i = 0; i < kPrerequisiteEntries && list[i] != 0; ++i) {
        if (!JobIsEnabled(list[i])) continue;
        if (!JobDoneOnStation(list[i])) return 0;
    }
    return 1;
}

int16_t JobIsEnabled(int32_t jobId) {
    DistributionJobRecord job;
    int32_t key = jobId;
    return FindJob(&job, &key, 0) == 0 && job.disabled == 0 ? 1 : 0;
}

int16_t JobDoneOnStation(int32_t jobId) {
    DistributionDoneRecord done;
    DoneKey key{jobId, StationId()};
    return FindDoneRecord(&done, &key, 0) == 0 ? 1 : 0;
}

int16_t MakeInterpreterPath(char* out, const char* scriptPath) {
    std::memset(out, 0, kScriptPathSize);
    size_t length = ::strnlen(scriptPath, kScriptPathSize);
    size_t keep = length;
    while (keep > 0 && scriptPath[keep - 1] != '\\' && scriptPath[keep - 1] != '/' && scriptPath[keep - 1] != ':')
        --keep;
    if (keep + sizeof kInterpreterName > kScriptPathSize) return 0;
    std::memcpy(out, scriptPath, keep);
    std::memcpy(out + keep, kInterpreterName, sizeof kInterpreterName);
    return 1;
}
