// The distribution agent's start and its file-level failures: options, the
// usage box, kuv.ini, the record manager it starts, dataset files that are
// missing or locked, with their messages, log records and exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "agents/distrib/tests/drav_world.h"

namespace {

using dravtest::kBanner;
using dravtest::kErrorLine;
using dravtest::LogEntry;
using dravtest::RunResult;

constexpr int32_t kStation = 7;

// The usage box as the agent prints it (code page 437), from its 17 rows.
std::vector<std::string> UsageRows(const std::string& out) {
    std::vector<std::string> rows;
    std::istringstream in(out.substr(out.size() >= kBanner.size() ? kBanner.size() : 0));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

TEST(DravFiles, MissingFilesAndRecordsGiveTheirMessagesAndStatuses) {
    dravtest::World w;
    ASSERT_EQ(w.box.StartServer(), 0);
    struct Case {
        std::string base;
        std::vector<std::string> files;
        bool station;  // this station's record is in file 31
        std::string err;
        std::vector<LogEntry> logs;  // when file 41 exists
    } cases[] = {
        {"NOLOG", {"31", "42", "43"}, true, "Cannot open the LOG file\n" + kErrorLine, {}},
        {"NOSTAT", {"41", "42", "43"}, false, "Cannot open the STATION file for DRAV\n" + kErrorLine, {}},
        {"NOREC", {"31", "41", "42", "43"}, false,
         "Cannot access primary-user in the STATION file\n"
         "Hardware-Inventory (HOLBEN) must be collected prior to running DRAV\n" + kErrorLine,
         {}},
        {"NODONE", {"31", "41", "42"}, true, kErrorLine, {{0, kStation, 200}}},
        {"NOJOB", {"31", "41", "43"}, true, kErrorLine, {{0, kStation, 100}}},
        {"EMPTY", {"31", "41", "42", "43"}, true, "", {{0, kStation, 101}}},
        // A base name of seven characters names no file at all.
        {"SEVENCH", {}, false, "Cannot open the LOG file\n" + kErrorLine, {}},
    };
    for (const Case& c : cases) {
        w.Create(c.files, c.base);
        bool hasStation = std::find(c.files.begin(), c.files.end(), "31") != c.files.end();
        if (hasStation) w.AddStation("FS1", "WS02", 8, "alice", c.base);
        if (c.station) w.AddStation("FS1", "WS01", kStation, "alice", c.base);
        RunResult r = w.Pass("dravn", c.base);
        EXPECT_EQ(r.exitCode, 0) << c.base;
        EXPECT_EQ(r.out, kBanner) << c.base;
        EXPECT_EQ(r.err, c.err) << c.base;
        if (std::find(c.files.begin(), c.files.end(), "41") != c.files.end()) {
            EXPECT_EQ(w.Logs(c.base), c.logs) << c.base;
        }
    }
    // Nothing was created in place of a missing file.
    EXPECT_EQ(::access((w.box.Files() + "/NOLOG_15.B").c_str(), F_OK), -1);
    EXPECT_EQ(::access((w.box.Files() + "/NODONE17.B").c_str(), F_OK), -1);
}

TEST(DravFiles, ALockedLogFileFailsAfterTheWait) {
    dravtest::World w;
    w.Start();
    w.AddStation("FS1", "WS01", kStation, "alice");
    ASSERT_EQ(OpenLogFile(w.Dataset().c_str(), -4), 0);  // held exclusively by this session
    auto start = std::chrono::steady_clock::now();
    RunResult r = w.Pass();
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(CloseLogFile(), 0);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "Cannot open the LOG file\n" + kErrorLine);
    EXPECT_GE(waited, std::chrono::seconds(4));
    EXPECT_EQ(w.Logs(), (std::vector<LogEntry>{}));
}

TEST(DravOptions, ErrorsAndTheUsageBox) {
    dravtest::World w;
    w.Start({"31", "42", "43"});  // no LOG file: a run that opened it would say so
    const std::string d = "-d:" + w.Dataset();
    const std::string usage = "(usage box)";
    struct Case {
        std::vector<std::string> args;
        std::string out;  // after the banner
        std::string err;
    } cases[] = {
        {{"-?"}, usage, kErrorLine},
        {{d, "-?"}, usage, kErrorLine},
        {{"-d:"}, "", "Invalid value for parameter: '-d'\n" + kErrorLine},
        {{"-x"}, "", "Syntax error on '-x' parameter\n" + kErrorLine},
        {{"-?", "-x"}, "", "Syntax error on '-x' parameter\n" + kErrorLine},
        {{d, "extra"}, "", "Syntax error on 'extra' parameter\n" + kErrorLine},
        {{d}, "", "Cannot open the LOG file\n" + kErrorLine},
    };
    const std::string h(75, '\xC4');
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        RunResult r = w.Drav(c.args);
        EXPECT_EQ(r.exitCode, 0) << label;
        EXPECT_EQ(r.err, c.err) << label;
        ASSERT_EQ(r.out.compare(0, kBanner.size(), kBanner), 0) << label;
        if (c.out != usage) {
            EXPECT_EQ(r.out, kBanner) << label;
            continue;
        }
        std::vector<std::string> rows = UsageRows(r.out);
        ASSERT_EQ(rows.size(), 17u) << label;
        auto text = [](std::string t) {
            t.resize(75, ' ');
            return "\xB3" + t + "\xB3";
        };
        const std::string sep = "\xC3" + h + "\xB4";
        EXPECT_EQ(rows[0], "\xDA" + h + "\xBF");
        EXPECT_TRUE(std::regex_match(rows[1], std::regex("\xB3 Velmo RAV Agent {32}v5\\.0a {4}"
                                                         "[0-9]{2}/[0-9]{2}/[0-9]{2,3} [0-9]{2}:[0-9]{2}:[0-9]{2} \xB3")))
            << rows[1];
        EXPECT_EQ(rows[2], sep);
        EXPECT_EQ(rows[3], text(" DRAV -D:dataset"));
        EXPECT_EQ(rows[4], sep);
        EXPECT_EQ(rows[5], text(" Option        Description                                  Req  KUV.INI"));
        EXPECT_EQ(rows[6], text(""));
        EXPECT_EQ(rows[7], text("  -D:      Dataset. Specify complete path and dataset name.  \xFB   Dataset="));
        for (int i = 8; i <= 12; ++i) EXPECT_EQ(rows[size_t(i)], text("")) << i;
        EXPECT_EQ(rows[13], text(" Note: For examples, please consult the Velmo KUV Agent Toolkit manual."));
        EXPECT_EQ(rows[14], sep);
        EXPECT_EQ(rows[15], text(std::string(" ") + kMakerNotice));
        EXPECT_EQ(rows[16], "\xC0" + h + "\xD9");
    }
}

TEST(DravOptions, UsageBoxWithoutTheProgramFile) {
    testing::internal::CaptureStdout();
    ShowUsageBox("/nonexistent/dravn");
    std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 17u);
    std::string title = " Velmo RAV Agent" + std::string(32, ' ') + "v5.0a    " + "  N/A   " + " " +
                        std::string(8, ' ') + " ";
    EXPECT_EQ(rows[1], "\xB3" + title + "\xB3");
}

// Without -d the dataset comes from kuv.ini, else the path is empty: the
// files of the empty base name in the current directory.
TEST(DravOptions, DatasetFromKuvIniOrEmpty) {
    dravtest::World w;
    ASSERT_EQ(w.box.StartServer(), 0);
    const std::string here = w.box.Dir() + "/here";
    ASSERT_EQ(::mkdir(here.c_str(), 0755), 0);
    for (const std::string& ds : {here + "/", w.Dataset()}) {
        RunResult r = w.box.Run({"kuvdb", "create", ds, "31", "41", "42", "43"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = w.box.Run({"kuvdb", "insert", ds, "31"},
                      "{\"server\":\"FS1\",\"station\":\"WS01\",\"stationId\":7,\"primaryUser\":\"alice\"}\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    w.Script(w.local + "/DIST/A.BAT", 0);
    w.Script(w.local + "/DIST/B.BAT", 0);
    ASSERT_EQ(w.box.Run({"kuvdb", "insert", here + "/", "42"},
                        "{\"name\":\"a\",\"scriptFile\":\"D:\\\\DIST\\\\A.BAT\",\"active\":1,\"groups\":\"STAFF\"}\n")
                  .exitCode,
              0);
    w.AddJobs({{.name = "b", .script = "D:\\DIST\\B.BAT", .groups = "STAFF"}});

    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    ASSERT_EQ(::chdir(here.c_str()), 0);
    RunResult empty = w.Drav({});
    std::ofstream(here + "/kuv.ini") << "[Velmo File Distribution Agent]\ndataset=" << w.Dataset() << "\n";
    RunResult fromIni = w.Drav({});
    ASSERT_EQ(::chdir(cwd), 0);

    EXPECT_EQ(empty.err, "");
    EXPECT_EQ(fromIni.err, "");
    EXPECT_EQ(w.TakeRuns(), (std::vector<std::string>{"A.BAT " + w.local + "/DIST", "B.BAT " + w.local + "/DIST"}));
}

TEST(DravStart, StartsAndStopsItsOwnRecordManager) {
    dravtest::World w;
    w.Start();
    w.AddStation("FS1", "WS01", kStation, "alice");
    w.Script(w.local + "/DIST/A.BAT", 0);
    w.AddJobs({{.name = "a", .script = "D:\\DIST\\A.BAT", .groups = "STAFF"}});
    recmgr::Disconnect();
    ASSERT_EQ(w.box.Run({"kuvdb", "stop"}).exitCode, 0);
    for (int i = 0; i < 1000 && w.box.ServerPid() != 0; ++i) recmgr::testing::Sandbox::Sleep(10);
    ASSERT_EQ(w.box.ServerPid(), 0);

    // The record manager beside the agent is started for the run and stopped after it.
    RunResult r = w.Pass();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(w.TakeRuns().size(), 1u);
    for (int i = 0; i < 1000 && w.box.ServerPid() != 0; ++i) recmgr::testing::Sandbox::Sleep(10);
    EXPECT_EQ(w.box.ServerPid(), 0);

    // Without one beside it (and none along PATH) the agent stops at once.
    std::string alone = w.box.Dir() + "/alone";
    ASSERT_EQ(::mkdir(alone.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(w.box.Bin("dravn").c_str(), (alone + "/dravn").c_str()), 0);
    r = w.box.Run({alone + "/dravn", "-d:" + w.Dataset()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err, "Btrieve Initialization Error\n");
    EXPECT_TRUE(w.TakeRuns().empty());

    ASSERT_EQ(w.box.StartServer(), 0);
    EXPECT_EQ(w.Logs(), (std::vector<LogEntry>{{1, kStation, 0}}));
}

}  // namespace
