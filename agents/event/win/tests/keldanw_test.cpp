// keldanw end to end, against the real server: on the headless and the
// scripted desktop, its usage and error boxes, its posts, kuv.ini from the
// Windows directory, the record manager's failures, and the same file started
// from DOS running the DOS event agent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "eventwriter/eventwriter.h"
#include "agents/event/win/keldanw.h"
#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/testing/sandbox.h"
#include "windataset/windataset.h"

namespace {

using recmgr::testing::RunResult;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Keldanw : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& d : {C(), Win(), Away()}) ::mkdir(d.c_str(), 0755);
        WriteIdentity("");
        Save("PATH", std::string(KUV_BIN_DIR) + ":" + Env("PATH"));
        ::unsetenv("KUV_DESKTOP");
        ASSERT_EQ(box.StartServer(), 0);
        auto r = box.Run({"kuvdb", "create", Dataset(), "21"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        box.Run({"kuvdb", "stop"});
        ASSERT_TRUE(ServerGone());
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        cwd_ = cwd;
        ASSERT_EQ(::chdir(Away().c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(::chdir(cwd_.c_str()), 0);
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second.first) ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
        ::unsetenv("KUV_DESKTOP");
    }
    static std::string Env(const char* name) {
        const char* v = std::getenv(name);
        return v ? v : "";
    }
    void Save(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, {old != nullptr, old ? old : ""}});
        ::setenv(name, value.c_str(), 1);
    }
    void WriteIdentity(const std::string& extra) {
        std::ofstream(box.Dir() + "/env") << "V_USER=alice\nV_SERVER=FS1\nV_STATION=WS01\nV_GROUPS=STAFF\n" << extra;
        box.Profile("[dos]\nversion=6.22\nenvironment=" + box.Dir() + "/env\n[drives]\nC=" + C() +
                    "\n[windows]\ndirectory=C:\\WIN\n");
    }
    std::string C() const { return box.Dir() + "/c"; }
    std::string Win() const { return C() + "/WIN"; }
    std::string Away() const { return box.Dir() + "/away"; }
    std::string Dataset() const { return box.Files() + "/EV.DSD"; }
    std::string D() const { return "-d:" + Dataset(); }
    std::string Script() const { return box.Dir() + "/script"; }

    bool ServerGone() {
        for (int i = 0; i < 1000; ++i) {
            if (box.ServerPid() == 0) return true;
            recmgr::testing::Sandbox::Sleep(10);
        }
        return false;
    }
    // Runs the program file from Windows, on the desktop named.
    RunResult Windows(std::vector<std::string> args, const std::string& desktop = "headless") {
        args.insert(args.begin(), "keldanw");
        ::setenv("KUV_DESKTOP", desktop.c_str(), 1);
        RunResult r = box.Run(args);
        ::unsetenv("KUV_DESKTOP");
        return r;
    }
    RunResult Scripted(std::vector<std::string> args, const std::string& script = "") {
        std::ofstream(Script()) << script;
        ::unlink((Script() + ".log").c_str());
        return Windows(std::move(args), "scripted:" + Script());
    }
    std::string ScriptLog() const { return Slurp(Script() + ".log"); }
    std::vector<EventRecord> Records() {
        std::vector<EventRecord> out;
        EXPECT_TRUE(windataset::UseWindowsBuild());
        EXPECT_EQ(windataset::StartRecordManager(nullptr, nullptr), 1);
        uint8_t pos[128] = {};
        EXPECT_EQ(OpenDatasetFile(pos, Dataset().c_str(), EventFileNumber), 1);
        EventRecord buffer;
        BTRVScanAll(
            pos,
            [](void* record, uintptr_t user) -> int16_t {
                reinterpret_cast<std::vector<EventRecord>*>(user)->push_back(*static_cast<EventRecord*>(record));
                return 1;
            },
            &buffer, sizeof buffer, reinterpret_cast<uintptr_t>(&out));
        CloseDatasetFile(pos);
        EXPECT_EQ(windataset::StopRecordManager(), 1);
        EXPECT_TRUE(ServerGone());
        return out;
    }

    recmgr::testing::Sandbox box;
    std::string cwd_;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

const std::string kUsage =
    "Usage: KELDAN -l:level -t:tag -d:dataset -u1:userdata1 -u2:userdata2 -n:note -e\r\n"
    "\r\nNotes:\tl:\t1 to 9\r\n\tt:\tevent tag\r\n\td:\tdataset name\r\n\tu1:\tuser data 1\r\n"
    "\tu2:\tuser data 2\r\n\tn:\tnote\r\n\te:\tset ending time\r\n";

std::string Unix(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST_F(Keldanw, NoArgumentsGiveTheUsageBoxOnEitherDesktop) {
    RunResult r = Windows({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Event Agent: " + Unix(kUsage) + "\n");
    r = Scripted({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ScriptLog(), "box \"Event Agent\" \"" + win::OneLine(kUsage) + "\" 0x40 -> OK\n");
    r = Scripted({"-?", "-t:X", D()});
    EXPECT_EQ(ScriptLog(), "box \"Event Agent\" \"" + win::OneLine(kUsage) + "\" 0x40 -> OK\n")
        << "-? with valid options";
    EXPECT_TRUE(Records().empty());
}

TEST_F(Keldanw, AnInvalidLevelGivesItsBoxAndWritesNothing) {
    RunResult r = Scripted({"-t:X", "-l:12", D()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ScriptLog(), "box \"Event Agent\" \"Invalid Value for Argument '-l'\" 0x30 -> OK\n");
    r = Windows({"-t:X", "-l:12", D()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "Event Agent: Invalid Value for Argument '-l'\n");
    struct Case {
        std::vector<std::string> args;
        std::string text;
    } cases[] = {
        {{"-t:X", D(), "-q"}, "Syntax Error with '-q'"},
        {{"-l:3", D()}, "Missing Required Argument 't'"},
        {{"-t:X", D(), "-e:yes"}, "Invalid Value for Argument '-e'"},
    };
    for (const auto& c : cases) {
        r = Windows(c.args);
        EXPECT_EQ(r.err, "Event Agent: " + c.text + "\n");
    }
    EXPECT_TRUE(Records().empty());
}

TEST_F(Keldanw, AnOptionTextIsCutToTheBoxNotPastIt) {
    const std::string arg = "-q" + std::string(125, 'x');  // the 127 characters the parser passes
    RunResult r = Windows({"-t:X", D(), arg});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "Event Agent: " + ("Syntax Error with '" + arg + "'").substr(0, 127) + "\n");
}

TEST_F(Keldanw, AGoodPostLandsInFile21AndEndClosesIt) {
    RunResult r = Windows({"-t:BACKUP", "-l:3", D(), "-n:two words", "-u1:one", "-u2:two"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    r = Scripted({"-t:BACKUP", "-l:3", D(), "-e"});
    EXPECT_EQ(ScriptLog(), "") << "no box, no beep";
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].tag, "BACKUP");
    EXPECT_EQ(+records[0].level, 3);
    EXPECT_STREQ(records[0].note, "two words");
    EXPECT_STREQ(records[0].user1, "one");
    EXPECT_STREQ(records[0].user2, "two");
    EXPECT_STREQ(records[0].userId, "alice");
    EXPECT_STREQ(records[0].server, "FS1");
    EXPECT_STREQ(records[0].station, "WS01");
    EXPECT_STREQ(records[0].groups, "STAFF");
    EXPECT_NE(+records[0].endTime, 0) << "closed by -e";
    EXPECT_TRUE(ServerGone()) << "keldanw stopped the record manager it started";
}

TEST_F(Keldanw, ARecordManagerTheAdministratorStartedKeepsRunningAfterThePost) {
    ASSERT_EQ(box.StartServer(), 0);
    const pid_t server = box.ServerPid();
    RunResult r = Windows({"-t:WINPOST", "-l:3", D()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(box.ServerPid(), server);
    r = box.Run({"kuvdb", "dump", Dataset(), "21"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("WINPOST"), std::string::npos) << r.out;
    r = box.Run({"keldan", "-t:DOSPOST", "-l:2", D()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("Btrieve Initialization Error"), std::string::npos) << r.out;
    EXPECT_EQ(box.ServerPid(), server) << "nobody but the administrator stops it";
    box.Run({"kuvdb", "stop"});
    ASSERT_TRUE(ServerGone());
    auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].tag, "DOSPOST");
    EXPECT_STREQ(records[1].tag, "WINPOST");
}

TEST_F(Keldanw, KuvIniOnlyInTheWindowsDirectoryIsTheWindowsAgentsAndNotTheDosAgents) {
    std::ofstream(Win() + "/KUV.INI") << "[Velmo Event Agent]\r\ntag = FROMWIN\r\ndataset=" << Dataset()
                                      << "\r\nlevel='5'\r\n";
    RunResult r = Windows({"-n:x"});
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(box.StartServer(), 0);
    r = box.Run({"keldan", "-n:x"});  // started from a directory that is not on PATH
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "missing required argument 't'\n");
    box.Run({"kuvdb", "stop"});
    ASSERT_TRUE(ServerGone());
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].tag, "FROMWIN");
    EXPECT_EQ(+records[0].level, 5);
}

TEST_F(Keldanw, ARecordManagerThatDoesNotStartSaysSo) {
    // The requester is asked for, and this workstation names no server for it.
    std::ofstream(Win() + "/kuv.ini") << "[btrieve]\nmode=server\n";
    RunResult r = Windows({"-t:X", D()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              "brequest: no record-manager server: the workstation profile's [recmgr] server names none\n"
              "Event Agent: Btrieve Initialization Error!\n");
    r = Scripted({"-t:X", D()});
    EXPECT_EQ(ScriptLog(), "box \"Event Agent\" \"Btrieve Initialization Error!\" 0x30 -> OK\nbeep 0\n");
    ::unlink((Win() + "/kuv.ini").c_str());
    EXPECT_TRUE(Records().empty());
}

TEST_F(Keldanw, StartedFromDosTheFileRunsTheDosAgent) {
    const std::string dir = box.Dir() + "/agents";
    ::mkdir(dir.c_str(), 0755);
    ASSERT_EQ(::symlink((std::string(KUV_BIN_DIR) + "/keldanw").c_str(), (dir + "/keldanw").c_str()), 0);
    ASSERT_EQ(::symlink((std::string(KUV_BIN_DIR) + "/keldan").c_str(), (dir + "/keldanwd").c_str()), 0);
    RunResult r = box.Run({dir + "/keldanw", "-t:DOSRUN", "-l:2", D(), "-n:two words"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Velmo Event Agent v5.0a"), std::string::npos) << "the DOS agent's banner";
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(ServerGone()) << "the DOS part stops the record manager it started";
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].tag, "DOSRUN");
    EXPECT_STREQ(records[0].note, "two words") << "an argument with a blank reaches the agent as one";

    const std::string lonely = box.Dir() + "/lonely";
    ::mkdir(lonely.c_str(), 0755);
    ASSERT_EQ(::symlink((std::string(KUV_BIN_DIR) + "/keldanw").c_str(), (lonely + "/keldanw").c_str()), 0);
    r = box.Run({lonely + "/keldanw", "-t:X"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "kipstar error: couldn't spawn '" + lonely + "/keldanwd.exe'\n");
    EXPECT_TRUE(ServerGone());
}

TEST_F(Keldanw, AMissingNetworkClientGivesItsBoxAndNeverStartsTheRecordManager) {
    // A NetWare workstation whose IPX does not answer: the NetWare client cannot start.
    WriteIdentity("V_NETWORK=NetWare\n");
    box.Profile("[dos]\nversion=6.22\nenvironment=" + box.Dir() + "/env\n[drives]\nC=" + C() +
                "\n[windows]\ndirectory=C:\\WIN\n[network]\nipx=0\n");
    RunResult r = Windows({"-t:X", D()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "Event Agent: Network Initialization Error!\n");
    r = Scripted({"-t:X", D()});
    EXPECT_EQ(ScriptLog(), "box \"Event Agent\" \"Network Initialization Error!\" 0x30 -> OK\nbeep 0\n");
    EXPECT_EQ(box.ServerPid(), 0) << "the record manager was never started";
    struct stat st;
    EXPECT_NE(::stat((Win() + "/WIN.INI").c_str(), &st), 0) << "nor its options written";
    WriteIdentity("");
    EXPECT_TRUE(Records().empty());
}

// ---- In the test's own process: the network client that does not start -------------------

int16_t ClientDoesNotStart(NetOps&) { return 0; }

class KeldanwHere : public Keldanw {
protected:
    void SetUp() override {
        Keldanw::SetUp();
        saved = NetGetFill(NET_NETWARE);
        NetSetFill(NET_NETWARE, ClientDoesNotStart);
        WriteIdentity("V_NETWORK=NetWare\n");
    }
    void TearDown() override {
        NetSetFill(NET_NETWARE, saved);
        Keldanw::TearDown();
        NetInit();
    }
    int Run(std::vector<std::string> args, const std::string& desktop) {
        args.insert(args.begin(), std::string(KUV_BIN_DIR) + "/keldanw");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::setenv("KUV_DESKTOP", desktop.c_str(), 1);
        int code = win::RunProgram(keldanw::Module(), keldanw::WinMain, keldanw::DosPart, int(args.size()), argv.data());
        ::unsetenv("KUV_DESKTOP");
        return code;
    }
    NetFill saved = nullptr;
};

TEST_F(KeldanwHere, AMissingNetworkClientGivesItsBoxAndNeverStartsTheRecordManager) {
    std::ofstream(Script()) << "";
    EXPECT_EQ(Run({"-t:X", D()}, "scripted:" + Script()), 0);
    EXPECT_EQ(ScriptLog(), "box \"Event Agent\" \"Network Initialization Error!\" 0x30 -> OK\nbeep 0\n");
    EXPECT_EQ(box.ServerPid(), 0);
    struct stat st;
    EXPECT_NE(::stat((Win() + "/WIN.INI").c_str(), &st), 0) << "the record manager's start was never made";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"-t:X", D()}, "headless"), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Event Agent: Network Initialization Error!\n");
    EXPECT_EQ(box.ServerPid(), 0);
    NetSetFill(NET_NETWARE, saved);
    WriteIdentity("");
    EXPECT_TRUE(Records().empty());
}

TEST_F(KeldanwHere, TheProgramExportsTheEventWriter) {
    NetSetFill(NET_NETWARE, saved);
    WriteIdentity("");
    NetInit();
    const HINSTANCE instance = win::RegisterProgramModule(&keldanw::Module());
    FARPROC writer = GetProcAddress(instance, "_WRITEVELMOEVENT");
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(GetProcAddress(instance, MAKEINTRESOURCE(1)), writer);
    auto write = reinterpret_cast<windataset::WriteVelmoEventFunction>(writer);
    EXPECT_EQ(write(Dataset().c_str(), "ONE", 1, "", "", ""), 1);
    EXPECT_EQ(write(Dataset().c_str(), "TWO", 1, "", "", ""), 1);
    EXPECT_TRUE(ServerGone());
    EXPECT_EQ(Records().size(), 2u);
    char caption[64];
    EXPECT_EQ(LoadString(instance, keldanw::kCaption, caption, sizeof caption), 11);
    Dl_info info{};
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&NetGetUserId), &info));
    EXPECT_NE(std::string(info.dli_fname).find("libKRTL.so"), std::string::npos)
        << "the event writer's identity is KRTL's, the copy NetInit started";
}

}  // namespace
