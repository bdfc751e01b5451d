#pragma once
// The interception of program starts (libTALVORHK.so): the replacements of
// WinExec and LoadModule. They run inside whichever program starts another,
// decide whether the started file is one the monitor meters, ask the
// monitor's window for the start check, start the program (through the real
// call) or refuse it, and report the started module.
#include <cstdint>

#include "platform/win/win.h"

namespace talvorwn {

// What the replacements know of the monitor.
struct InterceptionState {
    HWND monitor = 0;      // the monitor's window
    int16_t mode = 0;      // kSecure, kNonSecure, kAuditOnly
    bool hasDataset = false;
    char dataset[64] = {};
    char added[36][5] = {};  // added extensions of LoadModule starts
    int16_t addedCount = 0;
};

// The library's module "TALVORHK", exporting MYWINEXEC and MYLOADMODULE.
constexpr const char* kHookModule = "TALVORHK";

// Sets what the replacements use in this program.
void SetInterceptionState(const InterceptionState& state);
const InterceptionState& CurrentInterception();
// Makes every WinExec and LoadModule of this program go through the
// replacements (WinExec first), and takes them out again (LoadModule first).
void InstallInterception();
void RemoveInterception();
bool InterceptionInstalled();

// The replacements, with the signatures of the calls they replace.
UINT MYWINEXEC(const char* commandLine, UINT show);
HINSTANCE MYLOADMODULE(const char* program, LOADPARMS* params);
// The calls themselves, not intercepted.
UINT RealWinExec(const char* commandLine, UINT show);
HINSTANCE RealLoadModule(const char* program, LOADPARMS* params);

// The start is metered by the extension lists: WinExec "EXE", "BAT", "COM",
// "PIF"; LoadModule "EXE", "BIN", "SCR" and the added ones, unless the file
// is a "DLL", "user.exe", has no extension, or is the file a WinExec of this
// program is starting.
bool MeteredByWinExec(const char* fullPath);
bool MeteredByLoadModule(const char* fullPath);

// The full path of a command line's program file (up to the first blank).
void ProgramFullPath(const char* commandLine, char* out, size_t size);

}  // namespace talvorwn
