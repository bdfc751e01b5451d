// Metering notices through the DOS event writer, switched by the file beside the dataset.
#include "agents/meter/notice.h"

#include <cstring>

#include "eventwriter/eventwriter.h"
#include "agents/meter/meter.h"
#include "platform/dos/dos.h"

int16_t EventSwitchFileName(const char* datasetPath, char* out, size_t size) {
    static const char kSuffix[] = "TL.EVT";
    if (!out || size == 0) return 0;
    out[0] = '\0';
    const char* path = datasetPath ? datasetPath : "";
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    const char* dot = std::strchr(name, '.');
    size_t keep = dot ? size_t(dot - path) : std::strlen(path);
    if (keep + sizeof kSuffix > size) return 0;
    std::memcpy(out, path, keep);
    std::memcpy(out + keep, kSuffix, sizeof kSuffix);
    return 1;
}

void ReadEventSwitchFile(const char* datasetPath, EventSwitchFile& out) {
    std::memset(&out, 0, sizeof out);
    char name[128];
    if (!EventSwitchFileName(datasetPath, name, sizeof name)) return;
    int handle = dos::OpenRead(name);
    if (handle < 0) return;
    uint8_t bytes[sizeof out] = {};
    unsigned got = 0;
    while (got < sizeof bytes) {
        int n = dos::Read(handle, bytes + got, unsigned(sizeof bytes - got));
        if (n <= 0) break;
        got += unsigned(n);
    }
    dos::Close(handle);
    std::memcpy(&out, bytes, sizeof out);
}

int16_t PostMeterEvent(const char* datasetPath, int16_t kind, const char* first, const char* second) {
    EventSwitchFile switches;
    ReadEventSwitchFile(datasetPath, switches);
    const char* tagText;
    const char* noteText;
    int16_t on, level;
    switch (kind) {
        case kNoticeSignature:
            tagText = "METER_VIRUS";
            noteText = "Application metering detected a virus.";
            on = switches.signatureOn;
            level = switches.signatureLevel;
            break;
        case kNoticeUnmetered:
            tagText = "METER_NONSECURE";
            noteText = "An unmetered application was launched.";
            on = switches.unmeteredOn;
            level = switches.unmeteredLevel;
            break;
        default:
            return 0;
    }
    if (!on) return 0;
    char tag[32], note[128];
    CopyString(tag, tagText, sizeof tag);
    CopyString(note, noteText, sizeof note);
    return WriteEventRecord(datasetPath, tag, level, note, second ? second : "", first ? first : "", 0);
}
