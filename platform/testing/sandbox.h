#pragma once
// Test support: a private runtime and data directory per test, the real
// btrieve server in it, and program runs with captured output.
//
//   recmgr::testing::Sandbox box;          // sets XDG_RUNTIME_DIR, XDG_DATA_HOME, KUV_HOST
//   ASSERT_EQ(box.StartServer(), 0);      // runs bin/btrieve /m:48 /p:4096 /u:4 /e
//   box.Run({"kuvdb", "create", ...});    // a program of bin/, output captured
//   // the destructor stops the server and removes the directory
//
// Header-only; KUV_BIN_DIR (given to every test target) names the programs' directory.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "platform/recmgr/client.h"
#include "platform/testing/tempdir.h"
#include "platform/workstation/workstation.h"

extern char** environ;

namespace recmgr::testing {

struct RunResult {
    int exitCode = -1;  // -1 when the program could not run or died of a signal
    std::string out;
    std::string err;
};

class Sandbox {
public:
#ifdef KUV_BIN_DIR
    Sandbox() : Sandbox(KUV_BIN_DIR) {}
#endif
    explicit Sandbox(std::string binDir) : bin_(std::move(binDir)) {
        ::mkdir((dir_ + "/run").c_str(), 0700);
        ::mkdir((dir_ + "/data").c_str(), 0755);
        ::mkdir((dir_ + "/files").c_str(), 0755);
        std::ofstream(dir_ + "/host.ini") << "[dos]\nversion=6.22\n";
        Save("XDG_RUNTIME_DIR", dir_ + "/run");
        Save("XDG_DATA_HOME", dir_ + "/data");
        Save("KUV_HOST", dir_ + "/host.ini");
        ws::ResetProfile();
        recmgr::Disconnect();
    }

    ~Sandbox() {
        recmgr::Disconnect();
        StopServer();
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second.had) ::setenv(it->first.c_str(), it->second.value.c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
        ws::ResetProfile();
    }  // then tmp_ removes the directory

    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& Dir() const { return dir_; }
    // A directory for dataset files, as a native path.
    std::string Files() const { return dir_ + "/files"; }
    std::string Bin(const std::string& program) const { return bin_ + "/" + program; }
    // Replaces the workstation profile's text.
    void Profile(const std::string& ini) {
        std::ofstream(dir_ + "/host.ini") << ini;
        ws::ResetProfile();
    }

    int StartServer(const std::vector<std::string>& options = {"/m:48", "/p:4096", "/u:4", "/e"}) {
        std::vector<std::string> argv{Bin("btrieve")};
        argv.insert(argv.end(), options.begin(), options.end());
        return Run(argv).exitCode;
    }

    pid_t ServerPid() const {
        std::ifstream in(dir_ + "/run/kuv/btrieve.pid");
        long pid = 0;
        if (!(in >> pid) || pid <= 0) return 0;
        return Alive(pid_t(pid)) ? pid_t(pid) : 0;
    }

    // Running: neither gone nor a zombie waiting to be reaped.
    static bool Alive(pid_t pid) {
        if (::kill(pid, 0) != 0) return false;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return false;
        auto close = line.rfind(')');
        return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
    }

    // Sends the signal to the server and waits until it is gone (up to 10 seconds).
    bool KillServer(int sig = SIGKILL) {
        pid_t pid = ServerPid();
        if (pid == 0) return true;
        ::kill(pid, sig);
        for (int i = 0; i < 1000; ++i) {
            if (!Alive(pid)) return true;
            Sleep(5);
        }
        return false;
    }

    void StopServer() {
        if (!KillServer(SIGTERM)) KillServer(SIGKILL);
    }

    // Runs a program (argv[0] as a path, or a bare name of bin/) with the given standard input.
    RunResult Run(std::vector<std::string> argv, const std::string& input = "") const {
        if (!argv.empty() && argv[0].find('/') == std::string::npos) argv[0] = Bin(argv[0]);
        return RunProgram(argv, input);
    }

    static RunResult RunProgram(const std::vector<std::string>& argv, const std::string& input) {
        RunResult r;
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) return r;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, err[1], 2);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::fflush(nullptr);
        pid_t pid = 0;
        int rc = ::posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        if (rc != 0) {
            ::close(in[1]);
            ::close(out[0]);
            ::close(err[0]);
            return r;
        }
        // Feed the input and drain both outputs together, so that no pipe fills up.
        size_t fed = 0;
        int inFd = in[1];
        if (input.empty()) {
            ::close(inFd);
            inFd = -1;
        }
        std::signal(SIGPIPE, SIG_IGN);
        int open = 2;
        bool outOpen = true, errOpen = true;
        while (open > 0 || inFd >= 0) {
            pollfd p[3];
            int n = 0;
            if (outOpen) p[n++] = {out[0], POLLIN, 0};
            if (errOpen) p[n++] = {err[0], POLLIN, 0};
            if (inFd >= 0) p[n++] = {inFd, POLLOUT, 0};
            if (::poll(p, nfds_t(n), -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            for (int i = 0; i < n; ++i) {
                if (!p[i].revents) continue;
                if (p[i].fd == inFd) {
                    ssize_t w = ::write(inFd, input.data() + fed, input.size() - fed);
                    if (w > 0) fed += size_t(w);
                    if (w < 0 || fed == input.size()) {
                        ::close(inFd);
                        inFd = -1;
                    }
                    continue;
                }
                char buf[4096];
                ssize_t got = ::read(p[i].fd, buf, sizeof buf);
                std::string& dst = p[i].fd == out[0] ? r.out : r.err;
                if (got > 0) {
                    dst.append(buf, size_t(got));
                } else {
                    if (p[i].fd == out[0]) outOpen = false;
                    else errOpen = false;
                    --open;
                }
            }
        }
        if (inFd >= 0) ::close(inFd);
        ::close(out[0]);
        ::close(err[0]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    static void Sleep(int ms) {
        timespec ts{ms / 1000, (ms % 1000) * 1000000L};
        ::nanosleep(&ts, nullptr);
    }

private:
    struct Saved {
        bool had = false;
        std::string value;
    };
    void Save(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, Saved{old != nullptr, old ? old : ""}});
        ::setenv(name, value.c_str(), 1);
    }

    std::string bin_;
    kuvtest::TempDir tmp_{"kuvtest"};
    std::string dir_ = tmp_.path();
    std::vector<std::pair<std::string, Saved>> saved_;
};

}  // namespace recmgr::testing
