// The launcher programs end to end, with a stand-in agent that records its runs.
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "launchers/tests/harness.h"

namespace {

using launchtest::AgentRun;
using launchtest::Sandbox;

// The runs of the stand-in agents: file name, then the arguments.
std::vector<std::string> Names(const std::vector<AgentRun>& runs) {
    std::vector<std::string> out;
    for (const auto& r : runs) out.push_back(r.name);
    return out;
}

TEST(Kipstard, HandsOverOnCodeTwoToTheBuildTheIpxTestChooses) {
    struct Case {
        const char* what;
        int dCode;              // -1: NAMEd is missing
        int uiCode, unCode;     // -1: missing
        bool ipx;
        std::vector<std::string> runs;
        int exit;
    } cases[] = {
        {"d ends with 0", 0, 9, 9, false, {"TALVORd"}, 0},
        {"d ends with 1", 1, 9, 9, true, {"TALVORd"}, 1},
        {"d ends with 3", 3, 9, 9, false, {"TALVORd"}, 3},
        {"code 2 without IPX", 2, 9, 7, false, {"TALVORd", "TALVORun"}, 7},
        {"code 2 with IPX", 2, 4, 7, true, {"TALVORd", "TALVORui"}, 4},
        {"code 2, second build ends with 2", 2, 9, 2, false, {"TALVORd", "TALVORun"}, 2},
        {"code 2, second build missing", 2, 9, -1, false, {"TALVORd"}, 255},
        {"NAMEd missing", -1, 0, 0, false, {}, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        box.SetIpx(c.ipx);
        std::string launcher = box.InstallLauncher("kipstard", "TALVOR");
        if (c.dCode >= 0) box.AddAgent("TALVORd", c.dCode);
        if (c.uiCode >= 0) box.AddAgent("TALVORui", c.uiCode);
        if (c.unCode >= 0) box.AddAgent("TALVORun", c.unCode);
        EXPECT_EQ(box.Start(launcher, {"-login", "-p:WP"}), c.exit);
        std::vector<AgentRun> runs = box.Runs();
        EXPECT_EQ(Names(runs), c.runs);
        for (const auto& r : runs) {
            EXPECT_EQ(r.args, (std::vector<std::string>{"-login", "-p:WP"}));
            EXPECT_EQ(r.mark, box.mark());  // the launcher's environment reaches the agent
        }
    }
}

TEST(Launchers, NameTable) {
    struct Case {
        const char* launcher;
        const char* installedAs;   // below the sandbox, may hold directories
        bool ipx;
        const char* agent;         // the file that must run
    } cases[] = {
        {"kipstard", "TALVOR.EXE", false, "TALVORd"},
        {"kipstard", "talvor", false, "talvord"},
        {"kipstard", "kuv.d/talvor", false, "kuv.d/talvord"},
        {"kipstard", "kuv.d/TALVOR.EXE", false, "kuv.d/TALVORd"},
        {"kipstarx", "ABCDEFG.EXE", false, "ABCDEFGx"},
        {"kipstarx", "ABCDEFGH.EXE", false, "ABCDEFGx"},
        {"kipstarx", "ABCDEFGH", false, "ABCDEFGx"},
        {"kipstarx", "NAME", false, "NAMEx"},
        {"kipstarx", "abcdefgh.d/NAME", false, "abcdefgh.d/NAMEx"},
        {"kipstarn", "DRAV.EXE", true, "DRAVn"},
        {"kipstarn", "DRAV.EXE", false, "DRAVo"},
        {"kipstarn", "kuv.d/drav", true, "kuv.d/dravn"},
        {"kipstarn", "kuv.d/drav", false, "kuv.d/dravo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.launcher) + " as " + c.installedAs);
        Sandbox box;
        box.SetIpx(c.ipx);
        std::string launcher = box.InstallLauncher(c.launcher, c.installedAs);
        box.AddAgent(c.agent, 42);
        EXPECT_EQ(box.Start(launcher, {"x"}), 42);
        std::vector<AgentRun> runs = box.Runs(launchtest::DirOf(c.agent));
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].name, launchtest::BaseOf(c.agent));
        EXPECT_EQ(runs[0].args, std::vector<std::string>{"x"});
    }
}

TEST(Launchers, ALauncherNeverRunsItself) {
    struct Case {
        const char* launcher;
        const char* installedAs;
        const char* link;  // a further name that leads to the launcher, or none
    } cases[] = {
        {"kipstarx", "kipstarx", nullptr},      // kipstarx.exe: the bare name is its own
        {"kipstarx", "KIPSTARX", nullptr},      // KIPSTARx.exe matches without regard to case
        {"kipstarx", "ABCDEFGX.EXE", nullptr},  // ABCDEFGx.exe
        {"kipstarx", "NAME", "NAMEx"},
        {"kipstard", "TALVOR", "TALVORd"},
        {"kipstarn", "DRAV", "DRAVo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.launcher) + " as " + c.installedAs);
        Sandbox box;
        const std::string launcher = box.InstallLauncher(c.launcher, c.installedAs);
        if (c.link) box.Link(launcher, c.link);
        EXPECT_EQ(box.StartWithin(60, launcher, {"x"}), 255) << "not started again";
        EXPECT_TRUE(box.Runs().empty());
    }
}

TEST(Launchers, MissingAgentGives255) {
    for (const char* launcher : {"kipstard", "kipstarx", "kipstarn"}) {
        SCOPED_TRACE(launcher);
        Sandbox box;
        std::string path = box.InstallLauncher(launcher, "AGENT.EXE");
        // Present under a name the launcher does not derive.
        box.AddAgent("AGENT", 0);
        std::string out;
        EXPECT_EQ(box.Start(path, {"-a"}, &out), 255);
        EXPECT_EQ(out, "");  // no message of their own
        EXPECT_TRUE(box.Runs().empty());
    }
}

TEST(Launchers, QuotingRoundTrips) {
    // What the launcher is given, and what the agent receives.
    // An argument that already begins with a double quote is passed unchanged.
    const std::vector<std::string> given = {"-n:two words", "plain", "\"-x:a b\"", "-t:", "  lead"};
    const std::vector<std::string> quoted = {"-n:two words", "plain", "-x:a b", "-t:", "  lead"};
    // kipstarx passes the vector unquoted: the agent splits at the blanks.
    const std::vector<std::string> unquoted = {"-n:two", "words", "plain", "-x:a b", "-t:", "lead"};
    struct Case {
        const char* launcher;
        const char* agent;
        const std::vector<std::string>* want;
    } cases[] = {
        {"kipstard", "NAMEd", &quoted},
        {"kipstarn", "NAMEo", &quoted},
        {"kipstarx", "NAMEx", &unquoted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.launcher);
        Sandbox box;
        std::string launcher = box.InstallLauncher(c.launcher, "NAME.EXE");
        box.AddAgent(c.agent, 0);
        EXPECT_EQ(box.Start(launcher, given), 0);
        std::vector<AgentRun> runs = box.Runs();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].args, *c.want);
    }
}

TEST(Launchers, HandOverKeepsTheQuotedArguments) {
    Sandbox box;
    std::string launcher = box.InstallLauncher("kipstard", "TALVOR.EXE");
    box.AddAgent("TALVORd", 2);
    box.AddAgent("TALVORun", 0);
    EXPECT_EQ(box.Start(launcher, {"-login", "-n:my word processor"}), 0);
    std::vector<AgentRun> runs = box.Runs();
    ASSERT_EQ(runs.size(), 2u);
    for (const auto& r : runs) EXPECT_EQ(r.args, (std::vector<std::string>{"-login", "-n:my word processor"}));
}

TEST(Launchers, NameOrTailBeyondTheDosLimitsGives255) {
    // The sandbox path is padded so that NAMEd.exe has exactly 127 characters:
    // it runs, while NAMEui.exe / NAMEun.exe would need 128 and are refused.
    {
        Sandbox box;
        std::string dir = box.DirWithPathLength(127 - std::string("/TALVORd.exe").size());
        std::string launcher = box.InstallLauncher("kipstard", dir + "/TALVOR");
        box.AddAgent(dir + "/TALVORd", 2);
        box.AddAgent(dir + "/TALVORun", 0);
        EXPECT_EQ(box.Start(launcher, {}), 255);
        EXPECT_EQ(Names(box.Runs(dir)), std::vector<std::string>{"TALVORd"});
    }
    // One character more and nothing runs at all.
    for (const char* launcher : {"kipstard", "kipstarn", "kipstarx"}) {
        SCOPED_TRACE(launcher);
        Sandbox box;
        std::string dir = box.DirWithPathLength(128 - std::string("/NAMEd.exe").size());
        std::string path = box.InstallLauncher(launcher, dir + "/NAME");
        for (const char* agent : {"/NAMEd", "/NAMEo", "/NAMEx"}) box.AddAgent(dir + agent, 0);
        EXPECT_EQ(box.Start(path, {}), 255);
        EXPECT_TRUE(box.Runs(dir).empty());
    }
    // A command tail of 127 characters cannot be passed on; 126 can.
    {
        Sandbox box;
        std::string launcher = box.InstallLauncher("kipstard", "TALVOR");
        box.AddAgent("TALVORd", 0);
        EXPECT_EQ(box.Start(launcher, {std::string(60, 'a'), std::string(65, 'b')}), 0);
        EXPECT_EQ(box.Start(launcher, {std::string(60, 'a'), std::string(66, 'b')}), 255);
        EXPECT_EQ(box.Runs().size(), 1u);
    }
}

TEST(Launchers, StartedThroughPathUnderItsInstalledName) {
    // A bare argument 0 is found along PATH; a link keeps the name it was started under.
    Sandbox box;
    std::string launcher = box.InstallLauncher("kipstarn", "bin/drav");
    box.AddAgent("bin/dravo", 6);
    EXPECT_EQ(box.StartBare("drav", box.dir() + "/bin", {"-d:X"}), 6);
    EXPECT_EQ(Names(box.Runs("bin")), std::vector<std::string>{"dravo"});
}

}  // namespace
