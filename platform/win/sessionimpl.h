#pragma once
// Shared between the model's files and the session: the registry of the
// session and the calls through which windows, messages, memory, modules and
// tasks reach the other programs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/internal.h"

namespace win::session {

// ---- The registry (registry.cpp) ------------------------------------------------------------
struct ProcessEntry {
    int pid = 0;
    uint64_t start = 0;  // the process's start time, so that a reused pid is another process
};
struct TaskRecord {
    HTASK task = 0;
    HINSTANCE instance = 0;
    HMODULE module = 0;
    HTASK parent = 0;
    ProcessEntry process;
    bool ready = false;      // it has taken messages (or ended its start): a later instance may start
    std::string moduleName;  // filled in by Tasks(), not stored
};
struct ModuleRecord {
    HMODULE module = 0;
    std::string name;  // upper case, no extension
    std::string path;
};
struct WindowRecord {
    HWND window = 0;  // the session's handle
    HWND local = 0;   // the owner's own
    ProcessEntry process;
    std::string className;
    std::string title;
};
struct SharedRecord {
    HGLOBAL block = 0;
    DWORD size = 0;
    ProcessEntry process;
};
struct ReplacementRecord {
    std::string function;  // "WinExec", "LoadModule"
    std::string module;
    std::string exportName;
    std::string path;      // the library's file
    ProcessEntry process;
};
// A window class of a program module, as its later instances rebuild it: the
// procedure by its place in its file, the icon and the menu by resource name.
struct ClassRecord {
    HMODULE module = 0;
    std::string name;
    uint32_t style = 0;
    uint32_t classExtra = 0;
    uint32_t windowExtra = 0;
    std::string procFile;  // the file holding the procedure ("" for the program's executable)
    std::string procId;    // that file's device and inode, "DEV:INO"
    uint64_t procOffset = 0;
    std::string icon;      // "" none, "#N" or a name of the module's icons, "@N" a system icon
    uint32_t cursor = 0;   // a system cursor's id, 0 for none
    std::string brush;     // "" none, "sN" a stock object, "cRRGGBB" a solid colour, "vN" a colour number plus 1
    std::string menu;      // "" none, "#N" or a menu name
    ProcessEntry process;  // who registered it (it stays while the module has tasks)
};
struct Registry {
    HANDLE next = kFirstSessionHandle;
    std::vector<ProcessEntry> processes;  // programs that serve messages
    std::vector<TaskRecord> tasks;
    std::vector<ModuleRecord> modules;
    std::vector<WindowRecord> windows;
    std::vector<SharedRecord> shared;
    std::vector<ReplacementRecord> replacements;
    std::vector<ClassRecord> classes;

    HANDLE Allocate();  // a session handle no entry uses, 0 when none is left
    const ModuleRecord* Module(HMODULE module) const;
    const ModuleRecord* ModuleNamed(const std::string& name) const;
    // The module of that name, made when there is none (0 when no handle is left).
    HMODULE ModuleFor(const std::string& name, const std::string& path);
    void DropUnusedModules();  // with their classes
};

// Runs change on the registry under the session's lock, after the entries of
// dead processes are dropped, and writes it back. False when the runtime
// directory or its lock cannot be had.
bool Change(const std::function<void(Registry&)>& change);
// Reads it the same way (dead entries dropped and written back).
bool Read(const std::function<void(const Registry&)>& read);
// Whether the process is the one the entry names, and alive.
bool Alive(const ProcessEntry& p);
ProcessEntry Self();
ProcessEntry ProcessOf(int pid);  // pid 0 when no such live process
// Files of the session in the runtime directory.
std::string Dir();
std::string SocketPath(int pid);
std::string SharedPath(HGLOBAL block);
// Text form of the registry, for tests that write a bad one.
std::string RegistryPath();

// ---- The program's place in it (session.cpp) ----------------------------------------------------
bool Active();
// Registers a started program's task (host: its executable); fills in the session handles
// of its task, instance and module, and the module's name and file.
bool RegisterStarted(int pid, const std::string& host, HTASK& task, HINSTANCE& instance, HMODULE& module,
                     std::string& moduleName, std::string& modulePath);
std::vector<TaskRecord> Tasks();
// The instance of another program of the session running this program's module
// that came into the session before it, 0 when none. As in Windows, a later
// instance starts once that one has taken messages (or ended): this waits for
// it, up to kPreviousStartMs.
constexpr int kPreviousStartMs = 15000;
HINSTANCE PreviousInstance();
// The program has taken messages: its later instances may start.
void MarkReady();
bool IsTask(HTASK task);
// Program modules of the session.
HMODULE FindModule(const std::string& name);
bool ModuleUsage(HANDLE instanceOrModule, int& usage);  // false: no task or module of the session
bool ModuleFileName(HANDLE instanceOrModule, std::string& path);
std::string ModuleNameOf(HMODULE module);
// The replacement in force for WinExec or LoadModule, nullptr when none (or inside one).
WinExecEntry WinExecReplacement();
LoadModuleEntry LoadModuleReplacement();
// Marks a replacement's call, so that the starts it makes are the model's own.
struct ReplacementCall {
    ReplacementCall();
    ~ReplacementCall();
};

// ---- The module's window classes (classes.cpp) ---------------------------------------------------
// A class the program registered for its own instance serves the later
// instances of its module, until the program unregisters it or the module's
// last task ends.
void PublishClass(const detail::WindowClass& c);
void WithdrawClass(const std::string& name);
// The module's class of that name as an earlier instance registered it, rebuilt
// for this program's instance; false when there is none or it cannot be rebuilt.
bool ModuleClass(const char* name, WNDCLASS& out, std::string& className, std::string& menuName);

// ---- Windows and messages (messaging.cpp) --------------------------------------------------------
void WindowCreated(HWND hwnd);
void WindowDestroyed(HWND hwnd);
void WindowRetitled(HWND hwnd);
void ForgetWindows();
HWND FindWindow(const char* className, const char* windowName);
bool IsRemote(HWND hwnd);  // a window of another program of the session
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendBuffer(HWND hwnd, UINT message, WPARAM wParam, void* buffer, size_t size, bool text);
BOOL Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Serves what other programs sent, without waiting.
void Pump();
// The descriptor that becomes readable when another program sends; -1 without a session.
int WakeDescriptor();
// Around a wait for input: a program that waits is not hung.
void Waiting(bool waiting);
bool StartServing();
void StopServing();

// ---- Shared global memory (shared.cpp) ----------------------------------------------------------
HGLOBAL AllocShared(UINT flags, DWORD size);
detail::GlobalBlock* AttachShared(HGLOBAL block);  // another program's block, mapped here
bool ResizeShared(detail::GlobalBlock* block, HGLOBAL handle, DWORD size);
void FreeShared(HGLOBAL block);
// False when another program freed it; follows a change of its size.
bool SharedRefresh(detail::GlobalBlock* block, HGLOBAL handle);
void DropOwnShared();

}  // namespace win::session
