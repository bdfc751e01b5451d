#pragma once
// The Windows 3.1 model: the interfaces the Windows programs use, over a
// desktop that tests script and that runs headless without a display.
//
// libkuvwin.so holds one model per process, shared by the program and every
// library it loads, together with the DOS layer and the workstation profile
// they run on.
#include "platform/win/constants.h"
#include "platform/win/controls.h"
#include "platform/win/desktop.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/kernel.h"
#include "platform/win/profile.h"
#include "platform/win/resources.h"
#include "platform/win/secret.h"
#include "platform/win/session.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

namespace win {

// ---- A Windows program's start ------------------------------------------------------------
using WinMainFunction = int (*)(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
using DosPartFunction = int (*)(int argc, char** argv);

// The program was started from Windows when KUV_DESKTOP names a desktop: then
// its module is registered, the program joins the session, the desktop is set,
// and WinMain runs with the previous instance (another program of the session
// running the same module that came into the session first, 0 when none; as
// in Windows, WinMain starts once that one has taken messages, and the classes
// it registered serve this program too), the command
// line (the arguments after the program's name joined by blanks, one holding a
// blank in double quotes) and SW_SHOWNORMAL; the arguments themselves stay
// available through ProgramArgc and ProgramArgv. Otherwise the DOS part runs
// with the arguments, or, without one, "This program needs Windows." goes to
// the standard output stream and the exit code is 1.
int RunProgram(const ModuleDefinition& module, WinMainFunction winMain, DosPartFunction dosPart, int argc,
               char** argv);
int ProgramArgc();
char** ProgramArgv();

// ---- The model's clock --------------------------------------------------------------------
// Milliseconds since the model started, unless tests run it by hand.
void UseManualClock(DWORD start);
void AdvanceClock(DWORD ms);
void UseSystemClock();
bool ClockIsManual();
// How many times as fast as real time the system clock runs (KUV_CLOCK_SPEED, 1 by default).
DWORD ClockSpeed();

// ---- Tests ------------------------------------------------------------------------------------
// A fresh model: no windows, posted messages, timers, hooks, menus, drawing
// objects, global blocks or open files; the program's own classes and the
// tasks it started are forgotten (the tasks keep running); the built-in
// classes stay.
void ResetModel();
// Counts of what a program must give back.
size_t LiveGlobalBlocks();
size_t LiveWindows();
size_t LiveGdiObjects();
// Paints a top-level window as the interactive desktop shows it into a PNG
// file; false when this build has no interactive desktop.
bool PaintWindowImage(HWND top, const std::string& path);

}  // namespace win
