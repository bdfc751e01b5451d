// The monitor's start-up: one monitor per session, the options and kuv.ini
// keys with their precedence and case rules, the added extensions' bounds,
// secure mode without a dataset, the dummy dataset, and what the end undoes
// after a start-up that failed late.
#include <fstream>

#include "agents/monitor/tests/monitor_world.h"
#include "netlib/krtl/krtl.h"
#include "platform/win/ctl3d.h"

namespace {

using namespace montest;
using talvorwn::Settings;

class Startup : public World {
protected:
    // The settings of kuv.ini (in the current directory) and the options.
    int16_t Read(const std::string& ini, std::vector<std::string> options, Settings& out) {
        std::ofstream(Away() + "/kuv.ini") << "[Velmo Application Agent]\r\n" << ini;
        std::vector<char*> argv;
        for (std::string& a : options) argv.push_back(a.data());
        out = Settings{};
        return talvorwn::ReadSettings(argv.data(), int(argv.size()), out);
    }
};

TEST_F(Startup, KuvIniKeysThenOptionsWithTheirCaseRules) {
    struct Case {
        std::string ini;
        std::vector<std::string> options;
        int mode, notify, ignoreLocal, ignoreTemp;
    } cases[] = {
        {"", {}, 0, 0, 0, 0},
        {"nonsecure=1\r\n", {}, 1, 0, 0, 0},
        {"nonsecure=1\r\nauditonly=1\r\n", {}, 2, 0, 0, 0},
        {"nonsecure=1\r\n", {"-auditonly"}, 2, 0, 0, 0},
        {"nonsecure=1\r\n", {"-secure"}, 0, 0, 0, 0},
        {"", {"-nonsecure:No"}, 0, 0, 0, 0},
        {"auditonly=1\r\n", {"-nonsecure:No"}, 2, 0, 0, 0},
        {"", {"-nonsecure:yes"}, 1, 0, 0, 0},
        {"", {"-nonsecure:ON"}, 1, 0, 0, 0},
        {"", {"-nonsecure:Y"}, 1, 0, 0, 0},
        {"", {"-nonsecure:y"}, 0, 0, 0, 0},
        {"", {"-nonsecure:TRUE"}, 1, 0, 0, 0},
        {"", {"-nonsecure:True"}, 0, 0, 0, 0},
        {"", {"-nonsecure:1"}, 1, 0, 0, 0},
        {"", {"-auditonly", "-nonsecure"}, 1, 0, 0, 0},
        {"notify=1\r\nignorelocal=1\r\nignoretemp=1\r\n", {}, 0, 1, 1, 1},
        {"", {"-notify", "-ignorelocal:on", "-ignoretemp:No"}, 0, 1, 1, 1},
        {"", {"-notify:x", "-ignorelocal:0"}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Settings s;
        std::string text;
        for (const auto& o : c.options) text += o + " ";
        ASSERT_EQ(Read(c.ini, c.options, s), 1) << c.ini << text;
        EXPECT_EQ(s.mode, c.mode) << c.ini << text;
        EXPECT_EQ(s.notify, c.notify) << c.ini << text;
        EXPECT_EQ(s.ignoreLocal, c.ignoreLocal) << c.ini << text;
        EXPECT_EQ(s.ignoreTemp, c.ignoreTemp) << c.ini << text;
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Startup, DatasetAndExtensionsFromKuvIniOrTheOptions) {
    Settings s;
    ASSERT_EQ(Read("dataset=X:\\MTR.DSD\r\naddedextensions=MOD,EXE2\r\n", {}, s), 1);
    EXPECT_STREQ(s.dataset, "X:\\MTR.DSD");
    ASSERT_EQ(s.addedCount, 2);
    EXPECT_STREQ(s.added[0], "MOD");
    EXPECT_STREQ(s.added[1], "EXE2");
    ASSERT_EQ(Read("dataset=X:\\MTR.DSD\r\n", {"-d:Y:\\B.DSD", "-e:OVL"}, s), 1);
    EXPECT_STREQ(s.dataset, "Y:\\B.DSD");
    ASSERT_EQ(s.addedCount, 1);
    EXPECT_STREQ(s.added[0], "OVL");
}

TEST_F(Startup, TheAddedExtensionListIsBounded) {
    std::string full, over;
    // 36 entries of two characters: the option stays within its 127 characters.
    for (int i = 0; i < 36; ++i) full += (i ? "," : "") + std::string(1, char('A' + i / 10)) + char('0' + i % 10);
    over = full + ",X";
    Settings s;
    ASSERT_EQ(Read("", {"-e:" + full}, s), 1);
    EXPECT_EQ(s.addedCount, 36);
    EXPECT_STREQ(s.added[35], "D5");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Read("", {"-e:" + over}, s), 0) << "37 entries";
    EXPECT_EQ(Read("", {"-e:EXE,ABCDE"}, s), 0) << "an entry of 5 characters";
    EXPECT_EQ(Read("addedextensions=" + over + "\r\n", {}, s), 0) << "from kuv.ini as well";
    const std::string invalid =
        "box \"Application Agent Monitor\" \"Invalid Value for Argument '-e'\" 0x1030 -> OK";
    const std::string fromIni =
        "box \"Application Agent Monitor\" \"Invalid Value for Argument 'addedextensions'\" 0x1030 -> OK";
    EXPECT_EQ(Boxes(), (std::vector<std::string>{invalid, invalid, fromIni}));
    EXPECT_EQ(s.addedCount, 0);
}

TEST_F(Startup, OptionErrorsAndTheUsageBoxEndTheMonitor) {
    EXPECT_EQ(Start({D(), "-q"}), 0);
    EXPECT_EQ(Start({"-?"}), 0);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "box \"Application Agent Monitor\" \"Syntax Error with '-q'\" 0x1030 -> OK");
    EXPECT_NE(boxes[1].find("-d:Database"), std::string::npos);
    EXPECT_NE(boxes[1].find("\\n-NOTIFY   Notifies users if *.EXE not in dataset.\\n-IGNORELOCAL   Ignores apps on "
                            "local drives.\\n-IGNORETEMP   Ignores tempory *.BAT files used by KRILN.\\n-e:Additional "
                            "extentions.\" 0x1040 -> OK"),
              std::string::npos)
        << boxes[1];
    EXPECT_EQ(FindWindow(talvorwn::kClassName, nullptr), 0);
}

TEST_F(Startup, SecureModeWithoutADatasetShows108AndEnds) {
    EXPECT_EQ(Start({}), 0);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "box \"Application Agent Monitor\" \"Secure Mode requires a dataset.\\n\\nYou must include "
                           "the -d option.\" 0x1030 -> OK"}));
    EXPECT_EQ(Beeps().size(), 1u);
    EXPECT_EQ(FindWindow(talvorwn::kClassName, nullptr), 0);
    EXPECT_NE(Start({"-nonsecure"}), 0) << "non-secure mode needs none";
}

TEST_F(Startup, ASecondMonitorBeepsAndEnds) {
    HWND first = Start({D()});
    ASSERT_NE(first, 0);
    EXPECT_EQ(talvorwn::StartMonitor(win::ProgramInstance(), 0, nullptr, 0), 0);
    EXPECT_EQ(Beeps().size(), 1u);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(IsWindow(first)) << "the first one runs on";
    char title[32];
    GetWindowText(first, title, sizeof title);
    EXPECT_STREQ(title, "-talvorwn-");
    EXPECT_FALSE(IsWindowVisible(first));
}

TEST_F(Startup, AWindowOfTheBlockingClassEndsItSilently) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = Instance();
    wc.lpszClassName = talvorwn::kBlockingClass;
    ASSERT_NE(RegisterClass(&wc), 0);
    ASSERT_NE(CreateWindow(talvorwn::kBlockingClass, "", 0, 0, 0, 0, 0, 0, 0, Instance(), nullptr), 0);
    EXPECT_EQ(Start({D()}), 0);
    EXPECT_TRUE(Beeps().empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Startup, TheDummyDatasetInterceptsNothingAndAnswersMessages) {
    HWND w = Start({"-d:TALVOR_DUMMY", "-nonsecure"});
    ASSERT_NE(w, 0);
    EXPECT_FALSE(talvorwn::InterceptionInstalled());
    EXPECT_GT(WinExec("C:\\APPS\\WP.EXE", SW_SHOWNORMAL), 32u);
    EXPECT_EQ(talvorwn::RunningCount(), 0u);
    EXPECT_EQ(SendMessage(w, talvorwn::MM_NOTHING, 0, 0), 0);
    talvorwn::StartCheckRequest request{};
    std::strcpy(request.path, "C:\\APPS\\WP.EXE");
    request.winExec = 1;
    EXPECT_EQ(SendMessage(w, talvorwn::MM_CHECKSTART, 0, reinterpret_cast<LPARAM>(&request)), 1);
    EXPECT_EQ(request.applicationId, 0u);
    EXPECT_TRUE(Dump(12).empty()) << "no user record looked up";
    EXPECT_TRUE(Dump(14).empty());
}

TEST_F(Startup, AFailedUserLookupUndoesEveryEarlierStep) {
    // File 12 is missing: "Unable to create user record."
    ASSERT_EQ(::unlink((box.Files() + "/MTR___0C.B").c_str()), 0);
    EXPECT_EQ(Start({D()}), 0);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"box \"Application Agent Monitor\" \"Unable to create user "
                                                 "record.\\n\\nCheck dataset.\" 0x1030 -> OK"}));
    EXPECT_EQ(Beeps().size(), 1u);
    EXPECT_FALSE(talvorwn::InterceptionInstalled());
    EXPECT_EQ(FindWindow(talvorwn::kClassName, nullptr), 0) << "the window is gone";
    EXPECT_EQ(win::LiveWindows(), 0u);
    // A monitor can start again.
    MakeDataset(box.Files() + "/B.DSD");
    EXPECT_NE(Start({"-d:" + box.Files() + "/B.DSD"}), 0);
}

// What the network layer's end finds of the rest of the run.
bool g_patchedAtNetEnd = false;
int g_ctl3dAtNetEnd = -1;
int16_t (*g_realNetEnd)() = nullptr;
int16_t RecordingNetEnd() {
    g_patchedAtNetEnd = talvorwn::InterceptionInstalled();
    g_ctl3dAtNetEnd = win::Ctl3dRegistrations(talvorwn::Instance());
    return g_realNetEnd();
}

TEST_F(Startup, TheEndEndsTheNetworkFirstAndTakesThePatchesOutAfterIt) {
    ASSERT_NE(Start({D()}), 0);
    ASSERT_TRUE(talvorwn::InterceptionInstalled());
    EXPECT_EQ(win::Ctl3dRegistrations(talvorwn::Instance()), 1) << "registered with the 3-D controls";
    g_realNetEnd = talvorwn::MonitorImports().NetEnd;
    talvorwn::MonitorImports().NetEnd = &RecordingNetEnd;
    g_patchedAtNetEnd = false;
    talvorwn::EndMonitor();
    EXPECT_TRUE(g_patchedAtNetEnd) << "the patches are taken out after NetEnd";
    EXPECT_EQ(g_ctl3dAtNetEnd, 1);
    EXPECT_FALSE(talvorwn::InterceptionInstalled());
    EXPECT_EQ(win::Ctl3dRegistrations(talvorwn::Instance()), 0) << "unregistered at the end";
}

}  // namespace
