// A program's resources (strings, icons, menus, dialogs) and its menus at work:
// graying, checking and the path by which a chosen command reaches the window.
#include <cstring>

#include "platform/win/testing.h"

namespace {

using win::MenuItemTemplate;

const BYTE kMask[32 * 32 / 8] = {0xFF};

const win::ResourceTable& Resources() {
    static const win::ResourceTable r = {
        .strings = {{101, "Event Agent"}, {203, "Invalid Value for Argument '%s'"}, {5, ""}},
        .icons = {{"PROGRAM", 32, 32, kMask, nullptr}, {MAKEINTRESOURCE(7), 16, 16, nullptr, nullptr}},
        .menus = {{"MainMenu",
                   {{MF_POPUP, 0, "&File",
                     {{MF_STRING, 112, "&Options..."}, {MF_SEPARATOR}, {MF_STRING, 113, "E&xit"},
                      {MF_STRING | MF_GRAYED, 114, "&About..."}}},
                    {MF_STRING, 200, "&Help"}}}},
        .dialogs = {{MAKEINTRESOURCE(12), {.style = WS_POPUP, .cx = 10, .cy = 10, .caption = "Twelve"}}},
    };
    return r;
}

const win::ModuleDefinition& Program() {
    static const win::ModuleDefinition m = {"Tester", {}, &Resources()};
    return m;
}

class WinResources : public wintest::Model {
protected:
    void SetUp() override {
        Model::SetUp();
        instance = win::RegisterProgramModule(&Program());
    }
    HINSTANCE instance = 0;
};

TEST_F(WinResources, StringsAreCopiedWithinTheBuffer) {
    char buf[32];
    EXPECT_EQ(LoadString(instance, 101, buf, sizeof buf), 11);
    EXPECT_STREQ(buf, "Event Agent");
    EXPECT_EQ(LoadString(instance, 203, buf, 8), 7);
    EXPECT_STREQ(buf, "Invalid");
    EXPECT_EQ(LoadString(instance, 999, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(LoadString(instance, 5, buf, sizeof buf), 0);
    EXPECT_EQ(LoadString(0x1234, 101, buf, sizeof buf), 0) << "an instance without resources";
}

TEST_F(WinResources, IconsAreSharedPerResource) {
    HICON a = LoadIcon(instance, "program");
    ASSERT_NE(a, 0);
    EXPECT_EQ(LoadIcon(instance, "PROGRAM"), a);
    EXPECT_EQ(win::IconSize(a).cx, 32);
    HICON seven = LoadIcon(instance, "#7");
    ASSERT_NE(seven, 0);
    EXPECT_EQ(LoadIcon(instance, MAKEINTRESOURCE(7)), seven);
    EXPECT_EQ(win::IconSize(seven).cx, 16);
    EXPECT_TRUE(DestroyIcon(a));
    EXPECT_EQ(win::IconSize(a).cx, 32) << "a loaded icon stays";
    EXPECT_NE(LoadIcon(0, MAKEINTRESOURCE(IDI_EXCLAMATION)), 0);
    EXPECT_EQ(LoadIcon(instance, "none"), 0);
    EXPECT_NE(LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT)), 0);
    EXPECT_EQ(win::LiveGdiObjects(), 0u);
}

TEST_F(WinResources, MenusFromTheirTemplate) {
    HMENU menu = LoadMenu(instance, "mainmenu");
    ASSERT_NE(menu, 0);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(file, 0);
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemID(file, 1), 0u) << "a separator";
    EXPECT_EQ(GetMenuItemID(menu, 0), UINT(-1)) << "a popup";
    char text[32];
    EXPECT_EQ(GetMenuString(menu, 113, text, sizeof text, MF_BYCOMMAND), 5);
    EXPECT_STREQ(text, "E&xit");
    EXPECT_EQ(GetMenuState(menu, 114, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), MF_POPUP | (4u << 8));
    EXPECT_EQ(EnableMenuItem(menu, 114, MF_ENABLED), int(MF_GRAYED));
    EXPECT_EQ(CheckMenuItem(menu, 112, MF_CHECKED), 0);
    EXPECT_EQ(GetMenuState(menu, 112, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_GRAYED), -1);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_EQ(GetMenuItemCount(file), -1) << "its popups go with it";
}

TEST_F(WinResources, AChosenCommandReachesTheWindowUnlessGrayed) {
    WNDCLASS wc;
    wc.lpfnWndProc = wintest::LoggingProc;
    wc.hInstance = instance;
    wc.lpszClassName = "WithMenu";
    wc.lpszMenuName = "MainMenu";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindow("WithMenu", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0, instance, nullptr);
    ASSERT_NE(GetMenu(w), 0) << "the class's menu";
    // The program grays 113 as the popup opens.
    wintest::React() = [](HWND hwnd, UINT m, WPARAM wp, LPARAM, bool&) -> LRESULT {
        if (m == WM_INITMENUPOPUP) EnableMenuItem(GetMenu(hwnd), 113, MF_GRAYED);
        return 0;
    };
    Settle();
    wintest::Received().clear();
    for (const char* s : {"menu 112", "menu 114", "menu 113", "menu 200", "menu 999"}) desktop.Add(s);
    Loop();
    EXPECT_EQ(wintest::Received(),
              (std::vector<std::string>{"Main COMMAND 112", "Main COMMAND 200"}));
    EXPECT_EQ(desktop.LogLines("!"), (std::vector<std::string>{"! menu 114: no such command, or grayed",
                                                                "! menu 113: no such command, or grayed",
                                                                "! menu 999: no such command, or grayed"}));
    HMENU menu = GetMenu(w);
    DestroyWindow(w);
    EXPECT_EQ(GetMenuItemCount(menu), -1) << "a window's menu goes with it";
}

TEST_F(WinResources, MenusBuiltInCode) {
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    EXPECT_TRUE(AppendMenu(popup, MF_STRING, 1, "One"));
    EXPECT_TRUE(AppendMenu(popup, MF_STRING, 3, "Three"));
    EXPECT_TRUE(InsertMenu(popup, 3, MF_BYCOMMAND | MF_STRING, 2, "Two"));
    EXPECT_TRUE(AppendMenu(bar, MF_POPUP, popup, "&Numbers"));
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) ids.push_back(GetMenuItemID(popup, i));
    EXPECT_EQ(ids, (std::vector<UINT>{1, 2, 3}));
    EXPECT_TRUE(ModifyMenu(bar, 2, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 2, "Deux"));
    char text[8];
    GetMenuString(popup, 2, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Deux");
    EXPECT_TRUE(DeleteMenu(bar, 1, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(popup), 2);
    EXPECT_FALSE(DeleteMenu(bar, 1, MF_BYCOMMAND));
    DestroyMenu(bar);
}

TEST_F(WinResources, DialogsByNumberOrText) {
    EXPECT_NE(win::FindDialogTemplate(instance, MAKEINTRESOURCE(12)), nullptr);
    EXPECT_NE(win::FindDialogTemplate(instance, "#12"), nullptr);
    EXPECT_EQ(win::FindDialogTemplate(instance, "12"), nullptr);
    EXPECT_TRUE(win::SameResourceName("Main", "MAIN"));
    EXPECT_FALSE(win::SameResourceName("#12", "#13"));
    EXPECT_FALSE(win::SameResourceName(MAKEINTRESOURCE(3), "Three"));
}

TEST_F(WinResources, TheProgramsModule) {
    EXPECT_EQ(win::ProgramInstance(), instance);
    HMODULE m = GetModuleHandle(nullptr);
    ASSERT_NE(m, 0);
    EXPECT_EQ(GetModuleHandle("tester"), m);
    EXPECT_EQ(GetModuleHandle("C:\\PROGS\\TESTER.EXE"), m);
    EXPECT_EQ(GetModuleUsage(instance), 1);
    char path[4096];
    EXPECT_GT(GetModuleFileName(instance, path, sizeof path), 0);
    EXPECT_NE(std::strstr(path, "win_tests"), nullptr);
    EXPECT_EQ(GetProcAddress(instance, "Nothing"), nullptr);
    EXPECT_EQ(LoadLibrary("NOSUCHLIBRARY"), 2);
}

}  // namespace
