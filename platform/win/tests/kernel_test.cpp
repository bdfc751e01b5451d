// Program starts by argument vector, the task walk over the programs started,
// the replaceable start entries, and files by handle.
#include <chrono>
#include <fstream>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/testing/tempdir.h"
#include "platform/win/testing.h"

namespace {

class WinKernel : public wintest::Model {
protected:
    // The tasks of the walk by module name.
    static std::vector<std::string> Walk() {
        std::vector<std::string> out;
        TASKENTRY te;
        for (BOOL ok = TaskFirst(&te); ok; ok = TaskNext(&te)) out.push_back(te.szModule);
        return out;
    }
    static bool Ends(HINSTANCE instance) {
        for (int i = 0; i < 500; ++i) {
            bool found = false;
            TASKENTRY te;
            for (BOOL ok = TaskFirst(&te); ok; ok = TaskNext(&te))
                if (te.hInst == instance) found = true;
            if (!found) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    kuvtest::TempDir dir{"kuvtask"};
};

TEST_F(WinKernel, AProgramStartedIsWalkedUntilItEnds) {
    UINT inst = WinExec("sleep 0.3", SW_SHOWNORMAL);
    ASSERT_GT(inst, 32u);
    EXPECT_NE(win::TaskProcessId(HINSTANCE(inst)), 0);
    std::vector<std::string> walk = Walk();
    ASSERT_EQ(walk.size(), 2u);
    EXPECT_EQ(walk[1], "SLEEP");
    HMODULE sleepModule = GetModuleHandle("sleep");
    ASSERT_NE(sleepModule, 0);
    EXPECT_EQ(GetModuleUsage(sleepModule), 1);
    UINT second = WinExec("sleep 0.3", SW_SHOWNORMAL);
    EXPECT_EQ(GetModuleUsage(sleepModule), 2) << "two tasks of one module";
    EXPECT_TRUE(Ends(HINSTANCE(inst)));
    EXPECT_TRUE(Ends(HINSTANCE(second)));
    EXPECT_EQ(Walk().size(), 1u) << "this program's own task stays";
    EXPECT_EQ(GetModuleHandle("sleep"), 0) << "the module went with its last task";
}

TEST_F(WinKernel, StartsThatCannotBeMade) {
    struct Case {
        const char* command;
        UINT result;
    } cases[] = {
        {"no-such-program-anywhere", 2},
        {"C:\\NODIR\\PROGRAM.EXE", 3},
        {"", 2},
        {"   ", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(WinExec(c.command, SW_SHOW), c.result) << c.command;
    EXPECT_EQ(WinExec(nullptr, SW_SHOW), 2u);
    EXPECT_EQ(Walk().size(), 1u);
}

TEST_F(WinKernel, ArgumentsReachTheProgramAsGivenAndNeverThroughAShell) {
    const std::string out = dir.path() + "/out";
    // A blank inside quotes stays one argument; shell characters are only characters.
    UINT inst = win::StartTask({"touch", "a b", "$(false);x", "c"}, dir.path(), SW_SHOW);
    ASSERT_GT(inst, 32u);
    ASSERT_TRUE(Ends(HINSTANCE(inst)));
    struct stat st;
    EXPECT_EQ(::stat((dir.path() + "/a b").c_str(), &st), 0) << "started in the directory given";
    EXPECT_EQ(::stat((dir.path() + "/$(false);x").c_str(), &st), 0);
    EXPECT_EQ(::stat((dir.path() + "/c").c_str(), &st), 0);
    inst = WinExec(("touch \"" + dir.path() + "/d e\"").c_str(), SW_SHOW);
    ASSERT_TRUE(Ends(HINSTANCE(inst)));
    EXPECT_EQ(::stat((dir.path() + "/d e").c_str(), &st), 0);
    EXPECT_EQ(win::StartTask({"touch", "x"}, dir.path() + "/missing", SW_SHOW), 3u);
}

TEST_F(WinKernel, LoadModuleTakesACountedCommandTail) {
    const std::string tail = "\"" + dir.path() + "/f\"";
    std::string counted = std::string(1, char(tail.size())) + tail + "ignored";  // the count ends it
    const UINT show[2] = {2, SW_SHOW};
    LOADPARMS params;
    params.lpszCmdLine = counted.c_str();
    params.lpShow = show;
    HINSTANCE inst = LoadModule("touch", &params);
    ASSERT_GT(inst, 32);
    ASSERT_TRUE(Ends(inst));
    struct stat st;
    EXPECT_EQ(::stat((dir.path() + "/f").c_str(), &st), 0);
    EXPECT_NE(::stat((dir.path() + "/fignored").c_str(), &st), 0);
}

TEST_F(WinKernel, StartEntriesCanBeReplaced) {
    static std::vector<std::string> seen;
    seen.clear();
    win::SetWinExecEntry([](const char* line, UINT) -> UINT {
        seen.push_back(line);
        return 5;
    });
    win::SetLoadModuleEntry([](const char* program, LOADPARMS*) -> HINSTANCE {
        seen.push_back(std::string("module ") + program);
        return 6;
    });
    EXPECT_EQ(WinExec("anything at all", SW_SHOW), 5u);
    EXPECT_EQ(LoadModule("other", nullptr), 6);
    win::SetWinExecEntry(nullptr);
    win::SetLoadModuleEntry(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"anything at all", "module other"}));
    EXPECT_EQ(WinExec("no-such-program-anywhere", SW_SHOW), 2u) << "the model's own again";
}

TEST_F(WinKernel, TheTaskWalkNeedsItsEntrySize) {
    TASKENTRY te;
    te.dwSize = 36;
    EXPECT_FALSE(TaskFirst(&te));
    te.dwSize = sizeof te;
    ASSERT_TRUE(TaskFirst(&te));
    EXPECT_EQ(te.hTask, GetCurrentTask());
    EXPECT_TRUE(IsTask(te.hTask));
    EXPECT_FALSE(TaskNext(&te));
}

TEST_F(WinKernel, FilesByHandle) {
    const std::string path = dir.path() + "/data.bin";
    HFILE f = _lcreat(path.c_str(), 0);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lwrite(f, "abcdef", 6), 6u);
    EXPECT_EQ(_llseek(f, 2, 0), 2);
    char buf[8] = {};
    EXPECT_EQ(_lread(f, buf, 8), 4u);
    EXPECT_STREQ(buf, "cdef");
    EXPECT_EQ(_llseek(f, 0, 2), 6);
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(_lclose(f), HFILE_ERROR);
    EXPECT_EQ(_lread(f, buf, 1), UINT(-1)) << "a closed handle";
    f = _lopen(path.c_str(), OF_READ | OF_SHARE_DENY_WRITE);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lwrite(f, "x", 1), UINT(-1)) << "opened for reading";
    EXPECT_EQ(_llseek(f, 0, 7), -1);
    _lclose(f);
    EXPECT_EQ(_lopen((dir.path() + "/missing").c_str(), OF_READ), HFILE_ERROR);
}

}  // namespace
