// The transfer agent: reads a capture file from the start and inserts one
// file-activity record per capture record.
#include "agents/fileact/transfer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "agents/fileact/capture.h"
#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"

FileAgentOptions g_fileAgentOptions;

OptionEntry g_fileAgentOptionTable[] = {
    {"?", 0, 0, FileAgentHelpHandler, ""},
    {"d", 1, 0, FileAgentDatasetHandler, "dataset"},
    {"f", 1, 0, FileAgentCaptureFileHandler, "datfile"},
    {"", 0, 0, nullptr, ""},
};

namespace {

// Appends text to a NUL-terminated field, keeping its last byte for the NUL.
template <size_t N>
void Append(char (&field)[N], std::string_view text) {
    size_t used = std::strlen(field);
    CopyText(field + used, N - used, text);
}

template <size_t N>
void AppendIfEmpty(char (&field)[N], const char* text) {
    if (field[0] == '\0' && text) Append(field, text);
}

// The capture record's local time as seconds since 1970. Records come in runs
// of the same second: the last one worked out is kept.
int32_t Seconds(const fileact::CaptureTime& t) {
    static fileact::CaptureTime last{};
    static int32_t lastSeconds = 0;
    static bool known = false;
    if (known && t.second == last.second && t.minute == last.minute && t.hour == last.hour && t.day == last.day &&
        t.month == last.month && t.year == last.year)
        return lastSeconds;
    std::tm local{};
    local.tm_hour = t.hour;
    local.tm_min = t.minute;
    local.tm_sec = t.second;
    local.tm_mon = t.month - 1;
    local.tm_mday = t.day;
    local.tm_year = t.year - 1900;
    local.tm_isdst = -1;
    lastSeconds = static_cast<int32_t>(std::mktime(&local));
    last = t;
    known = true;
    return lastSeconds;
}

// A path of 1 to 63 characters; an empty one, or one that does not fit, is refused.
int16_t SetPath(char (&out)[kFileAgentPathMax + 1], const char* value) {
    return value[0] != '\0' && CopyText(out, sizeof out, value);
}

}  // namespace

bool ConvertCaptureRecord(const uint8_t* record, size_t size, FileActivityRecord& out) {
    std::memset(&out, 0, sizeof out);
    if (!record || size < fileact::kCaptureFixedSize) return false;
    fileact::CaptureFixed fixed;
    std::memcpy(&fixed, record, sizeof fixed);

    // Strings a type has, and which of them are the user and the server.
    int strings = 0, user = -1, server = -1;
    switch (fixed.type) {
        case fileact::kCaptureProgramStart:
        case fileact::kCaptureRename: strings = 5, user = 2, server = 3; break;
        case fileact::kCaptureOpen:
        case fileact::kCaptureDelete: strings = 4, user = 1, server = 2; break;
        default: break;  // a duplicated handle or an unknown type: nothing is copied
    }
    fileact::CaptureStringView s;
    if (!fileact::ParseCaptureStrings(record, size, strings, s)) return false;

    switch (fixed.type) {
        case fileact::kCaptureProgramStart:
            Append(out.path, s.text[0]);
            Append(out.path, " ");
            Append(out.path, s.text[1]);
            out.operation = kActivityProgramStart;
            break;
        case fileact::kCaptureOpen:
            Append(out.path, s.text[0]);
            out.operation = kActivityOpen;
            if (fixed.accessFlags & fileact::kAccessRead) out.operation |= kActivityRead;
            if (fixed.accessFlags & fileact::kAccessWritten) out.operation |= kActivityWritten;
            break;
        case fileact::kCaptureDelete:
            Append(out.path, s.text[0]);
            out.operation = kActivityDelete;
            break;
        case fileact::kCaptureRename:
            Append(out.path, s.text[0]);
            Append(out.path, "->");
            Append(out.path, s.text[1]);
            out.operation = kActivityRename;
            break;
        default: out.operation = kActivityOther; break;
    }
    if (user >= 0) Append(out.userId, s.text[user]);
    if (server >= 0) Append(out.server, s.text[server]);
    out.startTime = Seconds(fixed.operationTime);
    out.endTime = (fixed.accessFlags & fileact::kAccessClosed) ? Seconds(fixed.closeTime) : out.startTime;
    return true;
}

int16_t TransferCaptureFile(const char* captureFile, const char* datasetPath) {
    uint8_t pos[128] = {};
    if (!OpenDatasetFile(pos, datasetPath, FileActivityFileNumber)) {
        std::fprintf(stderr, "Couldn't Access Dataset: '%s'\n", datasetPath);
        return 0;
    }
    // The file a refused insert is reported on.
    char fileName[kDatasetFileNameSize] = {};
    MakeDatasetFileName(datasetPath, fileName, "B", FileActivityFileNumber);

    // Without TZ the C library looks at /etc/localtime again at every time conversion
    // (two a record); naming that same file reads it once.
    if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 0);

    // A capture file that cannot be opened transfers nothing, without a word.
    fileact::CaptureReader reader;
    reader.fd = dos::OpenRead(captureFile);
    reader.read = [](int fd, void* buffer, size_t n) -> long { return dos::Read(fd, buffer, unsigned(n)); };
    bool formatError = false;
    if (reader.fd >= 0 && reader.SkipHeader()) {
        uint8_t buffer[fileact::kMaxCaptureRecord];
        size_t size = 0;
        for (;;) {
            fileact::CaptureRead got = reader.Next(buffer, size);
            if (got == fileact::CaptureRead::kEnd) break;
            if (got == fileact::CaptureRead::kBadLength) {
                std::fprintf(stderr, "Bad Record Length in Capture File: '%d'\n", static_cast<int>(size));
                formatError = true;
                break;
            }
            const uint8_t type = buffer[offsetof(fileact::CaptureFixed, type)];
            if (type < fileact::kCaptureProgramStart || type > fileact::kCaptureDuplicate)
                std::printf("Invalid Record Type: %d\n", type);
            FileActivityRecord rec;
            if (!ConvertCaptureRecord(buffer, size, rec)) {
                formatError = true;  // a string runs past its record
                break;
            }
            AppendIfEmpty(rec.server, NetGetServerName());
            AppendIfEmpty(rec.userId, NetGetUserId());
            Append(rec.station, NetGetStationName() ? NetGetStationName() : "");
            Append(rec.groups, NetGetUserGroups() ? NetGetUserGroups() : "");
            std::fputs(".", stdout);
            if (!BTRVInsert(pos, &rec, sizeof rec)) {
                std::fflush(stdout);
                ReportBtrieveError(fileName);
            }
        }
    }
    std::fputs("\n", stdout);
    if (formatError) {
        std::fflush(stdout);
        std::fprintf(stderr, "Bad Capture File Format: '%s'\n", captureFile);
    }
    if (reader.fd >= 0) dos::Close(reader.fd);
    CloseDatasetFile(pos);
    return 1;
}

int16_t FileAgentHelpHandler(const char*) {
    g_fileAgentOptions.helpFlag = 1;
    return 1;
}

int16_t FileAgentDatasetHandler(const char* value) { return SetPath(g_fileAgentOptions.dataset, value); }

int16_t FileAgentCaptureFileHandler(const char* value) { return SetPath(g_fileAgentOptions.captureFile, value); }

void ResetFileAgentOptions() {
    std::memset(&g_fileAgentOptions, 0, sizeof g_fileAgentOptions);
    for (OptionEntry* e = g_fileAgentOptionTable; e->name[0]; ++e) e->seen = 0;
}

void RunFileAgent(char** arguments, int count, OptionErrorHandler onError, void (*showUsage)()) {
    ResetFileAgentOptions();
    if (!ParseOptions(arguments, count, g_fileAgentOptionTable, FileAgentSection, onError)) return;
    if (g_fileAgentOptions.helpFlag) {
        if (showUsage) showUsage();
        return;
    }
    TransferCaptureFile(g_fileAgentOptions.captureFile, g_fileAgentOptions.dataset);
}
