// A Windows program's start: the desktop of its environment decides whether it
// was started from Windows; then its module, its command line and WinMain.
#include <cstdio>
#include <string>

#include "platform/win/internal.h"

namespace win {
namespace {

int g_argc = 0;
char** g_argv = nullptr;

}  // namespace

int ProgramArgc() { return g_argc; }
char** ProgramArgv() { return g_argv; }

int RunProgram(const ModuleDefinition& module, WinMainFunction winMain, DosPartFunction dosPart, int argc,
               char** argv) {
    std::unique_ptr<Desktop> desktop = DesktopFromEnvironment();
    if (!desktop) {
        if (dosPart) return dosPart(argc, argv);
        std::fputs("This program needs Windows.\n", stdout);
        return 1;
    }
    g_argc = argc;
    g_argv = argv;
    SetDesktop(desktop.get());
    RegisterProgramModule(&module);
    JoinSession();  // a program alone when there is no runtime directory
    const HINSTANCE instance = ProgramInstance();
    std::string commandLine;
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        if (i > 1) commandLine += ' ';
        const std::string a = argv[i];
        if (a.find(' ') != std::string::npos) commandLine += '"' + a + '"';
        else commandLine += a;
    }
    const int code = winMain ? winMain(instance, 0, commandLine.c_str(), SW_SHOWNORMAL) : 0;
    SetDesktop(nullptr);
    return code;
}

}  // namespace win
