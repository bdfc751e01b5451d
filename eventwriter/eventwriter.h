#pragma once
// Events: the record of dataset file 21 and its one writer, with the end-time
// mode that closes the open event of the same key.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

#pragma pack(push, 1)
struct EventRecord {
    char tag[32];              // at most 31 characters
    int16_t level;
    char server[32];
    char userId[128];
    char station[32];
    uint8_t reserved1[6];
    char groups[128];          // comma-separated group list
    char note[128];
    int32_t startTime;         // seconds since 1 January 1970
    int32_t endTime;           // 0 while the event is open
    uint8_t reserved2[130];
    char user1[128];
    char user2[128];
};
#pragma pack(pop)

static_assert(sizeof(EventRecord) == 882);
static_assert(offsetof(EventRecord, tag) == 0);
static_assert(offsetof(EventRecord, level) == 32);
static_assert(offsetof(EventRecord, server) == 34);
static_assert(offsetof(EventRecord, userId) == 66);
static_assert(offsetof(EventRecord, station) == 194);
static_assert(offsetof(EventRecord, reserved1) == 226);
static_assert(offsetof(EventRecord, groups) == 232);
static_assert(offsetof(EventRecord, note) == 360);
static_assert(offsetof(EventRecord, startTime) == 488);
static_assert(offsetof(EventRecord, endTime) == 492);
static_assert(offsetof(EventRecord, reserved2) == 496);
static_assert(offsetof(EventRecord, user1) == 626);
static_assert(offsetof(EventRecord, user2) == 754);

// Key 0 of file 21: tag, level, server, user id and station as stored.
constexpr int EventKeyLength = 226;
constexpr int16_t EventFileNumber = 21;

// Posts one event into file 21 of the dataset. endFlag 0 adds a new open
// event; non-zero closes the first open event with the same tag, level,
// server, user id and station, or, when there is none, adds one that is both
// opened and closed. Returns 1 when the event was written, else 0.
int16_t WriteEventRecord(const char* datasetPath, const char* tag, int16_t level, const char* note,
                         const char* user1, const char* user2, int16_t endFlag);

// The end-time mode's scan callback: stamps the end time of the first open
// record of the range and ends the scan.
int16_t CloseOpenEvent(void* record, uintptr_t user);

// WriteEventRecord for a new event, with the record manager started just for
// the call and stopped after it.
int16_t WriteVelmoEvent(const char* datasetPath, const char* tag, int16_t level, const char* note,
                        const char* user1, const char* user2);

// The record-manager start and stop that WriteVelmoEvent uses: the loader of
// the DOS dataset library by default; the Windows build sets its own pair.
// A null pointer restores the default.
using EventStartFn = int16_t (*)(const char* options, const char* programPath);
using EventStopFn = int16_t (*)();
void SetEventRecordManager(EventStartFn start, EventStopFn stop);
