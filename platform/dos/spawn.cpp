// Program starts with a DOS command tail.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"

extern char** environ;

namespace dos {
namespace {

bool IsExecutableFile(const std::string& host) {
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(host.c_str(), X_OK) == 0;
}

bool HasDirOrDrive(const std::string& p) {
    return p.find_first_of("\\/") != std::string::npos || (p.size() >= 2 && p[1] == ':');
}

}  // namespace

// The host file for a DOS name, its last component matched without regard to case.
std::string FindExecutable(const std::string& dosPath) {
    std::string host = HostPath(dosPath);
    if (host.empty() || IsExecutableFile(host)) return host;
    auto slash = host.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : host.substr(0, slash == 0 ? 1 : slash);
    std::string want = slash == std::string::npos ? host : host.substr(slash + 1);
    std::string m = MatchEntry(dir, want);
    if (m.empty()) return host;
    return slash == std::string::npos ? m : host.substr(0, slash + 1) + m;
}

std::string ResolveProgram(const std::string& dosPath) {
    std::string host = FindExecutable(dosPath);
    if (IsExecutableFile(host)) return host;
    std::string drive, dir, name, ext;
    SplitPath(dosPath, drive, dir, name, ext);
    if (strcasecmp(ext.c_str(), ".EXE") == 0 || strcasecmp(ext.c_str(), ".COM") == 0) {
        std::string bare = FindExecutable(MergePath(drive, dir, name, ""));
        if (IsExecutableFile(bare)) return bare;
    }
    return "";
}

std::vector<std::string> SplitCommandTail(const std::string& tail) {
    std::vector<std::string> args;
    size_t i = 0, n = tail.size();
    while (true) {
        while (i < n && (tail[i] == ' ' || tail[i] == '\t')) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            char c = tail[i];
            if (!quoted && (c == ' ' || c == '\t')) break;
            if (c == '\\') {
                size_t slashes = 0;
                while (i < n && tail[i] == '\\') ++slashes, ++i;
                if (i < n && tail[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (c == '"') {
                // Inside quotes a doubled quote stands for one literal quote.
                if (quoted && i + 1 < n && tail[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        args.push_back(arg);
    }
    return args;
}

int Spawn(const std::string& program, const std::string& tail, const SpawnOptions& opts) {
    if (tail.size() > 126) return -1;
    std::string host;
    if (opts.searchPath && !HasDirOrDrive(program)) {
        host = ResolveProgram(program);
        if (host.empty())
            for (const std::string& entry : SplitPathList(ProcessEnv("PATH"))) {
                host = ResolveProgram(JoinPath(entry, program));
                if (!host.empty()) break;
            }
    } else {
        host = ResolveProgram(program);
    }
    if (host.empty()) return -1;

    std::vector<std::string> args = SplitCommandTail(tail);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(host.c_str()));
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (opts.nullStdout) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::fflush(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, host.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status) & 0xFF;
    return -1;
}

int SpawnV(const std::string& program, int argc, const char* const* argv, const SpawnOptions& opts) {
    std::string tail;
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
        if (tail.size() > 126) return -1;
    }
    return Spawn(program, tail, opts);
}

bool IsOwnProgram(const std::string& program) {
    const std::string host = ResolveProgram(program);
    struct stat file, own;
    return !host.empty() && ::stat(host.c_str(), &file) == 0 && ::stat("/proc/self/exe", &own) == 0 &&
           file.st_dev == own.st_dev && file.st_ino == own.st_ino;
}

std::string OwnProgramPath(const char* argv0) {
    std::string p = argv0 ? argv0 : "";
    if (p.find('/') == std::string::npos) {
        // Started through PATH: the first entry that holds the name is the one
        // the shell ran (a link keeps the name it was started under).
        if (!p.empty()) {
            char cwd[PATH_MAX];
            std::string here = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
            std::string path = ProcessEnv("PATH");
            size_t b = 0;
            while (b <= path.size()) {
                size_t e = path.find(':', b);
                if (e == std::string::npos) e = path.size();
                std::string dir = path.substr(b, e - b);
                b = e + 1;
                if (dir.empty()) dir = here;  // an empty entry is the current directory
                else if (dir[0] != '/') dir = here + "/" + dir;
                std::string cand = dir + (dir.back() == '/' ? "" : "/") + p;
                if (IsExecutableFile(cand)) return cand;
            }
        }
        // Otherwise the kernel knows the file.
        char buf[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) return std::string(buf, size_t(n));
        return p;
    }
    if (p[0] == '/') return p;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return p;
    std::string out = cwd;
    if (p.rfind("./", 0) == 0) p = p.substr(2);
    return out + "/" + p;
}

}  // namespace dos
