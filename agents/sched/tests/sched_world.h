#pragma once
// The scheduling agent's test world: a dataset with files 25, 26 and 21 on
// the real server of a private sandbox, reached in-process through the Windows
// dataset library, and a fixed time zone with daylight saving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "eventwriter/eventwriter.h"
#include "agents/sched/jobs.h"
#include "dataset/dataset.h"
#include "platform/testing/sandbox.h"
#include "windataset/windataset.h"

namespace schedtest {

// Central European time without the time-zone database: CET, CEST from the
// last Sunday of March 02:00 to the last Sunday of October 03:00.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";

class Zone {
public:
    Zone() {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (old) old_ = old;
        ::setenv("TZ", kZone, 1);
        ::tzset();
    }
    ~Zone() {
        if (had_) ::setenv("TZ", old_.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    Zone(const Zone&) = delete;
    Zone& operator=(const Zone&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

inline int32_t Local(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return int32_t(std::mktime(&tm));
}

inline int LocalMinute(int32_t t) {
    std::time_t tt = t;
    std::tm tm{};
    ::localtime_r(&tt, &tm);
    return tm.tm_min;
}

inline std::string Show(int32_t t) {
    std::time_t tt = t;
    std::tm tm{};
    ::localtime_r(&tt, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a %Y-%m-%d %H:%M:%S %Z", &tm);
    return text;
}

// A job as administration tools would write it: daily at 2 a.m., enabled.
inline ScheduledJobRecord MakeJob(const char* name, const char* group, int16_t kind, const char* command,
                                  int32_t nextRun) {
    ScheduledJobRecord j;
    std::memset(&j, 0, sizeof j);
    std::strncpy(j.name, name, sizeof j.name - 1);
    std::strncpy(j.group, group, sizeof j.group - 1);
    std::strncpy(j.command, command, sizeof j.command - 1);
    j.kind = kind;
    j.enabled = 1;
    j.repeatKind = kRepeatDaily;
    j.hour = 2;
    j.nextRun = nextRun;
    std::memset(j.toolData, 0xA5, sizeof j.toolData);
    return j;
}

template <class Record>
int16_t Collect(void* record, uintptr_t user) {
    reinterpret_cast<std::vector<Record>*>(user)->push_back(*static_cast<Record*>(record));
    return 1;
}

class World : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        ::setenv("PATH", (std::string(KUV_BIN_DIR) + ":" + savedPath_).c_str(), 1);
        std::ofstream(box.Dir() + "/env") << "V_USER=alice\nV_SERVER=FS1\nV_STATION=WS01\nV_GROUPS=STAFF\n";
        box.Profile("[dos]\nversion=6.22\nenvironment=" + box.Dir() + "/env\n");
        ASSERT_EQ(box.StartServer(), 0);
        ASSERT_TRUE(windataset::UseWindowsBuild());
        ASSERT_EQ(windataset::StartRecordManager(nullptr, nullptr), 1);
        Fresh({});
    }
    void TearDown() override {
        windataset::StopRecordManager();
        ::setenv("PATH", savedPath_.c_str(), 1);
    }
    std::string Dataset() const { return box.Files() + "/SCHED.DSD"; }

    // Files 25, 26 and 21 made anew, file 25 holding the jobs; their positions.
    std::vector<uint32_t> Fresh(const std::vector<ScheduledJobRecord>& jobs) {
        std::vector<uint32_t> positions;
        auto r = box.Run({"kuvdb", "create", Dataset(), "25", "26", "21", "--replace"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        uint8_t pos[128] = {};
        EXPECT_EQ(OpenDatasetFile(pos, Dataset().c_str(), kScheduledJobFile), 1);
        for (ScheduledJobRecord j : jobs) {
            EXPECT_EQ(BTRVInsert(pos, &j, kScheduledJobLength), 1);
            positions.push_back(BTRVGetPosition(pos));
        }
        CloseDatasetFile(pos);
        return positions;
    }
    ScheduledJobRecord Read(uint32_t position) {
        uint8_t pos[128] = {};
        ScheduledJobRecord j;
        std::memset(&j, 0, sizeof j);
        EXPECT_EQ(OpenDatasetFile(pos, Dataset().c_str(), kScheduledJobFile), 1);
        EXPECT_EQ(BTRVGetDirect(pos, position, &j, kScheduledJobLength), 1);
        CloseDatasetFile(pos);
        return j;
    }
    // An administrator's change of a job record.
    void Write(uint32_t position, ScheduledJobRecord j) {
        uint8_t pos[128] = {};
        ScheduledJobRecord scratch;
        ASSERT_EQ(OpenDatasetFile(pos, Dataset().c_str(), kScheduledJobFile), 1);
        ASSERT_EQ(BTRVGetDirect(pos, position, &scratch, kScheduledJobLength), 1);
        ASSERT_EQ(BTRVUpdate(pos, &j, kScheduledJobLength), 1);
        CloseDatasetFile(pos);
    }
    template <class Record>
    std::vector<Record> All(int16_t file) {
        std::vector<Record> out;
        uint8_t pos[128] = {};
        EXPECT_EQ(OpenDatasetFile(pos, Dataset().c_str(), file), 1);
        Record buffer;
        BTRVStepAll(pos, Collect<Record>, &buffer, sizeof buffer, reinterpret_cast<uintptr_t>(&out));
        CloseDatasetFile(pos);
        return out;
    }
    std::vector<JobHistoryRecord> History() { return All<JobHistoryRecord>(kJobHistoryFile); }
    std::vector<EventRecord> Events() { return All<EventRecord>(EventFileNumber); }

    recmgr::testing::Sandbox box;
    std::string savedPath_;
};

}  // namespace schedtest
