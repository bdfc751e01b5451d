#pragma once
// Shared by the distribution tests: a private server, a dataset made by kuvdb,
// the workstation's identity, its drives and server shares, scripts that note
// their runs, and the LOG and DONE records read back through the agent's own
// wrappers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "agents/distrib/distrib.h"
#include "agents/dosui/dosui.h"
#include "platform/testing/sandbox.h"

namespace dravtest {

using recmgr::testing::RunResult;

inline const std::string kBanner = std::string("\nVelmo RAV Agent v5.0a, ") + kMakerNotice + "\n\n";
inline const std::string kErrorLine = "Error Occurred During DRAV\n";

// A job as kuvdb takes it; fields left at their defaults are zero.
struct Job {
    std::string name{};
    std::string script{};
    int active = 1;
    long windowStart = 0, windowEnd = 0;
    std::string groups{};
    std::vector<long> stations{};
    std::vector<long> prerequisites{};
    int runOnce = 0;
    int disabled = 0;
};

inline std::string JsonText(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

inline std::string JsonList(const std::vector<long>& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + std::to_string(v[i]);
    return out + "]";
}

struct LogEntry {
    int32_t jobId;
    int32_t stationId;
    int status;
    bool operator==(const LogEntry&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const LogEntry& e) {
    return o << "{job " << e.jobId << ", station " << e.stationId << ", status " << e.status << "}";
}

class World {
public:
    recmgr::testing::Sandbox box;
    std::string local = box.Dir() + "/d";     // drive D:
    std::string sys = box.Dir() + "/sys";     // share FS1\SYS
    std::string other = box.Dir() + "/other"; // share FS1\OTHER

    World() {
        for (const std::string& d : {local, local + "/DIST", sys, sys + "/DIST", other}) ::mkdir(d.c_str(), 0755);
        SetUser("alice");
    }

    // The identity the agent sees: V_SERVER=FS1, V_STATION=WS01, V_GROUPS=STAFF,ADMIN.
    void SetUser(const std::string& user) {
        std::ofstream(box.Dir() + "/env") << "V_USER=" << user
                                          << "\nV_SERVER=FS1\nV_STATION=WS01\nV_GROUPS=STAFF,ADMIN\n";
        box.Profile("[dos]\nversion=6.22\nenvironment=" + box.Dir() + "/env\n[drives]\nD=" + local +
                    "\n[shares]\nFS1\\SYS=" + sys + "\nFS1\\OTHER=" + other + "\n");
    }

    std::string Dataset(const std::string& base = "DS") const { return box.Files() + "/" + base + ".DSD"; }

    // Starts the server and makes the given files of the dataset.
    void Start(const std::vector<std::string>& files = {"31", "41", "42", "43"}, const std::string& base = "DS") {
        ASSERT_EQ(box.StartServer(), 0);
        Create(files, base);
    }
    void Create(const std::vector<std::string>& files, const std::string& base = "DS") {
        if (files.empty()) return;
        std::vector<std::string> argv{"kuvdb", "create", Dataset(base)};
        argv.insert(argv.end(), files.begin(), files.end());
        RunResult r = box.Run(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    void Insert(const std::string& number, const std::string& lines, const std::string& base = "DS") {
        RunResult r = box.Run({"kuvdb", "insert", Dataset(base), number}, lines);
        ASSERT_EQ(r.exitCode, 0) << r.err << lines;
    }

    void AddStation(const std::string& server, const std::string& station, long id, const std::string& user,
                    const std::string& base = "DS") {
        Insert("31",
               "{\"server\":" + JsonText(server) + ",\"station\":" + JsonText(station) + ",\"stationId\":" +
                   std::to_string(id) + ",\"primaryUser\":" + JsonText(user) + "}\n",
               base);
    }

    // Adds the jobs in order: their ids are 1, 2, ...
    void AddJobs(const std::vector<Job>& jobs, const std::string& base = "DS") {
        std::string lines;
        for (const Job& j : jobs)
            lines += "{\"name\":" + JsonText(j.name) + ",\"scriptFile\":" + JsonText(j.script) +
                     ",\"active\":" + std::to_string(j.active) + ",\"windowStart\":" +
                     std::to_string(j.windowStart) + ",\"windowEnd\":" + std::to_string(j.windowEnd) +
                     ",\"groups\":" + JsonText(j.groups) + ",\"stations\":" + JsonList(j.stations) +
                     ",\"prerequisites\":" + JsonList(j.prerequisites) + ",\"runOnce\":" +
                     std::to_string(j.runOnce) + ",\"disabled\":" + std::to_string(j.disabled) + "}\n";
        Insert("42", lines, base);
    }

    // A script (a host path) that notes "<name> <directory>" in the runs file,
    // copies the drive redirections beside itself and exits with the code;
    // with an interpreter, "quorlin.exe" is put beside it.
    void Script(const std::string& path, int exitCode, bool interpreter = true) {
        std::string name = path.substr(path.find_last_of('/') + 1);
        std::ofstream(path) << "#!/bin/sh\necho \"" << name << " $(pwd)\" >> \"" << Runs()
                            << "\"\ncat \"$XDG_RUNTIME_DIR/kuv/redirections\" > \"$0.map\" 2>/dev/null\nexit "
                            << exitCode << "\n";
        ::chmod(path.c_str(), 0755);
        if (interpreter) {
            std::string dir = path.substr(0, path.find_last_of('/'));
            std::ofstream(dir + "/quorlin.exe") << "";
        }
    }

    // Adds a job record as given, through the agent's own wrapper (its id is the next one).
    void InsertRawJob(DistributionJobRecord job, const std::string& base = "DS") {
        ASSERT_EQ(OpenJobFile(Dataset(base).c_str(), kDistOpenNormal), 0);
        job.jobId = 0;
        EXPECT_EQ(InsertJob(&job), 0);
        EXPECT_EQ(CloseJobFile(), 0);
    }

    static std::string Slurp(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string Runs() const { return box.Dir() + "/runs"; }
    // The scripts' notes since the last call.
    std::vector<std::string> TakeRuns() {
        std::vector<std::string> out;
        std::ifstream in(Runs());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        ::unlink(Runs().c_str());
        return out;
    }

    RunResult Drav(std::vector<std::string> args, const std::string& program = "dravn") {
        args.insert(args.begin(), program);
        return box.Run(args);
    }
    RunResult Pass(const std::string& program = "dravn", const std::string& base = "DS") {
        return Drav({"-d:" + Dataset(base)}, program);
    }

    // The LOG records in key order (job id; each job's attempts as written).
    std::vector<LogEntry> Logs(const std::string& base = "DS") {
        std::vector<LogEntry> out;
        EXPECT_EQ(OpenLogFile(Dataset(base).c_str(), kDistOpenReadOnly), 0);
        DistributionLogRecord r;
        for (int16_t s = GetFirstLog(&r); s == 0; s = GetNextLog(&r)) out.push_back({r.jobId, r.stationId, r.status});
        CloseLogFile();
        return out;
    }

    // The DONE records as (job id, station id), in key order.
    std::vector<std::pair<int32_t, int32_t>> Dones(const std::string& base = "DS") {
        std::vector<std::pair<int32_t, int32_t>> out;
        EXPECT_EQ(OpenDoneFile(Dataset(base).c_str(), kDistOpenReadOnly), 0);
        DistributionDoneRecord r;
        for (int16_t s = GetFirstDone(&r); s == 0; s = GetNextDone(&r)) out.push_back({r.jobId, r.stationId});
        CloseDoneFile();
        return out;
    }
};

}  // namespace dravtest
