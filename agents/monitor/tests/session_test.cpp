// The monitor as a program of its own in a Windows session with other
// programs: their WinExec and LoadModule starts go through its replacements,
// a second monitor beeps and ends, and the window's messages come from
// another program.
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "agents/monitor/tests/monitor_world.h"

extern char** environ;

namespace {

using namespace montest;

class Session : public World {
protected:
    void TearDown() override {
        if (monitor_ > 0) {
            ::kill(monitor_, SIGTERM);
            ::waitpid(monitor_, nullptr, 0);
        }
        World::TearDown();
    }
    std::string StateFile() const { return box.Dir() + "/run/kuv/talvorwn.state"; }
    std::string MonitorErr() const { return box.Dir() + "/monitor.err"; }
    // Starts talvorwn on the headless desktop and waits until its replacements are in place.
    bool StartMonitorProgram(std::vector<std::string> options) {
        ::setenv("KUV_DESKTOP", "headless", 1);
        std::vector<std::string> argv{std::string(KUV_BIN_DIR) + "/talvorwn"};
        argv.insert(argv.end(), options.begin(), options.end());
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, MonitorErr().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        const int rc = posix_spawn(&monitor_, args[0], &fa, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::unsetenv("KUV_DESKTOP");
        if (rc != 0) return false;
        for (int i = 0; i < 500; ++i) {
            if (::access(StateFile().c_str(), F_OK) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    recmgr::testing::RunResult Other(std::vector<std::string> args, const std::string& desktop = "headless") {
        args.insert(args.begin(), SESSION_PROGRAM);
        ::setenv("KUV_DESKTOP", desktop.c_str(), 1);
        auto r = box.Run(args);
        ::unsetenv("KUV_DESKTOP");
        return r;
    }
    // Waits until the condition holds (at most five seconds).
    template <class F>
    bool Eventually(F f) {
        for (int i = 0; i < 500; ++i) {
            if (f()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    int WaitMonitor() {
        int status = 0;
        for (int i = 0; i < 500; ++i) {
            if (::waitpid(monitor_, &status, WNOHANG) == monitor_) {
                monitor_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -2;
    }
    pid_t monitor_ = 0;
};

TEST_F(Session, AnotherProgramsMeteredStartIsCountedOnceAndLoggedOutWhenItEnds) {
    ASSERT_TRUE(StartMonitorProgram({D()}));
    auto r = Other({"exec", "C:\\APPS\\WP.EXE"});
    EXPECT_EQ(r.out, "started\n") << r.err;
    // The program has ended (its starter stayed until then), so the monitor's
    // timer may have logged it out already: its one logout shows it was counted.
    EXPECT_TRUE(Eventually([&] { return Dump(14).empty() && Dump(19).size() == 1; }));
    EXPECT_EQ(InUse(1), 0);
    EXPECT_EQ(ProgramRecord(1)["freeCopies"], 3);
    ASSERT_EQ(Dump(19).size(), 1u);
    EXPECT_EQ(Dump(19)[0]["type"], 11) << "a logout of a counted start";

    r = Other({"loadmodule", "C:\\APPS\\WP.EXE"});
    EXPECT_EQ(r.out, "started\n") << r.err;
    EXPECT_TRUE(Eventually([&] { return Dump(14).empty() && Dump(19).size() == 2; }));
    EXPECT_EQ(ProgramRecord(1)["freeCopies"], 3) << "a LoadModule start counted and given back once";

    Program("GAME.EXE", 0.1);
    r = Other({"exec", "C:\\APPS\\GAME.EXE"});
    EXPECT_EQ(r.out, "2\n") << "refused in secure mode";

    r = Other({"close"});
    EXPECT_EQ(r.out, "monitor\n");
    EXPECT_EQ(WaitMonitor(), 0);
    EXPECT_NE(::access(StateFile().c_str(), F_OK), 0) << "the replacements are gone";
    std::ifstream err(MonitorErr());
    std::stringstream text;
    text << err.rdbuf();
    EXPECT_EQ(text.str(),
              "Application Agent Monitor: This file cannot be executed.\n\nAnother error message follows.\n");
    // Without the monitor, starts are the model's own again.
    r = Other({"exec", "C:\\APPS\\GAME.EXE"});
    EXPECT_EQ(r.out, "started\n");
}

TEST_F(Session, AProgramOfTheRunCommandRunsOnAfterTheCommandEnds) {
    Program("WP.EXE", 1.5);
    ASSERT_TRUE(StartMonitorProgram({D()}));
    // The run command alone is waited for (the program keeps its output streams).
    ::setenv("KUV_DESKTOP", "headless", 1);
    std::string winrun = std::string(KUV_BIN_DIR) + "/winrun", command = "C:\\APPS\\WP.EXE";
    char* args[] = {winrun.data(), command.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, args[0], &fa, nullptr, args, environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::unsetenv("KUV_DESKTOP");
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(Dump(14).size(), 1u) << "the program still runs";
    EXPECT_TRUE(Eventually([&] { return Dump(14).empty(); }));
    EXPECT_EQ(InUse(1), 0);
    EXPECT_EQ(Other({"close"}).out, "monitor\n");
    EXPECT_EQ(WaitMonitor(), 0);
}

TEST_F(Session, AStartUpThatFailsLateStopsTheRecordManagerItStarted) {
    ASSERT_EQ(::unlink((box.Files() + "/MTR___0C.B").c_str()), 0);
    ReleaseRecordManager();
    box.Run({"kuvdb", "stop"});
    ASSERT_TRUE(Eventually([&] { return box.ServerPid() == 0; }));
    const std::string script = box.Dir() + "/late";
    std::ofstream(script) << "";
    ::setenv("KUV_DESKTOP", ("scripted:" + script).c_str(), 1);
    auto r = box.Run({std::string(KUV_BIN_DIR) + "/talvorwn", D()});
    ::unsetenv("KUV_DESKTOP");
    EXPECT_EQ(r.exitCode, 0);
    std::ifstream log(script + ".log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_EQ(text.str(),
              "ctl3d Ctl3dRegister -> 1\nctl3d Ctl3dAutoSubclass -> 1\n"
              "box \"Application Agent Monitor\" \"Unable to create user record.\\n\\nCheck dataset.\" 0x1030 -> "
              "OK\nbeep 0\nctl3d Ctl3dUnregister -> 1\n");
    EXPECT_TRUE(Eventually([&] { return box.ServerPid() == 0; })) << "the record manager it started is stopped";
    EXPECT_NE(::access(StateFile().c_str(), F_OK), 0) << "no replacement was left";
}

TEST_F(Session, TheEndOfTheMonitorLeavesTheAdministratorsServerRunning) {
    ReleaseRecordManager();  // only the monitor uses the server the administrator started
    const pid_t server = box.ServerPid();
    ASSERT_NE(server, 0);
    ASSERT_TRUE(StartMonitorProgram({D()}));
    EXPECT_EQ(Other({"close"}).out, "monitor\n");
    EXPECT_EQ(WaitMonitor(), 0);
    // A server asked to stop goes once its last session ends: two sessions after the monitor's.
    for (int i = 0; i < 2; ++i) Dump(13);
    EXPECT_EQ(box.ServerPid(), server);
}

TEST_F(Session, ASecondMonitorBeepsAndEnds) {
    ASSERT_TRUE(StartMonitorProgram({D()}));
    const std::string script = box.Dir() + "/second";
    std::ofstream(script) << "";
    ::setenv("KUV_DESKTOP", ("scripted:" + script).c_str(), 1);
    auto r = box.Run({std::string(KUV_BIN_DIR) + "/talvorwn", D()});
    ::unsetenv("KUV_DESKTOP");
    EXPECT_EQ(r.exitCode, 0);
    std::ifstream log(script + ".log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_EQ(text.str(), "beep 0\n");
    EXPECT_EQ(Other({"close"}).out, "monitor\n") << "the first runs on";
    EXPECT_EQ(WaitMonitor(), 0);
}

TEST_F(Session, TheEndOfTheSessionFromAnotherProgramLogsOut) {
    Program("WP.EXE", 5);
    ASSERT_TRUE(StartMonitorProgram({D()}));
    ::setenv("KUV_DESKTOP", "headless", 1);
    pid_t starter = 0;
    std::string program = SESSION_PROGRAM, exec = "exec", command = "C:\\APPS\\WP.EXE";
    char* args[] = {program.data(), exec.data(), command.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawn(&starter, args[0], &fa, nullptr, args, environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::unsetenv("KUV_DESKTOP");
    EXPECT_TRUE(Eventually([&] { return Dump(14).size() == 1; }));
    EXPECT_EQ(Other({"endsession"}).out, "monitor\n");
    EXPECT_TRUE(Dump(14).empty());
    EXPECT_EQ(InUse(1), 0);
    ::kill(starter, SIGTERM);
    ::waitpid(starter, nullptr, 0);
}

}  // namespace
