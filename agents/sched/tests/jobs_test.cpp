// Scheduled jobs: the next-run rule of every repeat kind in a fixed time zone
// with daylight saving, AddDay, the 24-hour rule, and the due scan, the claim
// and the rescheduling against the real server.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "agents/sched/jobs.h"
#include "dataset/dataset.h"
#include "agents/sched/tests/sched_world.h"

namespace {

using schedtest::Local;
using schedtest::Show;
using schedtest::Zone;

ScheduledJobRecord Job(int16_t repeat, int16_t hour, int16_t minute, bool pm, int32_t next, int16_t day = 0) {
    ScheduledJobRecord j;
    std::memset(&j, 0, sizeof j);
    j.repeatKind = repeat;
    j.hour = hour;
    j.minute = minute;
    j.afternoon = pm;
    j.nextRun = next;
    j.day = day;
    j.runStart = 12345;
    j.enabled = 1;
    return j;
}

TEST(Hour24, TwelveIsNoonWithTheAfternoonAndMidnightWithout) {
    struct Case {
        int16_t hour;
        bool pm;
        int16_t want;
    } cases[] = {{12, true, 12}, {12, false, 0}, {1, true, 13}, {11, true, 23}, {1, false, 1}, {11, false, 11}};
    for (const auto& c : cases) {
        ScheduledJobRecord j = Job(2, c.hour, 0, c.pm, 0);
        EXPECT_EQ(Hour24(j), c.want) << c.hour << (c.pm ? " p.m." : " a.m.");
    }
}

TEST(AddDay, TheWeekendIsSkippedOnlyWhenAsked) {
    Zone zone;
    struct Case {
        int32_t from;
        bool skip;
        int32_t want;
    } cases[] = {
        {Local(2027, 3, 4, 18, 0), true, Local(2027, 3, 5, 18, 0)},   // Thursday -> Friday
        {Local(2027, 3, 5, 18, 0), true, Local(2027, 3, 8, 18, 0)},   // Friday -> Monday
        {Local(2027, 3, 6, 18, 0), true, Local(2027, 3, 8, 18, 0)},   // Saturday -> Monday
        {Local(2027, 3, 5, 18, 0), false, Local(2027, 3, 6, 18, 0)},  // Friday -> Saturday
        {Local(2027, 3, 7, 9, 0), true, Local(2027, 3, 8, 9, 0)},     // Sunday -> Monday
    };
    for (const auto& c : cases) EXPECT_EQ(Show(AddDay(c.from, c.skip)), Show(c.want)) << Show(c.from);
}

TEST(ComputeNextRun, EveryRepeatKindCountsFromTheStoredNextRun) {
    Zone zone;
    struct Case {
        const char* what;
        ScheduledJobRecord job;
        int32_t want;
    } cases[] = {
        {"daily 2 a.m.", Job(kRepeatDaily, 2, 0, false, Local(2027, 3, 1, 2, 0)), Local(2027, 3, 2, 2, 0)},
        {"daily: the seconds of the next run are kept", Job(kRepeatDaily, 2, 0, false, Local(2027, 3, 1, 2, 0, 7)),
         Local(2027, 3, 2, 2, 0, 7)},
        {"daily: the job's time, not the stored one", Job(kRepeatDaily, 2, 0, false, Local(2027, 3, 1, 5, 40)),
         Local(2027, 3, 2, 2, 0)},
        {"weekdays from Friday 6 p.m.", Job(kRepeatWeekdays, 6, 0, true, Local(2027, 3, 5, 18, 0)),
         Local(2027, 3, 8, 18, 0)},
        {"weekdays from Saturday 6 p.m. (set by hand)", Job(kRepeatWeekdays, 6, 0, true, Local(2027, 3, 6, 18, 0)),
         Local(2027, 3, 8, 18, 0)},
        {"weekdays from Monday", Job(kRepeatWeekdays, 6, 0, true, Local(2027, 3, 8, 18, 0)), Local(2027, 3, 9, 18, 0)},
        {"hourly at minute 15", Job(kRepeatHourly, 3, 15, false, Local(2027, 3, 1, 10, 15)), Local(2027, 3, 1, 11, 15)},
        {"monthly: the 31st after 31 March is 1 May", Job(kRepeatMonthly, 8, 0, false, Local(2027, 3, 31, 8, 0), 30),
         Local(2027, 5, 1, 8, 0)},
        {"monthly after December", Job(kRepeatMonthly, 8, 0, false, Local(2027, 12, 10, 8, 0), 30),
         Local(2028, 1, 31, 8, 0)},
        {"12 p.m. is noon", Job(kRepeatDaily, 12, 5, true, Local(2027, 3, 1, 12, 5)), Local(2027, 3, 2, 12, 5)},
        {"12 a.m. is midnight", Job(kRepeatDaily, 12, 5, false, Local(2027, 3, 1, 0, 5)), Local(2027, 3, 2, 0, 5)},
        {"daily over the spring shift: 24 hours later", Job(kRepeatDaily, 10, 0, false, Local(2027, 3, 27, 10, 0)),
         Local(2027, 3, 28, 11, 0)},
        {"daily after the shift: back at the job's time", Job(kRepeatDaily, 10, 0, false, Local(2027, 3, 28, 11, 0)),
         Local(2027, 3, 29, 10, 0)},
        {"an unknown repeat kind keeps its next run", Job(7, 10, 0, false, Local(2027, 3, 1, 10, 0)),
         Local(2027, 3, 1, 10, 0)},
    };
    for (auto c : cases) {
        ComputeNextRun(&c.job);
        EXPECT_EQ(Show(c.job.nextRun), Show(c.want)) << c.what;
        EXPECT_EQ(+c.job.runStart, 0) << c.what;
    }
    // Weekly on Wednesday 9:30 a.m.: from that Wednesday, and from any day of its week.
    for (int day : {3, 1, 6}) {
        ScheduledJobRecord j = Job(kRepeatWeekly, 9, 30, false, Local(2027, 3, day, 9, 30));
        j.weekday = 3;
        ComputeNextRun(&j);
        EXPECT_EQ(Show(j.nextRun), Show(Local(2027, 3, 10, 9, 30))) << "from 2027-03-0" << day;
    }
}

// ---- Against the real server ---------------------------------------------------------------

struct Row {
    const char* name;
    const char* group;
    int16_t enabled;
    int32_t nextRunFromNow;
    int32_t runStart;
};

class DueScan : public schedtest::World {
protected:
    void Jobs(const std::vector<Row>& rows) {
        std::vector<ScheduledJobRecord> jobs;
        for (const Row& row : rows) {
            ScheduledJobRecord j = schedtest::MakeJob(row.name, row.group, kJobCommand, "x", now + row.nextRunFromNow);
            j.enabled = row.enabled;
            j.runStart = row.runStart;
            jobs.push_back(j);
        }
        Fresh(jobs);
    }
    const int32_t now = 1'900'000'000;
};

TEST_F(DueScan, FindsTheFirstDueJobOfItsGroupOnly) {
    struct Case {
        const char* what;
        std::vector<Row> rows;
        const char* group;
        const char* want;  // "" none
    } cases[] = {
        {"an empty file", {}, "NIGHT", ""},
        {"another group's due job", {{"OTHER", "NIGHTLY", 1, -60, 0}, {"LATE", "NIGHTZ", 1, -60, 0}}, "NIGHT", ""},
        {"the next group's first job is due", {{"A", "DAY", 1, 60, 0}, {"B", "EVENING", 1, -60, 0}}, "DAY", ""},
        {"a next run equal to now is not due yet", {{"EXACT", "NIGHT", 1, 0, 0}}, "NIGHT", ""},
        {"one second before now is due", {{"JUST", "NIGHT", 1, -1, 0}}, "NIGHT", "JUST"},
        {"disabled", {{"OFF", "NIGHT", 0, -60, 0}}, "NIGHT", ""},
        {"run start set", {{"BUSY", "NIGHT", 1, -60, now - 10}}, "NIGHT", ""},
        {"the second of three due",
         {{"FIRST", "NIGHT", 1, 3600, 0}, {"SECOND", "NIGHT", 1, -60, 0}, {"THIRD", "NIGHT", 1, -120, 0}},
         "NIGHT",
         "SECOND"},
    };
    for (const auto& c : cases) {
        Jobs(c.rows);
        uint8_t pos[128] = {};
        ASSERT_EQ(OpenDatasetFile(pos, Dataset().c_str(), kScheduledJobFile), 1);
        ScheduledJobRecord job;
        std::memset(&job, 0, sizeof job);
        const uint32_t position = FindDueJobAt(pos, c.group, &job, now);
        CloseDatasetFile(pos);
        if (!*c.want) {
            EXPECT_EQ(position, 0u) << c.what;
            continue;
        }
        ASSERT_NE(position, 0u) << c.what;
        EXPECT_STREQ(job.name, c.want) << c.what;
        EXPECT_STREQ(Read(position).name, c.want) << c.what << ": the position is the job's";
    }
}

TEST_F(DueScan, AClaimWritesTheStartOnlyWhileTheJobIsStillFree) {
    Jobs({{"JOB", "G", 1, -60, 0}});
    uint8_t a[128] = {}, b[128] = {};
    ASSERT_EQ(OpenDatasetFile(a, Dataset().c_str(), kScheduledJobFile), 1);
    ASSERT_EQ(OpenDatasetFile(b, Dataset().c_str(), kScheduledJobFile), 1);
    ScheduledJobRecord ja, jb;
    const uint32_t pa = FindDueJobAt(a, "G", &ja, now);
    const uint32_t pb = FindDueJobAt(b, "G", &jb, now);
    ASSERT_NE(pa, 0u);
    ASSERT_EQ(pa, pb) << "both scans see the free job";
    EXPECT_TRUE(ClaimJob(b, pb, &jb, now + 1));
    EXPECT_EQ(+jb.runStart, now + 1);
    EXPECT_FALSE(ClaimJob(a, pa, &ja, now + 2)) << "taken by the other";
    CloseDatasetFile(a);
    CloseDatasetFile(b);
    EXPECT_EQ(+Read(pa).runStart, now + 1);
}

TEST_F(DueScan, ReschedulingKeepsWhatOthersChangedDuringTheRun) {
    Zone zone;
    Jobs({{"DAILY", "G", 1, -60, 0}, {"ONCE", "G", 1, -30, 0}, {"ODD", "G", 1, -20, 0}});
    uint8_t pos[128] = {};
    ASSERT_EQ(OpenDatasetFile(pos, Dataset().c_str(), kScheduledJobFile), 1);
    std::vector<uint32_t> positions;
    for (int i = 0; i < 3; ++i) {
        ScheduledJobRecord j;
        const uint32_t p = FindDueJobAt(pos, "G", &j, now);
        ASSERT_NE(p, 0u);
        ASSERT_TRUE(ClaimJob(pos, p, &j, now));
        positions.push_back(p);
        // While it runs an administrator changes its command and event tag.
        ScheduledJobRecord changed = Read(p);
        std::strcpy(changed.command, "changed meanwhile");
        std::strcpy(changed.eventTag, "NEWTAG");
        if (i == 1) changed.repeatKind = kRepeatOnce;
        if (i == 2) changed.repeatKind = 9;
        Write(p, changed);
    }
    for (uint32_t p : positions) EXPECT_TRUE(RescheduleJob(pos, p, now + 100));
    CloseDatasetFile(pos);

    const ScheduledJobRecord daily = Read(positions[0]);
    EXPECT_STREQ(daily.command, "changed meanwhile");
    EXPECT_STREQ(daily.eventTag, "NEWTAG");
    EXPECT_EQ(+daily.lastEnd, now + 100);
    EXPECT_EQ(+daily.runStart, 0) << "freed";
    EXPECT_EQ(+daily.enabled, 1);
    EXPECT_GT(+daily.nextRun, now) << Show(daily.nextRun);
    EXPECT_EQ(+daily.toolData[0], 0xA5) << "the tools' bytes are untouched";

    const ScheduledJobRecord once = Read(positions[1]);
    EXPECT_EQ(+once.enabled, 0);
    EXPECT_EQ(+once.runStart, now) << "a one-time job keeps its run start";
    EXPECT_EQ(+once.nextRun, now - 30);

    const ScheduledJobRecord odd = Read(positions[2]);
    EXPECT_EQ(+odd.enabled, 0) << "a repeat kind without a rule runs once, as a one-time job";
    EXPECT_EQ(+odd.lastEnd, now + 100);
}

}  // namespace
