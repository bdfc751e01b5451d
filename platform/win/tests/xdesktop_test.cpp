// The interactive desktop: its choice by KUV_DESKTOP, the painter's classic
// look (painted into an image, no display needed), the character of a key the
// desktop posts, and end to end under a private Xvfb: the demonstration
// program's window and dialogs shown, painted and driven with xdotool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/testing/xdisplay.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"

#ifdef KUV_WIN_X
#include <cairo/cairo.h>

#include "platform/win/xpaint.h"
#endif

namespace {

class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        const char* v = std::getenv(name);
        had_ = v != nullptr;
        if (v) saved_ = v;
    }
    ~EnvGuard() {
        if (had_) ::setenv(name_.c_str(), saved_.c_str(), 1);
        else ::unsetenv(name_.c_str());
    }

private:
    std::string name_, saved_;
    bool had_ = false;
};

TEST(WinDesktopChoice, AutoIsHeadlessWithoutADisplay) {
    EnvGuard desktop("KUV_DESKTOP"), display("DISPLAY");
    ::setenv("KUV_DESKTOP", "auto", 1);
    ::unsetenv("DISPLAY");
    auto d = win::DesktopFromEnvironment();
    EXPECT_NE(dynamic_cast<win::HeadlessDesktop*>(d.get()), nullptr);
    ::setenv("DISPLAY", "", 1);
    d = win::DesktopFromEnvironment();
    EXPECT_NE(dynamic_cast<win::HeadlessDesktop*>(d.get()), nullptr);
}

TEST(WinDesktopChoice, AutoIsHeadlessWhenTheDisplayDoesNotOpen) {
    EnvGuard desktop("KUV_DESKTOP"), display("DISPLAY");
    ::setenv("KUV_DESKTOP", "auto", 1);
    ::setenv("DISPLAY", ":4093", 1);
    ::testing::internal::CaptureStderr();
    auto d = win::DesktopFromEnvironment();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(dynamic_cast<win::HeadlessDesktop*>(d.get()), nullptr);
    EXPECT_NE(err.find("cannot open the display ':4093'"), std::string::npos) << err;
}

TEST(WinDesktopChoice, TheOtherValuesNeverOpenTheDisplay) {
    // DISPLAY set (even to a display that works) changes nothing for the named desktops.
    kuvtest::XDisplay x;
    KUV_REQUIRE_XDISPLAY(x);
    EnvGuard desktop("KUV_DESKTOP"), display("DISPLAY");
    ::setenv("DISPLAY", x.name().c_str(), 1);
    ::setenv("KUV_DESKTOP", "headless", 1);
    auto d = win::DesktopFromEnvironment();
    EXPECT_NE(dynamic_cast<win::HeadlessDesktop*>(d.get()), nullptr);
    ::unsetenv("KUV_DESKTOP");
    EXPECT_EQ(win::DesktopFromEnvironment(), nullptr);
    ::setenv("KUV_DESKTOP", "auto", 1);
    d = win::DesktopFromEnvironment();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dynamic_cast<win::HeadlessDesktop*>(d.get()), nullptr);
    EXPECT_EQ(dynamic_cast<win::ScriptedDesktop*>(d.get()), nullptr);
}

// A control's class bits are no dialog frame: SS_NOPREFIX is DS_MODALFRAME's bit.
TEST(WinGeometry, AControlsOwnStyleBitsAreNoFrame) {
    win::ResetModel();
    win::ScriptedDesktop d;
    win::SetDesktop(&d);
    HWND parent = CreateWindow("STATIC", "", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 200, 100, 0, 0, 0, nullptr);
    ASSERT_NE(parent, 0);
    HWND text = CreateWindow("STATIC", "50% & more", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 120, 32, parent, 0, 0, nullptr);
    RECT r;
    GetClientRect(text, &r);
    EXPECT_EQ(r.right, 120);
    EXPECT_EQ(r.bottom, 32);
    GetClientRect(parent, &r);
    EXPECT_EQ(r.right, 200 - 8) << "the dialog keeps its frame";
    DestroyWindow(parent);
    win::SetDesktop(nullptr);
}

// A combo box's WS_VSCROLL is its list's: the combo box keeps its whole width.
TEST(WinGeometry, AComboBoxsScrollBarIsItsLists) {
    win::ResetModel();
    win::ScriptedDesktop d;
    win::SetDesktop(&d);
    HWND parent = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 300, 200, 0, 0, 0, nullptr);
    HWND combo = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN, 0, 0, 120, 100, parent,
                              HMENU(5), 0, nullptr);
    ASSERT_NE(combo, 0);
    RECT r;
    GetClientRect(combo, &r);
    EXPECT_EQ(r.right, 120);
    RECT edit;
    GetWindowRect(GetDlgItem(combo, kComboEditId), &edit);
    EXPECT_EQ(edit.right - edit.left, 120 - 18);
    EXPECT_TRUE(GetWindowLong(GetDlgItem(combo, kComboListId), GWL_STYLE) & WS_VSCROLL);
    DestroyWindow(parent);
    win::SetDesktop(nullptr);
}

// A desktop that types its own character for the keys it flags.
class TypingDesktop : public win::ScriptedDesktop {
public:
    int TypedCharacter(const MSG& key) override { return key.lParam & 0x100000 ? int(key.lParam >> 24) : -1; }
};

TEST(WinDesktopKeys, TranslateMessageTypesTheDesktopsCharacter) {
    win::ResetModel();
    TypingDesktop d;
    win::SetDesktop(&d);
    struct Case {
        WPARAM vk;
        LPARAM lParam;
        bool translated;
        WPARAM ch;
    } cases[] = {
        {'A', 1, true, 'a'},                                  // the model's own table
        {'A', 1 | 0x100000 | (LPARAM('A') << 24), true, 'A'},  // the desktop's (shifted) character
        {'1', 1 | 0x100000 | (LPARAM('!') << 24), true, '!'},
        {VK_DELETE, 1 | 0x100000, false, 0},                  // the desktop says: no character
    };
    for (const Case& c : cases) {
        MSG key;
        key.message = WM_KEYDOWN;
        key.wParam = c.vk;
        key.lParam = c.lParam;
        EXPECT_EQ(TranslateMessage(&key) != FALSE, c.translated) << c.vk;
        MSG ch;
        const bool got = PeekMessage(&ch, 0, 0, 0, PM_REMOVE);
        EXPECT_EQ(got, c.translated) << c.vk;
        if (got) {
            EXPECT_EQ(ch.message, WM_CHAR);
            EXPECT_EQ(ch.wParam, c.ch);
        }
    }
    win::SetDesktop(nullptr);
}

#ifdef KUV_WIN_X

struct Pixels {
    cairo_surface_t* s = nullptr;
    explicit Pixels(const std::string& png) : s(cairo_image_surface_create_from_png(png.c_str())) {}
    ~Pixels() { cairo_surface_destroy(s); }
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    COLORREF At(int x, int y) const {
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
        return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
    }
};

TEST(WinPainter, DialogInTheClassicLook) {
    win::ResetModel();
    win::ScriptedDesktop d;
    win::SetDesktop(&d);
    win::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    t.cx = 120;
    t.cy = 60;
    t.caption = "Painted";
    t.items = {
        {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 30, 40, 14},
        {"BUTTON", "&Check", 20, BS_AUTOCHECKBOX | WS_TABSTOP, 60, 30, 50, 12},
        {"EDIT", "text", 21, WS_BORDER | WS_TABSTOP, 10, 8, 80, 12},
    };
    HWND dlg = CreateDialogIndirectParam(0, &t, 0, [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; }, 0);
    ASSERT_NE(dlg, 0);
    CheckDlgButton(dlg, 20, BST_CHECKED);
    UpdateWindow(dlg);
    const std::string png = kuvtest::XDisplay::ArtefactDir() + "/painter-dialog.png";
    std::filesystem::create_directories(kuvtest::XDisplay::ArtefactDir());
    ASSERT_TRUE(win::xpaint::PaintToPng(dlg, png));
    Pixels px(png);
    ASSERT_TRUE(px.ok());
    const win::xpaint::Frame f = win::xpaint::FrameOf(dlg);
    EXPECT_EQ(f.border, 4);
    EXPECT_EQ(px.At(0, 0), RGB(0, 0, 0));                        // the frame's black edge
    EXPECT_EQ(px.At(f.caption.right - 30, f.caption.top + 2), RGB(0, 0, 128));  // the active caption
    EXPECT_EQ(px.At(f.caption.left + 1, f.caption.bottom - 1), RGB(0, 0, 0));   // the caption's line
    // The default button: black edge, then a second black line, then white light and grey shadow.
    const RECT ok = win::xpaint::ChildClientIn(dlg, GetDlgItem(dlg, IDOK));
    EXPECT_EQ(px.At(ok.left, ok.top), RGB(255, 255, 255)) << "a corner is left out";
    EXPECT_EQ(px.At(ok.left + 5, ok.top), RGB(0, 0, 0));
    EXPECT_EQ(px.At(ok.left + 5, ok.top + 1), RGB(0, 0, 0));
    EXPECT_EQ(px.At(ok.left + 5, ok.top + 2), RGB(255, 255, 255));
    EXPECT_EQ(px.At(ok.left + 5, ok.bottom - 3), RGB(128, 128, 128));
    EXPECT_EQ(px.At(ok.left + 4, (ok.top + ok.bottom) / 2 - 4), RGB(192, 192, 192));
    // The edit's border.
    const RECT edit = win::xpaint::ChildClientIn(dlg, GetDlgItem(dlg, 21));
    EXPECT_EQ(px.At(edit.left - 1, edit.top + 3), RGB(0, 0, 0));
    EXPECT_EQ(px.At(edit.right - 3, edit.top + 3), RGB(255, 255, 255));
    DestroyWindow(dlg);
    win::SetDesktop(nullptr);
}

// Every built-in control in one dialog, kept as an artefact to look at.
TEST(WinPainter, EveryControlKind) {
    win::ResetModel();
    win::ScriptedDesktop d;
    win::SetDesktop(&d);
    win::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    t.cx = 220;
    t.cy = 130;
    t.caption = "Every Control";
    t.items = {
        {"BUTTON", "&Group", -1, BS_GROUPBOX, 4, 4, 100, 52},
        {"BUTTON", "&First", 30, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 16, 80, 12},
        {"BUTTON", "&Second", 31, BS_AUTORADIOBUTTON, 10, 30, 80, 12},
        {"BUTTON", "Three &state", 32, BS_AUTO3STATE | WS_TABSTOP, 10, 60, 90, 12},
        {"COMBOBOX", "", 33, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 112, 6, 100, 60},
        {"COMBOBOX", "", 34, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 112, 24, 100, 60},
        {"SCROLLBAR", "", 35, SBS_HORZ, 112, 44, 100, 10},
        {"STATIC", "Right aligned", -1, SS_RIGHT, 112, 60, 100, 10},
        {"STATIC", MAKEINTRESOURCE(IDI_EXCLAMATION), -1, SS_ICON, 10, 80, 16, 16},
        {"STATIC", "", -1, SS_BLACKFRAME, 40, 80, 40, 20},
        {"BUTTON", "Disabled", 36, BS_PUSHBUTTON | WS_DISABLED, 112, 76, 48, 14},
        {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 164, 76, 48, 14},
        {"EDIT", "secret", 37, WS_BORDER | ES_PASSWORD | WS_TABSTOP, 112, 96, 100, 12},
    };
    HWND dlg = CreateDialogIndirectParam(0, &t, 0, [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; }, 0);
    ASSERT_NE(dlg, 0);
    CheckRadioButton(dlg, 30, 31, 31);
    CheckDlgButton(dlg, 32, BST_INDETERMINATE);
    for (const char* s : {"One", "Two", "Three"}) {
        SendDlgItemMessage(dlg, 33, CB_ADDSTRING, 0, TextParam(s));
        SendDlgItemMessage(dlg, 34, CB_ADDSTRING, 0, TextParam(s));
    }
    SendDlgItemMessage(dlg, 33, CB_SETCURSEL, 1, 0);
    SendDlgItemMessage(dlg, 34, CB_SETCURSEL, 2, 0);
    SetScrollRange(GetDlgItem(dlg, 35), SB_CTL, 0, 10, FALSE);
    SetScrollPos(GetDlgItem(dlg, 35), SB_CTL, 5, FALSE);
    UpdateWindow(dlg);
    const std::string png = kuvtest::XDisplay::ArtefactDir() + "/painter-controls.png";
    std::filesystem::create_directories(kuvtest::XDisplay::ArtefactDir());
    ASSERT_TRUE(win::xpaint::PaintToPng(dlg, png));
    Pixels px(png);
    ASSERT_TRUE(px.ok());
    // The checked radio button's dot, the other one's white middle.
    const RECT second = win::xpaint::ChildClientIn(dlg, GetDlgItem(dlg, 31));
    const RECT first = win::xpaint::ChildClientIn(dlg, GetDlgItem(dlg, 30));
    const int cy2 = (second.top + second.bottom) / 2, cy1 = (first.top + first.bottom) / 2;
    EXPECT_EQ(px.At(second.left + 6, cy2), RGB(0, 0, 0));
    EXPECT_EQ(px.At(first.left + 6, cy1), RGB(255, 255, 255));
    // The disabled button's text is grey, not black.
    const RECT disabled = win::xpaint::ChildClientIn(dlg, GetDlgItem(dlg, 36));
    bool black = false, grey = false;
    for (int y = disabled.top + 3; y < disabled.bottom - 3; ++y)
        for (int x = disabled.left + 3; x < disabled.right - 3; ++x) {
            black |= px.At(x, y) == RGB(0, 0, 0);
            grey |= px.At(x, y) == RGB(128, 128, 128);
        }
    EXPECT_FALSE(black);
    EXPECT_TRUE(grey);
    DestroyWindow(dlg);
    win::SetDesktop(nullptr);
}

// A click in an edit lands between the characters as they are shown, not as the model's cells count them.
TEST(WinPainter, EditPositionsFollowTheShownText) {
    win::ResetModel();
    win::ScriptedDesktop d;
    win::SetDesktop(&d);
    HWND parent = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 300, 100, 0, 0, 0, nullptr);
    HWND edit = CreateWindow("EDIT", "WWWiii", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 200, 24, parent, HMENU(3), 0, nullptr);
    ASSERT_NE(edit, 0);
    EXPECT_EQ(win::xpaint::EditPositionAt(edit, 0), 0);
    EXPECT_EQ(win::xpaint::EditPositionAt(edit, 1000), 6);
    // Wide letters: x 25 is the model's third cell but the second W as shown.
    EXPECT_EQ(win::xpaint::EditPositionAt(edit, 25), 2);
    int last = 0;
    for (int x = 0; x < 120; ++x) {
        const int at = win::xpaint::EditPositionAt(edit, x);
        EXPECT_GE(at, last) << x;
        last = at;
    }
    DestroyWindow(parent);
    win::SetDesktop(nullptr);
}

TEST(WinPainter, MenuBarItemsFollowTheirTexts) {
    win::ResetModel();
    win::ScriptedDesktop d;
    win::SetDesktop(&d);
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "PaintMenus";
    ASSERT_TRUE(RegisterClass(&wc));
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, UINT(CreatePopupMenu()), "&File");
    AppendMenu(bar, MF_POPUP, UINT(CreatePopupMenu()), "&Options");
    HWND w = CreateWindow("PaintMenus", "M", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, bar, 0, nullptr);
    const auto items = win::xpaint::MenuBarItems(w);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].right, items[1].left);
    EXPECT_GT(items[1].right - items[1].left, items[0].right - items[0].left);
    EXPECT_EQ(items[0].top, 4 + 20);
    EXPECT_EQ(win::xpaint::MnemonicItem(bar, 'O'), 1);
    EXPECT_EQ(win::xpaint::MnemonicItem(bar, 'x'), -1);
    EXPECT_EQ(win::xpaint::Mnemonic("Save &&&As"), 'a');
    DestroyWindow(w);
    win::SetDesktop(nullptr);
}

TEST(WinPainter, APopupOfManyItemsIsNoSeparator) {
    win::ResetModel();
    win::ScriptedDesktop d;
    win::SetDesktop(&d);
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "PaintManyMenus";
    ASSERT_TRUE(RegisterClass(&wc));
    // Twelve items: GetMenuState gives 12 << 8 for the popup, which holds MF_SEPARATOR's bit.
    HMENU settings = CreatePopupMenu();
    for (UINT id = 800; id < 812; ++id) AppendMenu(settings, MF_STRING, id, "Item");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, UINT(settings), "&Settings");
    AppendMenu(bar, MF_POPUP, UINT(CreatePopupMenu()), "&Help");
    HWND w = CreateWindow("PaintManyMenus", "M", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, bar, 0, nullptr);
    EXPECT_NE(GetMenuState(bar, 0, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(win::xpaint::MenuItemFlags(bar, 0) & MF_SEPARATOR, 0u);
    const auto items = win::xpaint::MenuBarItems(w);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_GT(items[0].right - items[0].left, 0) << "Settings is shown";
    DestroyWindow(w);
    win::SetDesktop(nullptr);
}

#endif  // KUV_WIN_X

// ---- End to end under Xvfb ------------------------------------------------------------------------

const std::string kDemo = std::string(KUV_BIN_DIR) + "/kuvxdemo";

TEST(WinInteractiveDesktop, ShowsTheWindowAndTheDialogAndTakesKeys) {
    kuvtest::XDisplay x;
    KUV_REQUIRE_XDISPLAY(x);
    kuvtest::Process p = x.Start({kDemo});
    const std::string w = x.WaitForWindow("Demo Window");
    ASSERT_FALSE(w.empty()) << p.Err();
    const std::string main = x.Screenshot(w, "kuvxdemo-main");
    ASSERT_FALSE(main.empty());
    EXPECT_GE(kuvtest::XDisplay::Colours(main), 4) << main;  // caption, frame, text, status strip

    // Alt+F opens the File menu; its popup shows over the window.
    ASSERT_TRUE(x.Key(w, "alt+f"));
    const std::string menu = x.Screenshot("root", "kuvxdemo-menu");
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(menu));
    ASSERT_TRUE(x.Key(w, "Escape Escape"));

    // F2 opens the dialog; the edit has the focus with its text selected.
    ASSERT_TRUE(x.Key(w, "F2"));
    const std::string d = x.WaitForWindow("Settings");
    ASSERT_FALSE(d.empty()) << p.Err();
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(x.Screenshot(d, "kuvxdemo-settings")));
    ASSERT_TRUE(x.Type(d, "Hello World"));
    ASSERT_TRUE(x.Key(d, "Tab Down Down Tab space"));  // the list's third item, the check box cleared
    // The list scrolls by its scroll bar's down arrow (twice) and the wheel (three lines).
    ASSERT_TRUE(x.Click(d, 243, 199, 1, 2));
    ASSERT_TRUE(x.Click(d, 100, 150, 5));
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(x.Screenshot(d, "kuvxdemo-settings-filled")));
    ASSERT_TRUE(x.Key(d, "shift+Tab shift+Tab alt+e"));  // back to the edit; Alt+E checks the box again
    // The drop-down list: a click on its button drops it over the controls below, a click on an item chooses.
    ASSERT_TRUE(x.Click(d, 420, 147));
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(x.Screenshot(d, "kuvxdemo-settings-dropped")));
    ASSERT_TRUE(x.Click(d, 300, 199));
    ASSERT_TRUE(x.Key(d, "Return"));  // the default button
    EXPECT_TRUE(x.WaitForWindowGone("Settings"));
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(x.Screenshot(w, "kuvxdemo-after")));

    // The window manager's close ends the program.
    ASSERT_TRUE(x.Close(w));
    EXPECT_EQ(p.Wait(), 0) << p.Err();
    EXPECT_EQ(p.Out(), "shown\nsettings Hello World 2 1 2 5\nclose\nquit 0\n") << p.Err();
}

TEST(WinInteractiveDesktop, MenusByMouseAndMessageBoxesAsDialogs) {
    kuvtest::XDisplay x;
    KUV_REQUIRE_XDISPLAY(x);
    kuvtest::Process p = x.Start({kDemo, "-box"});
    // The box at the start: a dialog of its own, over the window.
    std::string box = x.WaitForWindow("About Demo");
    ASSERT_FALSE(box.empty()) << p.Err();
    EXPECT_GE(kuvtest::XDisplay::Colours(x.Screenshot(box, "kuvxdemo-box")), 4);
    ASSERT_TRUE(x.Key(box, "Return"));  // OK, the default
    EXPECT_TRUE(x.WaitForWindowGone("About Demo"));
    const std::string w = x.WaitForWindow("Demo Window");
    ASSERT_FALSE(w.empty());

    // A click on "File" opens the popup; a click on its second item chooses it.
    ASSERT_TRUE(x.Click(w, 20, 33));
    ASSERT_TRUE(x.Click(w, 30, 4 + 20 + 18 + 1 + 18 + 9));
    box = x.WaitForWindow("About Demo");
    ASSERT_FALSE(box.empty()) << p.Err();
    // The window manager's close of a box answers Cancel.
    ASSERT_TRUE(x.Close(box));
    EXPECT_TRUE(x.WaitForWindowGone("About Demo"));

    // The minimize button makes the window its icon along the screen's foot; a double click restores it.
    ASSERT_TRUE(x.Click(w, 360 - 4 - 19 - 19 - 1 + 9, 12));
    std::string out;
    x.Tool({"xdotool", "getwindowgeometry", w}, &out);
    EXPECT_NE(out.find("76x56"), std::string::npos) << out;
    const std::string icon = x.Screenshot(w, "kuvxdemo-icon");
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(icon));
    ASSERT_TRUE(x.Click(w, 38, 20, 1, 2));
    out.clear();
    x.Tool({"xdotool", "getwindowgeometry", w}, &out);
    EXPECT_NE(out.find("360x220"), std::string::npos) << out;

    // A drag of the caption moves the window, for the program too.
    ASSERT_EQ(x.Tool({"xdotool", "mousemove", "--window", w, "150", "12", "mousedown", "1", "mousemove_relative", "--", "30",
                      "20", "sleep", "0.2", "mouseup", "1"}),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    out.clear();
    x.Tool({"xdotool", "getwindowgeometry", w}, &out);
    EXPECT_NE(out.find("Position: 70,60"), std::string::npos) << out;

    // The system menu's Close.
    ASSERT_TRUE(x.Click(w, 10, 10));
    ASSERT_TRUE(x.Key(w, "c"));
    EXPECT_EQ(p.Wait(), 0) << p.Err();
    EXPECT_EQ(p.Out(), "shown\nabout 1\nabout 2\nclose\nquit 0\n") << p.Err();
}

TEST(WinInteractiveDesktop, TimersRunWhileTheDesktopWaitsForInput) {
    kuvtest::XDisplay x;
    KUV_REQUIRE_XDISPLAY(x);
    kuvtest::Process p = x.Start({kDemo, "-tick"});
    const std::string w = x.WaitForWindow("Demo Window");
    ASSERT_FALSE(w.empty()) << p.Err();
    for (int i = 0; i < 100 && p.Out().find("tick 3") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(p.Out().find("tick 3"), std::string::npos);
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(x.Screenshot(w, "kuvxdemo-ticks")));
    ASSERT_TRUE(x.Click(w, 10, 10, 1, 2));  // a double click on the system menu's box closes
    EXPECT_EQ(p.Wait(), 0) << p.Err();
    EXPECT_NE(p.Out().find("close\nquit 0\n"), std::string::npos) << p.Out();
}

#ifdef KUV_WIN_X
TEST(XDisplayHelper, AnImageOfOneColourIsBlank) {
    std::filesystem::create_directories(kuvtest::XDisplay::ArtefactDir());
    const std::string png = kuvtest::XDisplay::ArtefactDir() + "/helper-blank.png";
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 20, 10);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_surface_write_to_png(s, png.c_str());
    if (kuvtest::XDisplay::Colours(png) == 0) {
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        GTEST_SKIP() << "no identify";
    }
    EXPECT_EQ(kuvtest::XDisplay::Colours(png), 1);
    EXPECT_FALSE(kuvtest::XDisplay::NotBlank(png));
    cairo_set_source_rgb(cr, 0, 0, 0.5);
    cairo_rectangle(cr, 0, 0, 5, 5);
    cairo_fill(cr);
    cairo_surface_write_to_png(s, png.c_str());
    EXPECT_EQ(kuvtest::XDisplay::Colours(png), 2);
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(png));
    EXPECT_EQ(kuvtest::XDisplay::Colours(kuvtest::XDisplay::ArtefactDir() + "/no-such.png"), 0);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}
#endif

}  // namespace
