// morusk on the interactive desktop under a private Xvfb: its window with the
// title, the status strip and the list, mapped and painted (a screenshot kept
// as a test artefact), the configuration dialog opened from the File menu by
// its keys, and the window manager's close ending it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "agents/sched/tests/sched_world.h"
#include "platform/testing/xdisplay.h"

namespace {

class MoruskX : public schedtest::World {};

TEST_F(MoruskX, ShowsItsWindowAndOpensTheConfigurationDialog) {
    kuvtest::XDisplay x;
    KUV_REQUIRE_XDISPLAY(x);
    const int32_t now = int32_t(std::time(nullptr));
    Fresh({schedtest::MakeJob("LATER", "NIGHT", kJobCommand, "true", now + 86400)});
    const std::string work = box.Dir() + "/work";
    ::mkdir(work.c_str(), 0755);
    std::ofstream(work + "/kuv.ini") << "[Velmo Scheduling Agent]\nname=NIGHT\ndataset=" << Dataset() << "\n";
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(work.c_str()), 0);
    std::filesystem::create_directories(KUV_ARTEFACT_DIR);  // Start puts the program's output there
    kuvtest::Process p = x.Start({std::string(KUV_BIN_DIR) + "/morusk"});
    ASSERT_EQ(::chdir(cwd), 0);

    const std::string w = x.WaitForWindow("Velmo Scheduler Agent - NIGHT");
    ASSERT_FALSE(w.empty()) << p.Err();
    const std::string main = x.Screenshot(w, "morusk-main");
    ASSERT_FALSE(main.empty());
    // Caption, frame, menu bar, the list's white and border, the status text: painted, not blank.
    EXPECT_GE(kuvtest::XDisplay::Colours(main), 4) << main;

    // Alt+F opens the File menu, O its Options... item.
    ASSERT_TRUE(x.Key(w, "alt+f"));
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(x.Screenshot("root", "morusk-menu")));
    ASSERT_TRUE(x.Key(w, "o"));
    const std::string d = x.WaitForWindow("Scheduler Agent Configuration");
    ASSERT_FALSE(d.empty()) << p.Err();
    EXPECT_GE(kuvtest::XDisplay::Colours(x.Screenshot(d, "morusk-configuration")), 4);
    // The group's edit has the focus, its caret before the text: the old group is deleted first.
    ASSERT_TRUE(x.Key(d, "End BackSpace BackSpace BackSpace BackSpace BackSpace"));
    ASSERT_TRUE(x.Type(d, "EVENING"));
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(x.Screenshot(d, "morusk-configuration-typed")));
    ASSERT_TRUE(x.Key(d, "Return"));
    EXPECT_TRUE(x.WaitForWindowGone("Scheduler Agent Configuration"));
    const std::string renamed = x.WaitForWindow("Velmo Scheduler Agent - EVENING");
    std::ifstream ini(work + "/kuv.ini");
    std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(renamed.empty()) << p.Err() << text;
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(x.Screenshot(renamed, "morusk-after")));
    EXPECT_NE(text.find("name=EVENING"), std::string::npos) << text;

    // The window manager's close ends the program while it waits.
    ASSERT_TRUE(x.Close(renamed));
    EXPECT_EQ(p.Wait(), 0) << p.Err();
}

}  // namespace
