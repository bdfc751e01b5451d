// The event writer: one record of file 21 per event, or the end time stamped
// into the first open event of the same key.
#include "eventwriter/eventwriter.h"

#include <cstring>

#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/recmgr/filespec.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"

namespace {

// The end-time mode's state, valid during one call of WriteEventRecord.
int16_t g_found = 0;        // an open event was found and its update tried
int16_t g_updated = 0;      // ... and the record manager accepted it
uint8_t* g_scanBlock = nullptr;  // position block of the file being scanned

EventStartFn g_start = nullptr;
EventStopFn g_stop = nullptr;

int32_t CurrentTime() { return static_cast<int32_t>(dos::Now()); }

// The get-next-extended descriptor that finds the first open event of a key from
// the current record on: the key's bytes and an end time of 0, the whole record back.
struct OpenEventSearch {
    recmgr::ExtendedHeader header;
    recmgr::ExtendedFilter filter;
    recmgr::ExtendedTerm keyTerm;
    uint8_t key[EventKeyLength];
    recmgr::ExtendedTerm endTerm;
    int32_t endTime;
    recmgr::ExtendedExtractor extractor;
    recmgr::ExtendedField field;
};
static_assert(sizeof(OpenEventSearch) == 4 + 4 + 7 + EventKeyLength + 7 + 4 + 4 + 4);

// Room for the descriptor, and for the answer that replaces it: a count, one record.
union OpenEventBuffer {
    OpenEventSearch search;
    uint8_t answer[sizeof(uint16_t) + sizeof(recmgr::ExtendedRecord) + sizeof(EventRecord)];
};

// The first open event of the key, with the current record's key its own: the first
// record of the key is read as the range scans read (waiting out its lock); when it
// is closed, the record manager walks on to the first open one in a single call.
// 1 with the event in out (locked, the cursor on it); 0 when there is none.
int16_t FindOpenEvent(uint8_t* pos, const EventRecord& rec, EventRecord& out) {
    char key[256] = {};
    std::memcpy(key, &rec, EventKeyLength);
    uint16_t len = sizeof out;
    if (BTRVLockWait(recmgr::kOpGetGreaterOrEqual, pos, &out, &len, key, 0) != recmgr::kOk) return 0;
    if (std::memcmp(&out, &rec, EventKeyLength) != 0) return 0;
    if (out.endTime == 0) return 1;

    OpenEventBuffer buffer;
    OpenEventSearch& q = buffer.search;
    std::memset(&buffer, 0, sizeof buffer);
    q.header.length = sizeof q;
    std::memcpy(q.header.kind, "EG", 2);
    q.filter.rejectCount = 0;  // no limit: the walk ends at the last record of the key
    q.filter.termCount = 2;
    q.keyTerm = {recmgr::kTypeString, EventKeyLength, 0, recmgr::kCompareEqual, recmgr::kConnectAnd};
    std::memcpy(q.key, &rec, EventKeyLength);
    q.endTerm = {recmgr::kTypeInteger, sizeof q.endTime, offsetof(EventRecord, endTime), recmgr::kCompareEqual,
                 recmgr::kConnectLast};
    q.endTime = 0;
    q.extractor = {1, 1};
    q.field = {sizeof(EventRecord), 0};
    len = sizeof buffer;
    if (BTRVLockWait(recmgr::kOpGetNextExtended, pos, &buffer, &len, key, 0) != recmgr::kOk) return 0;
    uint16_t count = 0;
    std::memcpy(&count, buffer.answer, sizeof count);
    recmgr::ExtendedRecord head;
    std::memcpy(&head, buffer.answer + sizeof count, sizeof head);
    if (count != 1 || head.length != sizeof out || len != sizeof buffer.answer) return 0;
    std::memcpy(&out, buffer.answer + sizeof count + sizeof head, sizeof out);
    return 1;
}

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
    EventRecord open;
    if (FindOpenEvent(pos, rec, open)) CloseOpenEvent(&open, 0);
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
