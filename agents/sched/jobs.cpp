// Scheduled jobs: the next-run rule, the due scan of a group, the claim of a
// due job and its rescheduling after the run, and the history insert.
#include "agents/sched/jobs.h"

#include <cstring>
#include <ctime>
#include <string_view>

#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"

namespace {

constexpr int32_t kDay = 86400;

std::string_view Field(const char* text, size_t size) { return {text, strnlen(text, size)}; }

// Local date and time of t; seconds kept, the time of day set to hh:mm.
std::tm AtJobTime(int32_t t, const ScheduledJobRecord& job) {
    std::tm tm = dos::LocalTime(std::time_t(t));
    tm.tm_hour = Hour24(job);
    tm.tm_min = job.minute;
    tm.tm_isdst = -1;
    return tm;
}

int32_t FromLocal(std::tm tm) {
    tm.tm_isdst = -1;
    return int32_t(std::mktime(&tm));
}

// The record at position, read with the no-wait record lock, repeated through the lock wait.
int16_t ReadLocked(void* positionBlock, uint32_t position, ScheduledJobRecord* out) {
    std::memset(out, 0, sizeof *out);
    std::memcpy(out, &position, sizeof position);
    uint16_t length = kScheduledJobLength;
    uint8_t key[256] = {};
    return BTRVLockWait(recmgr::kOpGetDirect, positionBlock, out, &length, key,
                        kJobGroupKey);
}

int16_t Update(void* positionBlock, ScheduledJobRecord* job) {
    uint16_t length = kScheduledJobLength;
    uint8_t key[256] = {};
    return BTRVCall(recmgr::kOpUpdate, positionBlock, job, &length, key, kJobGroupKey);
}

}  // namespace

int16_t Hour24(const ScheduledJobRecord& job) {
    if (job.afternoon) return job.hour == 12 ? 12 : int16_t(job.hour + 12);
    return job.hour == 12 ? 0 : job.hour;
}

int32_t AddDay(int32_t time, bool skipWeekend) {
    int32_t next = time + kDay;
    if (skipWeekend) {
        const int weekday = dos::LocalTime(std::time_t(next)).tm_wday;
        if (weekday == 6) next += 2 * kDay;
        else if (weekday == 0) next += kDay;
    }
    return next;
}

bool IsRepeating(const ScheduledJobRecord& job) {
    return job.repeatKind >= kRepeatHourly && job.repeatKind <= kRepeatMonthly;
}

void ComputeNextRun(ScheduledJobRecord* job) {
    job->runStart = 0;
    const int32_t t = job->nextRun;
    switch (job->repeatKind) {
        case kRepeatHourly: {
            std::tm tm = dos::LocalTime(std::time_t(t));
            tm.tm_min = job->minute;
            job->nextRun = FromLocal(tm) + 3600;
            break;
        }
        case kRepeatDaily: job->nextRun = FromLocal(AtJobTime(t, *job)) + kDay; break;
        case kRepeatWeekdays: job->nextRun = AddDay(FromLocal(AtJobTime(t, *job)), true); break;
        case kRepeatWeekly: {
            const int weekday = dos::LocalTime(std::time_t(t)).tm_wday;
            job->nextRun = FromLocal(AtJobTime(t - weekday * kDay + job->weekday * kDay, *job)) + 7 * kDay;
            break;
        }
        case kRepeatMonthly: {
            std::tm tm = AtJobTime(t, *job);
            if (++tm.tm_mon > 11) {
                tm.tm_mon = 0;
                ++tm.tm_year;
            }
            tm.tm_mday = job->day + 1;  // beyond the month's end runs on into the next
            job->nextRun = FromLocal(tm);
            break;
        }
        default: break;
    }
}

bool JobIsDue(const ScheduledJobRecord& job, int32_t now) {
    return job.enabled != 0 && job.runStart == 0 && job.nextRun < now;
}

uint32_t FindDueJobAt(void* positionBlock, const char* group, ScheduledJobRecord* job, int32_t now) {
    char key[kJobGroupKeyBuffer] = {};
    CopyText(key, kJobGroupMax + 1, group ? group : "");
    const std::string_view wanted = Field(key, sizeof key);
    uint16_t length = kScheduledJobLength;
    if (BTRVCall(recmgr::kOpGetGreaterOrEqual, positionBlock, job, &length, key, kJobGroupKey) != recmgr::kOk)
        return 0;
    for (;;) {
        if (Field(job->group, sizeof job->group) != wanted) return 0;
        if (JobIsDue(*job, now)) {
            const uint32_t position = BTRVGetPosition(positionBlock);
            return BTRVLastStatus() == recmgr::kOk ? position : 0;
        }
        length = kScheduledJobLength;
        if (BTRVCall(recmgr::kOpGetNext, positionBlock, job, &length, key, kJobGroupKey) != recmgr::kOk) return 0;
    }
}

uint32_t FindDueJob(void* positionBlock, const char* group, ScheduledJobRecord* job) {
    return FindDueJobAt(positionBlock, group, job, int32_t(dos::Now()));
}

bool ClaimJob(void* positionBlock, uint32_t position, ScheduledJobRecord* job, int32_t start) {
    ScheduledJobRecord fresh;
    if (ReadLocked(positionBlock, position, &fresh) != recmgr::kOk) return false;
    // Another agent took it (or even ran it already); the close of the file frees the lock.
    if (!JobIsDue(fresh, start)) return false;
    fresh.runStart = start;
    if (Update(positionBlock, &fresh) != recmgr::kOk) return false;
    *job = fresh;
    return true;
}

bool RescheduleJob(void* positionBlock, uint32_t position, int32_t end) {
    ScheduledJobRecord fresh;
    if (ReadLocked(positionBlock, position, &fresh) != recmgr::kOk) return false;
    fresh.lastEnd = end;
    if (IsRepeating(fresh)) ComputeNextRun(&fresh);
    else fresh.enabled = 0;  // once, or a repeat kind without a rule: its run start stays
    return Update(positionBlock, &fresh) == recmgr::kOk;
}

bool InsertJobHistory(void* positionBlock, const ScheduledJobRecord& job, int32_t start, int32_t end,
                      int16_t result) {
    JobHistoryRecord h;
    std::memset(&h, 0, sizeof h);
    CopyText(h.name, sizeof h.name, Field(job.name, sizeof job.name));
    CopyText(h.command, sizeof h.command, Field(job.command, sizeof job.command));
    h.start = start;
    h.end = end;
    h.result = result;
    return BTRVInsert(positionBlock, &h, kJobHistoryLength) == 1;
}
