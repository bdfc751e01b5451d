// The model's core through the scripted desktop: message order, re-entrant
// sends, the posted queue, timers on the set clock, painting order, window
// destruction, classes, words, properties, subclassing and global memory.
#include <map>

#include "platform/win/testing.h"

namespace {

using wintest::Received;
using wintest::React;

class WinCore : public wintest::Model {};

TEST_F(WinCore, SendMessageIsSynchronousAndReentrant) {
    HWND a = Make("A");
    HWND b = Make("B");
    React() = [a, b](HWND hwnd, UINT m, WPARAM, LPARAM, bool& handled) -> LRESULT {
        handled = true;
        if (hwnd == a && m == WM_USER) return SendMessage(b, WM_USER + 1, 0, 0) + 1;
        if (hwnd == b && m == WM_USER + 1) return SendMessage(a, WM_USER + 2, 0, 0) + 1;  // back into A
        if (hwnd == a && m == WM_USER + 2) return 42;
        handled = false;
        return 0;
    };
    Received().clear();
    EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 44);
    EXPECT_EQ(Received(), (std::vector<std::string>{"A USER 0", "B USER+1 0", "A USER+2 0"}));
    EXPECT_EQ(SendMessage(0x1234, WM_USER, 0, 0), 0) << "a handle that is no window";
}

TEST_F(WinCore, PostedMessagesWaitInOrderAndQuitComesAfterThem) {
    HWND a = Make("A");
    HWND b = Make("B");
    ValidateRect(a, nullptr);
    ValidateRect(b, nullptr);
    Received().clear();
    PostMessage(a, WM_USER + 1, 1, 0);
    PostQuitMessage(7);
    PostMessage(b, WM_USER + 2, 2, 0);
    SendMessage(a, WM_USER + 3, 3, 0);  // at once, ahead of everything posted
    EXPECT_EQ(Received(), (std::vector<std::string>{"A USER+3 3"}));
    EXPECT_EQ(Loop(), 7);
    EXPECT_EQ(Received(), (std::vector<std::string>{"A USER+3 3", "A USER+1 1", "B USER+2 2"}));
    EXPECT_FALSE(PostMessage(0x1234, WM_USER, 0, 0));
}

TEST_F(WinCore, PeekMessageFiltersAndLeavesWhatItDoesNotRemove) {
    HWND a = Make("A");
    HWND child = Make("C", a, 5);
    HWND b = Make("B");
    PostMessage(b, WM_USER, 0, 0);
    PostMessage(child, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, a, WM_USER, WM_USER + 3, PM_NOREMOVE));
    EXPECT_EQ(m.hwnd, child) << "a window's filter takes its children's messages";
    ASSERT_TRUE(PeekMessage(&m, a, WM_USER, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    EXPECT_FALSE(PeekMessage(&m, a, WM_USER, WM_USER + 3, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, 0, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
}

TEST_F(WinCore, TimersRunOnTheSetClockAndNeverPileUp) {
    HWND a = Make("A");
    ValidateRect(a, nullptr);
    ASSERT_EQ(SetTimer(a, 7, 100, nullptr), 7u);
    for (const char* step : {"advance 50", "advance 50", "advance 250", "advance 99", "advance 1"}) desktop.Add(step);
    Received().clear();
    Loop();
    // At 100 one is due; at 350 three intervals have passed but one message waits; then 450.
    EXPECT_EQ(Received(), (std::vector<std::string>{"A TIMER 7", "A TIMER 7", "A TIMER 7"}));
    EXPECT_TRUE(KillTimer(a, 7));
    EXPECT_FALSE(KillTimer(a, 7));
}

TEST_F(WinCore, TimerProceduresAndTaskTimers) {
    static std::vector<std::pair<UINT, DWORD>> calls;
    calls.clear();
    UINT id = SetTimer(0, 0, 30, [](HWND, UINT, UINT timer, DWORD time) { calls.emplace_back(timer, time); });
    ASSERT_NE(id, 0u);
    const DWORD start = GetTickCount();
    desktop.Add("advance 30");
    desktop.Add("advance 30");
    Loop();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(id, start + 30));
    EXPECT_EQ(calls[1], std::make_pair(id, start + 60));
    EXPECT_EQ(SetTimer(0x1234, 1, 10, nullptr), 0u) << "no timer for a handle that is no window";
}

TEST_F(WinCore, PaintComesAfterPostedMessagesAndOnlyWhileInvalid) {
    HWND a = Make("A");
    Received().clear();
    ShowWindow(a, SW_SHOW);
    PostMessage(a, WM_USER, 0, 0);
    MSG m;
    std::vector<UINT> order;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        order.push_back(m.message);
        DispatchMessage(&m);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_PAINT})) << "DefWindowProc validated the window";
    InvalidateRect(a, nullptr, TRUE);
    ShowWindow(a, SW_HIDE);
    EXPECT_FALSE(PeekMessage(&m, 0, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "a hidden window does not paint";
}

TEST_F(WinCore, DestroyGoesParentFirstAndNcDestroyChildrenFirst) {
    HWND p = Make("P");
    HWND c1 = Make("C1", p, 1);
    HWND c2 = Make("C2", p, 2);
    HWND g = Make("G", c2, 3);
    SetProp(g, "x", 1);
    SetTimer(c1, 1, 10, nullptr);
    PostMessage(c2, WM_USER, 0, 0);
    Received().clear();
    ASSERT_TRUE(DestroyWindow(p));
    EXPECT_EQ(Received(), (std::vector<std::string>{"P DESTROY 0", "C1 DESTROY 0", "C2 DESTROY 0", "G DESTROY 0",
                                                     "C1 NCDESTROY 0", "G NCDESTROY 0", "C2 NCDESTROY 0",
                                                     "P NCDESTROY 0"}));
    for (HWND h : {p, c1, c2, g}) EXPECT_FALSE(IsWindow(h));
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)) << "its messages and timers went with it";
    EXPECT_FALSE(DestroyWindow(p));
    EXPECT_EQ(win::LiveWindows(), 0u);
}

TEST_F(WinCore, OwnedWindowsGoWithTheirOwner) {
    HWND owner = Make("Owner");
    HWND popup = CreateWindow("Logging", "Popup", WS_POPUP, 0, 0, 10, 10, owner, 0, Instance(), nullptr);
    ASSERT_TRUE(IsWindow(popup));
    EXPECT_EQ(GetParent(popup), owner);
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(popup));
}

TEST_F(WinCore, CreateAnsweredMinusOneRefusesTheWindow) {
    React() = [](HWND, UINT m, WPARAM, LPARAM, bool& handled) -> LRESULT {
        handled = m == WM_CREATE;
        return -1;
    };
    EXPECT_EQ(Make("Refused"), 0);
    EXPECT_EQ(win::LiveWindows(), 0u);
    EXPECT_EQ(CreateWindow("NoSuchClass", "x", 0, 0, 0, 1, 1, 0, 0, Instance(), nullptr), 0);
    EXPECT_EQ(CreateWindow("Logging", "x", WS_CHILD, 0, 0, 1, 1, 0, 0, Instance(), nullptr), 0)
        << "a child needs a parent";
}

TEST_F(WinCore, ClassesBelongToTheirInstanceUnlessGlobal) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = Instance();
    wc.lpszClassName = "logging";  // the same name in another case
    EXPECT_EQ(RegisterClass(&wc), 0);
    wc.hInstance = 0x7100;
    wc.lpszClassName = "Other";
    ASSERT_NE(RegisterClass(&wc), 0);
    EXPECT_EQ(CreateWindow("Other", "", 0, 0, 0, 1, 1, 0, 0, Instance(), nullptr), 0) << "another instance's class";
    EXPECT_NE(CreateWindow("other", "", 0, 0, 0, 1, 1, 0, 0, 0x7100, nullptr), 0);
    wc.style = CS_GLOBALCLASS;
    wc.lpszClassName = "Shared";
    ASSERT_NE(RegisterClass(&wc), 0);
    EXPECT_NE(CreateWindow("SHARED", "", 0, 0, 0, 1, 1, 0, 0, Instance(), nullptr), 0);
    WNDCLASS info;
    ASSERT_TRUE(GetClassInfo(Instance(), "shared", &info));
    EXPECT_STREQ(info.lpszClassName, "Shared");
    EXPECT_TRUE(UnregisterClass("Shared", 0x7100));
    EXPECT_FALSE(GetClassInfo(Instance(), "Shared", &info));
}

TEST_F(WinCore, WindowWordsLongsAndExtraBytes) {
    HWND a = Make("A");
    HWND c = Make("C", a, 44);
    EXPECT_EQ(GetDlgCtrlID(c), 44);
    EXPECT_EQ(GetWindowWord(c, GWW_HWNDPARENT), a);
    EXPECT_EQ(GetWindowWord(c, GWW_HINSTANCE), Instance());
    EXPECT_EQ(GetDlgItem(a, 44), c);
    EXPECT_EQ(SetWindowLong(a, 4, 0x12345678), 0);
    EXPECT_EQ(GetWindowLong(a, 4), 0x12345678);
    EXPECT_EQ(GetWindowWord(a, 6), 0x1234);
    EXPECT_EQ(SetWindowLong(a, 6, 1), 0) << "past the 8 extra bytes";
    EXPECT_EQ(GetWindowLong(a, 6), 0);
    EXPECT_EQ(GetWindowLong(a, -100), 0);
    EXPECT_TRUE(GetWindowLong(c, GWL_STYLE) & WS_CHILD);
}

TEST_F(WinCore, PropertiesByNameWithoutRegardToCaseAndByAtom) {
    HWND a = Make("A");
    EXPECT_TRUE(SetProp(a, "Owner", 11));
    EXPECT_TRUE(SetProp(a, MAKEINTRESOURCE(0xC001), 22));
    EXPECT_EQ(GetProp(a, "OWNER"), 11);
    EXPECT_TRUE(SetProp(a, "owner", 12));  // the same property again
    EXPECT_EQ(GetProp(a, "Owner"), 12);
    EXPECT_EQ(GetProp(a, MAKEINTRESOURCE(0xC001)), 22);
    static std::map<std::string, HANDLE> seen;
    seen.clear();
    EnumProps(a, [](HWND, const char* name, HANDLE v) -> BOOL {
        seen[IS_INTRESOURCE(name) ? "#" + std::to_string(RESOURCE_ID(name)) : std::string(name)] = v;
        return TRUE;
    });
    EXPECT_EQ(seen, (std::map<std::string, HANDLE>{{"#49153", 22}, {"Owner", 12}}));
    EXPECT_EQ(RemoveProp(a, "owner"), 12);
    EXPECT_EQ(GetProp(a, "Owner"), 0);
    EXPECT_EQ(RemoveProp(a, "owner"), 0);
    DestroyWindow(a);
    EXPECT_EQ(GetProp(a, MAKEINTRESOURCE(0xC001)), 0);
    EXPECT_FALSE(SetProp(a, "x", 1));
}

WNDPROC g_before = nullptr;
LRESULT Subclass(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER) return 99;  // kept from the window's own procedure
    return CallWindowProc(g_before, hwnd, m, wp, lp);
}

TEST_F(WinCore, SubclassingTakesMessagesFirstAndPassesTheRestOn) {
    HWND a = Make("A");
    Received().clear();
    g_before = reinterpret_cast<WNDPROC>(SetWindowLong(a, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
    EXPECT_EQ(g_before, wintest::LoggingProc);
    EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 99);
    SendMessage(a, WM_USER + 1, 5, 0);
    EXPECT_EQ(Received(), (std::vector<std::string>{"A USER+1 5"}));
    EXPECT_EQ(GetClassLong(a, GCL_WNDPROC), reinterpret_cast<LONG_PTR>(wintest::LoggingProc));
    HWND b = Make("B");
    EXPECT_EQ(GetWindowLong(b, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(wintest::LoggingProc))
        << "other windows of the class keep the class's procedure";
    SetWindowLong(a, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_before));
    Received().clear();
    SendMessage(a, WM_USER, 0, 0);
    EXPECT_EQ(Received(), (std::vector<std::string>{"A USER 0"}));
}

TEST_F(WinCore, FocusMovesWithKillThenSetAndActivatesTheTopLevelWindow) {
    HWND a = Make("A");
    HWND b = Make("B");
    HWND c = Make("C", b, 1);
    SetFocus(a);
    Received().clear();
    EXPECT_EQ(SetFocus(c), a);
    EXPECT_EQ(GetFocus(), c);
    EXPECT_EQ(GetActiveWindow(), b);
    // Activating B gives it the focus on the way.
    auto h = [](HWND w) { return std::to_string(w); };
    EXPECT_EQ(Received(), (std::vector<std::string>{"A ACTIVATE 0", "B ACTIVATE 1", "A KILLFOCUS " + h(b),
                                                     "B SETFOCUS " + h(a), "B KILLFOCUS " + h(c),
                                                     "C SETFOCUS " + h(b)}));
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), 0) << "the focus goes with the window";
}

TEST_F(WinCore, GlobalMemoryLocksResizesAndFrees) {
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_NE(h, 0);
    EXPECT_EQ(GlobalSize(h), 16u);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[15], 0);
    p[0] = 0xAB;
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h)) << "not locked any more";
    ASSERT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE), h);
    p = static_cast<uint8_t*>(GlobalLock(h));
    EXPECT_EQ(p[0], 0xAB);
    EXPECT_EQ(p[4095], 0);
    GlobalUnlock(h);
    EXPECT_EQ(win::LiveGlobalBlocks(), 1u);
    EXPECT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h) << "no block any more";
    EXPECT_EQ(GlobalAlloc(0, 0x40000000), 0) << "too large";
    EXPECT_EQ(win::LiveGlobalBlocks(), 0u);
}

TEST_F(WinCore, HandlesAreNotGivenOutAgainAtOnce) {
    HWND a = Make("A");
    DestroyWindow(a);
    HWND b = Make("B");
    EXPECT_NE(a, b);
    EXPECT_FALSE(IsWindow(a));
    HGLOBAL g = GlobalAlloc(0, 4);
    EXPECT_EQ(GetWindowLong(g, GWL_STYLE), 0) << "a handle names one kind of object only";
    GlobalFree(g);
}

}  // namespace
