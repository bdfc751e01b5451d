// Server mode end to end: one btrieve server on the loopback address, two
// workstations each with its own runtime directory and brequest.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sstream>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/recmgr/tests/engine_util.h"
#include "platform/recmgr/tests/network_util.h"

using namespace recmgr;
using nettest::Machine;
using nettest::SealedSession;
using nettest::Session;
using nettest::World;
using rt::Spec;
using rt::X;

namespace {

// The counter file: 8 bytes, a 4-byte unsigned key and a 4-byte count.
std::vector<uint8_t> CounterSpec() { return Spec(8, {{{1, 4, X, kTypeUnsigned}}}); }

struct Counter {
    uint32_t key;
    uint32_t count;
};

int16_t Create(Session& s, const std::string& path) {
    std::vector<uint8_t> spec = CounterSpec();
    uint16_t len = uint16_t(spec.size());
    return s.Call(kOpCreate, nullptr, spec.data(), &len, path.c_str(), 0);
}
int16_t Open(Session& s, uint8_t* pos, const std::string& path) {
    uint16_t len = 0;
    return s.Call(kOpOpen, pos, nullptr, &len, path.c_str(), 0);
}
int16_t Insert(Session& s, uint8_t* pos, Counter c) {
    uint16_t len = sizeof c;
    uint8_t key[256] = {};
    return s.Call(kOpInsert, pos, &c, &len, key, 0);
}
int16_t Get(Session& s, uint8_t* pos, uint32_t k, Counter& out, int16_t bias = 0) {
    uint16_t len = sizeof out;
    uint8_t key[256] = {};
    std::memcpy(key, &k, 4);
    return s.Call(int16_t(kOpGetEqual + bias), pos, &out, &len, key, 0);
}

// Connections from a loopback address that take the challenge and never answer it,
// each opened again as soon as the server drops it.
class Flood {
public:
    Flood(int port, const char* from, size_t count) { thread_ = std::thread([=, this] { Run(port, from, count); }); }
    ~Flood() {
        stop_ = true;
        thread_.join();
    }
    long Connects() const { return connects_; }

private:
    void Run(int port, const char* from, size_t count) {
        std::vector<pollfd> fds(count, pollfd{-1, POLLIN, 0});
        while (!stop_) {
            for (pollfd& p : fds)
                if (p.fd < 0 && (p.fd = Open(port, from)) >= 0) ++connects_;
            if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
            for (pollfd& p : fds) {
                if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[64];
                if (::recv(p.fd, buf, sizeof buf, MSG_DONTWAIT) <= 0 && errno != EAGAIN) {
                    ::close(p.fd);
                    p.fd = -1;
                }
            }
        }
        for (pollfd& p : fds)
            if (p.fd >= 0) ::close(p.fd);
    }
    static int Open(int port, const char* from) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{}, to{};
        a.sin_family = to.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &a.sin_addr);
        to.sin_port = htons(uint16_t(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    std::atomic<bool> stop_{false};
    std::atomic<long> connects_{0};
    std::thread thread_;
};

class ServerMode : public ::testing::Test {
protected:
    World w;
    std::string file = w.Volume("DATA/COUNT.B");
};

TEST_F(ServerMode, RecordsWrittenThroughOneWorkstationAreReadThroughTheOther) {
    ASSERT_EQ(w.StartAll(), 0);
    Session one(w.station[0].Socket()), two(w.station[1].Socket());
    ASSERT_TRUE(one.Up() && two.Up());
    uint8_t p1[128] = {}, p2[128] = {};
    ASSERT_EQ(Create(one, file), kOk);
    ASSERT_EQ(Open(one, p1, file), kOk);
    ASSERT_EQ(Insert(one, p1, {7, 42}), kOk);

    // The other workstation reaches the file through a NetWare drive of its own.
    w.Use(w.station[1]);
    ASSERT_EQ(dos::MapNetWareDrive('F', {"FS1", "SYS:DATA", w.Volume("DATA")}), 0);
    ASSERT_EQ(Open(two, p2, "F:\\COUNT.B"), kOk);
    Counter c{};
    ASSERT_EQ(Get(two, p2, 7, c), kOk);
    EXPECT_EQ(c.count, 42u);
    // The server made the file in the volume's directory.
    struct stat st;
    EXPECT_EQ(::stat(file.c_str(), &st), 0);

    // Each workstation's loader answers as before: version from the requester.
    VersionInfo v{};
    uint16_t len = sizeof v;
    EXPECT_EQ(two.Call(kOpVersion, nullptr, &v, &len, nullptr, 0), kOk);
    EXPECT_EQ(v.kind, 'N');

    // kuvdb through the requester, as an administrator at the workstation would.
    nettest::RunResult r = w.RunOn(w.station[1], {"kuvdb", "create", w.Volume("DATA/X.DSD"), "43"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = w.RunOn(w.station[0], {"kuvdb", "dump", w.Volume("DATA/X.DSD"), "43"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = w.RunOn(w.station[0], {"kuvdb", "create", w.Volume("DATA/X.DSD"), "43"});
    EXPECT_EQ(r.exitCode, 1) << "made through the other workstation already";
}

TEST_F(ServerMode, ARecordLockedThroughOneWorkstationAnswers84ThroughTheOther) {
    ASSERT_EQ(w.StartAll(), 0);
    Session one(w.station[0].Socket()), two(w.station[1].Socket());
    uint8_t p1[128] = {}, p2[128] = {};
    ASSERT_EQ(Create(one, file), kOk);
    ASSERT_EQ(Open(one, p1, file), kOk);
    ASSERT_EQ(Insert(one, p1, {1, 1}), kOk);
    ASSERT_EQ(Open(two, p2, file), kOk);
    Counter c{};
    ASSERT_EQ(Get(one, p1, 1, c, kLockNoWaitBias), kOk);
    EXPECT_EQ(Get(two, p2, 1, c, kLockNoWaitBias), kRecordLocked);
    EXPECT_EQ(Get(two, p2, 1, c), kOk) << "an unlocked read still reads";
}

TEST_F(ServerMode, ALockGoesWithTheWorkstationSessionThatTookIt) {
    ASSERT_EQ(w.StartAll(), 0);
    uint8_t p2[128] = {};
    Session two(w.station[1].Socket());
    {
        Session one(w.station[0].Socket());
        uint8_t p1[128] = {};
        ASSERT_EQ(Create(one, file), kOk);
        ASSERT_EQ(Open(one, p1, file), kOk);
        ASSERT_EQ(Insert(one, p1, {1, 1}), kOk);
        Counter c{};
        ASSERT_EQ(Get(one, p1, 1, c, kLockNoWaitBias), kOk);
        ASSERT_EQ(Open(two, p2, file), kOk);
        ASSERT_EQ(Get(two, p2, 1, c, kLockNoWaitBias), kRecordLocked);
    }
    Counter c{};
    int16_t st = kRecordLocked;
    for (int i = 0; i < 200 && st == kRecordLocked; ++i) {
        st = Get(two, p2, 1, c, kLockNoWaitBias);
        if (st == kRecordLocked) nettest::Sandbox::Sleep(10);
    }
    EXPECT_EQ(st, kOk);
}

TEST_F(ServerMode, ThirtyTwoLoginsOverBothWorkstationsThenThirtyTwoLogoutsLeaveTheCountersExact) {
    constexpr int kRuns = 32;
    ASSERT_EQ(w.StartAll(), 0);
    const std::string dataset = w.Volume("DATA/MTR.DSD");
    auto r = w.RunOn(w.station[0], {"kuvdb", "create", dataset, "12", "13", "14", "16", "17", "19"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = w.RunOn(w.station[0], {"kuvdb", "insert", dataset, "13"},
                "{\"applicationId\":1,\"tag\":\"EDITOR\",\"freeCopies\":40}\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;

    auto runAll = [&](const char* command) {
        std::vector<pid_t> running;
        for (int i = 0; i < kRuns; ++i)
            running.push_back(w.Spawn(w.station[i % 2], {"talvor", command, "-t:EDITOR", "-d:" + dataset},
                                      {"V_USER=user" + std::to_string(i), "V_STATION=ST" + std::to_string(i),
                                       "V_SERVER=FS1"}));
        std::vector<int> codes;
        for (pid_t p : running) codes.push_back(World::Wait(p));
        return codes;
    };
    auto dump = [&](const char* number) {
        auto d = w.RunOn(w.station[1], {"kuvdb", "dump", dataset, number});
        EXPECT_EQ(d.exitCode, 0) << d.err;
        std::vector<nlohmann::json> out;
        std::istringstream lines(d.out);
        for (std::string line; std::getline(lines, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    };

    for (int code : runAll("-login")) EXPECT_EQ(code, 0);
    EXPECT_EQ(dump("14").size(), size_t(kRuns));
    EXPECT_EQ(dump("12").size(), size_t(kRuns));
    auto programs = dump("13");
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0]["inUse"], kRuns);
    EXPECT_EQ(programs[0]["freeCopies"], 40 - kRuns);

    for (int code : runAll("-logout")) EXPECT_EQ(code, 1);
    EXPECT_TRUE(dump("14").empty());
    programs = dump("13");
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0]["inUse"], 0);
    EXPECT_EQ(programs[0]["freeCopies"], 40);
    EXPECT_EQ(dump("19").size(), size_t(kRuns));
}

TEST_F(ServerMode, AServerThatGoesAwayGives20AndTheNextCallAfterItsRestartWorks) {
    ASSERT_EQ(w.StartAll(), 0);
    Session one(w.station[0].Socket()), two(w.station[1].Socket());
    uint8_t p1[128] = {}, p2[128] = {};
    ASSERT_EQ(Create(one, file), kOk);
    ASSERT_EQ(Open(one, p1, file), kOk);
    ASSERT_EQ(Insert(one, p1, {1, 5}), kOk);
    Counter c{};
    ASSERT_EQ(Get(one, p1, 1, c, kLockNoWaitBias), kOk);

    ASSERT_TRUE(World::Kill(w.server, SIGKILL));
    EXPECT_EQ(Get(one, p1, 1, c), kNotLoaded);
    EXPECT_EQ(Open(two, p2, file), kNotLoaded);
    EXPECT_EQ(Get(one, p1, 1, c), kNotLoaded) << "no server: every call";

    ASSERT_EQ(w.StartServer(), 0);
    // The requesters stayed; their next calls reach the new server.
    EXPECT_EQ(Open(two, p2, file), kOk);
    ASSERT_EQ(Get(two, p2, 1, c, kLockNoWaitBias), kOk) << "the lost session's lock is gone";
    EXPECT_EQ(c.count, 5u) << "the acknowledged insert survived the kill";
    EXPECT_EQ(Get(one, p1, 1, c), kFileNotOpen) << "the lost session's open file is gone";
    uint8_t again[128] = {};
    EXPECT_EQ(Open(one, again, file), kOk);
    EXPECT_EQ(Get(one, again, 1, c, kLockNoWaitBias), kRecordLocked);
}

TEST_F(ServerMode, ASessionThatHeldNothingIsServedByTheRestartedServerAtItsNextCall) {
    ASSERT_EQ(w.StartAll(), 0);
    Session idle(w.station[0].Socket()), holding(w.station[1].Socket());
    uint8_t p1[128] = {}, p2[128] = {};
    ASSERT_EQ(Create(idle, file), kOk);
    ASSERT_EQ(Open(idle, p1, file), kOk);
    ASSERT_EQ(Insert(idle, p1, {1, 5}), kOk);
    uint16_t len = 0;
    ASSERT_EQ(idle.Call(kOpClose, p1, nullptr, &len, nullptr, 0), kOk);
    ASSERT_EQ(Open(holding, p2, file), kOk);

    // The server goes and comes back while neither session calls.
    ASSERT_TRUE(World::Kill(w.server, SIGKILL));
    ASSERT_EQ(w.StartServer(), 0);
    EXPECT_EQ(Open(idle, p1, file), kOk) << "no file was open: nothing was lost, the call is served";
    Counter c{};
    EXPECT_EQ(Get(idle, p1, 1, c), kOk);
    EXPECT_EQ(c.count, 5u);
    EXPECT_EQ(Get(holding, p2, 1, c), kNotLoaded) << "its open file went with the server: it is told so";
    EXPECT_EQ(Get(holding, p2, 1, c), kFileNotOpen);
}

TEST_F(ServerMode, ADatasetOnALocalDriveIsRefused) {
    ASSERT_EQ(w.StartAll(), 0);
    w.Use(w.station[0]);
    const std::string local = ws::DataDir() + "/LOCAL.B";
    Session one(w.station[0].Socket());
    uint8_t pos[128] = {};
    EXPECT_EQ(Create(one, "C:\\LOCAL.B"), kInvalidFileName);
    EXPECT_EQ(Open(one, pos, "C:\\LOCAL.B"), kInvalidFileName);
    EXPECT_EQ(Create(one, w.box.Files() + "/ELSEWHERE.B"), kInvalidFileName) << "a path on no network volume";
    struct stat st;
    EXPECT_NE(::stat(local.c_str(), &st), 0);
    EXPECT_NE(::stat((w.box.Files() + "/ELSEWHERE.B").c_str(), &st), 0);
    EXPECT_EQ(Create(one, file), kOk) << "the session goes on";
}

TEST_F(ServerMode, TheServerOpensOnlyWhatItServes) {
    ASSERT_EQ(w.StartServer(), 0);
    const std::string outside = w.box.Dir() + "/outside";
    ::mkdir(outside.c_str(), 0755);
    ::symlink(outside.c_str(), w.Volume("LINK").c_str());
    SealedSession s(w.port, w.Key());
    ASSERT_TRUE(s.Up());
    {
        // A file outside, made by someone else: not to be opened through the server.
        Session local(w.server.Socket());
        ASSERT_EQ(Create(local, outside + "/SECRET.B"), kOk);
    }
    struct Case {
        const char* network;
        int16_t status;
    } cases[] = {
        {"FS1/SYS:DATA\\NONE.B", kFileNotFound},
        {"fs1/sys:data/none.b", kFileNotFound},
        {"FS1/SYS:..\\..\\outside\\SECRET.B", kInvalidFileName},
        {"FS1/SYS:DATA\\..\\..\\..\\outside\\SECRET.B", kInvalidFileName},
        {"FS1/SYS:LINK\\SECRET.B", kInvalidFileName},
        {"FS9/SYS:DATA\\X.B", kInvalidFileName},
        {"FS1/NOPE:DATA\\X.B", kInvalidFileName},
        {"FS1/SYS:", kInvalidFileName},
        {"FS1SYS:DATA\\X.B", kInvalidFileName},
        {"", kInvalidFileName},
    };
    std::string secret = outside + "/SECRET.B";
    cases[9].network = secret.c_str();  // a host path as it stands
    for (const Case& c : cases) {
        uint8_t pos[128] = {};
        EXPECT_EQ(s.OpenNetwork(pos, c.network), c.status) << c.network;
    }
    EXPECT_TRUE(s.Up());
}

// A directory of the volume swapped for a link out of it, again and again, while a
// requester opens a file in it: no open reaches the file outside.
TEST_F(ServerMode, ADirectorySwappedForALinkOutOfTheVolumeIsNeverFollowed) {
    ASSERT_EQ(w.StartServer(), 0);
    const std::string outside = w.box.Dir() + "/outside", race = w.Volume("RACE"), link = w.Volume("LINK");
    for (const std::string& d : {outside, race}) ASSERT_EQ(::mkdir(d.c_str(), 0755), 0);
    {
        Session local(w.server.Socket());
        for (const auto& [dir, key] : {std::pair{race, 1u}, std::pair{outside, 2u}}) {
            uint8_t pos[128] = {};
            ASSERT_EQ(Create(local, dir + "/X.B"), kOk);
            ASSERT_EQ(Open(local, pos, dir + "/X.B"), kOk);
            ASSERT_EQ(Insert(local, pos, {key, 0}), kOk);
            uint16_t len = 0;
            ASSERT_EQ(local.Call(kOpClose, pos, nullptr, &len, nullptr, 0), kOk);
        }
    }
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) ::renameat2(AT_FDCWD, race.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
    });
    SealedSession s(w.port, w.Key());
    ASSERT_TRUE(s.Up());
    std::map<int16_t, long> statuses;  // of the opens
    long inside = 0, reachedOutside = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        uint8_t pos[128] = {};
        const int16_t status = s.OpenNetwork(pos, "FS1/SYS:RACE\\X.B");
        ++statuses[status];
        if (status == kNotLoaded) break;
        if (status != kOk) continue;
        Counter c{};
        uint16_t len = sizeof c;
        uint8_t key[256] = {};
        ASSERT_EQ(s.Call(kOpGetFirst, pos, &c, &len, key, 0), kOk);
        ++(c.key == 2 ? reachedOutside : inside);
        len = 0;
        ASSERT_EQ(s.Call(kOpClose, pos, nullptr, &len, nullptr, 0), kOk);
    }
    stop = true;
    swapper.join();
    std::ostringstream seen;
    for (const auto& [status, n] : statuses) seen << " " << n << " x " << status;
    std::cout << "opens:" << seen.str() << "; inside " << inside << ", outside " << reachedOutside << "\n";
    EXPECT_EQ(reachedOutside, 0) << seen.str();
    EXPECT_GT(inside, 0) << seen.str();
    EXPECT_EQ(statuses.count(kNotLoaded), 0u);
}

// Connections that never authenticate, more than the server lets wait and opened again
// as soon as they are dropped: requesters from elsewhere still get in.
TEST_F(ServerMode, AFloodOfConnectionsThatNeverAuthenticateLeavesRoomForRequesters) {
    ASSERT_EQ(w.StartServer(), 0);
    int failed = 0;
    {
        Flood flood(w.port, "127.0.0.2", 128);
        for (int i = 0; i < 2000 && flood.Connects() < 256; ++i) nettest::Sandbox::Sleep(5);
        ASSERT_GE(flood.Connects(), 256);
        for (int i = 0; i < 16; ++i) {
            SealedSession s(w.port, w.Key());
            failed += !s.Up();
        }
        std::cout << "honest connects failed: " << failed << " of 16, flood connects " << flood.Connects() << "\n";
    }
    EXPECT_EQ(failed, 0);
    SealedSession after(w.port, w.Key());
    EXPECT_TRUE(after.Up());
}

// Paths of about two thousand components that do not exist, as long as a request
// carries: the server answers one from a requester, the workstation's requester one
// from a caller, and both go on.
TEST_F(ServerMode, APathOfTwoThousandMissingComponentsGetsAStatus) {
    ASSERT_EQ(w.StartAll(), 0);
    std::string network = "FS1/SYS:", host = w.Volume("DATA");
    for (int i = 0; i < 2000; ++i) network += "D\\";
    while (host.size() + 6 < kMaxPath) host += "/D";
    network += "X.B";
    host += "/X.B";
    const std::vector<uint8_t> spec = CounterSpec();
    uint8_t pos[128] = {};
    Session local(w.station[0].Socket());
    EXPECT_EQ(local.CallPath(kOpCreate, nullptr, host, spec), kCreateIoError);
    EXPECT_EQ(local.CallPath(kOpOpen, pos, host), kFileNotFound);
    EXPECT_NE(World::PidOf(w.station[0]), 0) << "the requester is still there";
    SealedSession s(w.port, w.Key());
    ASSERT_TRUE(s.Up());
    EXPECT_EQ(s.CallPath(kOpCreate, nullptr, network, spec), kCreateIoError);
    EXPECT_EQ(s.OpenNetwork(pos, network), kFileNotFound);
    EXPECT_EQ(s.CallPath(kOpCreate, nullptr, "FS1/SYS:DATA\\COUNT.B", spec), kOk);
    EXPECT_EQ(Open(local, pos, file), kOk);
    EXPECT_NE(World::PidOf(w.server), 0) << "the server is still there";
}

TEST_F(ServerMode, WrongKeysGarbageAndStallsAreDroppedWhileOtherSessionsGoOn) {
    ASSERT_EQ(w.StartAll(), 0);
    Session one(w.station[0].Socket());
    uint8_t p1[128] = {};
    ASSERT_EQ(Create(one, file), kOk);
    ASSERT_EQ(Open(one, p1, file), kOk);
    ASSERT_EQ(Insert(one, p1, {1, 1}), kOk);
    Counter c{};
    auto stillServed = [&] { return Get(one, p1, 1, c) == kOk; };

    // A stall: connected, never answering the challenge. Dropped within a few seconds.
    int stall = tcp::Connect("127.0.0.1:" + std::to_string(w.port), 3000);
    ASSERT_GE(stall, 0);
    // Garbage instead of an answer.
    int garbage = tcp::Connect("127.0.0.1:" + std::to_string(w.port), 3000);
    ASSERT_GE(garbage, 0);
    std::vector<uint8_t> junk(4096);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = uint8_t(i * 37 + 11);
    ASSERT_GT(::send(garbage, junk.data(), junk.size(), MSG_NOSIGNAL), 0);
    EXPECT_TRUE(nettest::ClosedWithin(garbage, 2000));
    EXPECT_TRUE(stillServed());

    // A requester with another key: brequest starts, the server refuses it, every call gets 20.
    Machine third{w.box.Dir() + "/ws3-run", w.box.Dir() + "/ws3.ini"};
    ::mkdir(third.run.c_str(), 0700);
    const std::string otherKey = w.box.Dir() + "/other.key";
    World::WriteKey(otherKey, std::string(32, 'x'));
    std::ofstream(third.profile) << "[network]\nlan=" << w.lan.Path() << "\n[recmgr]\nserver=127.0.0.1:" << w.port
                                 << "\nkey=" << otherKey << "\n";
    auto r = w.RunOn(third, {"brequest"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    {
        Session wrong(third.Socket());
        uint8_t p3[128] = {};
        EXPECT_EQ(Open(wrong, p3, file), kNotLoaded);
    }
    World::Kill(third, SIGTERM);
    EXPECT_TRUE(stillServed());

    // Authenticated, then frames that fail their check: a changed byte, a replayed
    // frame, an oversized length, a frame without a request (a request behind it).
    // Each ends its own connection only.
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        SealedSession s(w.port, w.Key());
        ASSERT_TRUE(s.Up());
        uint8_t pos[128] = {};
        ASSERT_EQ(s.OpenNetwork(pos, "FS1/SYS:DATA\\COUNT.B"), kOk);
        std::vector<uint8_t> frame(sizeof(RequestHeader) + 128);
        RequestHeader h{};
        h.magic = kRequestMagic;
        h.operation = kOpGetFirst;
        h.flags = kFramePosition;
        std::memcpy(frame.data(), &h, sizeof h);
        std::memcpy(frame.data() + sizeof h, pos, 128);
        std::vector<uint8_t> sealed;
        if (kind == 3) seal::Seal(s.Channel(), frame.data(), 0, sealed);
        seal::Seal(s.Channel(), frame.data(), frame.size(), sealed);
        if (kind == 0) sealed[10] ^= 1;
        if (kind == 1) {
            ASSERT_EQ(::send(s.Fd(), sealed.data(), sealed.size(), MSG_NOSIGNAL), ssize_t(sealed.size()));
            uint8_t reply[512];
            ASSERT_GT(::recv(s.Fd(), reply, sizeof reply, 0), 0);
        }
        if (kind == 2) {
            uint32_t huge = uint32_t(kMaxRequest + 1000);
            std::memcpy(sealed.data(), &huge, 4);
        }
        ASSERT_EQ(::send(s.Fd(), sealed.data(), sealed.size(), MSG_NOSIGNAL), ssize_t(sealed.size()));
        EXPECT_TRUE(nettest::ClosedWithin(s.Fd(), 2000));
        EXPECT_TRUE(stillServed());
    }

    // An answer recorded from one connection does not open another.
    {
        SealedSession first(w.port, w.Key());
        ASSERT_TRUE(first.Up());
        int replay = tcp::Connect("127.0.0.1:" + std::to_string(w.port), 3000);
        uint8_t challenge[seal::kChallengeBytes];
        ASSERT_EQ(::recv(replay, challenge, sizeof challenge, MSG_WAITALL), ssize_t(sizeof challenge));
        ASSERT_EQ(::send(replay, first.AnswerSent(), seal::kAnswerBytes, MSG_NOSIGNAL), ssize_t(seal::kAnswerBytes));
        EXPECT_TRUE(nettest::ClosedWithin(replay, 2000));
        ::close(replay);
    }

    // A caller on the workstation that sends what is no request: its session alone ends.
    {
        Session bad(w.station[0].Socket());
        ASSERT_TRUE(bad.Up());
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", w.station[0].Socket().c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_GT(::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL), 0);
        EXPECT_TRUE(nettest::ClosedWithin(fd, 2000));
        ::close(fd);
        EXPECT_TRUE(stillServed());
    }

    // The stall is gone by now or within the few seconds it has.
    EXPECT_TRUE(nettest::ClosedWithin(stall, 5000));
    EXPECT_TRUE(stillServed());
    ::close(stall);
    ::close(garbage);
}

TEST_F(ServerMode, AKeyFileOthersMayReadIsRefusedAtStart) {
    struct Case {
        mode_t mode;
        bool starts;
    } cases[] = {{0600, true}, {0400, true}, {0640, false}, {0604, false}, {0666, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ::chmod(w.key.c_str(), c.mode);
        auto r = w.RunOn(w.server, {"btrieve"});
        EXPECT_EQ(r.exitCode, c.starts ? 0 : 1) << r.err;
        if (!c.starts) {
            EXPECT_NE(r.err.find("readable by its owner only"), std::string::npos) << r.err;
        }
        auto q = w.RunOn(w.station[0], {"brequest"});
        EXPECT_EQ(q.exitCode, c.starts ? 0 : 1) << q.err;
        if (!c.starts) {
            EXPECT_NE(q.err.find("readable by its owner only"), std::string::npos) << q.err;
        }
        World::Kill(w.server, SIGTERM);
        World::Kill(w.station[0], SIGTERM);
    }
    // A port that another program holds: the server says so and does not start.
    ::chmod(w.key.c_str(), 0600);
    std::string error;
    int holder = tcp::Listen("127.0.0.1:" + std::to_string(w.port), error);
    ASSERT_GE(holder, 0);
    auto busy = w.RunOn(w.server, {"btrieve"});
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_NE(busy.err.find("cannot listen on 127.0.0.1:" + std::to_string(w.port)), std::string::npos) << busy.err;
    EXPECT_EQ(World::PidOf(w.server), 0);
    ::close(holder);

    World::WriteKey(w.key, "short");
    auto r = w.RunOn(w.station[0], {"brequest"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("fewer than 32 bytes"), std::string::npos) << r.err;
}

TEST_F(ServerMode, RequesterOptionsAndSettingsAreChecked) {
    struct Case {
        std::vector<std::string> options;
        int exitCode;
    } cases[] = {
        {{"/d:4096", "/s:20", "/r:20", "/l"}, 0},
        {{"-D:512", "/S:1", "/R:255", "/L"}, 0},
        {{}, 0},
        {{"/d:"}, 1}, {{"/d:511"}, 1}, {{"/d:65536"}, 1}, {{"/s:0"}, 1}, {{"/r:256"}, 1},
        {{"/l:1"}, 1}, {{"/m:48"}, 1}, {{"d:4096"}, 1}, {{"/"}, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{"brequest"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        auto r = w.RunOn(w.station[0], argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << (c.options.empty() ? "" : c.options[0]) << r.err;
        if (c.exitCode != 0) {
            EXPECT_NE(r.err.find("invalid option"), std::string::npos) << r.err;
        }
        World::Kill(w.station[0], SIGTERM);
    }
    // No server named: a message, and nothing answers.
    std::ofstream(w.station[0].profile) << "[recmgr]\nkey=" << w.key << "\n";
    auto r = w.RunOn(w.station[0], {"brequest"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("[recmgr] server"), std::string::npos) << r.err;
}

TEST_F(ServerMode, StopEndsTheCallersSessionAndTheLastOneEndsTheRequester) {
    ASSERT_EQ(w.StartAll(), 0);
    const pid_t server = World::PidOf(w.server);
    w.Use(w.station[0]);
    uint8_t pos[128] = {};
    uint16_t len = 0;
    ASSERT_EQ(Call(kOpOpen, pos, nullptr, &len, const_cast<char*>("/nonexistent/X.B"), 0), kInvalidFileName);
    const pid_t requester = World::PidOf(w.station[0]);
    ASSERT_NE(requester, 0);
    auto r = w.box.Run({"kuvdb", "stop"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(recmgr::Answers()) << "this session keeps the requester";
    len = 0;
    EXPECT_EQ(Call(kOpStop, nullptr, nullptr, &len, nullptr, 0), kOk);
    for (int i = 0; i < 500 && nettest::Sandbox::Alive(requester); ++i) nettest::Sandbox::Sleep(10);
    EXPECT_FALSE(nettest::Sandbox::Alive(requester));
    EXPECT_TRUE(nettest::Sandbox::Alive(server)) << "a workstation's stop leaves the shared server running";
}

TEST_F(ServerMode, AStallIsDroppedWhileAnotherSessionKeepsTheServerBusy) {
    ASSERT_EQ(w.StartAll(), 0);
    Session one(w.station[0].Socket());
    uint8_t p1[128] = {};
    ASSERT_EQ(Create(one, file), kOk);
    ASSERT_EQ(Open(one, p1, file), kOk);
    ASSERT_EQ(Insert(one, p1, {1, 1}), kOk);
    int stall = tcp::Connect("127.0.0.1:" + std::to_string(w.port), 3000);
    ASSERT_GE(stall, 0);
    const auto start = std::chrono::steady_clock::now();
    bool closed = false;
    long calls = 0;
    while (!closed && std::chrono::steady_clock::now() - start < std::chrono::seconds(6)) {
        Counter c{};
        ASSERT_EQ(Get(one, p1, 1, c), kOk);
        ++calls;
        char buf[64];
        ssize_t n = ::recv(stall, buf, sizeof buf, MSG_DONTWAIT);
        closed = n == 0 || (n < 0 && errno == ECONNRESET);
    }
    EXPECT_TRUE(closed) << "after " << calls << " calls of another session";
    ::close(stall);
}

TEST_F(ServerMode, TheServersSettingsAreCheckedAtStart) {
    struct Case {
        std::string recmgr;  // the [recmgr] section's lines
        const char* message;
    } cases[] = {
        {"listen=127.0.0.1:" + std::to_string(w.port) + "\nkey=" + w.key + "\nvolumes=FS1/DATA\n",
         "[recmgr] volumes: \"FS1/DATA\" is not SERVER/VOLUME=DIRECTORY"},
        {"listen=127.0.0.1:" + std::to_string(w.port) + "\nkey=" + w.key + "\nvolumes=FS1/DATA=/nonexistent\n",
         "[recmgr] volumes: /nonexistent is not a directory"},
        {"listen=localhost:http\nkey=" + w.key + "\n", "[recmgr] listen: \"localhost:http\" is not ADDRESS:PORT"},
        {"listen=127.0.0.1:" + std::to_string(w.port) + "\n", "[recmgr] key names none"},
    };
    for (const Case& c : cases) {
        std::ofstream(w.server.profile) << "[recmgr]\n" << c.recmgr;
        auto r = w.RunOn(w.server, {"btrieve"});
        EXPECT_EQ(r.exitCode, 1) << c.recmgr;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(World::PidOf(w.server), 0);
    }
    // Without a LAN description, [recmgr] volumes alone says what is served.
    std::ofstream(w.server.profile) << "[recmgr]\nlisten=" << w.port << "\nkey=" << w.key
                                    << "\nvolumes=FS1/SYS=" << w.Volume("") << "\n";
    ASSERT_EQ(w.RunOn(w.server, {"btrieve"}).exitCode, 0);
    SealedSession s(w.port, w.Key());
    ASSERT_TRUE(s.Up());
    uint8_t pos[128] = {};
    EXPECT_EQ(s.OpenNetwork(pos, "FS1/SYS:DATA\\NONE.B"), kFileNotFound);
    EXPECT_EQ(s.OpenNetwork(pos, "FS1/VOL1:NONE.B"), kInvalidFileName) << "the LAN's other volume is not served";
}

}  // namespace
