// End to end on the interactive desktop under Xvfb: the monitor runs hidden,
// a metered program started with the session's run command asks for its
// project code in PROJID, typed with xdotool, and is counted with that code.
#include <sys/wait.h>

#include "agents/monitor/tests/monitor_world.h"
#include "platform/testing/xdisplay.h"

namespace {

using namespace montest;

class XMonitor : public World {};

TEST_F(XMonitor, AStartWithTheRunCommandAsksForItsCodeOnTheDisplay) {
    kuvtest::XDisplay x;
    KUV_REQUIRE_XDISPLAY(x);
    // The programs' output goes beside the screenshots.
    std::error_code ec;
    std::filesystem::create_directories(KUV_ARTEFACT_DIR, ec);
    Insert(Dataset(), 13, {{"applicationId", 5}, {"tag", "PRJ"}, {"freeCopies", 2}, {"projectCodeFlags", 6}});
    Insert(Dataset(), 16, {{"applicationId", 5}, {"projectTemplate", "PRJ-[99]-[a]"}});
    Insert(Dataset(), 9, {{"code", "PRJ-12-Q"}});
    Tag(Dataset(), "C:\\APPS\\PRJ.EXE", 5);
    Program("PRJ.EXE", 3);

    const std::string bin = KUV_BIN_DIR;
    // In the sanitizer build, what the X desktop's drawing libraries keep at
    // exit is theirs, not the programs'.
    const std::string suppressions = box.Dir() + "/lsan.supp";
    std::ofstream(suppressions) << "leak:libcairo.so\nleak:libfontconfig.so\nleak:libX11.so\nleak:libfreetype.so\n";
    const std::vector<std::string> env{"LSAN_OPTIONS=suppressions=" + suppressions};
    auto monitor = x.Start({bin + "/talvorwn", D()}, env);
    const std::string state = box.Dir() + "/run/kuv/talvorwn.state";
    for (int i = 0; i < 1000 && ::access(state.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::access(state.c_str(), F_OK), 0) << "the monitor's replacements are in place\n" << monitor.Err()
                                                << "exit: " << monitor.Wait() << " " << monitor.Out();
    EXPECT_EQ(x.WaitForWindow("-talvorwn-", 500), "") << "the monitor's window is never shown";

    auto run = x.Start({bin + "/winrun", "C:\\APPS\\PRJ.EXE"}, env);
    const std::string dialog = x.WaitForWindow("Enter Project Code");
    ASSERT_NE(dialog, "");
    const std::string empty = x.Screenshot(dialog, "talvorwn-projid");
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(empty));
    ASSERT_TRUE(x.Type(dialog, "12Q"));
    x.Screenshot(dialog, "talvorwn-projid-typed");
    ASSERT_TRUE(x.Key(dialog, "Return"));
    EXPECT_EQ(run.Wait(), 0) << "the run command started the program";
    auto logins = Dump(14);
    ASSERT_EQ(logins.size(), 1u) << "audit: " << Json(Dump(19)).dump() << "\n" << monitor.Err() << run.Err();
    EXPECT_EQ(logins[0]["projectCode"], "PRJ-12-Q");
    EXPECT_EQ(InUse(5), 1);

    ::setenv("KUV_DESKTOP", "headless", 1);
    auto r = box.Run({SESSION_PROGRAM, "close"});
    ::unsetenv("KUV_DESKTOP");
    EXPECT_EQ(r.out, "monitor\n");
    EXPECT_EQ(monitor.Wait(), 0);
}

}  // namespace
