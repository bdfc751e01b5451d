// A Windows program of the session for the monitor's tests: starts a program
// through WinExec or LoadModule (and stays until it ends, as the program that
// started it), or sends the monitor's window a message.
//   session_program exec COMMAND | loadmodule PATH | close | endsession
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/win/win.h"

namespace {

const win::ModuleDefinition kModule = {"SESSPROG", {}, nullptr};

bool Running(HINSTANCE instance) {
    TASKENTRY t;
    for (BOOL more = TaskFirst(&t); more; more = TaskNext(&t))
        if (t.hInst == instance) return true;
    return false;
}

void Report(UINT result) {
    std::printf("%s\n", result > 32 ? "started" : std::to_string(result).c_str());
    std::fflush(stdout);
    for (int i = 0; result > 32 && i < 1000 && Running(HINSTANCE(result)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int Main(HINSTANCE, HINSTANCE, const char*, int) {
    const int argc = win::ProgramArgc();
    char** argv = win::ProgramArgv();
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "exec" && argc > 2) {
        Report(WinExec(argv[2], SW_SHOWNORMAL));
        return 0;
    }
    if (what == "loadmodule" && argc > 2) {
        LOADPARMS params;
        Report(UINT(LoadModule(argv[2], &params)));
        return 0;
    }
    const HWND monitor = FindWindow("TALVORWN", nullptr);
    std::printf("%s\n", monitor ? "monitor" : "none");
    if (!monitor) return 1;
    if (what == "close") PostMessage(monitor, WM_CLOSE, 0, 0);
    else if (what == "endsession") SendMessage(monitor, WM_ENDSESSION, 1, 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return win::RunProgram(kModule, Main, nullptr, argc, argv); }
