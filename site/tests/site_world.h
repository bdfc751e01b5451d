#pragma once
// A small site on one machine: the test LAN with a NetWare server and its
// bindery, the directory tree, the LAN Manager domain and the VINES
// organizations; one btrieve server on a free loopback port that serves the
// dataset on FS1's volume SYS; four workstations, one of each network type,
// each with its own runtime directory, drive C:, Windows directory and
// brequest. Programs run at a workstation with its environment, their output
// kept in files, and are waited for with bounds that name what they waited for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/recmgr/tests/network_util.h"
#include "platform/testing/lanman.h"
#include "platform/testing/ndslan.h"
#include "platform/testing/sandbox.h"
#include "platform/testing/vines.h"

extern char** environ;

namespace site {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Seconds since the run began, for the log and for placing runs against the outage.
inline double Since(Clock::time_point origin) {
    return std::chrono::duration<double>(Clock::now() - origin).count();
}

// What one program run did.
struct ProgramRun {
    std::string workstation;
    std::vector<std::string> argv;
    pid_t pid = -1;
    int exitCode = -1;  // -1: not started or killed by a signal
    int signal = 0;     // the signal that ended it
    double start = 0, end = 0;
    std::string out, err;
    std::string Line() const {
        std::string s;
        for (const std::string& a : argv) s += (s.empty() ? "" : " ") + a;
        return workstation + ": " + s;
    }
};

struct Workstation {
    std::string name;     // WS1 ...
    std::string kind;     // "NetWare bindery", ...
    std::string dir;      // its own directory
    std::string profile;  // KUV_HOST
    std::string run;      // XDG_RUNTIME_DIR
    std::string C() const { return dir + "/c"; }
    std::string Win() const { return C() + "/WIN"; }
    std::string Work() const { return dir + "/work"; }  // the current directory of its programs
    // Who the network says it is (from its first event).
    std::string user, server, station;
};

class World {
public:
    recmgr::testing::Sandbox box;
    kuvtest::Lan lan{box.Dir() + "/lan"};
    std::string key = box.Dir() + "/site.key";
    int port = nettest::FreePort();
    nettest::Machine server{box.Dir() + "/server-run", box.Dir() + "/server.ini"};
    std::vector<Workstation> ws;
    Clock::time_point origin = Clock::now();
    std::string logDir = box.Dir() + "/log";

    World() {
        kuvtest::AddDirectory(lan);
        kuvtest::AddLanManDomain(lan);
        kuvtest::AddStreetTalk(lan);
        lan.Write();
        ::mkdir(logDir.c_str(), 0755);
        ::mkdir(lan.Volume("fs1/sys/DATA").c_str(), 0755);
        nettest::World::WriteKey(key, std::string(32, 's'));
        ::mkdir(server.run.c_str(), 0700);
        std::ofstream(server.profile) << "[network]\nlan=" << lan.Path() << "\n[recmgr]\nlisten=127.0.0.1:" << port
                                      << "\nkey=" << key << "\n";
        const std::string common = "[dos]\nversion=6.22\n[windows]\ndirectory=C:\\WIN\n[recmgr]\nserver=127.0.0.1:" +
                                   std::to_string(port) + "\nkey=" + key + "\n";
        Add("WS1", "NetWare bindery", lan.Profile("00001B000001", "JOE"), common);
        Add("WS2", "NetWare directory", kuvtest::DirectoryProfile(lan, "00001B000002", kuvtest::kJohnDoe), common);
        Add("WS3", "LAN Manager", kuvtest::LanManProfile(lan, "WS3", "ANN", "SRV1"), common);
        // The VINES workstation's drive Z: (where the server's name is asked for) and FS1's volume as a share.
        ::mkdir(lan.Volume("vines-z").c_str(), 0755);
        Add("WS4", "VINES", kuvtest::VinesProfile(lan, "FIN@SALES@ACME", "8004"), common,
            "Z=" + lan.Volume("vines-z") + "\n[shares]\nFS1\\SYS=" + lan.Volume("fs1/sys") + "\n");
    }
    ~World() { StopEverything(); }

    // The dataset, a native path on FS1's volume SYS: every workstation names it alike.
    std::string Dataset() const { return lan.Volume("fs1/sys/DATA") + "/SITE.DSD"; }

    std::vector<std::string> Env(const Workstation& w, const std::vector<std::string>& more) const {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string s = *e;
            bool drop = false;
            for (const char* n : {"XDG_RUNTIME_DIR=", "XDG_DATA_HOME=", "KUV_HOST=", "KUV_DESKTOP=", "LD_PRELOAD=",
                                  "KUV_CLOCK_SPEED=", "PATH=", "DISPLAY="})
                drop = drop || s.rfind(n, 0) == 0;
            if (!drop) env.push_back(s);
        }
        const char* path = std::getenv("PATH");
        env.push_back("PATH=" + box.Bin("") + ":" + (path ? path : "/usr/bin:/bin"));
        env.push_back("XDG_RUNTIME_DIR=" + w.run);
        env.push_back("XDG_DATA_HOME=" + w.dir + "/data");
        env.push_back("KUV_HOST=" + w.profile);
        for (const std::string& v : more) {
            const std::string name = v.substr(0, v.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            env.push_back(v);
        }
        return env;
    }

    // Starts a program (a bare name of bin/, or a path) at the workstation, in its work directory.
    ProgramRun Start(const Workstation& w, std::vector<std::string> argv, const std::vector<std::string>& more = {},
                     const std::string& input = "/dev/null") {
        ProgramRun r;
        r.workstation = w.name;
        r.argv = argv;
        std::string program = argv[0].find('/') == std::string::npos ? box.Bin(argv[0]) : argv[0];
        const int n = ++runs_;
        r.out = logDir + "/" + std::to_string(n) + "-" + w.name + "-" + Base(argv[0]) + ".out";
        r.err = logDir + "/" + std::to_string(n) + "-" + w.name + "-" + Base(argv[0]) + ".err";
        std::vector<std::string> env = Env(w, more);
        std::vector<char*> args, envp;
        args.push_back(program.data());
        for (size_t i = 1; i < argv.size(); ++i) args.push_back(argv[i].data());
        args.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, r.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, r.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&fa, w.Work().c_str());
        posix_spawnattr_t at;
        posix_spawnattr_init(&at);
        // Each run its own process group, so that a run that passes its bound ends with what it started.
        posix_spawnattr_setflags(&at, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&at, 0);
        r.start = Since(origin);
        if (::posix_spawn(&r.pid, program.c_str(), &fa, &at, args.data(), envp.data()) != 0) r.pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&at);
        return r;
    }

    // Waits for a started program's end, at most seconds; false when the bound passed.
    bool Finish(ProgramRun& r, double seconds) {
        if (r.pid <= 0) return true;
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        for (;;) {
            pid_t got = ::waitpid(r.pid, &status, WNOHANG);
            if (got == r.pid) break;
            if (got < 0 && errno != EINTR) return false;
            if (Clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        r.end = Since(origin);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        r.out = Slurp(r.out);
        r.err = Slurp(r.err);
        return true;
    }

    // Runs a program to its end; a run that passes the bound is killed and reported.
    ProgramRun Do(const Workstation& w, std::vector<std::string> argv, const std::vector<std::string>& more = {},
                  double seconds = 120, const std::string& input = "/dev/null") {
        ProgramRun r = Start(w, std::move(argv), more, input);
        if (!Finish(r, seconds)) {
            ADD_FAILURE() << "waited " << seconds << " s for the end of " << r.Line();
            ::kill(-r.pid, SIGKILL);
            Finish(r, 10);
        }
        return r;
    }

    // Waits until the condition holds; a bound that passes is a failure naming what was awaited.
    bool WaitFor(const std::string& what, double seconds, const std::function<bool()>& ok) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until) {
            if (ok()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (ok()) return true;
        ADD_FAILURE() << "waited " << seconds << " s for " << what;
        return false;
    }

    // The administrator's runs on the server's machine, where kuvdb reaches the server itself.
    ProgramRun OnServer(std::vector<std::string> argv, const std::string& input = "/dev/null") {
        ProgramRun r = Do(ws[0], std::move(argv), {"XDG_RUNTIME_DIR=" + server.run, "KUV_HOST=" + server.profile}, 120,
                          input);
        r.workstation = "server";
        return r;
    }
    // The records of a dataset file; with ok given, a dump that fails (the server away) is
    // told there rather than failing the test.
    std::vector<Json> Dump(int file, bool* ok = nullptr) {
        ProgramRun r = OnServer({"kuvdb", "dump", Dataset(), std::to_string(file)});
        if (ok) *ok = r.exitCode == 0;
        else EXPECT_EQ(r.exitCode, 0) << "kuvdb dump " << file << ": " << r.err;
        std::vector<Json> out;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) out.push_back(Json::parse(line));
        return out;
    }
    void Insert(int file, const std::vector<Json>& records) {
        std::string lines;
        for (const Json& j : records) lines += j.dump() + "\n";
        const std::string input = logDir + "/insert-" + std::to_string(file) + "-" + std::to_string(++runs_);
        std::ofstream(input) << lines;
        ProgramRun r = OnServer({"kuvdb", "insert", Dataset(), std::to_string(file)}, input);
        ASSERT_EQ(r.exitCode, 0) << "kuvdb insert " << file << ": " << r.err;
    }

    // ---- The record-manager server ----------------------------------------------------------
    ProgramRun StartServer() { return OnServer({"btrieve", "/m:48", "/p:4096", "/u:4", "/e"}); }
    pid_t ServerPid() const { return nettest::World::PidOf(server); }
    bool KillServer() {
        const pid_t pid = ServerPid();
        if (pid == 0) return false;
        ::kill(pid, SIGKILL);
        return WaitFor("the killed server's end", 30, [&] { return !recmgr::testing::Sandbox::Alive(pid); });
    }
    static pid_t RequesterPid(const Workstation& w) {
        return nettest::World::PidOf(nettest::Machine{w.run, w.profile});
    }

    // The processes of the run: every one has a runtime directory of this site in its
    // environment (process ids of runs that ended may be another program's by now).
    std::vector<pid_t> Processes() const {
        std::vector<pid_t> found;
        const std::string mark = "XDG_RUNTIME_DIR=" + box.Dir() + "/";
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = pid_t(std::stol(name));
            if (pid == ::getpid()) continue;
            const std::string env = Slurp("/proc/" + name + "/environ");
            for (size_t at = 0; at < env.size(); at = env.find('\0', at) + 1) {
                if (env.compare(at, mark.size(), mark) == 0) {
                    if (recmgr::testing::Sandbox::Alive(pid)) found.push_back(pid);
                    break;
                }
                if (env.find('\0', at) == std::string::npos) break;
            }
        }
        return found;
    }
    void StopEverything() {
        for (const Workstation& w : ws) nettest::World::Kill(nettest::Machine{w.run, w.profile}, SIGTERM);
        nettest::World::Kill(server, SIGTERM);
        for (pid_t pid : Processes()) ::kill(pid, SIGKILL);
    }
    // What is left running of the run, as process id and command line.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> left;
        for (pid_t pid : Processes()) {
            std::string cmd = Slurp("/proc/" + std::to_string(pid) + "/cmdline");
            for (char& c : cmd)
                if (c == '\0') c = ' ';
            left.push_back(std::to_string(pid) + " " + cmd);
        }
        return left;
    }

private:
    static std::string Base(const std::string& p) { return p.substr(p.find_last_of('/') + 1); }
    void Add(const std::string& name, const std::string& kind, const std::string& network, const std::string& common,
             const std::string& drives = "") {
        Workstation w;
        w.name = name;
        w.kind = kind;
        w.dir = box.Dir() + "/" + name;
        w.profile = w.dir + "/host.ini";
        w.run = w.dir + "/run";
        for (const std::string& d : {w.dir, w.run, w.dir + "/data", w.C(), w.Win(), w.Win() + "/SYSTEM", w.C() + "/APPS",
                                     w.C() + "/DIST", w.Work()})
            ::mkdir(d.c_str(), 0700);
        std::ofstream(w.profile) << common << "[drives]\nC=" << w.C() << "\n" << drives << network;
        const std::string ini = "[btrieve]\nmode=server\n";
        std::ofstream(w.Win() + "/kuv.ini") << ini;
        std::ofstream(w.Work() + "/kuv.ini") << ini;
        ws.push_back(w);
    }
    std::atomic<int> runs_{0};
};

}  // namespace site
