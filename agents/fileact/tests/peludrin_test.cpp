// peludrin as a program against the real server: capture files written with
// the codec become records of file 30.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "agents/dosui/dosui.h"
#include "agents/fileact/capture.h"
#include "agents/fileact/transfer.h"
#include "dataset/dataset.h"
#include "platform/testing/sandbox.h"

namespace {

using recmgr::testing::RunResult;
using namespace fileact;

const std::string kBanner = std::string("\nVelmo File Agent v5.0a, ") + kMakerNotice + "\n\n";

std::tm Local(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return t;
}

int32_t Seconds(std::tm t) { return static_cast<int32_t>(std::mktime(&t)); }

const std::tm kOpened = Local(2024, 3, 5, 10, 20, 30);
const std::tm kClosed = Local(2024, 3, 5, 10, 25, 0);

// One capture record to write; flags non-zero completes it with kClosed.
struct Capture {
    uint8_t type;
    std::vector<std::string> strings;
    uint16_t flags = 0;
};

struct Identity {
    std::string user = "alice";
    std::string server = "FS1";
    std::string station = "WS01";
    std::string groups = "STAFF";
};

class Peludrin : public ::testing::Test {
protected:
    recmgr::testing::Sandbox box;
    std::string capture = box.Dir() + "/FILE.DAT";

    void SetUp() override {
        SetIdentity(Identity{});
        ASSERT_EQ(box.StartServer(), 0);
        RunResult r = box.Run({"kuvdb", "create", Dataset(), "30"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    std::string Dataset() const { return box.Files() + "/FA.DSD"; }

    void SetIdentity(const Identity& id) {
        std::ofstream(box.Dir() + "/env") << "V_USER=" << id.user << "\nV_SERVER=" << id.server
                                          << "\nV_STATION=" << id.station << "\nV_GROUPS=" << id.groups << "\n";
        box.Profile("[dos]\nversion=6.22\nenvironment=" + box.Dir() + "/env\n");
    }

    // The header, the records (completed in place where they have flags),
    // then raw bytes.
    void Write(const std::vector<Capture>& records, const std::vector<uint8_t>& tail = {}) {
        int fd = ::open(capture.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WriteCaptureHeader(fd, MakeCaptureHeader(kOpened)));
        for (const Capture& c : records) {
            CaptureFixed fixed{};
            fixed.type = c.type;
            fixed.operationTime = MakeCaptureTime(kOpened);
            std::vector<std::string_view> views(c.strings.begin(), c.strings.end());
            uint8_t out[kMaxCaptureRecord];
            size_t size = BuildCaptureRecord(fixed, views.data(), static_cast<int>(views.size()), out);
            uint32_t at = 0;
            ASSERT_TRUE(AppendCaptureRecord(fd, out, size, at));
            if (c.flags) {
                ASSERT_TRUE(CompleteCaptureRecord(fd, at, 100, MakeCaptureTime(kClosed), c.flags));
            }
        }
        ASSERT_EQ(::write(fd, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
        ::close(fd);
    }

    RunResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), "peludrin");
        return box.Run(args);
    }
    RunResult Transfer() { return Run({"-d:" + Dataset(), "-f:" + capture}); }

    std::vector<FileActivityRecord> Records() {
        std::vector<FileActivityRecord> out;
        uint8_t pos[128] = {};
        EXPECT_EQ(OpenDatasetFile(pos, Dataset().c_str(), FileActivityFileNumber), 1);
        FileActivityRecord buffer;
        BTRVStepAll(
            pos,
            [](void* record, uintptr_t user) -> int16_t {
                reinterpret_cast<std::vector<FileActivityRecord>*>(user)->push_back(
                    *static_cast<FileActivityRecord*>(record));
                return 1;
            },
            &buffer, sizeof buffer, reinterpret_cast<uintptr_t>(&out));
        CloseDatasetFile(pos);
        return out;
    }
};

TEST_F(Peludrin, ConvertsEachRecordType) {
    struct Case {
        Capture in;
        const char* path;
        int32_t operation;
        const char* server;
        const char* user;
        bool closed;
    };
    const Case cases[] = {
        {{kCaptureOpen, {"DATA.TXT", "BOB", "FS2", "SYS:DATA"}, 0x16}, "DATA.TXT", 0x22, "FS2", "BOB", true},
        {{kCaptureOpen, {"OPEN.TXT", "BOB", "FS2", "SYS:DATA"}}, "OPEN.TXT", 2, "FS2", "BOB", false},
        {{kCaptureOpen, {"R.TXT", "BOB", "FS2", ""}, 0x15}, "R.TXT", 0x12, "FS2", "BOB", true},
        {{kCaptureOpen, {"RW.TXT", "BOB", "FS2", ""}, 0x17}, "RW.TXT", 0x32, "FS2", "BOB", true},
        {{kCaptureRename, {"A.TXT", "B.TXT", "CAROL", "FS3", "VOL1:"}}, "A.TXT->B.TXT", 4, "FS3", "CAROL", false},
        {{kCaptureProgramStart, {"C:\\APP.EXE", " /X", "DAVE", "FS4", "SYS:"}}, "C:\\APP.EXE  /X", 1, "FS4", "DAVE",
         false},
        {{kCaptureProgramStart, {"X.COM", "", "", "", ""}}, "X.COM ", 1, "FS1", "alice", false},
        {{kCaptureDelete, {"c:\\old.doc", "", "", ""}}, "c:\\old.doc", 3, "FS1", "alice", false},
        {{kCaptureDuplicate, {"", "EVE", "FS5", ""}, 0x14}, "", 0, "FS1", "alice", true},
        {{9, {"IGNORED", "EVE", "FS5", ""}}, "", 0, "FS1", "alice", false},
    };
    std::vector<Capture> in;
    for (const Case& c : cases) in.push_back(c.in);
    Write(in);

    RunResult r = Transfer();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kBanner + ".........Invalid Record Type: 9\n.\n");
    EXPECT_EQ(r.err, "");
    auto records = Records();
    ASSERT_EQ(records.size(), std::size(cases));
    for (size_t i = 0; i < records.size(); ++i) {
        const Case& c = cases[i];
        const FileActivityRecord& rec = records[i];
        EXPECT_STREQ(rec.path, c.path) << i;
        EXPECT_EQ(+rec.operation, c.operation) << i;
        EXPECT_STREQ(rec.server, c.server) << i;
        EXPECT_STREQ(rec.userId, c.user) << i;
        EXPECT_STREQ(rec.station, "WS01") << i;
        EXPECT_STREQ(rec.groups, "STAFF") << i;
        EXPECT_EQ(+rec.startTime, Seconds(kOpened)) << i;
        EXPECT_EQ(+rec.endTime, c.closed ? Seconds(kClosed) : Seconds(kOpened)) << i;
        // Zero fill after each text and in the reserved bytes.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&rec);
        for (size_t at = std::strlen(rec.path); at < sizeof rec.path; ++at) ASSERT_EQ(bytes[at], 0) << i;
        EXPECT_EQ(rec.reserved[0] | rec.reserved[1], 0) << i;
    }
}

// Each text is cut so that its NUL fits its field.
TEST_F(Peludrin, CutsTextsToTheirFields) {
    SetIdentity({"u", "s", std::string(100, 'T'), std::string(200, 'G')});
    const std::string name(200, 'N'), user(150, 'U'), server(40, 'S');
    Write({{kCaptureOpen, {name, user, server, ""}},
           {kCaptureProgramStart, {std::string(150, 'P'), std::string(100, 'A'), "", "", ""}},
           {kCaptureRename, {std::string(100, 'O'), std::string(100, 'W'), "", "", ""}}});
    RunResult r = Transfer();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    auto records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(std::string(records[0].path), name.substr(0, 191));
    EXPECT_EQ(std::string(records[0].userId), user.substr(0, 127));
    EXPECT_EQ(std::string(records[0].server), server.substr(0, 31));
    EXPECT_EQ(std::string(records[0].station), std::string(31, 'T'));
    EXPECT_EQ(std::string(records[0].groups), std::string(127, 'G'));
    EXPECT_EQ(std::string(records[1].path), std::string(150, 'P') + " " + std::string(40, 'A'));
    EXPECT_EQ(std::string(records[2].path), std::string(100, 'O') + "->" + std::string(89, 'W'));
}

// A damaged record ends the transfer; the records before it stay inserted.
TEST_F(Peludrin, DamagedFilesKeepTheRecordsBefore) {
    const std::vector<Capture> good = {{kCaptureOpen, {"ONE", "", "", ""}}, {kCaptureDelete, {"TWO", "", "", ""}}};
    // A record whose first counted string claims more than the record holds;
    // the bytes after it would be read as the string's text.
    std::vector<uint8_t> overrun(kCaptureFixedSize + 4, 0);
    overrun[0] = static_cast<uint8_t>(overrun.size() - 2);
    overrun[2] = kCaptureOpen;
    overrun[kCaptureFixedSize] = 200;
    overrun.resize(overrun.size() + 300, 'x');
    const std::string format = "Bad Capture File Format: '" + capture + "'\n";
    struct Case {
        const char* what;
        std::vector<uint8_t> tail;
        std::string err;
    };
    const Case cases[] = {
        {"length above 512", {0x58, 0x02, 2, 0, 0}, "Bad Record Length in Capture File: '600'\n" + format},
        {"length 513", {0x01, 0x02}, "Bad Record Length in Capture File: '513'\n" + format},
        {"length shorter than the fixed part", {0x0A, 0x00, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "Bad Record Length in Capture File: '10'\n" + format},
        {"string past the record", overrun, format},
        {"truncated record", {0x30, 0x00, 2, 0, 0}, ""},
        {"half a length word", {0x30}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(box.Run({"kuvdb", "create", Dataset(), "30", "--replace"}).exitCode, 0);
        Write(good, c.tail);
        RunResult r = Transfer();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, kBanner + "..\n");
        EXPECT_EQ(r.err, c.err);
        auto records = Records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_STREQ(records[0].path, "ONE");
        EXPECT_STREQ(records[1].path, "TWO");
    }
    // A bad first length inserts nothing.
    ASSERT_EQ(box.Run({"kuvdb", "create", Dataset(), "30", "--replace"}).exitCode, 0);
    Write({}, {0x58, 0x02});
    RunResult r = Transfer();
    EXPECT_EQ(r.out, kBanner + "\n");
    EXPECT_EQ(r.err, "Bad Record Length in Capture File: '600'\n" + format);
    EXPECT_TRUE(Records().empty());
}

TEST_F(Peludrin, LeavesTheCaptureFileAsItWasAndTransfersAgain) {
    Write({{kCaptureOpen, {"A", "", "", ""}, 0x16}});
    std::ifstream before(capture, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(before)), {});
    EXPECT_EQ(Transfer().out, kBanner + ".\n");
    EXPECT_EQ(Transfer().out, kBanner + ".\n");
    std::ifstream after(capture, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), bytes);
    EXPECT_EQ(Records().size(), 2u);
}

TEST_F(Peludrin, NothingToTransfer) {
    struct Case {
        const char* what;
        bool write;
        std::vector<uint8_t> tail;
    };
    const Case cases[] = {
        {"header only", true, {}},
        {"missing capture file", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(capture.c_str());
        if (c.write) Write({}, c.tail);
        RunResult r = Transfer();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, kBanner + "\n");
        EXPECT_EQ(r.err, "");
    }
    EXPECT_TRUE(Records().empty());
}

TEST_F(Peludrin, MissingFile30) {
    Write({{kCaptureOpen, {"A", "", "", ""}}});
    std::string other = box.Files() + "/NONE.DSD";
    RunResult r = Run({"-d:" + other, "-f:" + capture});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err, "Couldn't Access Dataset: '" + other + "'\n");
}

// A refused insert is reported and the transfer goes on.
TEST_F(Peludrin, RefusedInsertsAreReported) {
    // A file 30 with a unique key on the path refuses the second "A".
    RunResult made = box.Run({"kuvdb", "create", Dataset(), "30", "--record", "526", "--key", "1:192", "--replace"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    Write({{kCaptureOpen, {"A", "", "", ""}}, {kCaptureOpen, {"A", "", "", ""}}, {kCaptureOpen, {"B", "", "", ""}}});
    RunResult r = Transfer();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kBanner + "...\n");
    EXPECT_EQ(r.err, "5 error during insert on " + box.Files() + "/FA____0U.B\n");
    auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[1].path, "B");
}

TEST_F(Peludrin, OptionErrorsExitZeroAndTransferNothing) {
    Write({{kCaptureOpen, {"A", "", "", ""}}});
    const std::string d = "-d:" + Dataset(), f = "-f:" + capture;
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{f}, "missing required argument 'd'\n"},
        {{d}, "missing required argument 'f'\n"},
        {{d, "-f:"}, "invalid value for argument '-f'\n"},
        {{"-d:", f}, "invalid value for argument '-d'\n"},
        {{d, "-f:" + std::string(64, 'x')}, "invalid value for argument '-f'\n"},
        {{d, f, "-x"}, "syntax error with '-x'\n"},
        {{d, f, "extra"}, "syntax error with 'extra'\n"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        RunResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 0) << label;
        EXPECT_EQ(r.err, c.err) << label;
        EXPECT_EQ(r.out, kBanner) << label;
    }
    EXPECT_TRUE(Records().empty());
}

TEST_F(Peludrin, OptionsFromKuvIni) {
    Write({{kCaptureOpen, {"A", "", "", ""}}});
    std::string iniDir = box.Dir() + "/ini";
    ASSERT_EQ(::mkdir(iniDir.c_str(), 0755), 0);
    std::ofstream(iniDir + "/kuv.ini") << "[Velmo File Agent]\ndataset=" << Dataset() << "\ndatfile=" << capture << "\n";
    const char* old = std::getenv("PATH");
    std::string saved = old ? old : "";
    ::setenv("PATH", (iniDir + ":" + saved).c_str(), 1);
    RunResult r = Run({});
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, kBanner + ".\n");
    EXPECT_EQ(Records().size(), 1u);
}

TEST_F(Peludrin, UsageBox) {
    Write({{kCaptureOpen, {"A", "", "", ""}}});
    const char* body[] = {
        nullptr,
        " PELUDRIN -D:dataset -F:filename",
        nullptr,
        " Option        Description                                  Req  KUV.INI",
        "",
        "  -D:      Dataset. Specify complete path and dataset name.  \xFB   Dataset=",
        "  -F:      File name of file used to collect audit acivity.  \xFB   File=",
        "           Specify complete path and file name. File is",
        "           erased after successful transfer.",
        "", "", "", "", "", "", "", "",
        " Note: For examples, please consult the Velmo KUV Agent Toolkit manual.",
        nullptr,
    };
    // -? alone needs neither option; with both it still transfers nothing.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"-?"}, std::vector<std::string>{"-d:" + Dataset(), "-f:" + capture, "-?"}}) {
        RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(r.out.compare(0, kBanner.size(), kBanner), 0);
        std::vector<std::string> lines;
        std::istringstream in(r.out.substr(kBanner.size()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), std::size(body) + 4);  // top, title, body, notice, bottom
        const std::string h(75, '\xC4');
        EXPECT_EQ(lines[0], "\xDA" + h + "\xBF");
        EXPECT_TRUE(std::regex_match(lines[1], std::regex("\xB3 Velmo File Agent - Transfer {19}v5\\.0a {5}"
                                                          "[0-9]{2}/[0-9]{2}/[0-9]{2,3} [0-9]{2}:[0-9]{2}:[0-9]{2} \xB3")))
            << lines[1];
        for (size_t i = 0; i < std::size(body); ++i) {
            if (!body[i]) {
                EXPECT_EQ(lines[2 + i], "\xC3" + h + "\xB4") << i;
                continue;
            }
            std::string text = body[i];
            text.resize(75, ' ');
            EXPECT_EQ(lines[2 + i], "\xB3" + text + "\xB3") << i;
        }
        EXPECT_EQ(lines.back(), "\xC0" + h + "\xD9");
    }
    EXPECT_TRUE(Records().empty());
}

TEST(PeludrinStart, NoRecordManagerExitsOne) {
    recmgr::testing::Sandbox box;  // no server in this runtime directory
    RunResult r = box.Run({"peludrin", "-d:" + box.Files() + "/FA.DSD", "-f:" + box.Dir() + "/FILE.DAT"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Btrieve Initialization Error!\n");
    EXPECT_EQ(r.out, kBanner);
}

// Transfer speed, run by hand: --gtest_also_run_disabled_tests
// --gtest_filter='*TransferSpeed*'.
TEST_F(Peludrin, DISABLED_TransferSpeed) {
    constexpr int kRecords = 100000;
    std::vector<Capture> in;
    in.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i)
        in.push_back({kCaptureOpen, {"F:\\DATA\\FILE" + std::to_string(i) + ".TXT", "BOB", "FS1", "SYS:DATA"}, 0x16});
    Write(in);
    auto start = std::chrono::steady_clock::now();
    RunResult r = Transfer();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.size(), kBanner.size() + kRecords + 1);
    std::printf("%d records in %.2f s: %.0f records per second\n", kRecords, seconds, kRecords / seconds);
}

}  // namespace
