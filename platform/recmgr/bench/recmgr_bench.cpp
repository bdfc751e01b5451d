// Speed of the record manager: each operation through the running btrieve
// server, the same work on an engine in this process, the same work on bare
// SQLite statements, and a bare request/reply round trip on the same kind of
// socket (also with both ends on one CPU). Every benchmark runs once per round,
// the rounds one after the other, so that the two sides of each pair are
// measured side by side; the closing tables show the median of the rounds.
//
//   recmgr_bench [--rounds=N] [google benchmark options]
//
// Run it under taskset -c CPU as well: the server it starts then shares the CPU.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <sched.h>
#include <sqlite3.h>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/recmgr/bench/bench_util.h"
#include "platform/recmgr/client.h"
#include "platform/recmgr/engine.h"
#include "platform/recmgr/filespec.h"
#include "platform/recmgr/local.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"
#include "platform/testing/sandbox.h"

using namespace recmgr;

namespace {

constexpr uint32_t kRecords = 100000;
constexpr uint16_t kRecordLength = 100;

// 100-byte records: a unique 4-byte unsigned key at 0, a 20-byte text with duplicates at 4.
std::vector<uint8_t> BenchSpec() {
    std::vector<uint8_t> s(16 + 32, 0);
    FileSpecBlock f{};
    f.recordLength = kRecordLength;
    f.pageSize = 4096;
    f.keyCount = 2;
    std::memcpy(s.data(), &f, sizeof f);
    SegmentBlock a{}, b{};
    a.position = 1;
    a.length = 4;
    a.flags = kExtendedType;
    a.type = kTypeUnsigned;
    b.position = 5;
    b.length = 20;
    b.flags = kExtendedType | kDuplicates | kModifiable;
    b.type = kTypeZString;
    std::memcpy(s.data() + 16, &a, 16);
    std::memcpy(s.data() + 32, &b, 16);
    return s;
}

void MakeRecord(uint32_t id, uint8_t* rec) {
    std::memset(rec, 0, kRecordLength);
    std::memcpy(rec, &id, 4);
    std::snprintf(reinterpret_cast<char*>(rec + 4), 20, "group%u", id % 100);
}

// The record-manager call, either through the server or on an engine here.
struct Caller {
    LocalSession* local = nullptr;
    int16_t operator()(int16_t op, void* pos, void* data, uint16_t* len, void* key, int8_t k) {
        return local ? local->Call(op, pos, data, len, key, k) : Call(op, pos, data, len, key, k);
    }
};

struct File {
    Caller call;
    uint8_t pos[kPositionBlockSize] = {};
    uint32_t next = 0;  // next id to insert

    bool Create(const std::string& path) {
        auto spec = BenchSpec();
        uint16_t len = uint16_t(spec.size());
        if (call(kOpCreate, nullptr, spec.data(), &len, const_cast<char*>(path.c_str()), 0) != kOk) return false;
        len = 0;
        return call(kOpOpen, pos, nullptr, &len, const_cast<char*>(path.c_str()), 0) == kOk;
    }
    bool Fill(uint32_t count) {
        uint8_t rec[kRecordLength], key[256];
        for (uint32_t i = 0; i < count; ++i) {
            MakeRecord(++next, rec);
            uint16_t len = kRecordLength;
            if (call(kOpInsert, pos, rec, &len, key, 0) != kOk) return false;
        }
        return true;
    }
};

struct World {
    testing::Sandbox* box = nullptr;
    Engine engine;
    LocalSession* local = nullptr;
    File server, serverWrites, here, hereWrites;
    sqlite3* db = nullptr;
    sqlite3_stmt *sInsert = nullptr, *sGet = nullptr, *sNext = nullptr, *sUpdate = nullptr;
    int64_t sqliteNext = 0;
    pid_t echo = 0, pollingEcho = 0;
    int echoFd = -1, pollingEchoFd = -1;
};
World* g_world = nullptr;

using bench::OwnDir;

// ---- Bare round trip ---------------------------------------------------------------------

constexpr size_t kEchoRequest = sizeof(RequestHeader) + kPositionBlockSize + 4;
constexpr size_t kEchoReply = sizeof(ReplyHeader) + kPositionBlockSize + 4 + kRecordLength;

bool ReadFull(int fd, uint8_t* p, size_t n) {
    while (n) {
        ssize_t r = ::read(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// A child answering each request at once: with a blocking read, or (polling) the way the
// server waits, through epoll.
int StartEcho(World& w, const char* name, bool polling, pid_t& child) {
    std::string path = w.box->Dir() + "/run/" + name;
    int ls = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    if (::bind(ls, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(ls, 1) != 0) return -1;
    child = ::fork();
    if (child == 0) {
        int c = ::accept(ls, nullptr, nullptr);
        uint8_t in[kEchoRequest], out[kEchoReply] = {};
        int ep = ::epoll_create1(0);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, c, &ev);
        while (true) {
            if (polling && ::epoll_wait(ep, &ev, 1, -1) != 1) break;
            if (!ReadFull(c, in, sizeof in)) break;
            if (::write(c, out, sizeof out) != ssize_t(sizeof out)) break;
        }
        _exit(0);
    }
    ::close(ls);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void RoundTrips(benchmark::State& state, int fd) {
    uint8_t in[kEchoRequest] = {}, out[kEchoReply];
    for (auto _ : state) {
        if (::write(fd, in, sizeof in) != ssize_t(sizeof in) || !ReadFull(fd, out, sizeof out)) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RoundTrip(benchmark::State& state) { RoundTrips(state, g_world->echoFd); }
void BM_RoundTripPolled(benchmark::State& state) { RoundTrips(state, g_world->pollingEchoFd); }

// Both ends on the CPU this runs on: no wake-up crosses CPUs.
void BM_RoundTripSameCpu(benchmark::State& state) {
    cpu_set_t mine, theirs, one;
    int cpu = ::sched_getcpu();
    if (cpu < 0 || ::sched_getaffinity(0, sizeof mine, &mine) != 0 ||
        ::sched_getaffinity(g_world->echo, sizeof theirs, &theirs) != 0) {
        state.SkipWithError("affinity not available");
        return;
    }
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ::sched_setaffinity(0, sizeof one, &one);
    ::sched_setaffinity(g_world->echo, sizeof one, &one);
    RoundTrips(state, g_world->echoFd);
    ::sched_setaffinity(g_world->echo, sizeof theirs, &theirs);
    ::sched_setaffinity(0, sizeof mine, &mine);
}

// ---- The four operations -------------------------------------------------------------------

void Insert(benchmark::State& state, File& f) {
    uint8_t rec[kRecordLength], key[256];
    for (auto _ : state) {
        MakeRecord(++f.next, rec);
        uint16_t len = kRecordLength;
        if (f.call(kOpInsert, f.pos, rec, &len, key, 0) != kOk) {
            state.SkipWithError("insert failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void GetEqual(benchmark::State& state, File& f) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<uint32_t> pick(1, kRecords);
    uint8_t rec[kRecordLength], key[256] = {};
    for (auto _ : state) {
        uint32_t id = pick(rng);
        std::memcpy(key, &id, 4);
        uint16_t len = kRecordLength;
        if (f.call(kOpGetEqual, f.pos, rec, &len, key, 0) != kOk) {
            state.SkipWithError("get equal failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void GetNext(benchmark::State& state, File& f) {
    uint8_t rec[kRecordLength], key[256] = {};
    uint16_t len = kRecordLength;
    f.call(kOpGetFirst, f.pos, rec, &len, key, 0);
    for (auto _ : state) {
        len = kRecordLength;
        int16_t st = f.call(kOpGetNext, f.pos, rec, &len, key, 0);
        if (st == kEndOfFile) {
            len = kRecordLength;
            st = f.call(kOpGetFirst, f.pos, rec, &len, key, 0);
        }
        if (st != kOk) {
            state.SkipWithError("get next failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// One locked read and one update: two calls an iteration.
void LockedUpdate(benchmark::State& state, File& f) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> pick(1, kRecords);
    uint8_t rec[kRecordLength], key[256] = {};
    for (auto _ : state) {
        uint32_t id = pick(rng);
        std::memcpy(key, &id, 4);
        uint16_t len = kRecordLength;
        if (f.call(kOpGetEqual + kLockNoWaitBias, f.pos, rec, &len, key, 0) != kOk) {
            state.SkipWithError("locked read failed");
            break;
        }
        rec[50]++;
        len = kRecordLength;
        if (f.call(kOpUpdate, f.pos, rec, &len, key, 0) != kOk) {
            state.SkipWithError("update failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The version call: the transport and the server's loop with no file work.
void BM_Server_Version(benchmark::State& state) {
    VersionInfo v;
    for (auto _ : state) {
        uint16_t len = sizeof v;
        if (Call(kOpVersion, nullptr, &v, &len, nullptr, 0) != kOk) {
            state.SkipWithError("version failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Server_Insert(benchmark::State& s) { Insert(s, g_world->serverWrites); }
void BM_Server_GetEqual(benchmark::State& s) { GetEqual(s, g_world->server); }
void BM_Server_GetNext(benchmark::State& s) { GetNext(s, g_world->server); }
void BM_Server_LockedReadUpdate(benchmark::State& s) { LockedUpdate(s, g_world->server); }
void BM_Engine_Insert(benchmark::State& s) { Insert(s, g_world->hereWrites); }
void BM_Engine_GetEqual(benchmark::State& s) { GetEqual(s, g_world->here); }
void BM_Engine_GetNext(benchmark::State& s) { GetNext(s, g_world->here); }
void BM_Engine_LockedReadUpdate(benchmark::State& s) { LockedUpdate(s, g_world->here); }

// ---- The same work on bare SQLite -----------------------------------------------------------

bool SetUpSqlite(World& w) {
    std::string path = w.box->Files() + "/bare.db";
    if (sqlite3_open(path.c_str(), &w.db) != SQLITE_OK) return false;
    // The page size, journal and sync settings of the record manager's files.
    sqlite3_exec(w.db,
                 "PRAGMA page_size=2048; PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL;"
                 " PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE r(id INTEGER PRIMARY KEY, data BLOB, k0 BLOB, k1 BLOB);"
                 "CREATE UNIQUE INDEX r0 ON r(k0); CREATE INDEX r1 ON r(k1);",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(w.db, "INSERT INTO r(id, data, k0, k1) VALUES(?1, ?2, ?3, ?4)", -1, &w.sInsert, nullptr);
    sqlite3_prepare_v2(w.db, "SELECT id, data FROM r WHERE k0 = ?1", -1, &w.sGet, nullptr);
    sqlite3_prepare_v2(w.db, "SELECT id, data, k0 FROM r WHERE k0 > ?1 ORDER BY k0 LIMIT 1", -1, &w.sNext, nullptr);
    sqlite3_prepare_v2(w.db, "UPDATE r SET data = ?2, k0 = ?3, k1 = ?4 WHERE id = ?1", -1, &w.sUpdate, nullptr);
    return w.sInsert && w.sGet && w.sNext && w.sUpdate;
}

bool SqliteInsert(World& w) {
    uint8_t rec[kRecordLength];
    uint32_t id = uint32_t(++w.sqliteNext);
    MakeRecord(id, rec);
    uint8_t k0[4] = {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
    sqlite3_bind_int64(w.sInsert, 1, id);
    sqlite3_bind_blob(w.sInsert, 2, rec, kRecordLength, SQLITE_STATIC);
    sqlite3_bind_blob(w.sInsert, 3, k0, 4, SQLITE_STATIC);
    sqlite3_bind_blob(w.sInsert, 4, rec + 4, 20, SQLITE_STATIC);
    int rc = sqlite3_step(w.sInsert);
    sqlite3_reset(w.sInsert);
    return rc == SQLITE_DONE;
}

void BM_Sqlite_Insert(benchmark::State& state) {
    World& w = *g_world;
    for (auto _ : state)
        if (!SqliteInsert(w)) {
            state.SkipWithError("insert failed");
            break;
        }
    state.SetItemsProcessed(state.iterations());
}

void BM_Sqlite_GetEqual(benchmark::State& state) {
    World& w = *g_world;
    std::mt19937 rng(42);
    std::uniform_int_distribution<uint32_t> pick(1, kRecords);
    uint8_t rec[kRecordLength];
    for (auto _ : state) {
        uint32_t id = pick(rng);
        uint8_t k0[4] = {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
        sqlite3_bind_blob(w.sGet, 1, k0, 4, SQLITE_STATIC);
        if (sqlite3_step(w.sGet) != SQLITE_ROW) {
            state.SkipWithError("select failed");
            break;
        }
        std::memcpy(rec, sqlite3_column_blob(w.sGet, 1), kRecordLength);
        sqlite3_reset(w.sGet);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Sqlite_GetNext(benchmark::State& state) {
    World& w = *g_world;
    uint8_t rec[kRecordLength], at[4] = {0, 0, 0, 0};
    for (auto _ : state) {
        sqlite3_bind_blob(w.sNext, 1, at, 4, SQLITE_STATIC);
        int rc = sqlite3_step(w.sNext);
        if (rc == SQLITE_ROW) {
            std::memcpy(rec, sqlite3_column_blob(w.sNext, 1), kRecordLength);
            std::memcpy(at, sqlite3_column_blob(w.sNext, 2), 4);
        } else {
            std::memset(at, 0, 4);
        }
        sqlite3_reset(w.sNext);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Sqlite_LockedReadUpdate(benchmark::State& state) {
    World& w = *g_world;
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> pick(1, kRecords);
    uint8_t rec[kRecordLength];
    for (auto _ : state) {
        uint32_t id = pick(rng);
        uint8_t k0[4] = {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
        sqlite3_bind_blob(w.sGet, 1, k0, 4, SQLITE_STATIC);
        if (sqlite3_step(w.sGet) != SQLITE_ROW) {
            state.SkipWithError("select failed");
            break;
        }
        int64_t row = sqlite3_column_int64(w.sGet, 0);
        std::memcpy(rec, sqlite3_column_blob(w.sGet, 1), kRecordLength);
        sqlite3_reset(w.sGet);
        rec[50]++;
        sqlite3_bind_int64(w.sUpdate, 1, row);
        sqlite3_bind_blob(w.sUpdate, 2, rec, kRecordLength, SQLITE_STATIC);
        sqlite3_bind_blob(w.sUpdate, 3, k0, 4, SQLITE_STATIC);
        sqlite3_bind_blob(w.sUpdate, 4, rec + 4, 20, SQLITE_STATIC);
        int rc = sqlite3_step(w.sUpdate);
        sqlite3_reset(w.sUpdate);
        if (rc != SQLITE_DONE) {
            state.SkipWithError("update failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Keeps the time per iteration of every round of every benchmark for the closing tables.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> nsPerIteration;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0 && r.run_type == Run::RT_Iteration)
                nsPerIteration[r.benchmark_name()].push_back(r.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of the rounds; 0 when the benchmark never ran.
    double Median(const std::string& name) const {
        auto it = nsPerIteration.find(name);
        if (it == nsPerIteration.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    size_t Rounds(const std::string& name) const {
        auto it = nsPerIteration.find(name);
        return it == nsPerIteration.end() ? 0 : it->second.size();
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0 && std::atoi(argv[i] + 9) > 0) {
            rounds = std::atoi(argv[i] + 9);
        } else {
            std::fprintf(stderr, "recmgr_bench: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    testing::Sandbox box(OwnDir());
    World world;
    world.box = &box;
    g_world = &world;
    if (box.StartServer() != 0) {
        std::fprintf(stderr, "recmgr_bench: btrieve did not start (looked beside this program)\n");
        return 1;
    }
    LocalSession local(world.engine);
    world.here.call.local = world.hereWrites.call.local = &local;
    std::fprintf(stderr, "filling three files of %u records...\n", kRecords);
    if (!world.server.Create(box.Files() + "/READS_0D.B") || !world.server.Fill(kRecords) ||
        !world.serverWrites.Create(box.Files() + "/WRITES0D.B") ||
        !world.here.Create(box.Files() + "/HREAD_0D.B") || !world.here.Fill(kRecords) ||
        !world.hereWrites.Create(box.Files() + "/HWRIT_0D.B") || !SetUpSqlite(world)) {
        std::fprintf(stderr, "recmgr_bench: setting up the files failed\n");
        return 1;
    }
    sqlite3_exec(world.db, "BEGIN", nullptr, nullptr, nullptr);
    for (uint32_t i = 0; i < kRecords; ++i) SqliteInsert(world);
    sqlite3_exec(world.db, "COMMIT", nullptr, nullptr, nullptr);
    // Let the server see an idle moment, as between the agents' bursts: its logs are copied back.
    world.engine.Checkpoint();
    testing::Sandbox::Sleep(2000);
    world.echoFd = StartEcho(world, "echo.sock", false, world.echo);
    world.pollingEchoFd = StartEcho(world, "echo2.sock", true, world.pollingEcho);
    if (world.echoFd < 0 || world.pollingEchoFd < 0) {
        std::fprintf(stderr, "recmgr_bench: the echo socket failed\n");
        return 1;
    }

    using Fn = void (*)(benchmark::State&);
    std::vector<std::pair<std::string, Fn>> all = {
        {"RoundTrip", BM_RoundTrip},
        {"RoundTripSameCpu", BM_RoundTripSameCpu},
        {"RoundTripPolled", BM_RoundTripPolled},
        {"Server/Version", BM_Server_Version},
    };
    const char* ops[] = {"Insert", "GetEqual", "GetNext", "LockedReadUpdate"};
    Fn server[] = {BM_Server_Insert, BM_Server_GetEqual, BM_Server_GetNext, BM_Server_LockedReadUpdate};
    Fn engine[] = {BM_Engine_Insert, BM_Engine_GetEqual, BM_Engine_GetNext, BM_Engine_LockedReadUpdate};
    Fn bare[] = {BM_Sqlite_Insert, BM_Sqlite_GetEqual, BM_Sqlite_GetNext, BM_Sqlite_LockedReadUpdate};
    for (int i = 0; i < 4; ++i) {
        all.push_back({std::string("Server/") + ops[i], server[i]});
        all.push_back({std::string("Engine/") + ops[i], engine[i]});
        all.push_back({std::string("Sqlite/") + ops[i], bare[i]});
    }
    for (int round = 0; round < rounds; ++round)
        for (auto& [name, fn] : all) benchmark::RegisterBenchmark(name.c_str(), fn);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    auto t = [&](const std::string& name) { return collector.Median(name); };
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    const double trip = t("RoundTrip"), sameCpu = t("RoundTripSameCpu");
    std::printf("\nmedians of %zu rounds\n", collector.Rounds("RoundTrip"));
    std::printf("%-18s %14s %14s %14s   %s\n", "operation", "server op/s", "engine op/s", "sqlite op/s",
                "server call / round trip");
    if (trip > 0) std::printf("%-18s %14.0f\n", "round trip", 1e9 / trip);
    if (sameCpu > 0)
        std::printf("%-18s %14.0f   (%.2f round trips: both ends on one CPU)\n", "same-CPU trip", 1e9 / sameCpu,
                    ratio(sameCpu, trip));
    if (t("RoundTripPolled") > 0)
        std::printf("%-18s %14.0f   (%.2f round trips: the wait through epoll)\n", "polled round trip",
                    1e9 / t("RoundTripPolled"), ratio(t("RoundTripPolled"), trip));
    if (t("Server/Version") > 0)
        std::printf("%-18s %14.0f   %45.2f\n", "version call", 1e9 / t("Server/Version"),
                    ratio(t("Server/Version"), trip));
    for (int i = 0; i < 4; ++i) {
        double sv = t(std::string("Server/") + ops[i]), e = t(std::string("Engine/") + ops[i]),
               q = t(std::string("Sqlite/") + ops[i]);
        // The locked read plus update makes two calls an iteration.
        double calls = i == 3 ? 2 : 1;
        std::printf("%-18s %14.0f %14.0f %14.0f   %.2f\n", ops[i], sv > 0 ? 1e9 / sv : 0, e > 0 ? 1e9 / e : 0,
                    q > 0 ? 1e9 / q : 0, ratio(sv / calls, trip));
    }

    // The pairs of the record manager's speed goals.
    std::printf("\n%-44s %12s %12s %8s %8s\n", "pair (medians)", "first us", "second us", "ratio", "goal");
    auto pair = [&](const char* what, double a, double b, const char* goal) {
        std::printf("%-44s %12.1f %12.1f %8.2f %8s\n", what, a / 1000, b / 1000, ratio(a, b), goal);
    };
    pair("insert: server call / bare SQLite insert", t("Server/Insert"), t("Sqlite/Insert"), "<= 1.30");
    pair("get equal: server call / round trip", t("Server/GetEqual"), trip, "");
    pair("get equal: server call / same-CPU trip", t("Server/GetEqual"), sameCpu, "<= 1.50");
    pair("round trip / same-CPU trip", trip, sameCpu, "");

    ::close(world.echoFd);
    ::close(world.pollingEchoFd);
    if (world.echo > 0) ::waitpid(world.echo, nullptr, 0);
    if (world.pollingEcho > 0) ::waitpid(world.pollingEcho, nullptr, 0);
    for (auto* st : {world.sInsert, world.sGet, world.sNext, world.sUpdate}) sqlite3_finalize(st);
    sqlite3_close(world.db);
    world.local = nullptr;
    recmgr::Disconnect();
    return 0;
}
