#pragma once
// Test support for the Windows model and the programs over it: a fresh model
// with a scripted desktop per test, and a window class whose procedure logs
// what it gets.
//
//   class MyTest : public wintest::Model {};   // SetUp: fresh model, scripted desktop
//   desktop.Add("click 1"); Loop();            // the script drives the program's loop
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace wintest {

// What the logging windows received, as "NAME MESSAGE wParam lParam".
inline std::vector<std::string>& Received() {
    static std::vector<std::string> r;
    return r;
}

// What a logging window does with a message before it logs it; nullptr: DefWindowProc.
using Reaction = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool& handled)>;
inline Reaction& React() {
    static Reaction r;
    return r;
}

inline std::string Name(HWND hwnd) {
    char text[64];
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

inline std::string MessageName(UINT m) {
    switch (m) {
        case WM_CREATE: return "CREATE";
        case WM_DESTROY: return "DESTROY";
        case WM_NCDESTROY: return "NCDESTROY";
        case WM_TIMER: return "TIMER";
        case WM_PAINT: return "PAINT";
        case WM_COMMAND: return "COMMAND";
        case WM_CLOSE: return "CLOSE";
        case WM_USER: return "USER";
        case WM_USER + 1: return "USER+1";
        case WM_USER + 2: return "USER+2";
        case WM_USER + 3: return "USER+3";
        case WM_SETFOCUS: return "SETFOCUS";
        case WM_KILLFOCUS: return "KILLFOCUS";
        case WM_ACTIVATE: return "ACTIVATE";
        default: return std::to_string(m);
    }
}

// Messages the log leaves out: the ones every window gets while it is made and shown.
inline bool Quiet(UINT m) {
    return m == WM_NCCREATE || m == WM_SIZE || m == WM_MOVE || m == WM_SHOWWINDOW || m == WM_ERASEBKGND ||
           m == WM_GETTEXT || m == WM_GETTEXTLENGTH || m == WM_SETTEXT || m == WM_CTLCOLOR || m == WM_ENABLE ||
           m == WM_INITMENU || m == WM_INITMENUPOPUP || m == WM_MENUSELECT || m == WM_EXITMENULOOP;
}

inline LRESULT LoggingProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
    if (!Quiet(m)) Received().push_back(Name(hwnd) + " " + MessageName(m) + " " + std::to_string(wp));
    if (React()) {
        bool handled = false;
        LRESULT r = React()(hwnd, m, wp, lp, handled);
        if (handled) return r;
    }
    return DefWindowProc(hwnd, m, wp, lp);
}

class Model : public ::testing::Test {
protected:
    void SetUp() override {
        win::ResetModel();
        Received().clear();
        React() = nullptr;
        win::SetDesktop(&desktop);
        WNDCLASS wc;
        wc.lpfnWndProc = LoggingProc;
        wc.hInstance = Instance();
        wc.lpszClassName = "Logging";
        wc.cbWndExtra = 8;
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    void TearDown() override {
        React() = nullptr;
        win::ResetModel();
        win::SetDesktop(nullptr);
    }
    static HINSTANCE Instance() { return 0x7000; }
    HWND Make(const char* name, HWND parent = 0, int id = 0) {
        DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW;
        return CreateWindow("Logging", name, style, 10, 10, 200, 100, parent, HMENU(id), Instance(), nullptr);
    }
    // Runs the program's loop until WM_QUIT; returns its exit code.
    int Loop() {
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return int(msg.wParam);
    }
    // Takes and dispatches what waits (paints included) without waiting.
    static void Settle() {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    win::ScriptedDesktop desktop;
};

}  // namespace wintest
