// The start-up and end of the DOS agents, and their option-error line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agents/dosui/dosui.h"
#include "netlib/netlib.h"
#include "platform/testing/sandbox.h"

namespace {

TEST(ReportOptionError, MessagesOnStandardError) {
    struct Case { int16_t code; const char* want; } cases[] = {
        {1, "syntax error with '-x'\n"},
        {2, "missing required argument '-x'\n"},
        {3, "invalid value for argument '-x'\n"},
        {4, "unknown error with '-x'\n"},
        {0, "unknown error with '-x'\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(ReportOptionError(c.code, "-x"), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.want) << c.code;
    }
}

TEST(PrintOptionError, TheAgentsOwnLines) {
    const OptionErrorLines lines = {"S<%s>\n", "M<%s>\n", "I<%s>\n", "O<%s>\n"};
    struct Case { int16_t code; const char* text; const char* want; } cases[] = {
        {1, "-q", "S<-q>\n"},
        {2, "d", "M<d>\n"},
        {3, "-l", "I<-l>\n"},
        {-1, "-z", "O<-z>\n"},
        {3, nullptr, "I<>\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(PrintOptionError(lines, c.code, c.text), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.want) << c.code;
    }
}

// What the hooks and the network layer were asked, in order: "net" (NetInit
// reached the back-end's fill), "probe", "start <path>", "body <argc>", "stop",
// "end" (NetEnd reached the back-end).
std::vector<std::string> g_calls;
bool g_netStarts = true;
int16_t g_probe = 0;
int16_t g_starts = 1;

int16_t RecordEnd() {
    g_calls.push_back("end");
    return 1;
}
int16_t RecordingFill(NetOps& ops) {
    g_calls.push_back("net");
    ops.ShutdownNetwork = RecordEnd;
    return g_netStarts ? 1 : 0;
}
int16_t Probe() {
    g_calls.push_back("probe");
    return g_probe;
}
int16_t Start(const char* programPath) {
    g_calls.push_back(std::string("start ") + programPath);
    return g_starts;
}
int16_t Stop() {
    g_calls.push_back("stop");
    return 1;
}
int Body(int argc, char**, const char*) {
    g_calls.push_back("body " + std::to_string(argc));
    return 7;
}

const char* const kLines[] = {" AGENT -D:dataset"};
const UsageBox kUsage = {"Test Agent", "v1", kLines, 1};

struct Outcome {
    int exitCode;
    std::string out, err;
};

class DosAgentStart : public ::testing::Test {
protected:
    recmgr::testing::Sandbox box;  // a private runtime directory: no record manager answers unless started
    NetFill saved = NetGetFill(NET_NONE);
    const std::string banner = std::string("\nTest Agent v1, ") + kMakerNotice + "\n\n";

    void SetUp() override {
        NetSetFill(NET_NONE, RecordingFill);
        g_calls.clear();
        g_netStarts = true;
        g_probe = 0;
        g_starts = 1;
    }
    void TearDown() override { NetSetFill(NET_NONE, saved); }

    static DosAgentShell Shell() {
        return {.banner = "Test Agent v1",
                .networkError = "net failed\n",
                .recordManagerError = "recmgr failed\n",
                .body = Body};
    }
    Outcome Run(const DosAgentShell& shell, std::vector<std::string> args = {"/bin/agent", "-d:x"}) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Outcome o;
        o.exitCode = RunDosAgent(shell, int(args.size()), argv.data());
        o.out = testing::internal::GetCapturedStdout();
        o.err = testing::internal::GetCapturedStderr();
        return o;
    }
};

TEST_F(DosAgentStart, TheRecordManagerMustAnswer) {
    Outcome o = Run(Shell());
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out, banner);
    EXPECT_EQ(o.err, "recmgr failed\n");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"net"}));  // no NetEnd

    ASSERT_EQ(box.StartServer(), 0);
    g_calls.clear();
    o = Run(Shell());
    EXPECT_EQ(o.exitCode, 7);
    EXPECT_EQ(o.out, banner);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"net", "body 2", "end"}));
}

TEST_F(DosAgentStart, NetworkFailureEndsAtOnce) {
    g_netStarts = false;
    DosAgentShell shell = Shell();
    shell.startRecordManager = Start;
    shell.netEndAfterRecordManagerFailure = true;
    Outcome o = Run(shell);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out, banner);
    EXPECT_EQ(o.err, "net failed\n");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"net"}));
}

TEST_F(DosAgentStart, RecordManagerStartedBesideTheAgent) {
    DosAgentShell shell = Shell();
    shell.startRecordManager = Start;
    shell.stopRecordManager = Stop;
    Outcome o = Run(shell);
    EXPECT_EQ(o.exitCode, 7);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"net", "start /bin/agent", "body 2", "stop", "end"}));

    // A failed start: NetEnd only when the shell asks for it, and never the stop.
    g_starts = 0;
    for (bool netEnd : {false, true}) {
        g_calls.clear();
        shell.netEndAfterRecordManagerFailure = netEnd;
        o = Run(shell);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, "recmgr failed\n");
        std::vector<std::string> want{"net", "start /bin/agent"};
        if (netEnd) want.push_back("end");
        EXPECT_EQ(g_calls, want) << netEnd;
    }
}

TEST_F(DosAgentStart, ServedElsewhereEndsBeforeTheNetwork) {
    DosAgentShell shell = Shell();
    shell.servedElsewhere = Probe;
    shell.startRecordManager = Start;
    g_probe = 1;
    Outcome o = Run(shell);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.out, banner);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"probe"}));

    g_probe = 0;
    g_calls.clear();
    o = Run(shell);
    EXPECT_EQ(o.exitCode, 7);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"probe", "net", "start /bin/agent", "body 2", "end"}));
}

TEST_F(DosAgentStart, UsageBoxWithoutArguments) {
    DosAgentShell shell = Shell();
    shell.usageWithoutArguments = &kUsage;
    shell.startRecordManager = Start;
    Outcome o = Run(shell, {"/nonexistent/agent"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out, banner + UsageBoxText(kUsage, "/nonexistent/agent"));
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"net"}));  // no record manager, no NetEnd

    g_calls.clear();
    o = Run(shell, {"/nonexistent/agent", "-x"});
    EXPECT_EQ(o.exitCode, 7);
    EXPECT_EQ(o.out, banner);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"net", "start /nonexistent/agent", "body 2", "end"}));

    // Without the rule, no arguments go on to the body.
    shell.usageWithoutArguments = nullptr;
    g_calls.clear();
    o = Run(shell, {"/nonexistent/agent"});
    EXPECT_EQ(o.exitCode, 7);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"net", "start /nonexistent/agent", "body 1", "end"}));
}

}  // namespace
