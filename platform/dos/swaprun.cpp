// The swap-run facility over a plain program start with a current directory.
#include "platform/dos/swaprun.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/dos.h"

extern char** environ;

namespace dos {
namespace {

int16_t g_options[kSwapOptionCount] = {};
int16_t g_exitLevel = 0;

constexpr size_t kMaxTail = 126;

bool HasDirOrDrive(const std::string& p) {
    return p.find_first_of("\\/") != std::string::npos || (p.size() >= 2 && p[1] == ':');
}

bool IsHostDirectory(const std::string& host) {
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host form of a path, made absolute against the current directory.
std::string Absolute(const std::string& host) {
    if (host.empty() || host[0] == '/') return host;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return "";
    std::string base = cwd;
    return base + (base.back() == '/' ? "" : "/") + host;
}

// Starts the program with the directory as its current one and waits for it.
// False when it could not be started; level is then -1, else the exit level
// (-1 when the child did not end normally).
bool StartIn(const std::string& hostProgram, const std::string& hostDir, const std::string& tail,
             int16_t& level) {
    level = -1;
    std::vector<std::string> args = SplitCommandTail(tail);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(hostProgram.c_str()));
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    if (posix_spawn_file_actions_addchdir_np(&actions, hostDir.c_str()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    std::fflush(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, hostProgram.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return true;
    if (WIFEXITED(status)) level = int16_t(WEXITSTATUS(status) & 0xFF);
    return true;
}

}  // namespace

int16_t SwapSetOption(int16_t option, int16_t value) {
    if (option < 0 || option >= kSwapOptionCount) return -1;
    int16_t old = g_options[option];
    g_options[option] = value;
    return old;
}

int16_t SwapGetOption(int16_t option) {
    if (option < 0 || option >= kSwapOptionCount) return -1;
    return g_options[option];
}

int16_t SwapRun(const char* command, uint16_t memoryKb, const char* runDirectory, const char* swapDirectory) {
    (void)memoryKb;
    (void)swapDirectory;
    g_exitLevel = -1;

    std::string line = command ? command : "";
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return 1;
    size_t end = line.find_first_of(" \t", start);
    std::string program = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string tail = end == std::string::npos ? "" : line.substr(end);
    if (tail.size() > kMaxTail) return 1;

    std::string dir = runDirectory ? runDirectory : "";
    std::string hostDir = dir.empty() ? "." : HostPath(dir);
    hostDir = Absolute(hostDir);
    if (!IsHostDirectory(hostDir)) return 1;

    std::string hostProgram = ResolveProgram(HasDirOrDrive(program) || dir.empty() ? program : JoinPath(dir, program));
    hostProgram = Absolute(hostProgram);
    if (hostProgram.empty()) return 1;

    return StartIn(hostProgram, hostDir, tail, g_exitLevel) ? 0 : 1;
}

int16_t SwapExitLevel() { return g_exitLevel; }

}  // namespace dos
