// The launchers with the real record-manager server in a private runtime directory.
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <vector>

#include "launchers/tests/harness.h"

namespace {

using launchtest::AgentRun;
using launchtest::Sandbox;

// A sandbox with a record manager's program (the server or the requester) beside
// the agents, and a probe agent that tells whether one answers.
class RecordManagerBox : public Sandbox {
public:
    explicit RecordManagerBox(const char* program) {
        Link(std::string(KUV_BIN_DIR) + "/" + program, program);
        AddAgent("probe/probe", 0);
    }
    // Whatever a test left running goes with the sandbox.
    ~RecordManagerBox() { Start(std::string(KUV_BIN_DIR) + "/kuvdb", {"stop"}); }

    // Whether a record manager answers a separate process now.
    bool Answers() {
        ClearRuns("probe");
        Start(Abs("probe/probe"), {});
        std::vector<AgentRun> runs = Runs("probe");
        return runs.size() == 1 && runs[0].recordManager;
    }
    // Waits up to five seconds for the record manager to be gone.
    bool GoneSoon() {
        for (int i = 0; i < 100; ++i) {
            if (!Answers()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

// The record manager's own program beside the agents.
class ServerBox : public RecordManagerBox {
public:
    ServerBox() : RecordManagerBox("btrieve") {}
};

struct LauncherCase {
    const char* launcher;
    const char* installedAs;
    std::vector<std::pair<const char*, int>> agents;  // file, exit code
    std::vector<std::string> runs;                    // the agents that must run
    int exit;
};

const LauncherCase kCases[] = {
    {"kipstard", "TALVOR.EXE", {{"TALVORd", 0}}, {"TALVORd"}, 0},
    {"kipstard", "TALVOR.EXE", {{"TALVORd", 2}, {"TALVORun", 5}}, {"TALVORd", "TALVORun"}, 5},
    {"kipstarx", "NAME.EXE", {{"NAMEx", 3}}, {"NAMEx"}, 3},
    {"kipstarn", "DRAV.EXE", {{"DRAVo", 0}}, {"DRAVo"}, 0},
};

TEST(LaunchersWithServer, StartTheRecordManagerForTheAgentAndStopItAfterwards) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.launcher) + " " + c.runs.back());
        ServerBox box;
        ASSERT_FALSE(box.Answers());
        std::string launcher = box.InstallLauncher(c.launcher, c.installedAs);
        for (const auto& [file, code] : c.agents) box.AddAgent(file, code);
        EXPECT_EQ(box.Start(launcher, {"-x"}), c.exit);
        std::vector<AgentRun> runs = box.Runs();
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].name, c.runs[i]);
            EXPECT_TRUE(runs[i].recordManager) << runs[i].name << " found no record manager";
        }
        EXPECT_TRUE(box.GoneSoon()) << "the record manager the launcher started is still running";
    }
}

TEST(LaunchersWithServer, LeaveARecordManagerThatWasLoadedAlready) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.launcher) + " " + c.runs.back());
        ServerBox box;
        ASSERT_EQ(box.Start(box.Abs("btrieve"), {"/m:48", "/p:4096", "/u:4", "/e"}), 0);
        ASSERT_TRUE(box.Answers());
        std::string launcher = box.InstallLauncher(c.launcher, c.installedAs);
        for (const auto& [file, code] : c.agents) box.AddAgent(file, code);
        EXPECT_EQ(box.Start(launcher, {"-x"}), c.exit);
        for (const auto& r : box.Runs()) EXPECT_TRUE(r.recordManager) << r.name;
        EXPECT_TRUE(box.Answers()) << "the launcher stopped a record manager it did not start";
    }
}

TEST(LaunchersWithServer, OnlyTheDistributionLauncherIgnoresServerMode) {
    // [btrieve] mode=server asks for the requester, which is not installed here:
    // the launcher that reads kuv.ini finds no record manager for its agent, the
    // one built without the configuration reader starts the local one.
    struct Case {
        const char* launcher;
        const char* installedAs;
        const char* agent;
        bool recordManager;
    } cases[] = {
        {"kipstarn", "DRAV.EXE", "DRAVo", true},
        {"kipstard", "TALVOR.EXE", "TALVORd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.launcher);
        ServerBox box;
        box.Write("kuv.ini", "[btrieve]\nmode=server\n");
        std::string launcher = box.InstallLauncher(c.launcher, c.installedAs);
        box.AddAgent(c.agent, 0);
        EXPECT_EQ(box.Start(launcher, {}), 0);
        std::vector<AgentRun> runs = box.Runs();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].recordManager, c.recordManager);
        EXPECT_TRUE(box.GoneSoon());
    }
}

// A workstation in server mode: the requester beside the agents (and no engine),
// a key, and a record-manager server named that need not answer: the loader's
// probe and the agents' presence test are answered by the requester itself.
class RequesterBox : public RecordManagerBox {
public:
    RequesterBox() : RecordManagerBox("brequest") {
        Write("shared.key", std::string(32, 'k'));
        ::chmod(Abs("shared.key").c_str(), 0600);
        Write("host.ini", "[network]\nipx=0\n[recmgr]\nserver=127.0.0.1:9\nkey=" + Abs("shared.key") + "\n");
        Write("kuv.ini", "[btrieve]\nmode=server\n");
    }
};

const LauncherCase kServerModeCases[] = {
    {"kipstard", "TALVOR.EXE", {{"TALVORd", 0}}, {"TALVORd"}, 0},
    {"kipstard", "TALVOR.EXE", {{"TALVORd", 2}, {"TALVORun", 5}}, {"TALVORd", "TALVORun"}, 5},
};

TEST(LaunchersWithRequester, StartTheRequesterInServerModeAndStopItAfterwards) {
    for (const auto& c : kServerModeCases) {
        SCOPED_TRACE(std::string(c.launcher) + " " + c.runs.back());
        RequesterBox box;
        ASSERT_FALSE(box.Answers());
        std::string launcher = box.InstallLauncher(c.launcher, c.installedAs);
        for (const auto& [file, code] : c.agents) box.AddAgent(file, code);
        EXPECT_EQ(box.Start(launcher, {"-x"}), c.exit);
        std::vector<AgentRun> runs = box.Runs();
        ASSERT_EQ(runs.size(), c.runs.size());
        for (const auto& r : runs) EXPECT_TRUE(r.recordManager) << r.name << " found no requester";
        EXPECT_TRUE(box.GoneSoon()) << "the requester the launcher started is still running";
    }
}

TEST(LaunchersWithRequester, LeaveARequesterThatABatchFileLoaded) {
    for (const auto& c : kServerModeCases) {
        SCOPED_TRACE(std::string(c.launcher) + " " + c.runs.back());
        RequesterBox box;
        ASSERT_EQ(box.Start(box.Abs("brequest"), {"/d:4096", "/s:20", "/r:20", "/l"}), 0);
        ASSERT_TRUE(box.Answers());
        std::string launcher = box.InstallLauncher(c.launcher, c.installedAs);
        for (const auto& [file, code] : c.agents) box.AddAgent(file, code);
        // One agent after another: the first to end must not take the requester with it.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(box.Start(launcher, {"-x"}), c.exit);
            EXPECT_TRUE(box.Answers()) << "the launcher stopped a requester it did not start";
        }
        for (const auto& r : box.Runs()) EXPECT_TRUE(r.recordManager) << r.name;
    }
}

}  // namespace
