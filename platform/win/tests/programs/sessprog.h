#pragma once
// What the session's tests and their test program agree on: the messages the
// program's window answers and the buffer they carry.
#include <cstdint>

#include "platform/win/win.h"

namespace sessiontest {

struct Echo {
    char text[32];
    int32_t n;
};
static_assert(sizeof(Echo) == 36);

constexpr UINT kEcho = WM_USER + 1;       // text upper-cased, n doubled; answers 42 + n
constexpr UINT kBounce = WM_USER + 2;     // sends kBounced with the buffer to the window titled "SessTest"; answers its answer + 1
constexpr UINT kBounced = WM_USER + 3;    // answered by the tests' own window
constexpr UINT kHang = WM_USER + 4;       // sleeps wParam seconds without taking messages; answers 7
constexpr UINT kShared = WM_USER + 5;     // wParam a shared block: its text becomes "seen:TEXT"; answers its size
constexpr UINT kFree = WM_USER + 6;       // wParam a shared block: frees it; answers 1 when it was freed
constexpr UINT kWalk = WM_USER + 7;       // writes the task walk to the program's file; answers the number of tasks
constexpr UINT kExec = WM_USER + 8;       // lParam a text: WinExec of it; answers its result
constexpr UINT kBusy = WM_USER + 9;       // takes messages for wParam ms (as a dialog does); answers 9
constexpr UINT kPosted = WM_USER + 10;    // posted: writes "posted WPARAM" to the program's file
constexpr UINT kReplace = WM_USER + 11;   // replaces LoadModule by SESSREPL's MYLOADMODULE; answers 1 when it did
constexpr UINT kLoad = WM_USER + 12;      // lParam a text: LoadModule of it; answers its result

}  // namespace sessiontest
