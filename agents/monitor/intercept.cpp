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

namespace talvorwn {
namespace {

InterceptionState gState;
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

// Registers an allowed start of a metered program; a registration that could
// not write the in-use record gives the counted copy back.
void Register(RunningAppNotice& notice, const StartCheckRequest& request) {
    std::memset(&notice, 0, sizeof notice);
    notice.applicationId = request.applicationId;
    CopyText(notice.dataset, sizeof notice.dataset, gState.dataset);
    CopyText(notice.projectCode, sizeof notice.projectCode, std::string_view(request.projectCode, strnlen(request.projectCode, sizeof request.projectCode)));
    if (SendMessage(Monitor(), MM_REGISTERRUN, 0, reinterpret_cast<LPARAM>(&notice)) == 0)
        SendMessage(Monitor(), MM_RELEASECOPY, WPARAM(notice.applicationId & 0xFFFF), reinterpret_cast<LPARAM>(&notice));
}

void ReportModule(RunningAppNotice& notice, HINSTANCE instance) {
    if (GetModuleUsage(instance) == 0) return;
    GetModuleFileName(instance, notice.module, int(sizeof notice.module));
    notice.instance = instance;
    SendMessage(Monitor(), MM_ADDMODULE, 0, reinterpret_cast<LPARAM>(&notice));
}

bool Tracked(const StartCheckRequest& request) { return gState.hasDataset && request.applicationId != 0; }

}  // namespace

void SetInterceptionState(const InterceptionState& state) { gState = state; }
const InterceptionState& CurrentInterception() { return gState; }

void InstallInterception() {
    (void)gRegistered;
    win::SetWinExecEntry(&MYWINEXEC);
    win::SetLoadModuleEntry(&MYLOADMODULE);
    gInstalled = true;
}

void RemoveInterception() {
    win::SetLoadModuleEntry(nullptr);
    win::SetWinExecEntry(nullptr);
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
    std::string full = file.empty() ? "" : dos::FullPath(file);
    CopyText(out, size, full.empty() ? file : full);
}

bool MeteredByWinExec(const char* fullPath) {
    static const char* const kList[] = {"EXE", "BAT", "COM", "PIF"};
    const char* ext = Extension(fullPath);
    return ext && InList(ext, kList, 4);
}

bool MeteredByLoadModule(const char* fullPath) {
    static const char* const kList[] = {"EXE", "BIN", "SCR"};
    const char* ext = Extension(fullPath);
    if (!ext || !*ext || strcasecmp(ext, "DLL") == 0) return false;
    if (!gWinExecRunning.empty() && gWinExecRunning == fullPath) return false;
    if (strcasecmp(FileName(fullPath), "user.exe") == 0) return false;
    if (InList(ext, kList, 3)) return true;
    for (int i = 0; i < gState.addedCount && i < 36; ++i)
        if (strcasecmp(ext, gState.added[i]) == 0) return true;
    return false;
}

UINT MYWINEXEC(const char* commandLine, UINT show) {
    StartCheckRequest request;
    std::memset(&request, 0, sizeof request);
    ProgramFullPath(commandLine, request.path, sizeof request.path);
    if (!MeteredByWinExec(request.path)) return RealWinExec(commandLine, show);

    const std::string full = request.path;
    request.winExec = 1;
    if (SendMessage(Monitor(), MM_CHECKSTART, 0, reinterpret_cast<LPARAM>(&request)) == 0) {
        // Audit only lets a refused start go on, registering nothing.
        if (gState.mode == kAuditOnly) return RealWinExec(commandLine, show);
        return 2;
    }
    RunningAppNotice notice;
    std::memset(&notice, 0, sizeof notice);
    if (Tracked(request)) Register(notice, request);
    gWinExecRunning = full;
    const UINT result = RealWinExec(commandLine, show);
    gWinExecRunning.clear();
    if (result >= 32 && Tracked(request)) ReportModule(notice, HINSTANCE(result));
    return result;
}

HINSTANCE MYLOADMODULE(const char* program, LOADPARMS* params) {
    StartCheckRequest request;
    std::memset(&request, 0, sizeof request);
    ProgramFullPath(program, request.path, sizeof request.path);
    if (!MeteredByLoadModule(request.path)) return RealLoadModule(program, params);

    request.winExec = 0;
    if (SendMessage(Monitor(), MM_CHECKSTART, 0, reinterpret_cast<LPARAM>(&request)) == 0) {
        if (gState.mode == kAuditOnly) return RealLoadModule(program, params);
        return 2;
    }
    RunningAppNotice notice;
    std::memset(&notice, 0, sizeof notice);
    if (Tracked(request)) Register(notice, request);
    const HINSTANCE result = RealLoadModule(program, params);
    if (result > 31 && Tracked(request)) ReportModule(notice, result);
    return result;
}

}  // namespace talvorwn
