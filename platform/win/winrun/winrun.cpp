// winrun: starts a program in the user's Windows session, as the Run command of
// the Program Manager did: the arguments are the command line, started with
// WinExec in the session, so that whatever replaces WinExec there (the
// metering monitor) sees the start. The exit code is 0 when the program
// started, else WinExec's error number (2 not found, 3 no such directory,
// 11 not a program, 8 out of resources), and 1 without a session.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/win.h"

namespace {

const win::ModuleDefinition kModule = {"WINRUN", {}, nullptr};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: winrun PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    // The programs it starts run on a desktop as its own: the environment's, else the headless one.
    if (!std::getenv("KUV_DESKTOP") || !*std::getenv("KUV_DESKTOP")) ::setenv("KUV_DESKTOP", "headless", 1);
    std::unique_ptr<win::Desktop> desktop = win::DesktopFromEnvironment();
    if (desktop) win::SetDesktop(desktop.get());
    win::RegisterProgramModule(&kModule);
    if (!win::JoinSession()) {
        std::fputs("winrun: no Windows session (the runtime directory cannot be used)\n", stderr);
        return 1;
    }
    std::string line;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i > 1) line += ' ';
        line += a.find_first_of(" \t") != std::string::npos ? '"' + a + '"' : a;
    }
    const UINT result = WinExec(line.c_str(), SW_SHOWNORMAL);
    win::LeaveSession();
    win::SetDesktop(nullptr);
    if (result >= 32) return 0;
    std::fprintf(stderr, "winrun: cannot start '%s' (%u)\n", line.c_str(), result);
    return result == 0 ? 8 : int(result);
}
