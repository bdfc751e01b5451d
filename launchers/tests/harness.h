#pragma once
// A private directory in which launchers and stand-in agents are installed and
// run as separate processes with an environment of their own.
#include <cerrno>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace launchtest {

inline std::string DirOf(const std::string& rel) {
    auto s = rel.find_last_of('/');
    return s == std::string::npos ? "" : rel.substr(0, s);
}
inline std::string BaseOf(const std::string& rel) {
    auto s = rel.find_last_of('/');
    return s == std::string::npos ? rel : rel.substr(s + 1);
}

// One run of a stand-in agent, as it recorded it.
struct AgentRun {
    std::string name;
    bool recordManager = false;  // the record manager answered the agent
    std::string mark;            // KUV_TEST_MARK as the agent saw it
    std::vector<std::string> args;
};

class Sandbox {
public:
    Sandbox() {
        char tmpl[] = "/tmp/kuvlnXXXXXX";
        const char* d = ::mkdtemp(tmpl);
        if (!d) ADD_FAILURE() << "mkdtemp failed";
        dir_ = d ? d : "/tmp";
        mark_ = "mark-" + std::to_string(::getpid()) + "-" + BaseOf(dir_);
        SetIpx(false);
    }
    ~Sandbox() { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& dir() const { return dir_; }
    const std::string& mark() const { return mark_; }
    std::string Abs(const std::string& rel) const { return dir_ + "/" + rel; }

    // The workstation profile the programs see.
    void SetIpx(bool ipx) { Write("host.ini", std::string("[network]\nipx=") + (ipx ? "1" : "0") + "\n"); }
    void Write(const std::string& rel, const std::string& text) {
        MakeParents(rel);
        std::ofstream(Abs(rel)) << text;
    }

    // Links a program of the build under a name below the sandbox; returns its path.
    std::string InstallLauncher(const std::string& program, const std::string& rel) {
        return Link(std::string(KUV_BIN_DIR) + "/" + program, rel);
    }
    // A stand-in agent that ends with code.
    std::string AddAgent(const std::string& rel, int code) {
        std::string p = Link(KUV_AGENT_STUB, rel);
        std::ofstream(p + ".code") << code << "\n";
        return p;
    }
    std::string Link(const std::string& target, const std::string& rel) {
        MakeParents(rel);
        std::string p = Abs(rel);
        ::unlink(p.c_str());
        if (::symlink(target.c_str(), p.c_str()) != 0) ADD_FAILURE() << "symlink " << p;
        return p;
    }

    // A directory below the sandbox whose absolute path has exactly length
    // characters; returns its path relative to the sandbox.
    std::string DirWithPathLength(size_t length) {
        size_t own = dir_.size() + 1;
        if (length <= own) {
            ADD_FAILURE() << "sandbox path too long for " << length;
            return "";
        }
        std::string rel(length - own, 'p');
        ::mkdir(Abs(rel).c_str(), 0755);
        return rel;
    }

    // Runs program with args (argument 0 is the program's path) in the sandbox
    // as current directory; returns its exit code (-1 when it did not exit).
    // Its standard output goes to *out when given.
    int Start(const std::string& program, const std::vector<std::string>& args, std::string* out = nullptr,
              const std::vector<std::string>& extraEnv = {}) {
        return Exec(program, program, "/usr/bin:/bin", args, out, extraEnv);
    }
    // As Start, but a program that has not ended after seconds is killed with
    // every process it started (they share its process group); -2 then.
    int StartWithin(int seconds, const std::string& program, const std::vector<std::string>& args) {
        return Exec(program, program, "/usr/bin:/bin", args, nullptr, {}, seconds);
    }
    // As Start, with a bare argument 0 that the program is found by along pathDir.
    int StartBare(const std::string& name, const std::string& pathDir, const std::vector<std::string>& args) {
        return Exec(pathDir + "/" + name, name, pathDir + ":/usr/bin:/bin", args, nullptr, {});
    }

    // What the stand-in agents in the directory rel recorded, in order.
    std::vector<AgentRun> Runs(const std::string& rel = "") const {
        std::vector<AgentRun> runs;
        std::ifstream in(rel.empty() ? Abs("runs.log") : Abs(rel + "/runs.log"));
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::string cur;
            for (char c : line) {
                if (c == '\x1f') {
                    f.push_back(cur);
                    cur.clear();
                } else {
                    cur += c;
                }
            }
            f.push_back(cur);
            AgentRun r;
            r.name = f[0];
            r.recordManager = f.size() > 1 && f[1] == "rm=1";
            if (f.size() > 2 && f[2].rfind("mark=", 0) == 0) r.mark = f[2].substr(5);
            for (size_t i = 3; i < f.size(); ++i) r.args.push_back(f[i]);
            runs.push_back(r);
        }
        return runs;
    }
    void ClearRuns(const std::string& rel = "") { ::unlink((rel.empty() ? Abs("runs.log") : Abs(rel + "/runs.log")).c_str()); }

    // The environment of every program the sandbox starts.
    std::vector<std::string> Environment(const std::string& path) const {
        std::vector<std::string> env = {
            "PATH=" + path,
            "HOME=" + dir_,
            "XDG_RUNTIME_DIR=" + dir_ + "/run",
            "XDG_DATA_HOME=" + dir_ + "/data",
            "KUV_HOST=" + dir_ + "/host.ini",
            "KUV_TEST_MARK=" + mark_,
        };
        for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
        return env;
    }

private:
    void MakeParents(const std::string& rel) {
        for (size_t i = 0; i < rel.size(); ++i)
            if (rel[i] == '/') ::mkdir(Abs(rel.substr(0, i)).c_str(), 0755);
    }

    int Exec(const std::string& file, const std::string& argv0, const std::string& path,
             const std::vector<std::string>& args, std::string* out, const std::vector<std::string>& extraEnv,
             int seconds = 0) {
        std::vector<std::string> env = Environment(path);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> argv, envp;
        std::string a0 = argv0;
        argv.push_back(a0.data());
        std::vector<std::string> a = args;
        for (auto& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string outFile = Abs("stdout." + std::to_string(++starts_));
        std::fflush(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            if (seconds > 0) ::setpgid(0, 0);
            if (::chdir(dir_.c_str()) != 0) ::_exit(126);
            int fd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::close(fd);
            }
            ::execve(file.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        if (pid < 0) return -1;
        if (seconds > 0) ::setpgid(pid, pid);
        int status = 0;
        const time_t deadline = ::time(nullptr) + seconds;
        for (;;) {
            const pid_t got = ::waitpid(pid, &status, seconds > 0 ? WNOHANG : 0);
            if (got == pid) break;
            if (got < 0 && errno != EINTR) return -1;
            if (got == 0 && ::time(nullptr) >= deadline) {
                ::kill(-pid, SIGKILL);
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                return -2;
            }
            if (got == 0) ::usleep(20000);
        }
        if (out) {
            std::ifstream in(outFile);
            std::stringstream ss;
            ss << in.rdbuf();
            *out = ss.str();
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir_;
    std::string mark_;
    int starts_ = 0;
};

}  // namespace launchtest
