// flexorin end to end on the scripted desktop: a layout shared by two
// workstations of the test LAN shows each user the items assigned to him and
// his groups; an item of MAIN.CPL runs after its password.
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/testing/lan.h"
#include "platform/testing/sandbox.h"
#include "platform/testing/xdisplay.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Flexorin : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& d : {C(), C() + "/WIN", C() + "/WIN/SYSTEM", C() + "/SHARED"}) ::mkdir(d.c_str(), 0755);
        std::filesystem::copy_file(std::string(KUV_LIB_DIR) + "/MAIN.CPL", C() + "/WIN/SYSTEM/MAIN.CPL");
        lan.Write();
        std::ofstream(C() + "/WIN/ZORP.INI") << "[Layout]\nActiveLayout=C:\\SHARED\\PANEL.OUT\n";
        auto item = [](int n, const char* name, int icon, const std::string& keys) {
            return "[Item" + std::to_string(n) + "]\nItemName=" + name + "\nItemInfo=Help for " + name +
                   "\nIconPath=C:\\WIN\\SYSTEM\\\nIconFileName=MAIN.CPL\nIconNumber=" + std::to_string(icon) + "\n" + keys +
                   "OriginalName=" + name + "\n";
        };
        std::ofstream(C() + "/SHARED/PANEL.OUT") << item(0, "&Color", 0, "Password=Joe1\nAssignToUser=JOE\n")
                                                 << item(1, "&Mouse", 7, "AssignToUser=ANN\n")
                                                 << item(2, "&Fonts", 3, "AssignToGroup=ADMIN\n")
                                                 << item(3, "&Desktop", 2, "AssignToGroup=STAFF\n");
    }
    std::string C() const { return box.Dir() + "/c"; }
    void Workstation(const std::string& node, const std::string& user) {
        box.Profile("[drives]\nC=" + C() + "\n[windows]\ndirectory=C:\\WIN\n" + lan.Profile(node, user));
    }
    // Runs flexorin on the workstation of the user with the script; its log.
    std::string Run(const std::string& node, const std::string& user, const std::string& script) {
        Workstation(node, user);
        const std::string path = box.Dir() + "/script-" + user;
        std::ofstream(path) << script;
        ::setenv("KUV_DESKTOP", ("scripted:" + path).c_str(), 1);
        const auto r = box.Run({"flexorin"});
        ::unsetenv("KUV_DESKTOP");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return Slurp(path + ".log");
    }
    static bool Drawn(const std::string& log, const std::string& text) {
        return log.find("\"" + text + "\"") != std::string::npos;
    }

    recmgr::testing::Sandbox box;
    kuvtest::Lan lan{box.Dir() + "/lan"};
};

TEST_F(Flexorin, EachWorkstationSeesItsItems) {
    // JOE (EVERYONE, STAFF): Color and Desktop. The Settings ids of the ten
    // items are 845 and 840; Color asks for its password and opens its dialog.
    const std::string joe = Run("00001B000001", "JOE",
                                "menu 845\ntype 520 wrong\nclick 1\nbox OK\ntype 520 JOE1\nclick 1\nclick 2\n");
    EXPECT_TRUE(Drawn(joe, "Color")) << joe;
    EXPECT_TRUE(Drawn(joe, "Desktop"));
    EXPECT_FALSE(Drawn(joe, "Mouse"));
    EXPECT_FALSE(Drawn(joe, "Fonts"));
    EXPECT_NE(joe.find("dialog \"Password Required\""), std::string::npos);
    EXPECT_NE(joe.find("box \"Passwords Do Not Match\""), std::string::npos);
    EXPECT_NE(joe.find("dialog \"Color\""), std::string::npos);
    EXPECT_EQ(joe.find("Joe1"), std::string::npos);
    EXPECT_EQ(joe.find("JOE1\""), std::string::npos);
    // ANN (EVERYONE, STAFF, ADMIN) at another workstation of the LAN: Mouse, Fonts and Desktop.
    const std::string ann = Run("00001B000002", "ANN", "");
    std::vector<std::string> ctl3d;
    std::istringstream lines(ann);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("ctl3d ", 0) == 0) ctl3d.push_back(l);
    EXPECT_EQ(ctl3d, (std::vector<std::string>{"ctl3d Ctl3dRegister -> 1", "ctl3d Ctl3dAutoSubclass -> 1",
                                               "ctl3d Ctl3dUnregister -> 1"}));
    EXPECT_FALSE(Drawn(ann, "Color")) << ann;
    EXPECT_TRUE(Drawn(ann, "Mouse"));
    EXPECT_TRUE(Drawn(ann, "Fonts"));
    EXPECT_TRUE(Drawn(ann, "Desktop"));
    // The shared layout was only read.
    EXPECT_NE(Slurp(C() + "/SHARED/PANEL.OUT").find("Password=Joe1"), std::string::npos);
}

// The same on the interactive desktop under Xvfb, with screenshots kept as artefacts.
TEST_F(Flexorin, OfTwoCopiesStartedTogetherOneRunsAndTheOtherHandsOverToIt) {
    Workstation("00001B000001", "JOE");
    const std::string program = box.Bin("flexorin");
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ::setenv("KUV_DESKTOP", "headless", 1);
        pid_t pids[2] = {};
        for (pid_t& pid : pids) {
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            posix_spawn_file_actions_t fa;
            posix_spawn_file_actions_init(&fa);
            posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
            ASSERT_EQ(::posix_spawn(&pid, argv[0], &fa, nullptr, argv, environ), 0);
            posix_spawn_file_actions_destroy(&fa);
        }
        ::unsetenv("KUV_DESKTOP");
        int ran = 0;
        for (pid_t pid : pids) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            // 0: it ran its window; 1: a copy was there already and it handed over to it.
            EXPECT_LE(WEXITSTATUS(status), 1);
            ran += WEXITSTATUS(status) == 0;
        }
        EXPECT_GE(ran, 1) << "one of the two is the first";
    }
}

TEST_F(Flexorin, OnTheInteractiveDesktop) {
    kuvtest::XDisplay x;
    KUV_REQUIRE_XDISPLAY(x);
    const std::string program = std::string(KUV_BIN_DIR) + "/flexorin";
    const std::string title = "Velmo Control Panel - (panel.out)";
    // The programs' output goes to files there.
    std::filesystem::create_directories(KUV_ARTEFACT_DIR);

    Workstation("00001B000001", "JOE");
    kuvtest::Process joe = x.Start({program});
    const std::string w = x.WaitForWindow(title);
    ASSERT_FALSE(w.empty()) << joe.Err();
    const std::string joeShot = x.Screenshot(w, "flexorin-joe");
    EXPECT_GE(kuvtest::XDisplay::Colours(joeShot), 4) << joeShot;
    // Enter runs the current item, Color, which asks for its password first.
    ASSERT_TRUE(x.Key(w, "Return"));
    const std::string ask = x.WaitForWindow("Password Required");
    ASSERT_FALSE(ask.empty()) << joe.Err();
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(x.Screenshot(ask, "flexorin-password")));
    ASSERT_TRUE(x.Type(ask, "joe1"));
    ASSERT_TRUE(x.Key(ask, "Return"));
    EXPECT_TRUE(x.WaitForWindowGone("Password Required"));
    const std::string color = x.WaitForWindow("Color");
    ASSERT_FALSE(color.empty()) << joe.Err();
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(x.Screenshot(color, "flexorin-color")));
    ASSERT_TRUE(x.Key(color, "Escape"));
    EXPECT_TRUE(x.WaitForWindowGone("Color"));
    // The next row is Desktop, which runs at once.
    ASSERT_TRUE(x.Key(w, "Down Return"));
    const std::string desk = x.WaitForWindow("Desktop");
    ASSERT_FALSE(desk.empty()) << joe.Err();
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(x.Screenshot(desk, "flexorin-desktop-applet")));
    ASSERT_TRUE(x.Key(desk, "Escape"));
    EXPECT_TRUE(x.WaitForWindowGone("Desktop"));
    ASSERT_TRUE(x.Close(w));
    EXPECT_EQ(joe.Wait(), 0) << joe.Err();

    // ANN's workstation shows her items from the same layout.
    Workstation("00001B000002", "ANN");
    kuvtest::Process ann = x.Start({program});
    const std::string a = x.WaitForWindow(title);
    ASSERT_FALSE(a.empty()) << ann.Err();
    const std::string annShot = x.Screenshot(a, "flexorin-ann");
    EXPECT_GE(kuvtest::XDisplay::Colours(annShot), 4);
    EXPECT_NE(Slurp(annShot), Slurp(joeShot));
    ASSERT_TRUE(x.Close(a));
    EXPECT_EQ(ann.Wait(), 0) << ann.Err();
}

TEST_F(Flexorin, OnTheInteractiveDesktopTheItemsStandInSeveralColumns) {
    kuvtest::XDisplay x;
    KUV_REQUIRE_XDISPLAY(x);
    std::filesystem::create_directories(KUV_ARTEFACT_DIR);
    // Ten items for everyone in a window of three rows.
    std::ofstream layout(C() + "/SHARED/PANEL.OUT");
    const char* names[] = {"&Color", "&Fonts", "P&orts", "&Mouse", "&Desktop", "&Keyboard", "&Printers",
                           "&International", "Date/&Time", "&Network"};
    for (int i = 0; i < 10; ++i)
        layout << "[Item" << i << "]\nItemName=" << names[i] << "\nItemInfo=Help for " << names[i]
               << "\nIconPath=C:\\WIN\\SYSTEM\\\nIconFileName=MAIN.CPL\nIconNumber=" << i % 8
               << "\nOriginalName=" << names[i] << "\n";
    layout.close();
    std::ofstream(C() + "/WIN/ZORP.INI") << "[Layout]\nActiveLayout=C:\\SHARED\\PANEL.OUT\nNumApps=10\nX=20\nY=20\nW=420\nH=260\n";
    Workstation("00001B000001", "JOE");
    kuvtest::Process p = x.Start({std::string(KUV_BIN_DIR) + "/flexorin"});
    const std::string w = x.WaitForWindow("Velmo Control Panel - (panel.out)");
    ASSERT_FALSE(w.empty()) << p.Err();
    const std::string first = x.Screenshot(w, "flexorin-columns");
    EXPECT_GE(kuvtest::XDisplay::Colours(first), 4) << first;
    // Right goes a column on, as far as there is an item to go to.
    ASSERT_TRUE(x.Key(w, "Right Right Right Right"));
    const std::string scrolled = x.Screenshot(w, "flexorin-columns-scrolled");
    EXPECT_NE(Slurp(scrolled), Slurp(first));
    ASSERT_TRUE(x.Close(w));
    EXPECT_EQ(p.Wait(), 0) << p.Err();
}

}  // namespace

