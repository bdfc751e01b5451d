// The replacements of WinExec and LoadModule. Each start of a metered file
// asks the monitor's window (MM_CHECKSTART); an allowed start of a metered
// program is registered (MM_REGISTERRUN) and its module reported
// (MM_ADDMODULE) so that the monitor sees it end.
#include "agents/monitor/intercept.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "agents/monitor/monitor.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/workstation/workstation.h"

namespace talvorwn {
namespace {

InterceptionState gState;
bool gOwnState = false;  // set in this program (the monitor's)
bool gInstalled = false;
// The full path a WinExec of this program is starting (its own LoadModule of
// the same file is not checked again).
std::string gWinExecRunning;

const win::ModuleDefinition kHooks = {
    kHookModule,
    {{"MYWINEXEC", 2, reinterpret_cast<FARPROC>(&MYWINEXEC)},
     {"MYLOADMODULE", 3, reinterpret_cast<FARPROC>(&MYLOADMODULE)}},
    nullptr,
};
const bool gRegistered = win::RegisterLibraryModule(&kHooks);

// The file name after the last '\' (or '/').
const char* FileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

// The extension after the last '.' of the file name; nullptr when there is none.
const char* Extension(const char* path) {
    const char* dot = std::strrchr(FileName(path), '.');
    return dot ? dot + 1 : nullptr;
}

bool InList(const char* ext, const char* const* list, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (strcasecmp(ext, list[i]) == 0) return true;
    return false;
}

HWND Monitor() {
    if (gState.monitor && IsWindow(gState.monitor)) return gState.monitor;
    return FindWindow(kClassName, nullptr);
}

// The monitor's settings for the programs of the session, in the runtime
// directory while the replacements are in place.
std::string StateFile() {
    const std::string dir = ws::RuntimeDir();
    return dir.empty() ? "" : dir + "/talvorwn.state";
}

bool WriteState() {
    const std::string name = StateFile();
    if (name.empty()) return false;
    HFILE f = _lcreat(name.c_str(), 0);
    if (f == HFILE_ERROR) return false;
    const bool whole = _lwrite(f, &gState, sizeof gState) == sizeof gState;
    _lclose(f);
    return whole;
}

// In a program other than the monitor: the state the monitor wrote, checked
// before use (a file of another size, or texts without their NUL, is none).
InterceptionState ReadState() {
    InterceptionState st;
    const std::string name = StateFile();
    if (name.empty()) return st;
    HFILE f = _lopen(name.c_str(), OF_READ);
    if (f == HFILE_ERROR) return st;
    InterceptionState read;
    char extra = 0;
    const bool whole = _lread(f, &read, sizeof read) == sizeof read && _lread(f, &extra, 1) == 0;
    _lclose(f);
    if (!whole || read.addedCount < 0 || read.addedCount > 36 ||
        strnlen(read.dataset, sizeof read.dataset) == sizeof read.dataset)
        return st;
    for (auto& e : read.added)
        if (strnlen(e, sizeof e) == sizeof e) return st;
    if (read.mode < 0 || read.mode > 2) return st;
    read.monitor = 0;
    return read;
}

// What this start knows of the monitor: the monitor's own state in its
// program, the state file in the others.
const InterceptionState& State() {
    static InterceptionState other;
    if (gOwnState) return gState;
    other = ReadState();
    return other;
}

LRESULT Send(UINT message, WPARAM wParam, void* buffer, size_t size) {
    HWND monitor = Monitor();
    if (!monitor) return 0;
    return win::SendMessageBuffer(monitor, message, wParam, buffer, size);
}

// Registers an allowed start of a metered program; a registration that could
// not write the in-use record gives the counted copy back.
void Register(RunningAppNotice& notice, const StartCheckRequest& request, const InterceptionState& st) {
    std::memset(&notice, 0, sizeof notice);
    notice.applicationId = request.applicationId;
    CopyText(notice.dataset, sizeof notice.dataset, st.dataset);
    CopyText(notice.projectCode, sizeof notice.projectCode,
             std::string_view(request.projectCode, strnlen(request.projectCode, sizeof request.projectCode)));
    if (Send(MM_REGISTERRUN, 0, &notice, sizeof notice) == 0)
        Send(MM_RELEASECOPY, WPARAM(notice.applicationId & 0xFFFF), &notice, sizeof notice);
}

void ReportModule(RunningAppNotice& notice, HINSTANCE instance) {
    if (GetModuleUsage(instance) == 0) return;
    GetModuleFileName(instance, notice.module, int(sizeof notice.module));
    notice.instance = instance;
    Send(MM_ADDMODULE, 0, &notice, sizeof notice);
}

bool Tracked(const StartCheckRequest& request, const InterceptionState& st) {
    return st.hasDataset && request.applicationId != 0;
}

}  // namespace

void SetInterceptionState(const InterceptionState& state) {
    gState = state;
    gOwnState = true;
}
const InterceptionState& CurrentInterception() { return gState; }

// In a session every program's starts go through the library's exports;
// a program alone replaces only its own.
void InstallInterception() {
    (void)gRegistered;
    if (win::InSession() && WriteState() &&
        win::SetSessionReplacement("WinExec", kHookModule, "MYWINEXEC")) {
        if (!win::SetSessionReplacement("LoadModule", kHookModule, "MYLOADMODULE"))
            win::SetLoadModuleEntry(&MYLOADMODULE);
    } else {
        win::SetWinExecEntry(&MYWINEXEC);
        win::SetLoadModuleEntry(&MYLOADMODULE);
    }
    gInstalled = true;
}

void RemoveInterception() {
    win::RemoveSessionReplacement("LoadModule");
    win::SetLoadModuleEntry(nullptr);
    win::RemoveSessionReplacement("WinExec");
    win::SetWinExecEntry(nullptr);
    const std::string name = StateFile();
    if (!name.empty()) dos::RemoveFile(name);
    gInstalled = false;
}

bool InterceptionInstalled() { return gInstalled; }

UINT RealWinExec(const char* commandLine, UINT show) { return win::DefaultWinExec(commandLine, show); }
HINSTANCE RealLoadModule(const char* program, LOADPARMS* params) { return win::DefaultLoadModule(program, params); }

void ProgramFullPath(const char* commandLine, char* out, size_t size) {
    std::string line = commandLine ? commandLine : "";
    size_t start = line.find_first_not_of(' ');
    line = start == std::string::npos ? "" : line.substr(start);
    std::string file = line.substr(0, line.find(' '));
    // As the parse of a file name gives it: the DOS form in capitals.
    std::string full = file.empty() ? "" : dos::FullPath(file);
    for (char& c : full)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    CopyText(out, size, full.empty() ? file : full);
}

bool MeteredByWinExec(const char* fullPath) {
    static const char* const kList[] = {"EXE", "BAT", "COM", "PIF"};
    const char* ext = Extension(fullPath);
    return ext && InList(ext, kList, 4);
}

namespace {

bool MeteredByLoadModule(const char* fullPath, const InterceptionState& st) {
    static const char* const kList[] = {"EXE", "BIN", "SCR"};
    const char* ext = Extension(fullPath);
    if (!ext || !*ext || strcasecmp(ext, "DLL") == 0) return false;
    if (!gWinExecRunning.empty() && gWinExecRunning == fullPath) return false;
    if (strcasecmp(FileName(fullPath), "user.exe") == 0) return false;
    if (InList(ext, kList, 3)) return true;
    for (int i = 0; i < st.addedCount && i < 36; ++i)
        if (strcasecmp(ext, st.added[i]) == 0) return true;
    return false;
}

}  // namespace

bool MeteredByLoadModule(const char* fullPath) { return MeteredByLoadModule(fullPath, State()); }

UINT MYWINEXEC(const char* commandLine, UINT show) {
    StartCheckRequest request;
    std::memset(&request, 0, sizeof request);
    ProgramFullPath(commandLine, request.path, sizeof request.path);
    if (!MeteredByWinExec(request.path)) return RealWinExec(commandLine, show);

    const InterceptionState st = State();
    const std::string full = request.path;
    request.winExec = 1;
    if (Send(MM_CHECKSTART, 0, &request, sizeof request) == 0) {
        // Audit only lets a refused start go on, registering nothing.
        if (st.mode == kAuditOnly) return RealWinExec(commandLine, show);
        return 2;
    }
    RunningAppNotice notice;
    std::memset(&notice, 0, sizeof notice);
    if (Tracked(request, st)) Register(notice, request, st);
    gWinExecRunning = full;
    const UINT result = RealWinExec(commandLine, show);
    gWinExecRunning.clear();
    if (result >= 32 && Tracked(request, st)) ReportModule(notice, HINSTANCE(result));
    return result;
}

HINSTANCE MYLOADMODULE(const char* program, LOADPARMS* params) {
    StartCheckRequest request;
    std::memset(&request, 0, sizeof request);
    ProgramFullPath(program, request.path, sizeof request.path);
    const InterceptionState st = State();
    if (!MeteredByLoadModule(request.path, st)) return RealLoadModule(program, params);

    request.winExec = 0;
    if (Send(MM_CHECKSTART, 0, &request, sizeof request) == 0) {
        if (st.mode == kAuditOnly) return RealLoadModule(program, params);
        return 2;
    }
    RunningAppNotice notice;
    std::memset(&notice, 0, sizeof notice);
    if (Tracked(request, st)) Register(notice, request, st);
    const HINSTANCE result = RealLoadModule(program, params);
    if (result > 31 && Tracked(request, st)) ReportModule(notice, result);
    return result;
}

}  // namespace talvorwn
