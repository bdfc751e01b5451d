// The session tests' replacement of WinExec (libSESSREPL.so, export MYWINEXEC):
// each call is written to sessrepl.log in the runtime directory as "PID
// COMMAND"; a command that begins with "refuse" is refused (2), any other is
// started with WinExec, which inside the replacement is the model's own; and
// the same for LoadModule (MYLOADMODULE, written "PID load PROGRAM").
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/win/win.h"
#include "platform/workstation/workstation.h"

namespace {

UINT MyWinExec(const char* commandLine, UINT show) {
    const std::string line = commandLine ? commandLine : "";
    if (FILE* f = std::fopen((ws::RuntimeDir() + "/sessrepl.log").c_str(), "a")) {
        std::fprintf(f, "%d %s\n", int(::getpid()), line.c_str());
        std::fclose(f);
    }
    if (line.compare(0, 6, "refuse") == 0) return 2;
    return WinExec(commandLine, show);
}

HINSTANCE MyLoadModule(const char* program, LOADPARMS* params) {
    const std::string name = program ? program : "";
    if (FILE* f = std::fopen((ws::RuntimeDir() + "/sessrepl.log").c_str(), "a")) {
        std::fprintf(f, "%d load %s\n", int(::getpid()), name.c_str());
        std::fclose(f);
    }
    if (name.compare(0, 6, "refuse") == 0) return 2;
    return LoadModule(program, params);
}

const win::ModuleDefinition kModule = {
    "SESSREPL",
    {{"MYWINEXEC", 1, reinterpret_cast<FARPROC>(&MyWinExec)},
     {"MYLOADMODULE", 2, reinterpret_cast<FARPROC>(&MyLoadModule)}},
    nullptr,
};

const bool kRegistered = win::RegisterLibraryModule(&kModule);

}  // namespace
