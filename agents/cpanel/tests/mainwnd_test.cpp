// flexorin's main window on the scripted desktop: start-up with the applets of
// the system directory and the active layout, the Settings menu's ids, the
// Layout menu setting, menu help and the end of a session.
#include <algorithm>
#include <gtest/gtest.h>

#include "agents/cpanel/tests/fixture.h"

namespace {

using namespace cpanel;
using namespace cpaneltest;

class MainWindowTest : public Panel {
protected:
    void SetUp() override {
        Panel::SetUp();
        InstallApplet("MAIN.CPL");
        InstallApplet("TESTA.CPL");
        Write("LAYOUTS/THREE.OUT",
              "[Item0]\nItemName=&Color\nIconPath=C:\\WIN\\SYSTEM\\\nIconFileName=MAIN.CPL\nIconNumber=0\nOriginalName=&Color\n"
              "[Item1]\nItemName=TESTA 1\nItemInfo=Runs TESTA 1\nIconPath=C:\\WIN\\SYSTEM\\\nIconFileName=TESTA.CPL\n"
              "IconNumber=1\nOriginalName=TESTA 1\n"
              "[Item2]\nItemName=&Mouse\nIconPath=C:\\WIN\\SYSTEM\\\nIconFileName=MAIN.CPL\nIconNumber=7\nOriginalName=&Mouse\n");
    }
    void TearDown() override {
        if (IsWindow(window)) {
            ShutdownApplets(window);
            DestroyWindow(window);
        }
        Panel::TearDown();
    }
    void Start(const std::string& zorp) {
        Write("WIN/ZORP.INI", zorp);
        window = StartControlPanel(ProgramInstanceHandle, SW_SHOWNORMAL);
        ASSERT_NE(window, 0);
    }
    std::vector<std::string> Settings() const {
        std::vector<std::string> entries;
        const HMENU popup = GetSubMenu(GetMenu(window), 0);
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            char text[64] = {};
            GetMenuString(popup, UINT(i), text, sizeof text, MF_BYPOSITION);
            entries.push_back(std::to_string(GetMenuItemID(popup, i)) + " " + text);
        }
        return entries;
    }
    std::string Title() const {
        char t[128] = {};
        GetWindowText(window, t, sizeof t);
        return t;
    }
    HWND window = 0;
};

TEST_F(MainWindowTest, ShownItemsGetTheirIdsInTableOrder) {
    Start("[Layout]\nActiveLayout=C:\\LAYOUTS\\THREE.OUT\n");
    ASSERT_EQ(ItemCount, 12u);  // MAIN.CPL's ten and TESTA's two
    // n = 12: the ids are 855, 850, 845 in table order (&Color, &Mouse, TESTA 1).
    EXPECT_EQ(Settings(), (std::vector<std::string>{"855 &Color...", "850 &Mouse...", "845 TESTA 1...", "0 ", "900 E&xit"}));
    EXPECT_EQ(ItemTable[0].MenuCommandId, 855);
    EXPECT_EQ(ItemTable[3].MenuCommandId, 850);
    EXPECT_EQ(ItemTable[11].MenuCommandId, 845);
    EXPECT_EQ(Title(), "Velmo Control Panel - (three.out)");
    EXPECT_EQ(SendDlgItemMessage(window, kItemListId, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(FindCurrentItem(), 0);
    EXPECT_EQ(GetMenuState(GetMenu(window), kCmdSave, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    // While the applets loaded, the status line showed each library in turn.
    const auto loading = desktop.LogLines("text #1020 \"Loading ");
    EXPECT_EQ(loading, (std::vector<std::string>{"text #1020 \"Loading C:\\WIN\\SYSTEM\\MAIN.CPL\"",
                                                 "text #1020 \"Loading C:\\WIN\\SYSTEM\\TESTA.CPL\""}));
}

TEST_F(MainWindowTest, WithoutAShownItemSettingsHoldsOnlyExit) {
    Start("");
    EXPECT_EQ(Settings(), (std::vector<std::string>{"900 E&xit"}));
    EXPECT_EQ(Title(), "Velmo Control Panel - (Untitled)");
    EXPECT_EQ(FindCurrentItem(), -1);
}

TEST_F(MainWindowTest, LayoutMenuOff) {
    Start("[Layout]\nLayoutMenu=no\n");
    const HMENU bar = GetMenu(window);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    char text[32] = {};
    GetMenuString(bar, 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Help");
    EXPECT_EQ(Title(), "Velmo Control Panel");
    SendMessage(window, WM_MENUSELECT, WPARAM(GetSubMenu(bar, 1)), MAKELPARAM(MF_POPUP, bar));
    EXPECT_EQ(win::TextsOf(StatusWindow).back(), "Help on how to use the Velmo Control Panel");
    SendMessage(window, WM_MENUSELECT, WPARAM(kCmdAbout), MAKELPARAM(MF_STRING, GetSubMenu(bar, 1)));
    EXPECT_EQ(win::TextsOf(StatusWindow).back(), "About the Velmo Control Panel");
}

TEST_F(MainWindowTest, MenuHelpAndItsEnd) {
    Start("[Layout]\nActiveLayout=C:\\LAYOUTS\\THREE.OUT\n");
    const HMENU settings = GetSubMenu(GetMenu(window), 0);
    SendMessage(window, WM_MENUSELECT, 845, MAKELPARAM(MF_STRING, settings));
    EXPECT_EQ(win::TextsOf(StatusWindow).back(), "Runs TESTA 1");
    SendMessage(window, WM_MENUSELECT, kCmdExit, MAKELPARAM(MF_STRING, settings));
    EXPECT_EQ(win::TextsOf(StatusWindow).back(), "Exit Velmo Control Panel");
    // The current item's help line comes back (the layout gave &Color an empty one).
    ItemTable[0].Current = 0;
    ItemTable[11].Current = 1;
    SendMessage(window, WM_EXITMENULOOP, 0, 0);
    EXPECT_EQ(win::TextsOf(StatusWindow).back(), "Runs TESTA 1");
}

TEST_F(MainWindowTest, AnItemRunsFromTheSettingsMenu) {
    Start("[Layout]\nActiveLayout=C:\\LAYOUTS\\THREE.OUT\n");
    ClearAppletLog();
    ASSERT_TRUE(win::ChooseMenuCommand(window, 845));
    Settle();
    EXPECT_EQ(AppletLog(), (std::vector<std::string>{"TESTA DBLCLK 1"}));
    // MAIN.CPL's Mouse applet opens its dialog over WIN.INI; OK writes what the edits hold.
    desktop.Add("type 200 5");
    desktop.Add("click 1");
    ASSERT_TRUE(win::ChooseMenuCommand(window, 850));
    Settle();
    EXPECT_EQ(desktop.LogLines("dialog \"Mouse\"").size(), 1u);
    char speed[8] = {};
    GetProfileString("windows", "MouseSpeed", "", speed, sizeof speed);
    EXPECT_STREQ(speed, "5");
}

TEST_F(MainWindowTest, AnUnsavedLayoutAtTheEndOfTheSession) {
    Start("[Layout]\nActiveLayout=C:\\LAYOUTS\\THREE.OUT\n");
    ItemTable[0].Saved = 0;
    UpdateSaveCommand(window);
    EXPECT_EQ(GetMenuState(GetMenu(window), kCmdSave, MF_BYCOMMAND) & MF_GRAYED, 0u);
    desktop.Add("box NO");
    EXPECT_EQ(SendMessage(window, WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_TRUE(IsWindow(window));
    ClearAppletLog();
    desktop.Add("box YES");
    EXPECT_EQ(SendMessage(window, WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_FALSE(IsWindow(window));
    const auto boxes = desktop.LogLines("box \"Layout Not Saved\"");
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(AppletLog(), (std::vector<std::string>{"TESTA STOP 0", "TESTA STOP 1", "TESTA EXIT 0"}));
    EXPECT_NE(Read("WIN/ZORP.INI").find("NumApps=12"), std::string::npos);
}

}  // namespace
