#pragma once
// End-to-end fixture: a private runtime and data directory, a workstation
// profile whose drive D: holds a dataset made by kuvdb, the real record-manager
// server, and runs of the real programs.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "agents/meter/records.h"
#include "platform/testing/tempdir.h"

namespace meter_test {

struct RunResult {
    int code = -1;
    std::string out, err;
};

using Env = std::map<std::string, std::string>;

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Hex(const void* data, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

inline std::vector<uint8_t> Unhex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// A started program: its output goes to files that Wait reads.
class Process {
public:
    Process(const std::string& program, const std::vector<std::string>& args, const Env& env,
            const std::string& cwd, const std::string& scratch, const std::string& input) {
        static int serial = 0;
        std::string base = scratch + "/run" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
        outPath_ = base + ".out";
        errPath_ = base + ".err";
        inPath_ = base + ".in";
        const std::string& inPath = inPath_;
        std::ofstream(inPath, std::ios::binary) << input;

        std::vector<std::string> envText;
        for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
        std::vector<char*> envp, argv;
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argText = {program};
        argText.insert(argText.end(), args.begin(), args.end());
        for (auto& a : argText) argv.push_back(a.data());
        argv.push_back(nullptr);

        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(cwd.c_str()) != 0) ::_exit(126);
            int in = ::open(inPath.c_str(), O_RDONLY);
            int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
    }
    RunResult Wait() {
        RunResult r;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = ReadAll(outPath_);
        r.err = ReadAll(errPath_);
        ::unlink(outPath_.c_str());
        ::unlink(errPath_.c_str());
        ::unlink(inPath_.c_str());
        return r;
    }

private:
    pid_t pid_ = -1;
    std::string outPath_, errPath_, inPath_;
};

// A record read back, aligned so that tests may bind references to its fields.
template <class Record>
struct alignas(8) Aligned : Record {};

class MeterWorld {
public:
    static constexpr const char* kDataset = "D:\\MTR.DSD";

    // The dataset holds the metering files given (all six by default).
    explicit MeterWorld(std::vector<std::string> files = {"12", "13", "14", "16", "17", "19"}) {
        for (const char* d : {"run", "data", "ds", "work", "scratch"}) std::filesystem::create_directory(root_ + "/" + d);
        profile_ = root_ + "/host.ini";
        std::ofstream(profile_) << "[drives]\nD=" << root_ << "/ds\n";
        env_ = {{"PATH", "/usr/bin:/bin"},
                {"HOME", root_},
                {"XDG_RUNTIME_DIR", root_ + "/run"},
                {"XDG_DATA_HOME", root_ + "/data"},
                {"KUV_HOST", profile_},
                {"V_USER", "alice"},
                {"V_SERVER", "FS1"},
                {"V_STATION", "WS01"}};
        for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* v = std::getenv(keep)) env_[keep] = v;
        RunResult started = Run(Bin("btrieve"), {"/m:48", "/p:4096", "/u:4", "/e"});
        EXPECT_EQ(started.code, 0) << started.err;
        std::vector<std::string> create = {"create", DatasetHost()};
        create.insert(create.end(), files.begin(), files.end());
        if (!files.empty()) {
            RunResult created = Kuvdb(create);
            EXPECT_EQ(created.code, 0) << created.out << created.err;
        }
    }
    ~MeterWorld() {
        // Stop the server and wait until it is gone, so that it writes nothing
        // into the directory after it is removed.
        long pid = 0;
        std::ifstream(root_ + "/run/kuv/btrieve.pid") >> pid;
        Kuvdb({"stop"});
        for (int sig : {0, SIGTERM, SIGKILL}) {
            if (pid <= 0) break;
            if (sig) ::kill(pid_t(pid), sig);
            for (int i = 0; i < 500 && ::kill(pid_t(pid), 0) == 0; ++i) ::usleep(10000);
            if (::kill(pid_t(pid), 0) != 0) break;
        }
    }  // then tmp_ removes the directory

    static std::string Bin(const char* name) { return std::string(KUV_BIN_DIR) + "/" + name; }
    const std::string& root() const { return root_; }
    std::string DatasetHost() const { return root_ + "/ds/MTR.DSD"; }
    std::string DatasetDir() const { return root_ + "/ds"; }
    // Appends lines to the workstation profile.
    void AddProfile(const std::string& text) { std::ofstream(profile_, std::ios::app) << text; }
    Env& env() { return env_; }

    Process Start(const std::string& program, const std::vector<std::string>& args, const Env& extra = {},
                  const std::string& input = "") {
        Env env = env_;
        for (const auto& [k, v] : extra) env[k] = v;
        return Process(program, args, env, root_ + "/work", root_ + "/scratch", input);
    }
    RunResult Run(const std::string& program, const std::vector<std::string>& args, const Env& extra = {},
                  const std::string& input = "") {
        return Start(program, args, extra, input).Wait();
    }
    RunResult Kuvdb(const std::vector<std::string>& args, const std::string& input = "") {
        return Run(Bin("kuvdb"), args, {}, input);
    }
    // talvor with the dataset option and the given command options, as user on station.
    RunResult Talvor(const std::vector<std::string>& args, const std::string& station = "WS01",
                     const std::string& user = "alice") {
        return Run(Bin("talvor"), args, {{"V_STATION", station}, {"V_USER", user}});
    }

    template <class Record>
    void Insert(int16_t file, const std::vector<Record>& records) {
        std::string lines;
        for (const Record& r : records) lines += Hex(&r, sizeof r) + "\n";
        RunResult r = Kuvdb({"insert", "--hex", DatasetHost(), std::to_string(file)}, lines);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
    }
    template <class Record>
    std::vector<Aligned<Record>> Dump(int16_t file) {
        RunResult r = Kuvdb({"dump", "--hex", DatasetHost(), std::to_string(file)});
        EXPECT_EQ(r.code, 0) << r.err;
        std::vector<Aligned<Record>> out;
        std::istringstream in(r.out);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<uint8_t> bytes = Unhex(line);
            if (bytes.size() != sizeof(Record)) {
                ADD_FAILURE() << "record of " << bytes.size() << " bytes in file " << file;
                continue;
            }
            Aligned<Record> rec;
            std::memcpy(static_cast<Record*>(&rec), bytes.data(), sizeof(Record));
            out.push_back(rec);
        }
        return out;
    }
    void RemoveFile(int16_t file) {
        static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string name = DatasetDir() + "/MTR___" + digits[file / 36] + digits[file % 36] + ".B";
        std::filesystem::remove(name);
    }

private:
    kuvtest::TempDir tmp_{"kuv-meter-"};
    std::string root_ = tmp_.path(), profile_;
    Env env_;
};

// A metered program's record.
inline ApplicationRecord Program(uint32_t id, const char* tag, int16_t inUse = 0, int16_t freeCopies = 10) {
    ApplicationRecord a;
    std::memset(&a, 0, sizeof a);
    a.applicationId = id;
    std::strncpy(a.tag, tag, sizeof a.tag - 1);
    a.inUse = inUse;
    a.freeCopies = freeCopies;
    return a;
}

inline LoginRecord InUse(uint32_t user, uint32_t app, const char* station, int32_t start, const char* code = "") {
    LoginRecord l;
    std::memset(&l, 0, sizeof l);
    l.userNumber = user;
    l.type = kLoginTypeInUse;
    l.applicationId = app;
    std::strncpy(l.station, station, sizeof l.station - 1);
    std::strncpy(l.projectCode, code, sizeof l.projectCode - 1);
    l.startTime = start;
    l.endTime = kLoginOpenEnd;
    return l;
}

inline UserRecord User(uint32_t number, const char* id, const char* server) {
    UserRecord u;
    std::memset(&u, 0, sizeof u);
    u.userNumber = number;
    std::strncpy(u.userId, id, sizeof u.userId - 1);
    std::strncpy(u.server, server, sizeof u.server - 1);
    return u;
}

}  // namespace meter_test
