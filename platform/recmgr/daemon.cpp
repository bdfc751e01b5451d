// Starting a resident record manager: lock, socket, detaching, the starter's answer.
#include "platform/recmgr/daemon.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/recmgr/client.h"
#include "platform/workstation/workstation.h"

namespace recmgr {
namespace {

bool WaitForAnswer(int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (Answers()) return true;
        timespec ts{0, 10 * 1000 * 1000};
        ::nanosleep(&ts, nullptr);
    }
    return false;
}

void Report(int fd, const std::string& text) {
    ssize_t n = ::write(fd, text.data(), text.size());
    (void)n;
}

// Another record manager holds the runtime directory: it is starting, serving, or on its
// way out after a stop. Leave it be while it answers; take the lock once it has gone.
// True when the lock is ours.
bool TakeOverLock(int lockFd) {
    for (int i = 0; i < 1000; ++i) {
        bool answers = Answers();
        Disconnect();  // a session of ours would keep a stopping server alive
        if (answers) return false;
        timespec ts{0, 10 * 1000 * 1000};
        ::nanosleep(&ts, nullptr);
        if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) return true;
    }
    return false;
}

// The detached process: everything after the fork. Reports "R" on the pipe when it
// listens, "A" when another record manager holds the lock, or an error text.
int RunDaemon(int pipeFd, const std::string& runtime, const std::string& path,
              const std::function<std::string()>& setup,
              const std::function<int(int, const std::string&)>& serve) {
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
    // The lock is ours: a socket file left by a record manager that died is stale.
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
    if (setup) {
        std::string problem = setup();
        if (!problem.empty()) {
            ::unlink(path.c_str());
            Report(pipeFd, problem);
            return 1;
        }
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
    int rc = serve(fd, path);
    ::unlink(pidPath.c_str());
    return rc;
}

}  // namespace

int RunResident(const char* name, const std::function<std::string()>& setup,
                const std::function<int(int, const std::string&)>& serve) {
    std::string runtime = ws::RuntimeDir();
    if (runtime.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, ws::RuntimeDirError().c_str());
        return 1;
    }
    std::string path = SocketPath();
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
        std::fprintf(stderr, "%s: socket path too long: %s\n", name, path.c_str());
        return 1;
    }
    // A record manager that answers already stays as it is.
    if (Answers()) return 0;
    Disconnect();

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "%s: pipe: %s\n", name, std::strerror(errno));
        return 1;
    }
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        std::fprintf(stderr, "%s: fork: %s\n", name, std::strerror(errno));
        return 1;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // Nothing of the starting process stays open in the server but the pipe to it.
        if (fds[1] > 3) ::close_range(3, unsigned(fds[1]) - 1, 0);
        ::close_range(unsigned(fds[1]) + 1, UINT_MAX, 0);
        std::exit(RunDaemon(fds[1], runtime, path, setup, serve));  // exit handlers run: the sanitizers check it too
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
        // Another record manager is starting or running: it serves.
        ::waitpid(pid, nullptr, 0);
        if (WaitForAnswer(10)) return 0;
        std::fprintf(stderr, "%s: another record manager holds the runtime directory but does not answer\n", name);
        return 1;
    }
    ::waitpid(pid, nullptr, 0);
    std::fprintf(stderr, "%s: %s\n", name, answer.empty() ? "the server did not start" : answer.c_str());
    return 1;
}

}  // namespace recmgr
