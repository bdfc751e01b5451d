// The event writer: one record of file 21 per event, or the end time stamped
// into the first open event of the same key.
#include "agents/event/event.h"

#include <cstring>

#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"

namespace {

// The end-time mode's state, valid during one call of WriteEventRecord.
int16_t g_found = 0;        // an open event was found and its update tried
int16_t g_updated = 0;      // ... and the record manager accepted it
uint8_t* g_scanBlock = nullptr;  // position block of the file being scanned

EventStartFn g_start = nullptr;
EventStopFn g_stop = nullptr;

int32_t CurrentTime() { return static_cast<int32_t>(dos::Now()); }

}  // namespace

int16_t CloseOpenEvent(void* record, uintptr_t) {
    EventRecord* r = static_cast<EventRecord*>(record);
    if (r->endTime != 0) return 1;
    r->endTime = CurrentTime();
    g_updated = BTRVUpdate(g_scanBlock, r, sizeof(EventRecord)) ? 1 : 0;
    g_found = 1;
    return 0;
}

int16_t WriteEventRecord(const char* datasetPath, const char* tag, int16_t level, const char* note,
                         const char* user1, const char* user2, int16_t endFlag) {
    EventRecord rec;
    std::memset(&rec, 0, sizeof rec);  // each text is cut to its field; the rest stays zero
    CopyText(rec.tag, sizeof rec.tag, tag);
    rec.level = level;
    CopyText(rec.note, sizeof rec.note, note);
    rec.startTime = CurrentTime();
    rec.endTime = 0;
    CopyText(rec.userId, sizeof rec.userId, NetGetUserId());
    CopyText(rec.station, sizeof rec.station, NetGetStationName());
    CopyText(rec.server, sizeof rec.server, NetGetServerName());
    CopyText(rec.groups, sizeof rec.groups, NetGetUserGroups());
    CopyText(rec.user1, sizeof rec.user1, user1);
    CopyText(rec.user2, sizeof rec.user2, user2);

    uint8_t pos[128] = {};
    if (!OpenDatasetFile(pos, datasetPath, EventFileNumber)) return 0;

    if (!endFlag) {
        int16_t ok = BTRVInsert(pos, &rec, sizeof rec);
        CloseDatasetFile(pos);
        return ok ? 1 : 0;
    }

    g_found = 0;
    g_updated = 0;
    g_scanBlock = pos;
    uint8_t prefix[256] = {};
    std::memcpy(prefix, &rec, EventKeyLength);
    EventRecord buffer;
    BTRVScanRangeLocked(pos, CloseOpenEvent, prefix, EventKeyLength, &buffer, sizeof buffer, 0);
    g_scanBlock = nullptr;

    int16_t result = 1;
    if (!g_found) {
        // No open event (or one kept locked beyond the wait): post it closed.
        rec.endTime = CurrentTime();
        if (!BTRVInsert(pos, &rec, sizeof rec)) result = 0;
    } else if (!g_updated) {
        result = 0;  // the record manager refused the end time
    }
    CloseDatasetFile(pos);
    return result;
}

void SetEventRecordManager(EventStartFn start, EventStopFn stop) {
    g_start = start;
    g_stop = stop;
}

int16_t WriteVelmoEvent(const char* datasetPath, const char* tag, int16_t level, const char* note,
                        const char* user1, const char* user2) {
    EventStartFn start = g_start ? g_start : StartRecordManager;
    EventStopFn stop = g_stop ? g_stop : StopRecordManager;
    if (!start(nullptr, nullptr)) {
        stop();
        return 0;
    }
    int16_t result = WriteEventRecord(datasetPath, tag, level, note, user1, user2, 0);
    stop();
    return result;
}
