// The swap-run facility: the child's current directory, its command tail, the
// program-name rule, and the exit level of runs that end, fail or never start.
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos/swaprun.h"
#include "platform/testing/tempdir.h"
#include "platform/workstation/workstation.h"

namespace {

std::string Slurp(const std::string& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A script that writes its current directory and arguments to "<itself>.out".
void WriteScript(const std::string& path, const std::string& exitWith) {
    std::ofstream(path) << "#!/bin/sh\npwd > \"$0.out\"; for a in \"$@\"; do echo \"[$a]\" >> \"$0.out\"; done\n"
                        << exitWith << "\n";
    ::chmod(path.c_str(), 0755);
}

class SwapRun : public ::testing::Test {
protected:
    kuvtest::TempDir tmp{"kuvswap"};
    std::string g = tmp.path() + "/g";
    std::string oldCwd;

    void SetUp() override {
        ::mkdir(g.c_str(), 0755);
        ::mkdir((g + "/Dist").c_str(), 0755);
        ::mkdir((g + "/other").c_str(), 0755);
        WriteScript(g + "/Dist/JOB.BAT", "exit 3");
        WriteScript(g + "/ROOT.BAT", "exit 0");
        WriteScript(g + "/Dist/tool", "exit 4");          // stands for TOOL.EXE
        WriteScript(g + "/other/ELSE.BAT", "exit 5");
        WriteScript(g + "/Dist/KILLED.BAT", "kill -9 $$");
        WriteScript(tmp.path() + "/HERE.BAT", "exit 6");  // in the caller's directory only
        ws::LoadProfileText("[drives]\nG=" + g + "\n");
        char cwd[4096];
        oldCwd = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        ASSERT_EQ(::chdir(tmp.path().c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(::chdir(oldCwd.c_str()), 0);
        ws::ResetProfile();
    }
};

TEST_F(SwapRun, RunsInTheRunDirectoryAndKeepsTheExitLevel) {
    struct Case {
        const char* command;
        const char* runDir;
        int16_t exitLevel;
        std::string outFile;  // what the child wrote: its directory, then its arguments
        std::string out;
    } cases[] = {
        {"JOB.BAT", "G:\\DIST", 3, g + "/Dist/JOB.BAT.out", g + "/Dist\n"},
        {"job.bat", "g:/dist", 3, g + "/Dist/JOB.BAT.out", g + "/Dist\n"},
        {"  JOB.BAT one \"two words\"", "G:\\DIST", 3, g + "/Dist/JOB.BAT.out",
         g + "/Dist\n[one]\n[two words]\n"},
        // The tail is never given to a shell.
        {"JOB.BAT $(touch pwned);touch pwned", "G:\\DIST", 3, g + "/Dist/JOB.BAT.out",
         g + "/Dist\n[$(touch]\n[pwned);touch]\n[pwned]\n"},
        {"TOOL.EXE", "G:\\DIST", 4, g + "/Dist/tool.out", g + "/Dist\n"},
        {"ROOT.BAT", "G:", 0, g + "/ROOT.BAT.out", g + "\n"},
        {"G:\\OTHER\\ELSE.BAT", "G:\\DIST", 5, g + "/other/ELSE.BAT.out", g + "/Dist\n"},
        {"HERE.BAT", "", 6, tmp.path() + "/HERE.BAT.out", tmp.path() + "\n"},
    };
    for (const Case& c : cases) {
        ::unlink(c.outFile.c_str());
        dos::SwapSetOption(12, 0);
        EXPECT_EQ(dos::SwapRun(c.command, 0, c.runDir, "C:\\"), 0) << c.command;
        EXPECT_EQ(dos::SwapExitLevel(), c.exitLevel) << c.command;
        EXPECT_EQ(Slurp(c.outFile), c.out) << c.command;
    }
    EXPECT_NE(::access((g + "/Dist/pwned").c_str(), F_OK), 0);
    EXPECT_NE(::access((tmp.path() + "/pwned").c_str(), F_OK), 0);
}

TEST_F(SwapRun, ARunThatCannotStartOrEndReadsAsNonZero) {
    struct Case {
        std::string command;
        const char* runDir;
        int16_t result;
    } cases[] = {
        {"MISSING.BAT", "G:\\DIST", 1},
        {"HERE.BAT", "G:\\DIST", 1},            // a bare name is looked for in the run directory only
        {"JOB.BAT", "G:\\NODIR", 1},
        {"JOB.BAT", "Q:\\DIST", 1},             // a drive that is not known
        {"JOB.BAT", "G", 1},                    // relative: no directory G here
        {"", "G:\\DIST", 1},
        {"JOB.BAT " + std::string(126, 'x'), "G:\\DIST", 1},  // a tail of 127
        {"KILLED.BAT", "G:\\DIST", 0},          // started, but did not end normally
    };
    for (const Case& c : cases) {
        // A successful run first, so that a stale level would show.
        ASSERT_EQ(dos::SwapRun("ROOT.BAT", 0, "G:", "C:\\"), 0);
        ASSERT_EQ(dos::SwapExitLevel(), 0);
        EXPECT_EQ(dos::SwapRun(c.command.c_str(), 0, c.runDir, "C:\\"), c.result) << c.command << " in " << c.runDir;
        EXPECT_EQ(dos::SwapExitLevel(), -1) << c.command << " in " << c.runDir;
    }
    EXPECT_EQ(dos::SwapRun(nullptr, 0, nullptr, nullptr), 1);
    EXPECT_EQ(dos::SwapExitLevel(), -1);
    // A tail of 126 characters is still one.
    EXPECT_EQ(dos::SwapRun(("JOB.BAT " + std::string(125, 'x')).c_str(), 0, "G:\\DIST", "C:\\"), 0);
    EXPECT_EQ(dos::SwapExitLevel(), 3);
}

TEST(SwapOptions, KeptPerNumber) {
    EXPECT_EQ(dos::SwapSetOption(12, 7), 0);
    EXPECT_EQ(dos::SwapGetOption(12), 7);
    EXPECT_EQ(dos::SwapSetOption(12, 0), 7);
    EXPECT_EQ(dos::SwapGetOption(12), 0);
    for (int16_t bad : {-1, 16, 200}) {
        EXPECT_EQ(dos::SwapSetOption(bad, 1), -1);
        EXPECT_EQ(dos::SwapGetOption(bad), -1);
    }
}

}  // namespace
