// btrieve: the resident record manager. Checks its options, detaches, and
// serves the record-manager call on a Unix-domain socket in the runtime
// directory; the starting process exits 0 as soon as the server answers.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/recmgr/client.h"
#include "platform/recmgr/engine.h"
#include "platform/recmgr/server.h"
#include "platform/workstation/workstation.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: btrieve [/m:SIZE] [/p:PAGESIZE] [/u:USERS] [/e]\n"
                 "  /m:SIZE      the page cache all files share, 9 to 64 MiB (48 when not given)\n"
                 "  /p:PAGESIZE  largest page size, 512 to 4096 in steps of 512\n"
                 "  /u:USERS     remote sessions, 0 to 255\n"
                 "  /e           keep the engine resident for the whole session\n");
}

// The /m: size, in MiB: the DOS engine's kilobytes of cache stand for as many
// mebibytes here, shared by the page caches of every open file.
long g_cacheMiB = 0;

bool ParseNumber(const char* text, long lo, long hi, long& out) {
    if (!*text) return false;
    for (const char* p = text; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    errno = 0;
    out = std::strtol(text, nullptr, 10);
    return errno == 0 && out >= lo && out <= hi;
}

// Checks one option of the form /x or /x:value ('-' may stand for '/').
bool CheckOption(const char* arg) {
    if ((arg[0] != '/' && arg[0] != '-') || !arg[1]) return false;
    char letter = char(std::tolower(static_cast<unsigned char>(arg[1])));
    const char* rest = arg + 2;
    long v = 0;
    switch (letter) {
    case 'e': return *rest == '\0';
    case 'm':
        if (rest[0] != ':' || !ParseNumber(rest + 1, 9, 64, v)) return false;
        g_cacheMiB = v;
        return true;
    case 'p': return rest[0] == ':' && ParseNumber(rest + 1, 512, 4096, v) && v % 512 == 0;
    case 'u': return rest[0] == ':' && ParseNumber(rest + 1, 0, 255, v);
    default: return false;
    }
}

bool WaitForAnswer(int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (recmgr::Answers()) return true;
        timespec ts{0, 10 * 1000 * 1000};
        ::nanosleep(&ts, nullptr);
    }
    return false;
}

void Report(int fd, const std::string& text) {
    ssize_t n = ::write(fd, text.data(), text.size());
    (void)n;
}

// Another server holds the runtime directory: it is starting, serving, or on its way out
// after a stop. Leave it be while it answers; take the lock once it has gone. True when
// the lock is ours.
bool TakeOverLock(int lockFd) {
    for (int i = 0; i < 1000; ++i) {
        bool answers = recmgr::Answers();
        recmgr::Disconnect();  // a session of ours would keep a stopping server alive
        if (answers) return false;
        timespec ts{0, 10 * 1000 * 1000};
        ::nanosleep(&ts, nullptr);
        if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) return true;
    }
    return false;
}

// The detached server: everything after the fork. Reports "R" on the pipe when it listens,
// "A" when another server holds the lock, or an error text.
int RunDaemon(int pipeFd, const std::string& runtime, const std::string& path) {
    ::setsid();
    std::string lockPath = runtime + "/btrieve.lock";
    int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) {
        Report(pipeFd, "cannot open " + lockPath + ": " + std::strerror(errno));
        return 1;
    }
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0 && !TakeOverLock(lockFd)) {
        Report(pipeFd, "A");
        return 0;
    }
    // The lock is ours: a socket file left by a server that died is stale.
    ::unlink(path.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    mode_t old = ::umask(077);
    bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(old);
    if (!ok || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 128) != 0) {
        Report(pipeFd, "cannot listen on " + path + ": " + std::strerror(errno));
        return 1;
    }
    std::string pidPath = runtime + "/btrieve.pid";
    if (FILE* pf = std::fopen(pidPath.c_str(), "w")) {
        std::fprintf(pf, "%d\n", int(::getpid()));
        std::fclose(pf);
    }
    rlimit lim;
    if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &lim);
    }
    if (::chdir("/") != 0) {
    }
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (null > 2) ::close(null);
    }
    Report(pipeFd, "R");
    ::close(pipeFd);
    const size_t budget = g_cacheMiB > 0 ? size_t(g_cacheMiB) << 20 : recmgr::Engine::kDefaultCacheBudget;
    int rc = recmgr::Serve(fd, path, budget);
    ::unlink(pidPath.c_str());
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!CheckOption(argv[i])) {
            std::fprintf(stderr, "btrieve: invalid option \"%s\"\n", argv[i]);
            Usage();
            return 1;
        }
    }
    std::string runtime = ws::RuntimeDir();
    if (runtime.empty()) {
        std::fprintf(stderr, "btrieve: %s\n", ws::RuntimeDirError().c_str());
        return 1;
    }
    std::string path = recmgr::SocketPath();
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
        std::fprintf(stderr, "btrieve: socket path too long: %s\n", path.c_str());
        return 1;
    }
    // A record manager that answers already stays as it is.
    if (recmgr::Answers()) return 0;
    recmgr::Disconnect();

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("btrieve: pipe");
        return 1;
    }
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("btrieve: fork");
        return 1;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // Nothing of the starting process stays open in the server but the pipe to it.
        if (fds[1] > 3) ::close_range(3, unsigned(fds[1]) - 1, 0);
        ::close_range(unsigned(fds[1]) + 1, UINT_MAX, 0);
        std::exit(RunDaemon(fds[1], runtime, path));  // exit handlers run: the sanitizers check the server too
    }
    ::close(fds[1]);
    std::string answer;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        answer.append(buf, size_t(n));
        if (answer == "R" || answer == "A") break;
    }
    ::close(fds[0]);
    if (answer == "R") return 0;
    if (answer == "A") {
        // Another server is starting or running: it serves.
        ::waitpid(pid, nullptr, 0);
        if (WaitForAnswer(10)) return 0;
        std::fprintf(stderr, "btrieve: another record manager holds the runtime directory but does not answer\n");
        return 1;
    }
    ::waitpid(pid, nullptr, 0);
    std::fprintf(stderr, "btrieve: %s\n", answer.empty() ? "the server did not start" : answer.c_str());
    return 1;
}
