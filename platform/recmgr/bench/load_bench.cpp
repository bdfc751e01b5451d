// recmgr_load_bench: one btrieve server under many workstations at once. Each
// session is a process of its own that runs agent runs back to back for a
// while: open the file, six keyed reads, two inserts, a locked read and its
// update, close (twelve calls). The sessions call the server locally, or
// through requesters (the sessions spread over a few brequest, each session
// with its own sealed connection to the server, as workstations have them).
//
//   recmgr_load_bench [--sessions=64,256] [--seconds=5] [--requesters=4]
//
// For each way and number of sessions: calls a second, the 99th percentile of
// a call, and how many workstations the server carries at one agent run a
// minute each (runs a second at this load, times 60).
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/net/lan.h"
#include "platform/recmgr/bench/bench_util.h"
#include "platform/recmgr/client.h"
#include "platform/recmgr/filespec.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"
#include "platform/testing/lan.h"
#include "platform/testing/sandbox.h"
#include "platform/workstation/workstation.h"

using namespace recmgr;

namespace {

constexpr uint32_t kRecords = 10000;
constexpr int kCallsPerRun = 12;

using bench::Machine;
using bench::OwnDir;
using bench::SpecBytes;
using bench::Use;

bool Fill(const std::string& path) {
    std::vector<uint8_t> spec = SpecBytes();
    uint16_t len = uint16_t(spec.size());
    if (Call(kOpCreate, nullptr, spec.data(), &len, const_cast<char*>(path.c_str()), 0) != kOk) return false;
    uint8_t pos[128] = {};
    len = 0;
    if (Call(kOpOpen, pos, nullptr, &len, const_cast<char*>(path.c_str()), 0) != kOk) return false;
    for (uint32_t i = 0; i < kRecords; ++i) {
        uint8_t rec[64] = {};
        std::memcpy(rec, &i, 4);
        uint8_t key[256] = {};
        len = sizeof rec;
        if (Call(kOpInsert, pos, rec, &len, key, 0) != kOk) return false;
    }
    len = 0;
    return Call(kOpClose, pos, nullptr, &len, nullptr, 0) == kOk;
}

using Clock = std::chrono::steady_clock;

// One session's agent runs until the deadline; the nanoseconds of each call go to out.
int Session(const std::string& path, int id, Clock::time_point deadline, int out) {
    std::vector<uint32_t> took;
    took.reserve(1 << 16);
    uint32_t seed = uint32_t(id) * 2654435761u + 1;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    uint32_t inserted = 0;
    auto timed = [&](int16_t op, uint8_t* pos, void* data, uint16_t len, void* key) {
        const auto t0 = Clock::now();
        const int16_t s = Call(op, pos, data, &len, key, 0);
        took.push_back(uint32_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count()));
        return s;
    };
    while (Clock::now() < deadline) {
        uint8_t pos[128] = {};
        char name[4096];
        std::snprintf(name, sizeof name, "%s", path.c_str());
        if (timed(kOpOpen, pos, nullptr, 0, name) != kOk) return 10;
        uint8_t rec[64], key[256] = {};
        for (int k = 0; k < 6; ++k) {
            const uint32_t n = next() % kRecords;
            std::memcpy(key, &n, 4);
            if (timed(kOpGetEqual, pos, rec, sizeof rec, key) != kOk) return 11;
        }
        for (int k = 0; k < 2; ++k) {
            std::memset(rec, 0, sizeof rec);
            const uint32_t n = kRecords + uint32_t(id) * 100000u + inserted++;
            std::memcpy(rec, &n, 4);
            if (timed(kOpInsert, pos, rec, sizeof rec, key) != kOk) return 12;
        }
        const uint32_t n = next() % kRecords;
        std::memcpy(key, &n, 4);
        if (timed(kOpGetEqual + kLockWaitBias, pos, rec, sizeof rec, key) != kOk) return 13;
        ++rec[10];
        if (timed(kOpUpdate, pos, rec, sizeof rec, key) != kOk) return 14;
        if (timed(kOpClose, pos, nullptr, 0, nullptr) != kOk) return 15;
    }
    const size_t bytes = took.size() * sizeof took[0];
    const uint8_t* p = reinterpret_cast<const uint8_t*>(took.data());
    for (size_t at = 0; at < bytes;) {
        const ssize_t w = ::write(out, p + at, bytes - at);
        if (w <= 0) return 16;
        at += size_t(w);
    }
    return 0;
}

struct Result {
    double callsPerSecond = 0, p99us = 0, workstations = 0;
    bool ok = false;
};

// sessions processes, spread over the machines, for seconds; their calls merged.
Result Load(const std::vector<Machine>& machines, const std::string& path, int sessions, int seconds,
            const std::string& work) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds) + std::chrono::milliseconds(500);
    std::vector<pid_t> children;
    static int sessionsBefore = 0;  // each session inserts keys of its own
    const int first = sessionsBefore;
    sessionsBefore += sessions;
    for (int s = 0; s < sessions; ++s) {
        const std::string out = work + "/calls." + std::to_string(s);
        pid_t child = ::fork();
        if (child == 0) {
            Use(machines[size_t(s) % machines.size()]);
            FILE* f = std::fopen(out.c_str(), "wb");
            _exit(f ? Session(path, first + s, deadline, ::fileno(f)) : 20);
        }
        children.push_back(child);
    }
    Result r;
    r.ok = true;
    for (pid_t c : children) {
        int status = 0;
        ::waitpid(c, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            if (r.ok) std::fprintf(stderr, "a session ended with %d\n", status);
            r.ok = false;
        }
    }
    std::vector<uint32_t> all;
    for (int s = 0; s < sessions; ++s) {
        const std::string out = work + "/calls." + std::to_string(s);
        std::ifstream in(out, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t n = bytes.size() / sizeof(uint32_t);
        const size_t at = all.size();
        all.resize(at + n);
        std::memcpy(all.data() + at, bytes.data(), n * sizeof(uint32_t));
        ::unlink(out.c_str());
    }
    if (all.empty()) return r;
    // The sessions start together and end at the deadline: their calls over the time they ran.
    const double elapsed = double(seconds) + 0.5;
    r.callsPerSecond = double(all.size()) / elapsed;
    std::nth_element(all.begin(), all.begin() + long(all.size() * 99 / 100), all.end());
    r.p99us = all[all.size() * 99 / 100] / 1000.0;
    r.workstations = r.callsPerSecond / kCallsPerRun * 60;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts = {64, 256};
    int seconds = 5, requesters = 4;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sessions=", 11) == 0) {
            counts.clear();
            for (const char* p = argv[i] + 11; *p;) {
                counts.push_back(std::atoi(p));
                p = std::strchr(p, ',');
                if (!p) break;
                ++p;
            }
        } else if (std::strncmp(argv[i], "--seconds=", 10) == 0 && std::atoi(argv[i] + 10) > 0) {
            seconds = std::atoi(argv[i] + 10);
        } else if (std::strncmp(argv[i], "--requesters=", 13) == 0 && std::atoi(argv[i] + 13) > 0) {
            requesters = std::atoi(argv[i] + 13);
        } else {
            std::fprintf(stderr, "recmgr_load_bench: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    testing::Sandbox box(OwnDir());
    kuvtest::Lan lan(box.Dir() + "/lan");
    lan.Write();
    const std::string key = bench::MakeSharedKey(box.Dir());
    const int port = bench::BenchPort();
    const Machine server = bench::MakeMachine(box.Dir(), "server", lan.Path(), "listen", port, key);
    std::vector<Machine> stations;
    for (int k = 0; k < requesters; ++k)
        stations.push_back(bench::MakeMachine(box.Dir(), "ws" + std::to_string(k), lan.Path(), "server", port, key));
    Use(server);
    auto rs = box.Run({"btrieve", "/m:48", "/p:4096", "/u:4", "/e"});
    if (rs.exitCode != 0) {
        std::fprintf(stderr, "recmgr_load_bench: the server did not start: %s\n", rs.err.c_str());
        return 1;
    }
    for (const Machine& m : stations) {
        Use(m);
        auto rq = box.Run({"brequest", "/d:4096", "/s:20", "/r:20", "/l"});
        if (rq.exitCode != 0) {
            std::fprintf(stderr, "recmgr_load_bench: a requester did not start: %s\n", rq.err.c_str());
            return 1;
        }
    }
    // One file on the served volume: the local sessions open it by its host path,
    // the requesters' by its network name.
    const std::string file = lan.Volume("fs1/sys") + "/LOAD__0D.B";
    Use(server);
    if (!Fill(file)) {
        std::fprintf(stderr, "recmgr_load_bench: filling the file failed\n");
        return 1;
    }
    Disconnect();
    const std::string work = box.Dir();
    std::printf("%-12s %9s %14s %12s %26s\n", "way", "sessions", "calls/s", "p99 us", "workstations at 1 run/min");
    for (int n : counts) {
        for (int way = 0; way < 2; ++way) {
            std::vector<Machine> machines = way == 0 ? std::vector<Machine>{server} : stations;
            Result r = Load(machines, file, n, seconds, work);
            std::printf("%-12s %9d %14.0f %12.1f %26.0f%s\n", way == 0 ? "local" : "requesters", n, r.callsPerSecond,
                        r.p99us, r.workstations, r.ok ? "" : "   (a session failed)");
            std::fflush(stdout);
        }
    }
    for (const Machine& m : stations) {
        Use(m);
        uint16_t len = 0;
        Call(kOpStop, nullptr, nullptr, &len, nullptr, 0);
    }
    Use(server);
    uint16_t len = 0;
    Call(kOpStop, nullptr, nullptr, &len, nullptr, 0);
    Disconnect();
    return 0;
}
