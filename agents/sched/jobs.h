#pragma once
// Scheduled jobs and their history: dataset file 25 holds the schedule of a
// dataset's jobs, file 26 one record per run. The due test and its scan, the
// claim that keeps agents serving one group apart, and the next-run rule of
// every repeat kind.
//
// Times are seconds since 1 January 1970 (signed 32-bit); dates and times of
// day are local time, converted by the C library (TZ), so a job follows the
// daylight-saving shifts of the tools that write its next run.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "dataset/dataset.h"

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

#pragma pack(push, 1)

// File 25, written by administration tools. Key 0 the job name (duplicates
// allowed); key 1 the job group, a NUL-terminated text in bytes 418-545
// (duplicates allowed, equal keys in insertion order). The rest of bytes
// 418-577 belongs to the tools; the agent never changes them.
struct ScheduledJobRecord {
    char name[32];
    int16_t kind;          // kJobProgram, kJobCommand, kJobMessage
    char command[128];     // the program's command line, the action text, or the message text
    char programText[128]; // programs: StartProgram's second argument
    char recipients[128];  // messages: who gets them
    char group[128];       // key 1
    uint8_t toolData[32];  // the administration tools' own
    int16_t enabled;       // non-zero: the job may run
    int16_t eventFlag;     // non-zero: an event after each finished run
    int16_t eventLevel;
    char eventTag[32];
    int16_t repeatKind;    // kRepeatOnce ... kRepeatMonthly
    int16_t hour;          // 1-12
    int16_t minute;        // 0-59
    int16_t afternoon;     // non-zero: p.m.
    int16_t weekday;       // weekly: 0 Sunday to 6 Saturday
    int16_t month;         // one-time: 0-11
    int16_t day;           // one-time and monthly: day of the month less one
    int16_t year;          // one-time: four digits
    int32_t nextRun;       // due once this time has passed
    int32_t runStart;      // 0 free; else the start of the run in progress (or of one never rescheduled)
    int32_t lastEnd;
};

// File 26, inserted only. Key 0 the job name, key 1 the start (both with duplicates).
struct JobHistoryRecord {
    char name[32];
    int32_t start;
    int32_t end;          // the end of the run, or the moment its start failed
    char command[128];
    int16_t result;       // kResultRan, a failed start's error (1-32), or kResultUnknownKind
};

#pragma pack(pop)

static_assert(sizeof(ScheduledJobRecord) == 644);
static_assert(offsetof(ScheduledJobRecord, kind) == 32);
static_assert(offsetof(ScheduledJobRecord, command) == 34);
static_assert(offsetof(ScheduledJobRecord, programText) == 162);
static_assert(offsetof(ScheduledJobRecord, recipients) == 290);
static_assert(offsetof(ScheduledJobRecord, group) == 418);
static_assert(offsetof(ScheduledJobRecord, enabled) == 578);
static_assert(offsetof(ScheduledJobRecord, eventFlag) == 580);
static_assert(offsetof(ScheduledJobRecord, eventLevel) == 582);
static_assert(offsetof(ScheduledJobRecord, eventTag) == 584);
static_assert(offsetof(ScheduledJobRecord, repeatKind) == 616);
static_assert(offsetof(ScheduledJobRecord, hour) == 618);
static_assert(offsetof(ScheduledJobRecord, minute) == 620);
static_assert(offsetof(ScheduledJobRecord, afternoon) == 622);
static_assert(offsetof(ScheduledJobRecord, weekday) == 624);
static_assert(offsetof(ScheduledJobRecord, month) == 626);
static_assert(offsetof(ScheduledJobRecord, day) == 628);
static_assert(offsetof(ScheduledJobRecord, year) == 630);
static_assert(offsetof(ScheduledJobRecord, nextRun) == 632);
static_assert(offsetof(ScheduledJobRecord, runStart) == 636);
static_assert(offsetof(ScheduledJobRecord, lastEnd) == 640);
static_assert(sizeof(JobHistoryRecord) == 170);
static_assert(offsetof(JobHistoryRecord, start) == 32);
static_assert(offsetof(JobHistoryRecord, end) == 36);
static_assert(offsetof(JobHistoryRecord, command) == 40);
static_assert(offsetof(JobHistoryRecord, result) == 168);

// Files kScheduledJobFile (25) and kJobHistoryFile (26) of dataset/naming.h.
constexpr uint16_t kScheduledJobLength = sizeof(ScheduledJobRecord);
constexpr uint16_t kJobHistoryLength = sizeof(JobHistoryRecord);
constexpr int8_t kJobGroupKey = 1;
constexpr size_t kJobGroupKeyBuffer = 192;
constexpr size_t kJobGroupMax = 127;

// Job kinds.
constexpr int16_t kJobProgram = 0;
constexpr int16_t kJobCommand = 1;
constexpr int16_t kJobMessage = 2;

// Repeat kinds.
constexpr int16_t kRepeatOnce = 0;
constexpr int16_t kRepeatHourly = 1;
constexpr int16_t kRepeatDaily = 2;
constexpr int16_t kRepeatWeekdays = 3;
constexpr int16_t kRepeatWeekly = 4;
constexpr int16_t kRepeatMonthly = 5;

// History results besides a failed start's error.
constexpr int16_t kResultRan = 0;
constexpr int16_t kResultUnknownKind = -1;  // a job kind the agent cannot run

// The job's hour on a 24-hour clock: 12 p.m. is 12, 12 a.m. is 0.
int16_t Hour24(const ScheduledJobRecord& job);

// One day later; with skipWeekend a Saturday moves on two more days and a Sunday one more.
int32_t AddDay(int32_t time, bool skipWeekend);

// Repeat kinds 1-5 are rescheduled after a run; once (0) and any other kind run once and are disabled.
bool IsRepeating(const ScheduledJobRecord& job);

// Clears the run start and moves the next run on from the stored next run (not
// from the time of the run), by the repeat kind; any other kind keeps it. The
// job buffer only: the caller writes the record back.
void ComputeNextRun(ScheduledJobRecord* job);

// Enabled, free, and its next run strictly before now.
bool JobIsDue(const ScheduledJobRecord& job, int32_t now);

// The first due job of the group in key-1 order, read without a lock into job:
// its position, 0 when none (a read failure ends the scan). FindDueJob takes now
// from the clock.
uint32_t FindDueJobAt(void* positionBlock, const char* group, ScheduledJobRecord* job, int32_t now);
uint32_t FindDueJob(void* positionBlock, const char* group, ScheduledJobRecord* job);

// Takes the job at position for a run starting at start: reads it again with
// the record lock (waiting while another agent holds it), and only while it is
// still due writes start into its run start. True only when that update
// answered 0; job then holds the record as written. Another agent that took the
// job first, a lock that stays held, or a failed update leave the job alone.
bool ClaimJob(void* positionBlock, uint32_t position, ScheduledJobRecord* job, int32_t start);

// The end of a run: reads the record at position again (so changes made while
// it ran are kept), sets its last end, and reschedules it (IsRepeating) or
// clears its enabled flag; only those fields change. False when the record
// cannot be read or written.
bool RescheduleJob(void* positionBlock, uint32_t position, int32_t end);

// Inserts a history record of the job (name and command cut to their fields).
bool InsertJobHistory(void* positionBlock, const ScheduledJobRecord& job, int32_t start, int32_t end,
                      int16_t result);
