// keldan as a program: messages, exit codes, the usage box and the records it
// writes, against the real server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <regex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "agents/dosui/dosui.h"
#include "agents/event/tests/event_support.h"

extern char** environ;

namespace {

using recmgr::testing::RunResult;

const std::string kBanner = std::string("\nVelmo Event Agent v5.0a, ") + kMakerNotice + "\n\n";

class Keldan : public ::testing::Test {
protected:
    void SetUp() override { env.StartWithEventFile(); }
    RunResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), "keldan");
        return env.box.Run(args);
    }
    std::string D() const { return "-d:" + env.Dataset(); }
    eventtest::EventSandbox env;
};

TEST_F(Keldan, PostsAnEventAndExitsZero) {
    RunResult r = Run({"-t:BACKUP", "-l:2", D(), "-n:say@'hi@'", "-u1:one", "-u2:two"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err, "");
    auto records = env.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].tag, "BACKUP");
    EXPECT_EQ(+records[0].level, 2);
    EXPECT_STREQ(records[0].note, "say\"hi\"");
    EXPECT_STREQ(records[0].user1, "one");
    EXPECT_STREQ(records[0].user2, "two");
    EXPECT_STREQ(records[0].userId, "alice");
    EXPECT_STREQ(records[0].station, "WS01");
    EXPECT_EQ(+records[0].endTime, 0);
    EXPECT_NE(+records[0].startTime, 0);

    // -e closes it; a repeated -t keeps the last tag, and -l:7x reads as 7.
    r = Run({"-t:OTHER", "-t:BACKUP", "-l:2", D(), "-e"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    r = Run({"-t:X", "-t:LAST", "-l:7x", D()});
    EXPECT_EQ(r.exitCode, 0);
    records = env.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].tag, "BACKUP");
    EXPECT_NE(+records[0].endTime, 0);
    EXPECT_STREQ(records[1].tag, "LAST");
    EXPECT_EQ(+records[1].level, 7);
}

// Every refused option prints one message, writes nothing and still exits 0.
TEST_F(Keldan, OptionErrorsExitZeroAndWriteNothing) {
    struct Case { std::vector<std::string> args; const char* err; } cases[] = {
        {{"-t:T", "-l:0", D()}, "invalid value for argument '-l'\n"},
        {{"-t:T", "-l:10", D()}, "invalid value for argument '-l'\n"},
        {{"-t:T", "-l:", D()}, "invalid value for argument '-l'\n"},
        {{"-t:T", "-l:65541", D()}, "invalid value for argument '-l'\n"},
        {{"-t:T", D(), "-e:yes"}, "invalid value for argument '-e'\n"},
        {{"-t:", D()}, "invalid value for argument '-t'\n"},
        {{"-?", "-l:0"}, "invalid value for argument '-l'\n"},
        {{"-t:T", D(), "extra"}, "syntax error with 'extra'\n"},
        {{"-t:T", D(), "-q"}, "syntax error with '-q'\n"},
        {{D()}, "missing required argument 't'\n"},
        {{}, "missing required argument 't'\n"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        RunResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 0) << label;
        EXPECT_EQ(r.err, c.err) << label;
        EXPECT_EQ(r.out, kBanner) << label;  // no usage box
    }
    EXPECT_TRUE(env.Records().empty());
}

TEST_F(Keldan, EmptyTagInKuvIniCountsAsMissing) {
    // kuv.ini is found along PATH.
    std::string iniDir = env.box.Dir() + "/ini";
    ASSERT_EQ(::mkdir(iniDir.c_str(), 0755), 0);
    std::ofstream(iniDir + "/kuv.ini") << "[Velmo Event Agent]\ntag=\nlevel=4\ndataset=" << env.Dataset()
                                       << "\n";
    const char* old = std::getenv("PATH");
    std::string saved = old ? old : "";
    ::setenv("PATH", (iniDir + ":" + saved).c_str(), 1);
    RunResult missing = Run({});
    RunResult given = Run({"-t:FROMCMD"});
    ::setenv("PATH", saved.c_str(), 1);

    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_EQ(missing.err, "missing required argument 't'\n");
    EXPECT_EQ(given.exitCode, 0);
    EXPECT_EQ(given.err, "");
    auto records = env.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].tag, "FROMCMD");
    EXPECT_EQ(+records[0].level, 4);
}

TEST_F(Keldan, UsageBox) {
    const char* body[] = {
        nullptr,
        " KELDAN -L:level -T:tag -D:dataset -U1:data -U2:data -N:note -E",
        nullptr,
        " Option        Description                                  Req  KUV.INI",
        "",
        "  -L:      Event level. Must be in the range 1-9.            \xFB   Level=",
        "  -T:      Event Tag. Tags are limited to 31 characters.         Tag=",
        "  -D:      Dataset. Specify complete path and dataset name.  \xFB   Dataset=",
        "  -U1:     First user defined data field.                        User1=",
        "  -U2:     Second user defined data field.                       User2=",
        "  -N:      User defined notes field.                             Note=",
        "  -E       Match by tag to post ending time in event record.",
        "", "", "", "", "",
        " Note: For examples, please consult the Velmo KUV Agent Toolkit manual.",
        nullptr,
    };
    // -? alone needs neither tag nor dataset; with good options it still writes nothing.
    for (std::vector<std::string> args : {std::vector<std::string>{"-?"},
                                          std::vector<std::string>{"-t:T", D(), "-?"}}) {
        RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(r.out.compare(0, kBanner.size(), kBanner), 0);
        std::vector<std::string> lines;
        std::istringstream in(r.out.substr(kBanner.size()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), 23u);  // top, title, 19 body lines, notice, bottom
        const std::string h(75, '\xC4');
        EXPECT_EQ(lines[0], "\xDA" + h + "\xBF");
        EXPECT_TRUE(std::regex_match(
            lines[1], std::regex("\xB3 Velmo Event Agent {29}v5\\.0a {5}"
                                 "([0-9]{2}/[0-9]{2}/[0-9]{2,3} [0-9]{2}:[0-9]{2}:[0-9]{2}) \xB3")))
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
        std::string notice = std::string(" ") + kMakerNotice;
        notice.resize(75, ' ');
        EXPECT_EQ(lines[21], "\xB3" + notice + "\xB3");
        EXPECT_EQ(lines[22], "\xC0" + h + "\xD9");
    }
    EXPECT_TRUE(env.Records().empty());
}

TEST_F(Keldan, FailedWriteIsReportedWithExitZero) {
    std::string other = "-d:" + env.box.Files() + "/NOFILE.DSD";
    RunResult r = Run({"-t:T", other});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "Error Occurred Writing Event\n");
    EXPECT_EQ(r.out, kBanner);
    EXPECT_FALSE(dos::FileExists(env.box.Files() + "/NOFILE0L.B"));
}

TEST(KeldanStart, NoRecordManagerExitsOne) {
    recmgr::testing::Sandbox box;  // no server in this runtime directory
    RunResult r = box.Run({"keldan", "-t:T", "-d:" + box.Files() + "/EV.DSD"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Btrieve Initialization Error!\n");
    EXPECT_EQ(r.out, kBanner);
    // Also before any option is looked at.
    r = box.Run({"keldan", "-l:0"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Btrieve Initialization Error!\n");
}

// Many workstations posting at the same moment lose no event.
TEST_F(Keldan, SixtyFourAtOnceLoseNothing) {
    constexpr int kCount = 64;
    std::string prog = env.box.Bin("keldan");
    std::string dataset = D();
    std::vector<pid_t> pids;
    for (int i = 0; i < kCount; ++i) {
        std::string note = "-n:post " + std::to_string(i);
        std::string err = env.box.Dir() + "/err." + std::to_string(i);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string tag = "-t:LOAD";
        char* argv[] = {prog.data(), tag.data(), dataset.data(), note.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, argv[0], &fa, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        pids.push_back(pid);
    }
    for (int i = 0; i < kCount; ++i) {
        int status = 0;
        ASSERT_EQ(::waitpid(pids[size_t(i)], &status, 0), pids[size_t(i)]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << i;
        std::ifstream in(env.box.Dir() + "/err." + std::to_string(i));
        std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(err, "") << i;
    }
    auto records = env.Records();
    EXPECT_EQ(records.size(), size_t(kCount));
    std::set<std::string> notes;
    for (const EventRecord& r : records) notes.insert(r.note);
    EXPECT_EQ(notes.size(), size_t(kCount));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(notes.count("post " + std::to_string(i)), 1u) << i;
}

}  // namespace
