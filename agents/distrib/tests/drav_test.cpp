// Both builds of the distribution agent against the real server: the station
// lookup, job selection, the script runs with their LOG and DONE records, the
// Temporary Drive, and the messages of every failure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "agents/distrib/tests/drav_world.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"

namespace {

using dravtest::Job;
using dravtest::kBanner;
using dravtest::kErrorLine;
using dravtest::LogEntry;
using dravtest::RunResult;

constexpr int32_t kStation = 7;

class Drav : public ::testing::TestWithParam<const char*> {
protected:
    dravtest::World w;
    void SetUp() override {
        w.Start();
        // Neighbours sharing the server or the station name, with other primary users.
        w.AddStation("FS1", "WS02", 8, "bob");
        w.AddStation("FS2", "WS01", 9, "carol");
        w.AddStation("FS1", "WS01", kStation, "alice");
    }
    RunResult Pass() { return w.Pass(GetParam()); }
};

TEST_P(Drav, RunsDueJobsInJobIdOrderWithTheirRecords) {
    w.Script(w.local + "/DIST/ONE.BAT", 0);
    w.Script(w.local + "/DIST/TWO.BAT", 1);
    w.Script(w.local + "/THREE.BAT", 0);
    w.AddJobs({
        {.name = "one", .script = "D:\\DIST\\ONE.BAT", .groups = "STAFF"},
        {.name = "two", .script = "d:\\dist\\two.bat", .stations = {3, kStation}},
        {.name = "three", .script = "D:\\THREE.BAT", .groups = "NOBODY", .stations = {kStation}},
    });
    RunResult r = Pass();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(w.TakeRuns(), (std::vector<std::string>{"ONE.BAT " + w.local + "/DIST",
                                                      "TWO.BAT " + w.local + "/DIST",
                                                      "THREE.BAT " + w.local}));
    EXPECT_EQ(w.Logs(), (std::vector<LogEntry>{{1, kStation, 0}, {2, kStation, 1}, {3, kStation, 0}}));
    EXPECT_EQ(w.Dones(), (std::vector<std::pair<int32_t, int32_t>>{{1, kStation}, {3, kStation}}));
}

TEST_P(Drav, OnlyThePrimaryUserRunsJobs) {
    w.Script(w.local + "/DIST/ONE.BAT", 0);
    w.AddJobs({{.name = "one", .script = "D:\\DIST\\ONE.BAT", .groups = "STAFF"}});
    for (const char* user : {"Alice", "bob", "alic"}) {
        w.SetUser(user);
        RunResult r = Pass();
        EXPECT_EQ(r.exitCode, 0) << user;
        EXPECT_EQ(r.err, "") << user;
        EXPECT_EQ(r.out, kBanner) << user;
    }
    EXPECT_TRUE(w.TakeRuns().empty());
    EXPECT_TRUE(w.Logs().empty());
    EXPECT_TRUE(w.Dones().empty());
}

TEST_P(Drav, JobsThatAreNotDueAreSkippedSilently) {
    const long now = long(dos::Now());
    std::vector<long> fullList(127, 1000);
    fullList.push_back(kStation);  // the last of the 128 entries
    std::vector<long> stopped = {5, 0, kStation};
    struct Case {
        Job job;
        bool runs;
    } cases[] = {
        {{.groups = "STAFF"}, true},
        {{.groups = "STAFF", .disabled = 1}, false},
        {{.active = 0, .groups = "STAFF"}, false},
        {{.windowStart = now + 3600, .groups = "STAFF"}, false},
        {{.windowEnd = now - 3600, .groups = "STAFF"}, false},
        {{.windowStart = now - 3600, .groups = "STAFF"}, true},  // an end of 0 is no end
        {{.windowEnd = now + 3600, .groups = "STAFF"}, true},
        {{.windowStart = now - 3600, .windowEnd = now + 3600, .groups = "STAFF"}, true},
        {{.windowStart = now + 3600, .windowEnd = now + 7200, .groups = "STAFF"}, false},
        {{.groups = "admin"}, true},
        {{.groups = "NOBODY"}, false},
        {{.groups = "NOBODY", .stations = {3, 4}}, false},
        {{.stations = {3, kStation}}, true},
        {{.stations = fullList}, true},
        {{.stations = stopped}, false},  // the list ends at its first 0
        {{}, false},                     // no targeting at all
    };
    std::vector<Job> jobs;
    std::vector<LogEntry> wantLogs;
    std::vector<std::string> wantRuns;
    int id = 0;
    for (const Case& c : cases) {
        Job j = c.job;
        ++id;
        std::string file = "J" + std::to_string(id) + ".BAT";
        j.name = "job" + std::to_string(id);
        j.script = "D:\\DIST\\" + file;
        w.Script(w.local + "/DIST/" + file, 0);
        jobs.push_back(j);
        if (c.runs) {
            wantLogs.push_back({id, kStation, 0});
            wantRuns.push_back(file + " " + w.local + "/DIST");
        }
    }
    w.AddJobs(jobs);
    RunResult r = Pass();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(w.TakeRuns(), wantRuns);
    EXPECT_EQ(w.Logs(), wantLogs);
}

TEST_P(Drav, PrerequisitesAndRunOnce) {
    for (const char* f : {"A.BAT", "C.BAT", "D.BAT", "E.BAT", "G.BAT", "H.BAT", "I.BAT", "J.BAT"})
        w.Script(w.local + "/DIST/" + f, 0);
    w.Script(w.local + "/DIST/B.BAT", 1);
    w.AddJobs({
        {.name = "1", .script = "D:\\DIST\\A.BAT", .groups = "STAFF"},                              // runs
        {.name = "2", .script = "D:\\DIST\\B.BAT", .groups = "STAFF", .runOnce = 1},                // fails
        {.name = "3", .script = "D:\\DIST\\C.BAT", .groups = "STAFF", .prerequisites = {1}},        // same pass
        {.name = "4", .script = "D:\\DIST\\D.BAT", .groups = "STAFF", .prerequisites = {5}},        // next pass
        {.name = "5", .script = "D:\\DIST\\E.BAT", .groups = "STAFF", .runOnce = 1},
        {.name = "6", .script = "D:\\DIST\\G.BAT", .groups = "STAFF", .prerequisites = {99, 7, 1}},  // 99 missing, 7 disabled
        {.name = "7", .script = "D:\\DIST\\H.BAT", .groups = "STAFF", .disabled = 1},
        {.name = "8", .script = "D:\\DIST\\I.BAT", .groups = "STAFF", .prerequisites = {1, 2}},     // 2 never succeeds
        // An inactive prerequisite is not ignored as a disabled one is: 9 waits for ever.
        {.name = "9", .script = "D:\\DIST\\J.BAT", .groups = "STAFF", .prerequisites = {10}},
        {.name = "10", .script = "D:\\DIST\\J.BAT", .active = 0, .groups = "STAFF"},
    });
    RunResult r = Pass();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(w.Logs(), (std::vector<LogEntry>{{1, kStation, 0}, {2, kStation, 1}, {3, kStation, 0},
                                               {5, kStation, 0}, {6, kStation, 0}}));
    EXPECT_EQ(w.TakeRuns().size(), 5u);

    // Second pass: 5 (run once, done) is skipped, 2 (run once, failed) runs again, 4 runs now.
    r = Pass();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(w.TakeRuns(), (std::vector<std::string>{"A.BAT " + w.local + "/DIST", "B.BAT " + w.local + "/DIST",
                                                      "C.BAT " + w.local + "/DIST", "D.BAT " + w.local + "/DIST",
                                                      "G.BAT " + w.local + "/DIST"}));
    EXPECT_EQ(w.Logs(), (std::vector<LogEntry>{{1, kStation, 0}, {1, kStation, 0}, {2, kStation, 1},
                                               {2, kStation, 1}, {3, kStation, 0}, {3, kStation, 0},
                                               {4, kStation, 0}, {5, kStation, 0}, {6, kStation, 0},
                                               {6, kStation, 0}}));
    // One DONE record per job and station, though jobs 1, 3 and 6 succeeded twice.
    EXPECT_EQ(w.Dones(), (std::vector<std::pair<int32_t, int32_t>>{
                             {1, kStation}, {3, kStation}, {4, kStation}, {5, kStation}, {6, kStation}}));
}

TEST_P(Drav, ServerVolumeScriptsRunOnATemporaryDrive) {
    w.Script(w.sys + "/DIST/JOB.BAT", 0);
    w.AddJobs({{.name = "job", .script = "FS1/SYS:\\DIST\\JOB.BAT", .groups = "STAFF"}});
    ASSERT_EQ(NetInit(), 1);
    char mapping[130] = {};

    // F: is taken, so G: is mapped for the job, seen by the script, and unmapped after it.
    ASSERT_EQ(NetMapDrive("F:", "FS1/OTHER", ""), 1);
    RunResult r = Pass();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(w.TakeRuns(), std::vector<std::string>{"JOB.BAT " + w.sys + "/DIST"});
    std::string seen = dravtest::World::Slurp(w.sys + "/DIST/JOB.BAT.map");
    EXPECT_NE(seen.find("R\t4\tG:\t\\\\FS1\\SYS"), std::string::npos) << seen;
    EXPECT_EQ(NetGetDriveMapping("G:", mapping), 0);
    EXPECT_EQ(NetGetDriveMapping("F:", mapping), 1);
    EXPECT_STREQ(mapping, "FS1/OTHER");

    // H: already maps FS1/SYS: it is used and stays mapped; no other drive is mapped.
    ASSERT_EQ(NetMapDrive("H:", "FS1/SYS", ""), 1);
    r = Pass();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(w.TakeRuns(), std::vector<std::string>{"JOB.BAT " + w.sys + "/DIST"});
    seen = dravtest::World::Slurp(w.sys + "/DIST/JOB.BAT.map");
    EXPECT_EQ(seen.find("\tG:\t"), std::string::npos) << seen;
    EXPECT_EQ(NetGetDriveMapping("H:", mapping), 1);
    EXPECT_STREQ(mapping, "FS1/SYS");
    EXPECT_EQ(NetGetDriveMapping("G:", mapping), 0);
    EXPECT_EQ(w.Logs(), (std::vector<LogEntry>{{1, kStation, 0}, {1, kStation, 0}}));

    // Every drive F to Z taken: no Temporary Drive.
    NetUnmapDrive("H:");
    for (char d = 'G'; d <= 'Z'; ++d) {
        char device[3] = {d, ':', 0};
        ASSERT_EQ(NetMapDrive(device, "FS1/OTHER", ""), 1) << device;
    }
    r = Pass();
    EXPECT_EQ(r.err, "Cannot Map Temporary Drive (all drives are in use)\n");
    EXPECT_TRUE(w.TakeRuns().empty());
    EXPECT_EQ(w.Logs().back(), (LogEntry{1, kStation, 4}));
}

TEST_P(Drav, ScriptFailuresAreLoggedAndTheRunGoesOn) {
    const std::string longDir(70, 'x');  // a run directory of 73 characters
    const std::string dir66(66, 'z');    // one of 69, the most that fits
    ::mkdir((w.local + "/BARE").c_str(), 0755);
    ::mkdir((w.local + "/NOQ").c_str(), 0755);
    ::mkdir((w.local + "/" + dir66).c_str(), 0755);
    w.Script(w.local + "/NOQ/NOQ.BAT", 0, false);
    w.Script(w.local + "/BARE/RUN.BAT", 0, false);
    w.Script(w.local + "/BARE/quorlin", 0, false);  // the interpreter by the program-name rule
    w.Script(w.local + "/DIST/OK.BAT", 0);
    w.Script(w.local + "/DIST/ABCDEFGHIJK.BAT", 0);
    w.Script(w.local + "/" + dir66 + "/OK.BAT", 0);
    std::ofstream(w.local + "/DIST/PLAIN.BAT") << "not a program\n";  // cannot be started
    // A script name with a blank, beside a program named by its first word.
    for (const std::string& d : {w.local + "/DIST", w.sys + "/DIST"}) {
        w.Script(d + "/RUN ME", 0);
        w.Script(d + "/RUN", 0);
    }
    ::mkdir((w.local + "/MY JOBS").c_str(), 0755);
    w.Script(w.local + "/MY JOBS/OK.BAT", 0);
    w.Script(w.sys + "/DIST/JOB.BAT", 0);  // beside drive D:, not in it
    const char* invalid = "Script File Name Invalid (server-vol format)\n";
    struct Case {
        std::string script;
        std::string message;
        int status;
    } cases[] = {
        {"D:\\DIST\\MISSING.BAT", "Script File: D:\\DIST\\MISSING.BAT Not Found\n", 2},
        {"D:\\NOQ\\NOQ.BAT", "Velmo Basic: D:\\NOQ\\quorlin.exe Not Found\n", 6},
        {"D:\\BARE\\RUN.BAT", "", 0},
        {"FS1/NOSHARE:\\DIST\\OK.BAT", "Cannot Map Temporary Drive (mapping failed)\n", 5},
        {"FS1/SYS:\\DIST\\MISSING.BAT", "Script File: FS1/SYS:\\DIST\\MISSING.BAT Not Found\n", 2},
        {"NOCOLON\\OK.BAT", invalid, 3},
        {":\\DIST\\OK.BAT", invalid, 3},                 // no server or volume before the colon
        {"D:\\DIST\\ABCDEFGHIJKL.BAT", invalid, 3},      // a command of 16 characters
        {"D:\\DIST\\ABCDEFGHIJK.BAT", "", 0},            // one of 15
        {"D:\\" + longDir + "\\OK.BAT", invalid, 3},
        {"FS1/SYS:\\" + longDir + "\\OK.BAT", invalid, 3},
        {"D:\\" + dir66 + "\\OK.BAT", "", 0},
        {"D:\\DIST\\PLAIN.BAT", "", 1},                  // a start that fails is no success
        {"D:\\DIST\\RUN ME", "", 1},                     // cannot be started
        {"FS1/SYS:\\DIST\\RUN ME", "", 1},
        {"D:\\MY JOBS\\OK.BAT", "", 0},                  // a blank in the directory is no matter
        {"D:\\..\\..\\DIST\\OK.BAT", "", 0},           // ".." stays at the drive's root
        {"D:\\..\\sys\\DIST\\JOB.BAT", "Script File: D:\\..\\sys\\DIST\\JOB.BAT Not Found\n", 2},
    };
    std::vector<Job> jobs;
    std::string wantErr;
    std::vector<LogEntry> wantLogs;
    std::vector<std::pair<int32_t, int32_t>> wantDones;
    int id = 0;
    for (const Case& c : cases) {
        jobs.push_back({.name = "job" + std::to_string(++id), .script = c.script, .groups = "STAFF"});
        wantErr += c.message;
        wantLogs.push_back({id, kStation, c.status});
        if (c.status == 0) wantDones.push_back({id, kStation});
    }
    w.AddJobs(jobs);
    // Fields that fill their whole width with no NUL: a Script File of 150
    // characters does not fit the script path; a group list of 256 is read
    // within its field.
    DistributionJobRecord raw{};
    raw.active = 1;
    std::strcpy(raw.name, "raw1");
    std::memset(raw.scriptFile, 'y', sizeof raw.scriptFile);
    std::memcpy(raw.scriptFile, "D:\\", 3);
    std::memset(raw.groups, 'A', sizeof raw.groups);
    raw.stations[0] = kStation;
    w.InsertRawJob(raw);
    wantErr += invalid;
    wantLogs.push_back({++id, kStation, 3});
    std::memset(raw.scriptFile, 0, sizeof raw.scriptFile);
    std::strcpy(raw.scriptFile, "D:\\DIST\\OK.BAT");
    std::strcpy(raw.name, "raw2");
    w.InsertRawJob(raw);
    wantLogs.push_back({++id, kStation, 0});
    wantDones.push_back({id, kStation});

    RunResult r = Pass();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err, wantErr);
    EXPECT_EQ(w.Logs(), wantLogs);
    EXPECT_EQ(w.Dones(), wantDones);
    for (const std::string& run : w.TakeRuns()) {
        EXPECT_NE(run.rfind("RUN ", 0), 0u) << run;
        EXPECT_NE(run.rfind("JOB.BAT ", 0), 0u) << run;
    }
    // No Temporary Drive is left behind.
    ASSERT_EQ(NetInit(), 1);
    char mapping[130];
    for (char d = 'F'; d <= 'Z'; ++d) {
        char device[3] = {d, ':', 0};
        EXPECT_EQ(NetGetDriveMapping(device, mapping), 0) << device;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, Drav, ::testing::Values("dravn", "dravo"));

}  // namespace
