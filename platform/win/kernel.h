#pragma once
// Global memory, files, modules and tasks.
//
// A module is a program or a library with its name (the file's base name,
// upper case), its resources and its exports; an instance is one running copy
// of it, a task one running program. The task walk sees this program's own
// task and the programs it started that still run (in a session, every task
// of the session: session.h). Program starts take an
// argument vector and never go through a shell; WinExec splits its command
// line by the DOS C runtime's rules.
#include <string>
#include <vector>

#include "platform/win/resources.h"

// ---- Global memory -----------------------------------------------------------------------
HGLOBAL GlobalAlloc(UINT flags, DWORD size);  // 0 on failure; GMEM_ZEROINIT clears the block
HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD size, UINT flags);
void* GlobalLock(HGLOBAL block);  // nullptr for a handle that is no block
BOOL GlobalUnlock(HGLOBAL block); // TRUE while the block stays locked
HGLOBAL GlobalFree(HGLOBAL block);  // 0 when freed, the handle when it is no block
DWORD GlobalSize(HGLOBAL block);
UINT GlobalFlags(HGLOBAL block);  // the lock count in the low byte

// ---- Files (DOS paths) --------------------------------------------------------------------------
HFILE _lopen(const char* path, int mode);  // OF_READ, OF_WRITE, OF_READWRITE (sharing flags accepted)
HFILE _lcreat(const char* path, int attributes);
UINT _lread(HFILE file, void* buffer, UINT count);   // bytes read, (UINT)-1 on an error
UINT _lwrite(HFILE file, const void* buffer, UINT count);
LONG _llseek(HFILE file, LONG offset, int origin);   // the new position, -1 on an error
HFILE _lclose(HFILE file);                           // 0, or HFILE_ERROR

// ---- Modules and libraries ------------------------------------------------------------------
HMODULE GetModuleHandle(const char* name);  // name or path; nullptr: the program's own
int GetModuleFileName(HINSTANCE instanceOrModule, char* out, int size);
int GetModuleUsage(HINSTANCE instanceOrModule);
// Loads lib<NAME>.so (found beside the model's library, beside the program, or
// by the system's search); returns its instance, or an error number of 32 or less.
HINSTANCE LoadLibrary(const char* name);
void FreeLibrary(HINSTANCE library);
// By name, or by ordinal with MAKEINTRESOURCE; nullptr when the module exports no such entry.
FARPROC GetProcAddress(HINSTANCE instanceOrModule, const char* nameOrOrdinal);
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);

// ---- Tasks ----------------------------------------------------------------------------------------
struct LOADPARMS {
    WORD segEnv = 0;                    // 0: the program's environment
    const char* lpszCmdLine = nullptr;  // the command tail, its first byte its length
    const UINT* lpShow = nullptr;       // 2, then the show command
    const UINT* lpReserved = nullptr;
};

// The started program's instance (above 32), or 0 out of resources, 2 program
// not found, 3 directory not found, 11 not a program.
UINT WinExec(const char* commandLine, UINT show);
HINSTANCE LoadModule(const char* program, LOADPARMS* params);
HTASK GetCurrentTask();
BOOL IsTask(HTASK task);

constexpr int MAX_MODULE_NAME = 9;
struct TASKENTRY {
    DWORD dwSize = 40;  // must be 40
    HTASK hTask = 0;
    HTASK hTaskParent = 0;
    HINSTANCE hInst = 0;
    HMODULE hModule = 0;
    WORD wSS = 0;
    WORD wSP = 0;
    WORD wStackTop = 0;
    WORD wStackMinimum = 0;
    WORD wStackBottom = 0;
    WORD wcEvents = 0;
    HANDLE hQueue = 0;
    char szModule[MAX_MODULE_NAME + 1] = {};
    WORD wPSPOffset = 0;
    HANDLE hNext = 0;
};
static_assert(sizeof(TASKENTRY) == 40 && offsetof(TASKENTRY, szModule) == 26 && offsetof(TASKENTRY, hNext) == 38);
BOOL TaskFirst(TASKENTRY* entry);
BOOL TaskNext(TASKENTRY* entry);

namespace win {

// ---- A program's module -----------------------------------------------------------------------
struct ExportEntry {
    const char* name = nullptr;
    WORD ordinal = 0;
    FARPROC proc = nullptr;
};

struct ModuleDefinition {
    const char* name = nullptr;  // "KRTL"
    std::vector<ExportEntry> exports = {};
    const ResourceTable* resources = nullptr;
};

// Registers a library's module when its shared object loads (a static object of
// the library calls it); LoadLibrary then finds it by name.
bool RegisterLibraryModule(const ModuleDefinition* module);
// Makes this process's program the module given (its exports and resources)
// and returns the program's instance. Without it the program's module is named
// after its file and has neither.
HINSTANCE RegisterProgramModule(const ModuleDefinition* module);
HINSTANCE ProgramInstance();

// ---- Program starts -----------------------------------------------------------------------------
// Starts a program with the argument vector (argv[0] a DOS program name or a
// path), in the directory given ("" the current one); returns what WinExec returns.
UINT StartTask(const std::vector<std::string>& argv, const std::string& directory, UINT show);
// WinExec and LoadModule go through replaceable entries; nullptr restores the model's own.
using WinExecEntry = UINT (*)(const char* commandLine, UINT show);
using LoadModuleEntry = HINSTANCE (*)(const char* program, LOADPARMS* params);
void SetWinExecEntry(WinExecEntry entry);
void SetLoadModuleEntry(LoadModuleEntry entry);
UINT DefaultWinExec(const char* commandLine, UINT show);
HINSTANCE DefaultLoadModule(const char* program, LOADPARMS* params);
// The process id of a started task's program (0 for none), for tests.
int TaskProcessId(HINSTANCE instance);

}  // namespace win
