// morusk end to end, against the real server: on the headless desktop with
// the model's clock run fast, a due job of each kind runs, leaves its history
// in file 26 and its event in file 21, and moves on; its start-up failures;
// and on the scripted desktop its window, menu, about box and configuration
// dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <map>
#include <unistd.h>

#include "agents/sched/tests/sched_world.h"
#include "platform/testing/lan.h"
#include "platform/win/win.h"

extern char** environ;

namespace {

using recmgr::testing::RunResult;
using schedtest::MakeJob;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

class Morusk : public schedtest::World {
protected:
    void SetUp() override {
        World::SetUp();
        for (const std::string& d : {C(), Win(), Work()}) ::mkdir(d.c_str(), 0755);
        box.Profile("[dos]\nversion=6.22\nenvironment=" + box.Dir() + "/env\n[drives]\nC=" + C() +
                    "\n[windows]\ndirectory=C:\\WIN\n");
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        cwd_ = cwd;
        ASSERT_EQ(::chdir(Work().c_str()), 0);
    }
    void TearDown() override {
        ::unsetenv("KUV_DESKTOP");
        ::unsetenv("KUV_CLOCK_SPEED");
        ASSERT_EQ(::chdir(cwd_.c_str()), 0);
        World::TearDown();
    }
    std::string C() const { return box.Dir() + "/c"; }
    std::string Win() const { return C() + "/WIN"; }
    std::string Work() const { return box.Dir() + "/work"; }
    std::string Script() const { return box.Dir() + "/script"; }
    std::string ScriptLog() const { return Slurp(Script() + ".log"); }

    RunResult Headless(std::vector<std::string> args) {
        args.insert(args.begin(), "morusk");
        ::setenv("KUV_DESKTOP", "headless", 1);
        RunResult r = box.Run(args);
        ::unsetenv("KUV_DESKTOP");
        return r;
    }
    RunResult Scripted(std::vector<std::string> args, const std::string& script) {
        std::ofstream(Script()) << script;
        ::unlink((Script() + ".log").c_str());
        args.insert(args.begin(), "morusk");
        ::setenv("KUV_DESKTOP", ("scripted:" + Script()).c_str(), 1);
        RunResult r = box.Run(args);
        ::unsetenv("KUV_DESKTOP");
        return r;
    }
    std::vector<std::string> LogLines(const std::string& prefix) {
        std::vector<std::string> out;
        std::istringstream in(ScriptLog());
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

    std::string cwd_;
};

// ---- The run on the headless desktop ----------------------------------------------------------

class MoruskRun : public Morusk {
protected:
    void Start(const std::vector<std::string>& args) {
        std::vector<std::string> argv{std::string(KUV_BIN_DIR) + "/morusk"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargs;
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        ::setenv("KUV_DESKTOP", "headless", 1);
        ::setenv("KUV_CLOCK_SPEED", "200", 1);  // a tick every 150 ms
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, (box.Dir() + "/morusk.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_EQ(::posix_spawn(&pid_, cargs[0], &fa, nullptr, cargs.data(), environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        ::unsetenv("KUV_DESKTOP");
        ::unsetenv("KUV_CLOCK_SPEED");
    }
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    void TearDown() override {
        Stop();
        Morusk::TearDown();
    }
    // Waits until file 26 holds count records.
    bool WaitForHistory(size_t count) {
        for (int i = 0; i < 400; ++i) {
            if (History().size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    pid_t pid_ = -1;
};

TEST_F(MoruskRun, ADueJobOfEachKindRunsAndMovesOn) {
    schedtest::Zone zone;
    // The agent runs at ANN's workstation of the test LAN; the message goes to JOE's.
    kuvtest::Lan lan(box.Dir() + "/lan");
    lan.Write();
    box.Profile("[dos]\nversion=6.22\n[drives]\nC=" + C() + "\n[windows]\ndirectory=C:\\WIN\n" +
                lan.Profile("00001B000002", "ANN"));
    const std::string joe = box.Dir() + "/joe.ini";
    std::ofstream(joe) << lan.Profile("00001B000001", "JOE");
    auto atJoe = [&](const std::vector<std::string>& args) {
        const std::string own = std::getenv("KUV_HOST");
        ::setenv("KUV_HOST", joe.c_str(), 1);
        RunResult r = box.Run(args);
        ::setenv("KUV_HOST", own.c_str(), 1);
        return r;
    };
    ASSERT_EQ(atJoe({"kuvnet", "messages"}).exitCode, 0) << "JOE's workstation starts";
    const int32_t now = int32_t(std::time(nullptr));
    const std::string done0 = Work() + "/ran-program", done1 = Work() + "/ran-command";
    ScheduledJobRecord program = MakeJob("PROGRAM", "NIGHT", kJobProgram, ("touch " + done0).c_str(), now - 7200);
    std::strcpy(program.programText, Work().c_str());
    program.eventFlag = 1;
    program.eventLevel = 2;
    std::strcpy(program.eventTag, "SCHEDULE");
    ScheduledJobRecord command = MakeJob("COMMAND", "NIGHT", kJobCommand, ("touch " + done1).c_str(), now - 60);
    command.repeatKind = kRepeatHourly;
    command.minute = int16_t(schedtest::LocalMinute(now - 60));  // one run moves it past now
    ScheduledJobRecord message = MakeJob("MESSAGE", "NIGHT", kJobMessage, "Backup tonight", now - 1800);
    std::strcpy(message.recipients, "JOE");
    message.repeatKind = kRepeatOnce;
    message.eventFlag = 1;
    message.eventLevel = 5;
    std::strcpy(message.eventTag, "NOTICE");
    ScheduledJobRecord later = MakeJob("LATER", "NIGHT", kJobCommand, "touch never", now + 86400);
    ScheduledJobRecord other = MakeJob("OTHER", "DAY", kJobCommand, "touch never", now - 60);
    const auto positions = Fresh({program, command, message, later, other});

    Start({"-d:" + Dataset(), "-n:NIGHT"});
    ASSERT_TRUE(WaitForHistory(3)) << Slurp(box.Dir() + "/morusk.err");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a few more ticks: nothing else is due
    Stop();
    EXPECT_EQ(Slurp(box.Dir() + "/morusk.err"), "");

    EXPECT_TRUE(Exists(done0)) << "the program ran in its directory";
    EXPECT_TRUE(Exists(done1)) << "the command ran";
    EXPECT_FALSE(Exists(Work() + "/never"));

    const auto history = History();
    ASSERT_EQ(history.size(), 3u);
    std::map<std::string, JobHistoryRecord> byName;
    for (const auto& h : history) byName[h.name] = h;
    for (const char* name : {"PROGRAM", "COMMAND", "MESSAGE"}) {
        ASSERT_EQ(byName.count(name), 1u) << name;
        EXPECT_EQ(+byName[name].result, kResultRan) << name;
        EXPECT_GE(+byName[name].start, now) << name;
        EXPECT_GE(+byName[name].end, +byName[name].start) << name;
    }
    EXPECT_STREQ(byName["COMMAND"].command, ("touch " + done1).c_str());

    ScheduledJobRecord want = program;
    ComputeNextRun(&want);
    const ScheduledJobRecord p = Read(positions[0]);
    EXPECT_EQ(schedtest::Show(p.nextRun), schedtest::Show(want.nextRun)) << "daily: from the stored next run";
    EXPECT_EQ(+p.runStart, 0);
    EXPECT_EQ(+p.lastEnd, +byName["PROGRAM"].end);
    want = command;
    ComputeNextRun(&want);
    EXPECT_EQ(schedtest::Show(Read(positions[1]).nextRun), schedtest::Show(want.nextRun)) << "hourly";
    const ScheduledJobRecord m = Read(positions[2]);
    EXPECT_EQ(+m.enabled, 0) << "a one-time job is done for good";
    EXPECT_NE(+m.runStart, 0);
    EXPECT_EQ(+Read(positions[4]).runStart, 0) << "another group's job is not this agent's";

    const auto events = Events();
    ASSERT_EQ(events.size(), 2u);
    std::map<std::string, EventRecord> byTag;
    for (const auto& e : events) byTag[e.tag] = e;
    EXPECT_STREQ(byTag["SCHEDULE"].note, "PROGRAM");
    EXPECT_EQ(+byTag["SCHEDULE"].level, 2);
    EXPECT_NE(+byTag["SCHEDULE"].endTime, 0) << "the end-time mode";
    EXPECT_STREQ(byTag["NOTICE"].note, "MESSAGE");
    EXPECT_STREQ(byTag["NOTICE"].userId, "ANN");

    const RunResult r = atJoe({"kuvnet", "messages"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(": Backup tonight"), std::string::npos) << "the message reached JOE: " << r.out;
    EXPECT_EQ(r.out.rfind("From ANN", 0), 0u) << r.out;
}

// ---- Start-up ---------------------------------------------------------------------------------

TEST_F(Morusk, TwoCopiesStartedTogetherBothRunAndTheAdministratorsServerSurvives) {
    // Only the copies use the administrator's server: this process leaves it.
    windataset::StopRecordManager();
    const pid_t server = box.ServerPid();
    ASSERT_NE(server, 0);
    ASSERT_TRUE(win::JoinSession());
    const std::string title = "Velmo Scheduler Agent - ";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        struct Copy {
            std::string group;
            pid_t pid = -1;
            HWND window = 0;
        } copies[] = {{"NIGHT"}, {"DAY"}};
        ::setenv("KUV_DESKTOP", "headless", 1);
        for (Copy& c : copies) {
            std::string program = std::string(KUV_BIN_DIR) + "/morusk", d = "-d:" + Dataset(), n = "-n:" + c.group;
            char* argv[] = {program.data(), d.data(), n.data(), nullptr};
            posix_spawn_file_actions_t fa;
            posix_spawn_file_actions_init(&fa);
            posix_spawn_file_actions_addopen(&fa, 2, (box.Dir() + "/" + c.group + ".err").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_EQ(::posix_spawn(&c.pid, argv[0], &fa, nullptr, argv, environ), 0);
            posix_spawn_file_actions_destroy(&fa);
        }
        ::unsetenv("KUV_DESKTOP");
        for (Copy& c : copies) {
            int status = 0;
            bool ended = false;
            for (int i = 0; i < 2000 && !c.window && !ended; ++i) {
                c.window = FindWindow("batchserver", (title + c.group).c_str());
                ended = !c.window && ::waitpid(c.pid, &status, WNOHANG) == c.pid;
                if (!c.window && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (ended) c.pid = -1;
            EXPECT_NE(c.window, 0) << c.group << ": " << Slurp(box.Dir() + "/" + c.group + ".err");
        }
        for (Copy& c : copies) {
            if (c.pid < 0) continue;
            if (c.window) PostMessage(c.window, WM_CLOSE, 0, 0);
            else ::kill(c.pid, SIGTERM);
            int status = 0;
            ::waitpid(c.pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.group;
            EXPECT_EQ(Slurp(box.Dir() + "/" + c.group + ".err"), "") << c.group;
        }
        // A server asked to stop goes once its last session ends: two sessions after the copies'.
        for (int i = 0; i < 2; ++i) {
            RunResult r = box.Run({"kuvdb", "dump", Dataset(), "25"});
            EXPECT_EQ(r.exitCode, 0) << r.err;
        }
        EXPECT_EQ(box.ServerPid(), server);
    }
    win::LeaveSession();
    ASSERT_EQ(windataset::StartRecordManager(nullptr, nullptr), 1);
}

TEST_F(Morusk, StartUpFailuresEndWithOne) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-d:"}, "MORUSK: Invalid Value for Argument '-d'\n"},
        {{"-n:"}, "MORUSK: Invalid Value for Argument '-n'\n"},
        {{"-d:C:\\" + std::string(61, 'D')}, "MORUSK: Invalid Value for Argument '-d'\n"},
        {{"-x"}, "MORUSK: Syntax Error with '-x'\n"},
    };
    for (const auto& c : cases) {
        RunResult r = Headless(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[0];
        EXPECT_EQ(r.err, c.err);
    }
    // No record manager answers, the requester is asked for, and this machine has none.
    windataset::StopRecordManager();
    box.StopServer();
    std::ofstream(Win() + "/kuv.ini") << "[btrieve]\nmode=server\n";
    RunResult r = Headless({"-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "brequest: no record-manager server: the workstation profile's [recmgr] server names none\n");
    ::unlink((Win() + "/kuv.ini").c_str());
    ASSERT_EQ(box.StartServer(), 0);
    ASSERT_EQ(windataset::StartRecordManager(nullptr, nullptr), 1);
}

TEST_F(Morusk, ADatasetOfSixtyThreeCharactersIsTakenInUpperCase) {
    const std::string path = "c:\\" + std::string(60, 'd');
    RunResult r = Scripted({"-d:" + path, "-n:G"}, "");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string upper = path;
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_NE(ScriptLog().find("\"Waiting: " + upper + "\""), std::string::npos) << ScriptLog();
}

TEST_F(Morusk, TheUsageBoxEndsTheProgram) {
    RunResult r = Headless({"-?"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              "Velmo Scheduler Agent: Usage: MORUSK -d:dataset -n:name\n\nNotes:\td:\tdataset name\n\tn:\tagent name\n");
}

// ---- The window on the scripted desktop -----------------------------------------------------

TEST_F(Morusk, WithoutADatasetItWaitsAndNeverChecks) {
    RunResult r = Scripted({"-n:NIGHT"}, "advance 30000\nadvance 30000\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(LogLines("text \"Velmo Scheduler Agent - NIGHT\""),
              std::vector<std::string>(1, "text \"Velmo Scheduler Agent - NIGHT\" \"Waiting: \""))
        << ScriptLog();
}

TEST_F(Morusk, ItsWindowShowsEachCheckAndTheJobsItRan) {
    const int32_t now = int32_t(std::time(nullptr));
    Fresh({MakeJob("FIRST", "NIGHT", kJobCommand, "true", now - 60), MakeJob("SECOND", "NIGHT", kJobCommand, "true", now - 30)});
    RunResult r = Scripted({"-d:" + Dataset(), "-n:NIGHT"}, "advance 30000\nadvance 30000\nadvance 30000\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string title = "text \"Velmo Scheduler Agent - NIGHT\" ";
    std::string upper = Dataset();
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(LogLines(title), (std::vector<std::string>{
                                   title + "\"Waiting: " + upper + "\"",
                                   title + "\"Checking: " + upper + "\"",
                                   title + "\"Waiting: " + upper + "\"",
                                   title + "\"Checking: " + upper + "\"",
                                   title + "\"Waiting: " + upper + "\"",
                                   title + "\"Checking: " + upper + "\"",
                                   title + "\"Waiting: " + upper + "\"",
                               }))
        << ScriptLog();
    const auto list = LogLines("text #101");
    ASSERT_FALSE(list.empty()) << ScriptLog();
    EXPECT_NE(ScriptLog().find("text #101 \"FIRST\""), std::string::npos);
    EXPECT_NE(ScriptLog().find("text #101 \"SECOND\""), std::string::npos);
    EXPECT_EQ(History().size(), 2u);
}

TEST_F(Morusk, TheConfigurationDialogWritesKuvIniAndKeepsTheCase) {
    std::ofstream(Work() + "/kuv.ini") << "[Velmo Scheduling Agent]\r\nname=OLD\r\n";
    RunResult r = Scripted({}, "menu 112\ntype 2001 Evening\ntype 2002 c:\\jobs\\Sched.dsd\nclick 1\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(ScriptLog().find("dialog \"Scheduler Agent Configuration\""), std::string::npos) << ScriptLog();
    EXPECT_NE(ScriptLog().find("text \"Velmo Scheduler Agent - Evening\" \"Waiting: c:\\jobs\\Sched.dsd\""),
              std::string::npos)
        << ScriptLog();
    const std::string ini = Slurp(Work() + "/kuv.ini");
    EXPECT_NE(ini.find("name=Evening"), std::string::npos) << ini;
    EXPECT_NE(ini.find("dataset=c:\\jobs\\Sched.dsd"), std::string::npos) << ini;
    EXPECT_FALSE(Exists(Win() + "/kuv.ini")) << "the current directory's kuv.ini was found";

    r = Scripted({}, "");
    EXPECT_NE(ScriptLog().find("text \"Velmo Scheduler Agent - Evening\" \"Waiting: C:\\JOBS\\SCHED.DSD\""),
              std::string::npos)
        << "read back as an option, made upper case: " << ScriptLog();
}

TEST_F(Morusk, WithoutAKuvIniTheDialogWritesTheWindowsDirectorysAndCancelWritesNothing) {
    RunResult r = Scripted({}, "menu 112\ntype 2001 X\nclick 2\nmenu 112\ntype 2001 Y\nclick 1\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string ini = Slurp(Win() + "/kuv.ini");
    EXPECT_NE(ini.find("name=Y"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("name=X"), std::string::npos) << ini;
}

TEST_F(Morusk, BrowsePutsTheChosenDatasetIntoTheDialog) {
    std::ofstream(Work() + "/PICK.DSD") << "";
    RunResult r = Scripted({}, "menu 112\nclick 2003\ntype 0x480 PICK.DSD\nclick 1\nclick 1\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(ScriptLog().find("dialog \"Dataset\""), std::string::npos) << ScriptLog();
    const std::string ini = Slurp(Win() + "/kuv.ini");
    EXPECT_NE(ini.find("PICK.DSD"), std::string::npos) << ini << ScriptLog();
}

TEST_F(Morusk, TheAboutBoxAndExit) {
    RunResult r = Scripted({}, "menu 114\nclick 1\nmenu 113\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(ScriptLog().find("dialog \"About\""), std::string::npos) << ScriptLog();
    EXPECT_NE(ScriptLog().find("Version 5.0a"), std::string::npos) << ScriptLog();
    EXPECT_EQ(ScriptLog().find("end of script: quit"), std::string::npos) << "Exit ended it: " << ScriptLog();
}

TEST_F(Morusk, WhileAProgramRunsExitAndOptionsAreGreyAndCloseIsRefused) {
    const int32_t now = int32_t(std::time(nullptr));
    Fresh({MakeJob("SLOW", "NIGHT", kJobProgram, "sleep 1", now - 60)});
    RunResult r = Scripted({"-d:" + Dataset(), "-n:NIGHT"}, "advance 30000\nmenu 113\nmenu 112\nclose\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string log = ScriptLog();
    EXPECT_NE(log.find("Running: SLOW"), std::string::npos) << log;
    EXPECT_NE(log.find("! menu 113: no such command, or grayed"), std::string::npos) << log;
    EXPECT_NE(log.find("! menu 112: no such command, or grayed"), std::string::npos) << log;
    EXPECT_NE(log.find("end of script: quit"), std::string::npos) << "close was refused: " << log;
}

}  // namespace

namespace {

TEST_F(Morusk, AJobWrittenByTheAdministrationToolRunsAndItsHistoryDumps) {
    const int32_t now = int32_t(std::time(nullptr));
    const std::string job = "{\"name\":\"TOOL\",\"kind\":1,\"command\":\"true\",\"group\":\"Night Shift\",\"enabled\":1,"
                            "\"repeatKind\":2,\"hour\":3,\"afternoon\":1,\"nextRun\":" +
                            std::to_string(now - 60) + "}\n";
    RunResult r = box.Run({"kuvdb", "insert", Dataset(), "25"}, job);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Scripted({"-d:" + Dataset(), "-n:Night Shift"}, "advance 30000\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = box.Run({"kuvdb", "dump", Dataset(), "26"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{\"name\":\"TOOL\",\"start\":", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\"command\":\"true\",\"result\":0}"), std::string::npos) << r.out;
    r = box.Run({"kuvdb", "dump", Dataset(), "25"});
    EXPECT_NE(r.out.find("\"group\":\"Night Shift\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"runStart\":0,\"lastEnd\":"), std::string::npos) << r.out;
}

}  // namespace
