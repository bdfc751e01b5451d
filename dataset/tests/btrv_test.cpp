// The record-manager call's interface detection, the loader's decisions, and
// both against the real btrieve server.
#include <cstring>
#include <sys/stat.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "dataset/btrv.h"
#include "platform/dos/dos.h"
#include "platform/recmgr/client.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"
#include "platform/testing/sandbox.h"

using recmgr::testing::Sandbox;

namespace {

// A record manager answering interrupt 7Bh from the test: it logs each call and
// answers the version call while `loaded`.
struct ScriptedManager {
    bool loaded = false;
    std::vector<int16_t> ops;
    bool blockOk = true;
};
ScriptedManager* g_manager = nullptr;

void ServeScripted(dos::Regs& r) {
    auto* pb = static_cast<recmgr::ParamBlock*>(r.ptr);
    ScriptedManager& m = *g_manager;
    m.ops.push_back(pb->operation);
    if (pb->interfaceId != recmgr::kInterfaceId || pb->keyLength != 255 ||
        (pb->position && pb->positionFcb != static_cast<uint8_t*>(pb->position) + 38))
        m.blockOk = false;
    *pb->status = m.loaded ? 0 : recmgr::kNotLoaded;
    if (pb->operation == 26 && m.loaded) pb->dataLength = 5;
}

// Sets the 7Bh vector as a loaded record manager sets it (offset 33h), or clears it.
void Vector7B(bool present) {
    dos::Vector v;
    if (present) {
        v.segment = 0x2000;
        v.offset = 0x33;
        v.handler = ServeScripted;
    }
    dos::SetVector(0x7B, v);
}

class CallTest : public ::testing::Test {
protected:
    Sandbox box;
    ScriptedManager manager;
    void SetUp() override {
        g_manager = &manager;
        ResetRecordManagerInterface();
        dos::ResetVectors();
    }
    void TearDown() override {
        dos::ResetVectors();
        dos::SetClock({});
        ResetRecordManagerInterface();
        SetLoaderSpawn(nullptr);
        SetLoaderModeSource(&ReadLoaderMode);
        g_manager = nullptr;
    }
    int16_t Version() {
        uint8_t buf[5];
        uint16_t len = sizeof buf;
        return BTRV(26, nullptr, buf, &len, nullptr, 0);
    }
};

TEST_F(CallTest, SingleUserVectorIsTestedOnEveryCall) {
    Vector7B(true);
    manager.loaded = true;
    uint8_t pos[128] = {};
    uint8_t data[16];
    uint16_t len = sizeof data;
    char key[255] = {};
    EXPECT_EQ(BTRV(6, pos, data, &len, key, 0), 0);
    EXPECT_EQ(len, sizeof data);
    EXPECT_TRUE(manager.blockOk);
    EXPECT_EQ(BTRVPresent(), 1);
    // Unloaded while the program runs: the next call sees it, without calling anything.
    Vector7B(false);
    size_t calls = manager.ops.size();
    EXPECT_EQ(Version(), recmgr::kNotLoaded);
    EXPECT_EQ(BTRVPresent(), 0);
    EXPECT_EQ(manager.ops.size(), calls);
    Vector7B(true);
    EXPECT_EQ(Version(), 0);
}

// The multi-user interface of interrupt 2Fh, scripted: AB00h answers 'M'; AB01h and AB02h
// take a request only after `refusals` refusals, and hand out process id 0x4242.
struct MultiUser {
    int refusals = 0;
    int refused = 0;
    int yields = 0;
    std::vector<uint16_t> functions;
    std::vector<uint16_t> ids;
};
MultiUser* g_multi = nullptr;

void InstallMultiUser(MultiUser& mu) {
    g_multi = &mu;
    dos::Vector mux;
    mux.handler = [](dos::Regs& r) {
        MultiUser& m = *g_multi;
        if (r.ax == 0xAB00) {
            r.setAl('M');
            return;
        }
        if (r.ax == 0xAB01 || r.ax == 0xAB02) {
            m.functions.push_back(r.ax);
            m.ids.push_back(r.ax == 0xAB02 ? r.bx : 0);
            if (m.refused < m.refusals) {
                ++m.refused;
                r.setAl(1);
                return;
            }
            ServeScripted(r);
            r.setAl(0);
            r.bx = 0x4242;
        }
    };
    dos::SetVector(0x2F, mux);
    dos::Vector yield;
    yield.handler = [](dos::Regs& r) {
        if (r.ax == 0x0200) ++g_multi->yields;
    };
    dos::SetVector(0x7F, yield);
}

TEST_F(CallTest, MultiUserInterfaceRetriesAndKeepsTheProcessId) {
    MultiUser mu;
    mu.refusals = 2;
    InstallMultiUser(mu);
    Vector7B(false);  // the 7Bh vector plays no part under the multi-user interface
    manager.loaded = true;
    EXPECT_EQ(Version(), 0);
    EXPECT_EQ(Version(), 0);
    EXPECT_EQ(mu.functions, (std::vector<uint16_t>{0xAB01, 0xAB01, 0xAB01, 0xAB02}));
    EXPECT_EQ(mu.ids.back(), 0x4242);
    EXPECT_EQ(mu.yields, 2);
    EXPECT_TRUE(manager.blockOk);
}

TEST_F(CallTest, MultiUserInterfaceThatNeverTakesARequestGivesUp) {
    MultiUser mu;
    mu.refusals = 1 << 30;
    InstallMultiUser(mu);
    // A frozen clock: the attempts are bounded.
    dos::SetClock([] { return std::time_t(1000); });
    EXPECT_EQ(Version(), recmgr::kNotLoaded);
    EXPECT_GT(mu.refused, 1000);
    // A clock that moves: given up once five seconds have passed.
    mu.refused = 0;
    static std::time_t now;
    now = 1000;
    dos::SetClock([] { return now++; });
    EXPECT_EQ(Version(), recmgr::kNotLoaded);
    EXPECT_LE(mu.refused, 7);
}

TEST_F(CallTest, OldDosNeverProbesTheMultiplexInterface) {
    box.Profile("[dos]\nversion=2.11\n");
    MultiUser mu;
    InstallMultiUser(mu);
    Vector7B(true);
    manager.loaded = true;
    EXPECT_EQ(Version(), 0);
    EXPECT_TRUE(mu.functions.empty());
}

// ---- The loader's decisions ------------------------------------------------------------

struct Spawned {
    std::string program, arguments;
    bool operator==(const Spawned&) const = default;
};
std::vector<Spawned> g_spawned;
std::vector<int> g_results;   // what each spawn returns, in turn (-1 when run out)
bool g_answersAfter = false;  // whether a spawn leaves a record manager that answers

int SpawnDouble(const char* program, const char* arguments) {
    g_spawned.push_back({program, arguments});
    int r = g_results.empty() ? -1 : g_results.front();
    if (!g_results.empty()) g_results.erase(g_results.begin());
    if (r >= 0 && g_answersAfter) g_manager->loaded = true;
    return r;
}

std::string g_mode;
void ModeDouble(char* out, size_t size) {
    std::strncpy(out, g_mode.c_str(), size - 1);
    out[size - 1] = '\0';
}

TEST_F(CallTest, LoaderDecisions) {
    const std::string local = "/m:48 /p:4096 /u:4 /e", requester = "/d:4096 /s:20 /r:20 /l";
    const std::string longPath(128, 'p');
    const std::string tightPath = std::string(120, 'p') + "\\A.EXE";  // 127: the directory fits, btrieve.exe not
    struct Case {
        const char* what;
        const char* mode;        // nullptr: no configuration reader
        bool loadedBefore;
        const char* path;
        std::vector<int> results;
        bool answersAfter;
        int16_t loaded;          // LoadRecordManager's result
        std::vector<Spawned> spawns;
        bool stops;              // UnloadRecordManager sends operation 25
    } cases[] = {
        {"one that answers is left alone", "", true, "C:\\AGENTS\\EVTD.EXE", {}, false, 0, {}, false},
        {"also in server mode", "SERVER", true, "C:\\AGENTS\\EVTD.EXE", {}, false, 0, {}, false},
        {"started beside the program", "", false, "C:\\AGENTS\\EVTD.EXE", {0}, true, 0,
         {{"C:\\AGENTS\\btrieve.exe", local}}, true},
        {"then by bare name", "", false, "C:\\AGENTS\\EVTD.EXE", {-1, 0}, true, 0,
         {{"C:\\AGENTS\\btrieve.exe", local}, {"btrieve.exe", local}}, true},
        {"found nowhere", "", false, "C:\\AGENTS\\EVTD.EXE", {-1, -1}, false, 1,
         {{"C:\\AGENTS\\btrieve.exe", local}, {"btrieve.exe", local}}, true},
        {"started but nothing answers", "", false, "C:\\AGENTS\\EVTD.EXE", {0}, false, 1,
         {{"C:\\AGENTS\\btrieve.exe", local}}, true},
        {"a failing exit code with an answer", "", false, "C:\\AGENTS\\EVTD.EXE", {3}, true, 0,
         {{"C:\\AGENTS\\btrieve.exe", local}}, true},
        {"an empty path: the bare name twice", "", false, "", {-1, -1}, false, 1,
         {{"btrieve.exe", local}, {"btrieve.exe", local}}, true},
        {"no path at all", "", false, nullptr, {0}, true, 0, {{"btrieve.exe", local}}, true},
        {"a Linux path", "", false, "/opt/kuv/bin/kipstarn", {0}, true, 0, {{"/opt/kuv/bin/btrieve.exe", local}}, true},
        {"server mode starts the requester", "server", false, "C:\\AGENTS\\EVTD.EXE", {0}, true, 0,
         {{"C:\\AGENTS\\brequest.exe", requester}}, true},
        {"no configuration: always the local one", nullptr, false, "C:\\A\\X.EXE", {0}, true, 0,
         {{"C:\\A\\btrieve.exe", local}}, true},
        {"a path of 128 bytes is refused", "", false, longPath.c_str(), {0}, true, 1, {}, false},
        {"so is one whose new name would not fit", "", false, tightPath.c_str(), {0}, true, 1, {}, false},
    };
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(box.Files().c_str()), 0);  // where a kuv.ini may be written
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetRecordManagerInterface();
        Vector7B(true);
        manager = ScriptedManager{};
        manager.loaded = c.loadedBefore;
        g_spawned.clear();
        g_results = c.results;
        g_answersAfter = c.answersAfter;
        g_mode = c.mode ? c.mode : "";
        SetLoaderModeSource(c.mode ? &ModeDouble : nullptr);
        if (!c.mode) std::ofstream("kuv.ini") << "[btrieve]\nmode=server\n";
        SetLoaderSpawn(&SpawnDouble);
        EXPECT_EQ(LoadRecordManager(nullptr, c.path), c.loaded);
        EXPECT_EQ(g_spawned, c.spawns);
        manager.ops.clear();
        EXPECT_EQ(UnloadRecordManager(), 0);
        EXPECT_EQ(manager.ops == std::vector<int16_t>{25}, c.stops);
        if (!c.mode) ::unlink("kuv.ini");
    }
    ASSERT_EQ(::chdir(cwd), 0);
}

TEST_F(CallTest, StartAndStopAreTheLoadersInverse) {
    Vector7B(true);
    SetLoaderModeSource(&ModeDouble);
    g_mode = "";
    SetLoaderSpawn(&SpawnDouble);
    g_spawned.clear();
    g_results = {0};
    g_answersAfter = true;
    EXPECT_EQ(StartRecordManager(nullptr, "C:\\X\\Y.EXE"), 1);
    manager.ops.clear();
    EXPECT_EQ(StopRecordManager(), 1);
    EXPECT_EQ(manager.ops, std::vector<int16_t>{25});
    manager.loaded = false;
    g_results = {-1, -1};
    EXPECT_EQ(StartRecordManager(nullptr, "C:\\X\\Y.EXE"), 0);
}

TEST_F(CallTest, ModeComesFromKuvIniInTheCurrentDirectory) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(box.Files().c_str()), 0);
    std::ofstream("kuv.ini") << "[btrieve]\n; the requester\nmode=Server\n";
    char mode[32];
    ReadLoaderMode(mode, sizeof mode);
    EXPECT_STREQ(mode, "Server");
    Vector7B(true);
    SetLoaderSpawn(&SpawnDouble);
    g_spawned.clear();
    g_results = {-1, -1};
    EXPECT_EQ(LoadRecordManager(nullptr, "EVTD.EXE"), 1);
    ASSERT_FALSE(g_spawned.empty());
    EXPECT_EQ(g_spawned[0].program, "brequest.exe");
    ::unlink("kuv.ini");
    ReadLoaderMode(mode, sizeof mode);
    EXPECT_STREQ(mode, "");
    ASSERT_EQ(::chdir(cwd), 0);
}

TEST_F(CallTest, SpawnQuietSendsTheChildsOutputToTheNullDevice) {
    std::string script = box.Files() + "/talk";
    std::ofstream(script) << "#!/bin/sh\necho child-output\nexit 7\n";
    ::chmod(script.c_str(), 0755);
    ::testing::internal::CaptureStdout();
    int rc = SpawnQuiet(script.c_str(), "a b");
    std::printf("after\n");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 7);
    EXPECT_EQ(out, "after\n");
    EXPECT_LT(SpawnQuiet((box.Files() + "/missing").c_str(), ""), 0);
    // A bare name: the current directory, then PATH.
    EXPECT_LT(SpawnQuiet("talk", ""), 0);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(box.Files().c_str()), 0);
    EXPECT_EQ(SpawnQuiet("talk", ""), 7);
    EXPECT_EQ(SpawnQuiet("TALK.EXE", ""), 7);
    ASSERT_EQ(::chdir(cwd), 0);
}

// ---- With the real server -----------------------------------------------------------------

class RealServer : public CallTest {};

TEST_F(RealServer, StartFindsBtrieveBesideTheProgramAndStopStopsIt) {
    const std::string beside = std::string(KUV_BIN_DIR) + "/kipstard";
    EXPECT_EQ(BTRVPresent(), 0);
    EXPECT_EQ(Version(), recmgr::kNotLoaded);
    ASSERT_EQ(StartRecordManager(nullptr, beside.c_str()), 1);
    EXPECT_NE(box.ServerPid(), 0);
    EXPECT_EQ(BTRVPresent(), 1);
    EXPECT_EQ(StopRecordManager(), 1);
    EXPECT_EQ(Version(), recmgr::kNotLoaded);
    EXPECT_EQ(BTRVPresent(), 0);
}

TEST_F(RealServer, OneLoadedBeforeIsNeverStopped) {
    ASSERT_EQ(box.StartServer(), 0);
    pid_t pid = box.ServerPid();
    ASSERT_EQ(StartRecordManager(nullptr, "/nonexistent/kipstard"), 1);
    EXPECT_EQ(StopRecordManager(), 1);
    EXPECT_EQ(BTRVPresent(), 1);
    EXPECT_EQ(box.ServerPid(), pid);
}

TEST_F(RealServer, ARecordManagerThatCannotStartFails) {
    EXPECT_EQ(StartRecordManager(nullptr, "/nonexistent/kipstard"), 0);
    EXPECT_EQ(Version(), recmgr::kNotLoaded);
}

TEST_F(RealServer, RecordsThroughTheCall) {
    ASSERT_EQ(box.StartServer(), 0);
    box.Profile("[drives]\nX=" + box.Files() + "\n");
    // A 12-byte file with an 8-byte unsigned key, as kuvdb makes it.
    auto r = box.Run({"kuvdb", "create", "X:\\D.DSD", "43"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    uint8_t pos[128] = {};
    char name[] = "X:\\D_____17.B";
    uint16_t len = 0;
    ASSERT_EQ(BTRV(0, pos, nullptr, &len, name, 0), 0);
    uint8_t rec[12] = {7, 0, 0, 0, 9, 0, 0, 0, 1, 2, 3, 4};
    uint8_t key[255] = {};
    len = sizeof rec;
    ASSERT_EQ(BTRV(2, pos, rec, &len, key, 0), 0);
    EXPECT_EQ(BTRV(2, pos, rec, &len, key, 0), recmgr::kDuplicateKey);
    uint8_t got[12] = {};
    std::memcpy(key, rec, 8);
    len = sizeof got;
    ASSERT_EQ(BTRV(5, pos, got, &len, key, 0), 0);
    EXPECT_EQ(len, 12);
    EXPECT_EQ(std::memcmp(got, rec, 12), 0);
    len = 0;
    EXPECT_EQ(BTRV(1, pos, nullptr, &len, nullptr, 0), 0);
    r = box.Run({"kuvdb", "dump", "X:\\D.DSD", "43"});
    EXPECT_EQ(r.out, "{\"jobId\":7,\"stationId\":9,\"time\":67305985}\n") << r.err;
}

}  // namespace
