// KUVMISC through the scripted desktop: its ordinals, the dataset path check,
// the program settings, the dataset selection with its validator, boxes from
// string resources, the background painting, the help hooks, the job command,
// and the volume display texts of each network type.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "agents/disk/kuvmisc/kuvmisc.h"
#include "netlib/netlib.h"
#include "platform/testing/lan.h"
#include "platform/testing/tempdir.h"
#include "platform/win/testing.h"
#include "platform/workstation/workstation.h"

namespace {

class Kuvmisc : public wintest::Model {
protected:
    void SetUp() override {
        Model::SetUp();
        library = LoadLibrary("KUVMISC");
        ASSERT_GT(library, 32);
        for (const std::string& d : {dir.path() + "/c", dir.path() + "/c/WIN", dir.path() + "/data"})
            ::mkdir(d.c_str(), 0755);
        const char* old = std::getenv("KUV_HOST");
        had_ = old != nullptr;
        if (old) saved_ = old;
        Network("");
    }
    void TearDown() override {
        if (had_) ::setenv("KUV_HOST", saved_.c_str(), 1);
        else ::unsetenv("KUV_HOST");
        ws::ResetProfile();
        ResetMasterEnvironment();
        NetInit();
        Model::TearDown();
    }
    // The workstation on the network named (V_NETWORK), with its Windows
    // directory; a NetWare workstation is one of the test LAN's.
    void Network(const std::string& name) {
        std::ofstream(dir.path() + "/env") << (name.empty() ? "" : "V_NETWORK=" + name + "\n");
        std::string netware;
        if (name == "NetWare" || name == "Novell") {
            kuvtest::Lan lan(dir.path() + "/lan");
            lan.Write();
            netware = lan.Profile("00001B000001", "JOE");
        }
        std::ofstream(dir.path() + "/host.ini") << "[dos]\nenvironment=" << dir.path() << "/env\n[drives]\nC="
                                                << dir.path() << "/c\n[windows]\ndirectory=C:\\WIN\n" << netware;
        ::setenv("KUV_HOST", (dir.path() + "/host.ini").c_str(), 1);
        ws::ResetProfile();
        ResetMasterEnvironment();
        NetInit();
    }
    std::string Data(const std::string& name) const { return dir.path() + "/data/" + name; }

    HINSTANCE library = 0;
    kuvtest::TempDir dir{"kuvmisc"};
    bool had_ = false;
    std::string saved_;
};

TEST_F(Kuvmisc, EveryOrdinalResolvesAndNoOther) {
    for (const auto& o : kuvmisc::kOrdinals) {
        FARPROC p = GetProcAddress(library, MAKEINTRESOURCE(o.ordinal));
        EXPECT_NE(p, nullptr) << o.name;
        EXPECT_EQ(p, GetProcAddress(library, o.name)) << o.name;
    }
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(74)), reinterpret_cast<FARPROC>(&GetVolumeServer));
    for (WORD unlisted : {0, 2, 13, 15, 20, 44, 47, 55, 62, 72, 75}) EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(unlisted)), nullptr);
}

TEST_F(Kuvmisc, CheckDatasetPath) {
    std::ofstream(Data("MTR.DSD")) << "x";
    std::ofstream(Data("low.dsd")) << "x";
    std::ofstream(Data("MTR.DAT")) << "x";
    ::mkdir(Data("DIR.DSD").c_str(), 0755);
    struct Case {
        std::string path;
        int16_t want;
    } cases[] = {
        {Data("MTR.DSD"), 1}, {Data("low.dsd"), 1},      {Data("mtr.dsd"), 1},  // found without regard to case
        {Data("MTR.DAT"), 1},  // any name: what opens as a descriptor is IsValidDataset's to say
        {Data("NONE.DSD"), 0}, {Data("DIR.DSD"), 0},
        {"", 0},              {"/" + std::string(127, 'a') + ".DSD", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckDatasetPath(c.path.c_str()), c.want) << c.path;
    EXPECT_EQ(CheckDatasetPath(nullptr), 0);
}

TEST_F(Kuvmisc, ProgramSettingsHaveAValueOrGiveTheirDefault) {
    std::ofstream(dir.path() + "/c/WIN/KUVMISC.INI") << "[TREVALIH]\nDefault=C:\\DATA\\A.DSD\nDataset0=one\nDataset1=two\nDataset2=\n";
    char buffer[80];
    EXPECT_EQ(GetProgramSetting("trevalih", "default", "", buffer, sizeof buffer), 13);
    EXPECT_STREQ(buffer, "C:\\DATA\\A.DSD");
    std::vector<std::string> recent;
    for (int i = 0;; ++i) {
        const std::string key = "Dataset" + std::to_string(i);
        if (!GetProgramSetting("TREVALIH", key.c_str(), "none", buffer, sizeof buffer)) break;
        recent.push_back(buffer);
    }
    EXPECT_EQ(recent, (std::vector<std::string>{"one", "two"})) << "up to the first key without a value";
    EXPECT_STREQ(buffer, "none") << "the default, and 0, although the default is not empty";
    EXPECT_EQ(GetProgramSetting("TREVALIH", "Default", "", buffer, 5), 4);
    EXPECT_STREQ(buffer, "C:\\D");
}

int16_t OnlyGood(const char* path, char*) { return std::string(path).find("good") != std::string::npos; }

TEST_F(Kuvmisc, BrowseDatasetAsksAgainUntilTheValidatorAccepts) {
    std::ofstream(Data("bad.dsd")) << "x";
    std::ofstream(Data("good.dsd")) << "x";
    std::ofstream(Data("other.txt")) << "x";
    char path[128];
    std::snprintf(path, sizeof path, "%s", Data("start.dsd").c_str());
    for (const char* s : {"select 0x460 0", "click 1", "select 0x460 1", "click 1"}) desktop.Add(s);
    ASSERT_EQ(BrowseDataset(0, "Select Dataset", "Datasets(*.dsd) |*.dsd|", path, OnlyGood), 1);
    EXPECT_EQ(std::string(path), Data("good.dsd"));
    EXPECT_EQ(desktop.LogLines("box"),
              (std::vector<std::string>{"box \"Select Dataset\" \"'" + Data("bad.dsd") + "' is not a valid dataset.\" 0x30 -> OK"}));
    EXPECT_EQ(desktop.LogLines("dialog").size(), 2u) << "the selection showed again";
    auto texts = desktop.LogLines("text #1136");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "text #1136 \"Datasets(*.dsd) \""), texts.end()) << "the filter's text";
    desktop.Add("type 0x480 good");
    desktop.Add("click 1");
    std::snprintf(path, sizeof path, "%s", Data("x.dsd").c_str());
    ASSERT_EQ(BrowseDataset(0, "Select Dataset", "Datasets(*.dsd) |*.dsd|", path, OnlyGood), 1);
    EXPECT_EQ(std::string(path), Data("good.dsd")) << "the default extension is the filter's";
    const std::string before = path;
    EXPECT_EQ(BrowseDataset(0, "Select Dataset", "Datasets(*.dsd) |*.dsd|", path, OnlyGood), 0) << "cancelled";
    EXPECT_EQ(std::string(path), before);
}

TEST_F(Kuvmisc, ResourceMessageBoxFormatsTheStringWithItsArgument) {
    static const win::ResourceTable resources = {.strings = {{2001, "Cannot run the job '%s'."}}};
    static const win::ModuleDefinition module = {"morusk", {}, &resources};
    const HINSTANCE instance = win::RegisterProgramModule(&module);
    ResourceMessageBox(instance, 2001, "BACKUP");
    ResourceMessageBox(instance, 2001, std::string(400, 'z').c_str());
    auto boxes = desktop.LogLines("box");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find(" 0x")), "box \"KUVMISC_TESTS\" \"Cannot run the job 'BACKUP'.\"")
        << "captioned with the module's file name";
    EXPECT_EQ(boxes[1], "box \"KUVMISC_TESTS\" \"Cannot run the job '" + std::string(255 - 20, 'z') + "\" 0x30 -> OK");
}

TEST_F(Kuvmisc, PaintIconBackgroundFillsWithTheDesktopsColour) {
    HWND w = Make("Status");
    HDC hdc = GetDC(w);
    DRAWITEMSTRUCT dis;
    dis.hDC = hdc;
    RECT r{0, 0, 32, 32};
    PaintIconBackground(&dis, &r);
    dis.itemState = ODS_FOCUS;
    PaintIconBackground(&dis, &r);
    PaintIconBackground(nullptr, &r);
    ReleaseDC(w, hdc);
    const auto& ops = win::DrawingOf(w);
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].kind, win::DrawOp::Kind::Fill);
    EXPECT_EQ(ops[0].color, GetSysColor(COLOR_BACKGROUND));
    EXPECT_EQ(ops[2].kind, win::DrawOp::Kind::FocusRect);
    EXPECT_EQ(win::LiveGdiObjects(), 0u);
}

HHOOK g_hook = 0;

BOOL HelpDialog(HWND d, UINT m, WPARAM wp, LPARAM) {
    if (m == WM_INITDIALOG) {
        g_hook = InstallHelpHook(0, 0, d, win::ProgramInstance(), GetCurrentTask());
        SetHelpHookFile(g_hook, "TREVALIH.HLP");
        return TRUE;
    }
    if (m == WM_COMMAND && (wp == IDOK || wp == IDCANCEL)) {
        RemoveHelpHook(g_hook, 3);
        EndDialog(d, int(wp));
        return TRUE;
    }
    return FALSE;
}

TEST_F(Kuvmisc, F1AsksForTheHelpOfTheControlWithTheFocus) {
    static const win::DialogTemplate t = {.style = WS_POPUP | WS_CAPTION, .cx = 100, .cy = 50, .caption = "Select",
                                          .items = {{"EDIT", "", 101, WS_TABSTOP | WS_BORDER, 4, 4, 60, 12},
                                                    {"LISTBOX", "", 102, WS_TABSTOP, 4, 20, 60, 20},
                                                    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 4, 26, 14}}};
    for (const char* s : {"key F1", "key TAB", "key F1", "click 1"}) desktop.Add(s);
    EXPECT_EQ(DialogBoxIndirectParam(win::ProgramInstance(), &t, 0, HelpDialog, 0), IDOK);
    EXPECT_EQ(desktop.LogLines("help"), (std::vector<std::string>{"help TREVALIH.HLP 1 101", "help TREVALIH.HLP 1 102",
                                                                   "help TREVALIH.HLP 2 0"}));
    EXPECT_EQ(RemoveHelpHook(g_hook, 3), 0) << "the hook is gone";
    EXPECT_EQ(SetHelpHookFile(g_hook, "X.HLP"), 0);
}

TEST_F(Kuvmisc, RunJobCommandWaitsForTheProgram) {
    const std::string marker = dir.path() + "/done";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunJobCommand("sleep 0.2"), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    const std::string odd = dir.path() + "/$(id);x";
    EXPECT_EQ(RunJobCommand(("touch \"" + marker + "\" \"" + odd + "\"").c_str()), 1);
    struct stat st;
    EXPECT_EQ(::stat(marker.c_str(), &st), 0);
    EXPECT_EQ(::stat(odd.c_str(), &st), 0) << "an argument, not a shell's command";
    EXPECT_EQ(RunJobCommand("no-such-program-anywhere"), 0);
    EXPECT_EQ(RunJobCommand(""), 0);
}

TEST_F(Kuvmisc, VolumeTextsAndTheirServersForEachNetworkType) {
    struct Case {
        const char* network;
        const char* server;
        const char* volume;
        const char* text;
    } cases[] = {
        {"NetWare", "FS1", "SYS", "FS1/SYS:"},
        {"Novell", "FS2", "VOL1", "FS2/VOL1:"},
        {"LANMan", "SRV", "SHARE", "\\\\SRV\\SHARE"},
        {"Vines", "SERVICE", "VOL", "VOL@SERVICE"},
        {"", "PC7", "C", "\\\\PC7\\C"},  // the DOS redirector
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.network);
        Network(c.network);
        ASSERT_EQ(NetGetType(), *c.network == 'N' ? NET_NETWARE : *c.network == 'V' ? NET_VINES
                                : *c.network == 'L' ? NET_LANMAN : NET_NONE);
        char text[256];
        ASSERT_EQ(FormatVolumeName(text, c.server, c.volume), 1);
        EXPECT_STREQ(text, c.text);
        char server[32];
        ASSERT_EQ(GetVolumeServer(text, server), 1);
        EXPECT_STREQ(server, c.server);
        const std::string longName(40, 'S');
        ASSERT_EQ(FormatVolumeName(text, longName.c_str(), "V"), 1);
        ASSERT_EQ(GetVolumeServer(text, server), 1);
        EXPECT_EQ(std::string(server), longName.substr(0, 31)) << "both ways cut to 31 characters";
    }
    char server[32] = "x";
    EXPECT_EQ(GetVolumeServer("nothing", server), 0);
    EXPECT_STREQ(server, "");
    char text[256];
    EXPECT_EQ(FormatVolumeName(text, "", "SYS"), 0);
}

}  // namespace
