// StartProgram: a job's command started as a program, never through a shell.
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "netlib/krtl/krtl.h"
#include "platform/dos/dos.h"

namespace {

constexpr size_t kCommandLimit = 127;  // the job record's field holds 128 bytes

}  // namespace

UINT StartProgram(const char* command, const char* programText) {
    if (!command) return 2;
    // A command from a record may lack its NUL: no more than the field holds is taken.
    const std::string line(command, strnlen(command, kCommandLimit));
    if (line.find_first_not_of(" \t") == std::string::npos) return 2;
    const std::string directory = programText ? std::string(programText, strnlen(programText, kCommandLimit)) : "";
    int back = -1;
    if (!directory.empty()) {
        const std::string host = dos::HostPath(directory);
        if (host.empty() || !dos::IsDirectory(directory)) return 3;
        back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (back < 0 || ::chdir(host.c_str()) != 0) {
            if (back >= 0) ::close(back);
            return 3;
        }
    }
    // WinExec splits the line into its argument vector by the DOS rules.
    const UINT result = WinExec(line.c_str(), SW_SHOWNORMAL);
    if (back >= 0) {
        if (::fchdir(back) != 0) {
        }
        ::close(back);
    }
    return result;
}
