// The real btrieve server in a private runtime directory: its start and stop,
// bad input, many processes at once, and a kill in the middle of writes.
#include <algorithm>
#include <array>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/recmgr/client.h"
#include "platform/recmgr/filespec.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"
#include "platform/recmgr/tests/engine_util.h"
#include "platform/testing/sandbox.h"

using namespace recmgr;
using recmgr::testing::Sandbox;
using rt::Seg;
using rt::Spec;
using rt::X;

namespace {

int16_t Create(const std::string& path, std::vector<uint8_t> spec) {
    uint16_t len = uint16_t(spec.size());
    return Call(kOpCreate, nullptr, spec.data(), &len, const_cast<char*>(path.c_str()), 0);
}

int16_t Open(uint8_t* pos, const std::string& path, int8_t mode = 0) {
    uint16_t len = 0;
    return Call(kOpOpen, pos, nullptr, &len, const_cast<char*>(path.c_str()), mode);
}

int16_t Version() {
    VersionInfo v{};
    uint16_t len = sizeof v;
    return Call(kOpVersion, nullptr, &v, &len, nullptr, 0);
}

int16_t Stop() {
    uint16_t len = 0;
    return Call(kOpStop, nullptr, nullptr, &len, nullptr, 0);
}

// The counter file: 8 bytes, a 4-byte unsigned key and a 4-byte count.
std::vector<uint8_t> CounterSpec() { return Spec(8, {{{1, 4, X, kTypeUnsigned}}}); }

TEST(Server, StartsOnceAnswersAndStopsWhenTheLastSessionHasGone) {
    Sandbox box;
    EXPECT_EQ(Version(), kNotLoaded);
    ASSERT_EQ(box.StartServer(), 0);
    pid_t pid = box.ServerPid();
    ASSERT_NE(pid, 0);
    struct stat st;
    ASSERT_EQ(::stat(SocketPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Version(), kOk);
    // A second start while one answers changes nothing.
    EXPECT_EQ(box.StartServer(), 0);
    EXPECT_EQ(box.ServerPid(), pid);

    // Stop from a second process while this one has a session: the server stays for it.
    auto r = box.Run({"kuvdb", "stop"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Version(), kOk);
    // This session's stop is the last one: the server goes, and the next call gives 20.
    EXPECT_EQ(Stop(), kOk);
    EXPECT_EQ(Version(), kNotLoaded);
    for (int i = 0; i < 500 && Sandbox::Alive(pid); ++i) Sandbox::Sleep(10);
    EXPECT_FALSE(Sandbox::Alive(pid));
    EXPECT_NE(::stat(SocketPath().c_str(), &st), 0);
}

TEST(Server, SessionsThatEndWithoutAStopLeaveItRunning) {
    Sandbox box;
    ASSERT_EQ(box.StartServer(), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Version(), kOk);
        Disconnect();
    }
    auto r = box.Run({"kuvdb", "create", box.Files() + "/X.DSD", "43"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Version(), kOk);
}

TEST(Server, StartRightAfterAStopServesAgain) {
    // The stopped server may still be closing its files when the next start comes.
    Sandbox box;
    for (int i = 0; i < 20; ++i) {
        auto r = box.Run({"btrieve", "/m:48", "/p:4096", "/u:4", "/e"});
        ASSERT_EQ(r.exitCode, 0) << "start " << i << ": " << r.err;
        ASSERT_EQ(Version(), kOk);
        auto c = box.Run({"kuvdb", "create", box.Files() + "/X.DSD", "43", "--replace"});
        ASSERT_EQ(c.exitCode, 0) << c.err;
        ASSERT_EQ(Stop(), kOk);
        Disconnect();
    }
}

TEST(Server, OptionsAreChecked) {
    Sandbox box;
    struct Case { std::vector<std::string> options; int exitCode; } cases[] = {
        {{"/m:48", "/p:4096", "/u:4", "/e"}, 0},
        {{"/M:9", "-p:512", "/U:0", "/E"}, 0},
        {{"/m:"}, 1}, {{"/m:x"}, 1}, {{"/p:1000"}, 1}, {{"/p:8192"}, 1}, {{"/e:1"}, 1}, {{"/q"}, 1},
        {{"m:48"}, 1}, {{"/"}, 1}, {{"/u:256"}, 1},
    };
    for (auto& c : cases) {
        std::vector<std::string> argv{"btrieve"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        auto r = box.Run(argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.options[0];
        if (c.exitCode != 0) {
            EXPECT_NE(r.err.find("invalid option"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("usage"), std::string::npos);
        } else {
            EXPECT_EQ(Stop(), kOk);
            EXPECT_EQ(Version(), kNotLoaded);
        }
    }
}

TEST(Server, StaleSocketOfAKilledServerIsReplaced) {
    Sandbox box;
    ASSERT_EQ(box.StartServer(), 0);
    ASSERT_EQ(Version(), kOk);
    ASSERT_TRUE(box.KillServer(SIGKILL));
    EXPECT_EQ(Version(), kNotLoaded);  // the dead server is noticed at the next call
    EXPECT_EQ(Version(), kNotLoaded);
    ASSERT_EQ(box.StartServer(), 0);
    EXPECT_EQ(Version(), kOk);
}

TEST(Server, RelativeNamesResolveAgainstTheCallersDirectory) {
    Sandbox box;
    ASSERT_EQ(box.StartServer(), 0);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(box.Files().c_str()), 0);
    EXPECT_EQ(Create("REL___0D.B", CounterSpec()), kOk);
    uint8_t pos[128] = {};
    EXPECT_EQ(Open(pos, "rel___0d.b"), kOk);  // an existing name matches without regard to case
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(::access((box.Files() + "/REL___0D.B").c_str(), F_OK), 0);
    // A drive letter goes through the profile's drive table.
    box.Profile("[drives]\nQ=" + box.Files() + "\n");
    uint8_t pos2[128] = {};
    EXPECT_EQ(Open(pos2, "Q:\\REL___0D.B"), kOk);
    EXPECT_EQ(Open(pos2, "Z:\\REL___0D.B"), kInvalidFileName);
}

// ---- Bad input ----------------------------------------------------------------------------

class RawSocket {
public:
    explicit RawSocket(const std::string& p = SocketPath()) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawSocket() { ::close(fd_); }
    bool Connected() const { return connected_; }
    void Send(const void* p, size_t n) { EXPECT_EQ(::send(fd_, p, n, MSG_NOSIGNAL), ssize_t(n)); }
    void Send(const std::vector<uint8_t>& v) { Send(v.data(), v.size()); }
    // A send the server may already have refused by closing the connection.
    void SendMaybeRefused(const std::vector<uint8_t>& v) { (void)::send(fd_, v.data(), v.size(), MSG_NOSIGNAL); }
    // The reply header, or a magic of 0 when the server closed the connection.
    ReplyHeader Reply(std::vector<uint8_t>* rest = nullptr) {
        ReplyHeader h{};
        std::vector<uint8_t> buf(kMaxReply);
        size_t have = 0;
        while (have < sizeof h) {
            ssize_t n = ::recv(fd_, buf.data() + have, buf.size() - have, 0);
            if (n <= 0) return ReplyHeader{};
            have += size_t(n);
        }
        std::memcpy(&h, buf.data(), sizeof h);
        size_t total = sizeof h + ((h.flags & kFramePosition) ? 128 : 0) + h.keyBytes + h.dataBytes;
        while (have < total) {
            ssize_t n = ::recv(fd_, buf.data() + have, buf.size() - have, 0);
            if (n <= 0) return ReplyHeader{};
            have += size_t(n);
        }
        if (rest) rest->assign(buf.begin() + sizeof h, buf.begin() + long(total));
        return h;
    }
    bool ClosedByServer() {
        char c;
        return ::recv(fd_, &c, 1, 0) <= 0;  // an orderly close, or a reset
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

std::vector<uint8_t> Frame(int16_t op, int8_t key, uint16_t dataLength, const std::vector<uint8_t>& pos,
                           const std::vector<uint8_t>& keyBytes, const std::vector<uint8_t>& data) {
    RequestHeader h{};
    h.magic = kRequestMagic;
    h.operation = op;
    h.keyNumber = key;
    h.flags = pos.empty() ? 0 : kFramePosition;
    h.dataLength = dataLength;
    h.dataBytes = uint16_t(data.size());
    h.keyBytes = uint16_t(keyBytes.size());
    std::vector<uint8_t> out(sizeof h);
    std::memcpy(out.data(), &h, sizeof h);
    out.insert(out.end(), pos.begin(), pos.end());
    out.insert(out.end(), keyBytes.begin(), keyBytes.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(Server, BadInputNeitherStopsTheServerNorHarmsAFile) {
    Sandbox box;
    ASSERT_EQ(box.StartServer(), 0);
    const std::string path = box.Files() + "/GOOD__0D.B";
    ASSERT_EQ(Create(path, CounterSpec()), kOk);
    uint8_t pos[128] = {};
    ASSERT_EQ(Open(pos, path), kOk);
    for (uint32_t i = 1; i <= 20; ++i) {
        uint8_t rec[8] = {};
        std::memcpy(rec, &i, 4);
        uint16_t len = 8;
        uint8_t key[255];
        ASSERT_EQ(Call(kOpInsert, pos, rec, &len, key, 0), kOk);
    }

    // Frames the server cannot take end only their own session.
    {
        std::vector<std::vector<uint8_t>> frames = {
            std::vector<uint8_t>(64, 0xAB),                                // not a frame at all
            Frame(kOpVersion, 0, 5, {}, {}, std::vector<uint8_t>(6, 0)),   // more data than its length
        };
        RequestHeader h{};
        h.magic = kRequestMagic;
        h.keyBytes = uint16_t(kMaxPath + 1);  // a key longer than any
        frames.emplace_back(reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h) + sizeof h);
        h = RequestHeader{};
        h.magic = kRequestMagic;
        h.flags = 0x80;  // a flag nobody knows
        frames.emplace_back(reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h) + sizeof h);
        for (auto& f : frames) {
            RawSocket s;
            ASSERT_TRUE(s.Connected());
            s.Send(f);
            EXPECT_TRUE(s.ClosedByServer());
        }
    }
    // A frame cut short by a client that goes away.
    {
        RawSocket s;
        auto f = Frame(kOpInsert, 0, 8, std::vector<uint8_t>(pos, pos + 128), {}, std::vector<uint8_t>(8, 1));
        s.Send(f.data(), f.size() - 3);
    }
    // Requests the server answers with a status.
    {
        RawSocket s;
        std::vector<uint8_t> fresh(128, 0);
        struct Case { const char* what; std::vector<uint8_t> frame; int16_t status; } cases[] = {
            {"unknown operation", Frame(77, 0, 0, fresh, {}, {}), kInvalidOperation},
            {"negative operation", Frame(-3, 0, 0, fresh, {}, {}), kInvalidOperation},
            {"another session's position block", Frame(kOpGetFirst, 0, 8, std::vector<uint8_t>(pos, pos + 128), {}, {}),
             kFileNotOpen},
            {"no position block", Frame(kOpGetFirst, 0, 8, {}, {}, {}), kBadPositionBlock},
            {"open of a relative name", Frame(kOpOpen, 0, 0, fresh, {'a', '.', 'B'}, {}), kInvalidFileName},
            {"open of a name holding a NUL", Frame(kOpOpen, 0, 0, fresh, {'/', 0, 'x'}, {}), kInvalidFileName},
            {"version into 4 bytes", Frame(kOpVersion, 0, 4, {}, {}, {}), kDataBufferTooShort},
            {"create from a spec shorter than its length", Frame(kOpCreate, 0, 40, {}, {'/', 't'}, std::vector<uint8_t>(16, 0)),
             kDataBufferTooShort},
        };
        for (auto& c : cases) {
            s.Send(c.frame);
            ReplyHeader r = s.Reply();
            EXPECT_EQ(r.magic, kReplyMagic) << c.what;
            EXPECT_EQ(r.status, c.status) << c.what;
        }
        // In its own session: a write with a data length beyond what it sends, and a key shorter
        // than the file's key.
        std::vector<uint8_t> own(128, 0), rest;
        std::vector<uint8_t> name(path.begin(), path.end());
        s.Send(Frame(kOpOpen, 0, 0, own, name, {}));
        ReplyHeader r = s.Reply(&rest);
        ASSERT_EQ(r.status, kOk);
        own.assign(rest.begin(), rest.begin() + 128);
        s.Send(Frame(kOpInsert, 0, 60000, own, {}, std::vector<uint8_t>(8, 7)));
        EXPECT_EQ(s.Reply().status, kDataBufferTooShort);
        s.Send(Frame(kOpGetEqual, 0, 8, own, {1, 0}, {}));
        EXPECT_EQ(s.Reply().status, kKeyBufferTooShort);
        s.Send(Frame(kOpGetEqual, 0, 8, own, {1, 0, 0, 0}, {}));
        r = s.Reply(&rest);
        EXPECT_EQ(r.status, kOk);
        EXPECT_EQ(r.dataBytes, 8);
        // A read into 3 bytes gets 3 bytes.
        s.Send(Frame(kOpGetEqual, 0, 3, own, {2, 0, 0, 0}, {}));
        r = s.Reply();
        EXPECT_EQ(r.status, kDataBufferTooShort);
        EXPECT_EQ(r.dataBytes, 3);
    }
    // Files that are not record-manager files.
    std::ofstream(box.Files() + "/TEXT__0D.B") << std::string(8192, 'x');
    uint8_t other[128] = {};
    EXPECT_EQ(Open(other, box.Files() + "/TEXT__0D.B"), kNotRecordManagerFile);

    // The server still answers, and the file is whole.
    EXPECT_EQ(Version(), kOk);
    Disconnect();
    auto dump = box.Run({"kuvdb", "dump", box.Files() + "/GOOD.DSD", "13", "--hex"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), 20);

    // A truncated copy of the file, after a restart.
    box.StopServer();
    const std::string cut = box.Files() + "/CUT___0D.B";
    ASSERT_EQ(std::system(("cp '" + path + "' '" + cut + "' && truncate -s 2048 '" + cut + "'").c_str()), 0);
    ASSERT_EQ(box.StartServer(), 0);
    uint8_t cutPos[128] = {};
    EXPECT_EQ(Open(cutPos, cut), kIoError);
    EXPECT_EQ(Open(other, path), kOk);
}

TEST(Server, ConnectionsOfOtherUsersAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    Sandbox box;
    ASSERT_EQ(box.StartServer(), 0);
    std::string path = SocketPath();
    // The runtime directory keeps others out; let one in to reach the socket itself.
    ASSERT_EQ(::chmod(box.Dir().c_str(), 0711), 0);
    ASSERT_EQ(::chmod((box.Dir() + "/run").c_str(), 0711), 0);
    ASSERT_EQ(::chmod((box.Dir() + "/run/kuv").c_str(), 0711), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
        RawSocket s(path);  // the directory is not this user's: straight to the socket
        if (!s.Connected()) _exit(4);
        auto f = Frame(kOpVersion, 0, 5, {}, {}, {});
        s.SendMaybeRefused(f);
        _exit(s.ClosedByServer() ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::chmod((box.Dir() + "/run/kuv").c_str(), 0700);
    EXPECT_EQ(Version(), kOk);
}

// A runtime directory that is not the user's own is never used: the client
// finds no server behind it, and btrieve refuses to start in it.
TEST(Server, ARuntimeDirectoryNotTheUsersOwnIsNotUsed) {
    Sandbox box;
    ASSERT_EQ(box.StartServer(), 0);
    ASSERT_EQ(Version(), kOk);
    Disconnect();
    const std::string dir = box.Dir() + "/run/kuv", real = box.Dir() + "/run/real";
    ASSERT_EQ(::rename(dir.c_str(), real.c_str()), 0);
    ASSERT_EQ(::symlink("real", dir.c_str()), 0);
    EXPECT_EQ(Version(), kNotLoaded) << "the server behind a symbolic link";
    auto r = box.Run({"btrieve"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "btrieve: runtime directory " + dir + " is not the user's own (a symbolic link)\n");
    ASSERT_EQ(::unlink(dir.c_str()), 0);
    ASSERT_EQ(::rename(real.c_str(), dir.c_str()), 0);

    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
        EXPECT_EQ(Version(), kNotLoaded) << "another user's directory";
        r = box.Run({"btrieve"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "btrieve: runtime directory " + dir +
                             " is not the user's own (owner 65534, mode 0700; it must be owner 0, mode 0700)\n");
        ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0);
    }
    EXPECT_EQ(Version(), kOk);
}

// ---- Many processes ---------------------------------------------------------------------

// Adds 1 to the counter `times` times: a locked read retried on 84 and 85 for up to five
// seconds, then the update. Exit code 0 when every addition went in.
int CountingChild(const std::string& path, int times) {
    uint8_t pos[128] = {};
    if (Open(pos, path) != kOk) return 10;
    for (int i = 0; i < times; ++i) {
        uint8_t rec[8];
        uint8_t key[255] = {};
        int16_t st;
        std::time_t start = std::time(nullptr);
        do {
            uint16_t len = 8;
            std::memset(key, 0, 4);
            st = Call(kOpGetEqual + kLockNoWaitBias, pos, rec, &len, key, 0);
        } while ((st == kRecordLocked || st == kFileLocked) && std::time(nullptr) - start < 5);
        if (st != kOk) return 11;
        uint32_t count;
        std::memcpy(&count, rec + 4, 4);
        ++count;
        std::memcpy(rec + 4, &count, 4);
        uint16_t len = 8;
        if (Call(kOpUpdate, pos, rec, &len, key, 0) != kOk) return 12;
    }
    return 0;
}

TEST(Server, ThirtyTwoProcessesCountWithoutLosingAnUpdate) {
    Sandbox box;
    ASSERT_EQ(box.StartServer(), 0);
    const std::string path = box.Files() + "/COUNT_0D.B";
    ASSERT_EQ(Create(path, CounterSpec()), kOk);
    {
        uint8_t pos[128] = {};
        ASSERT_EQ(Open(pos, path), kOk);
        uint8_t rec[8] = {};
        uint16_t len = 8;
        uint8_t key[255];
        ASSERT_EQ(Call(kOpInsert, pos, rec, &len, key, 0), kOk);
    }
    constexpr int kProcesses = 32, kTimes = 200;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t child = ::fork();
        if (child == 0) _exit(CountingChild(path, kTimes));
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    int failed = 0;
    for (pid_t c : children) {
        int status = 0;
        ::waitpid(c, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    EXPECT_EQ(failed, 0);
    uint8_t pos[128] = {};
    ASSERT_EQ(Open(pos, path), kOk);
    uint8_t rec[8];
    uint8_t key[255] = {};
    uint16_t len = 8;
    ASSERT_EQ(Call(kOpGetEqual, pos, rec, &len, key, 0), kOk);
    uint32_t count;
    std::memcpy(&count, rec + 4, 4);
    EXPECT_EQ(count, uint32_t(kProcesses * kTimes));
}

TEST(Server, WaitingLocksAreServedOneAfterAnother) {
    Sandbox box;
    ASSERT_EQ(box.StartServer(), 0);
    const std::string path = box.Files() + "/WAIT__0D.B";
    ASSERT_EQ(Create(path, CounterSpec()), kOk);
    uint8_t pos[128] = {};
    ASSERT_EQ(Open(pos, path), kOk);
    uint8_t rec[8] = {};
    uint16_t len = 8;
    uint8_t key[255] = {};
    ASSERT_EQ(Call(kOpInsert, pos, rec, &len, key, 0), kOk);
    // This session holds the lock; children wait for it (+100), then add 1 and let go.
    len = 8;
    ASSERT_EQ(Call(kOpGetEqual + kLockNoWaitBias, pos, rec, &len, key, 0), kOk);
    std::vector<pid_t> children;
    for (int p = 0; p < 4; ++p) {
        pid_t child = ::fork();
        if (child == 0) {
            uint8_t cpos[128] = {};
            if (Open(cpos, path) != kOk) _exit(10);
            uint8_t r[8], k[255] = {};
            uint16_t l = 8;
            if (Call(kOpGetEqual + kLockWaitBias, cpos, r, &l, k, 0) != kOk) _exit(11);
            uint32_t c;
            std::memcpy(&c, r + 4, 4);
            ++c;
            std::memcpy(r + 4, &c, 4);
            l = 8;
            _exit(Call(kOpUpdate, cpos, r, &l, k, 0) == kOk ? 0 : 12);
        }
        children.push_back(child);
    }
    Sandbox::Sleep(300);
    for (pid_t c : children) EXPECT_EQ(::waitpid(c, nullptr, WNOHANG), 0) << "a waiter did not wait";
    len = 8;
    ASSERT_EQ(Call(kOpUpdate, pos, rec, &len, key, 0), kOk);  // lets go
    for (pid_t c : children) {
        int status = 0;
        ::waitpid(c, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    len = 8;
    ASSERT_EQ(Call(kOpGetEqual, pos, rec, &len, key, 0), kOk);
    uint32_t count;
    std::memcpy(&count, rec + 4, 4);
    EXPECT_EQ(count, 4u);
}

// ---- A kill during writes ------------------------------------------------------------------

TEST(Server, KillDuringInsertsLosesNoAcknowledgedInsert) {
    Sandbox box;
    ASSERT_EQ(box.StartServer(), 0);
    std::vector<std::string> paths;
    for (const char* n : {"A", "B", "C"}) {
        paths.push_back(box.Files() + "/KILL" + n + "_0D.B");
        ASSERT_EQ(Create(paths.back(), Spec(64, {{{1, 4, X, kTypeUnsigned}}, {{5, 8, X | kDuplicates, kTypeString}}})), kOk);
    }
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    pid_t writer = ::fork();
    if (writer == 0) {
        ::close(acks[0]);
        std::vector<std::array<uint8_t, 128>> pos(paths.size());
        for (size_t f = 0; f < paths.size(); ++f) {
            pos[f].fill(0);
            if (Open(pos[f].data(), paths[f]) != kOk) _exit(10);
        }
        for (uint32_t i = 1; i < 1000000; ++i) {
            uint8_t rec[64] = {};
            std::memcpy(rec, &i, 4);
            std::memcpy(rec + 4, "payload!", 8);
            uint16_t len = 64;
            uint8_t key[255];
            if (Call(kOpInsert, pos[i % paths.size()].data(), rec, &len, key, 0) != kOk) _exit(0);
            if (::write(acks[1], &i, 4) != 4) _exit(11);
        }
        _exit(12);
    }
    ::close(acks[1]);
    std::vector<uint32_t> acked;
    uint32_t id;
    while (acked.size() < 3000 && ::read(acks[0], &id, 4) == 4) acked.push_back(id);
    ASSERT_TRUE(box.KillServer(SIGKILL));
    while (::read(acks[0], &id, 4) == 4) acked.push_back(id);
    ::close(acks[0]);
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_GE(acked.size(), 3000u);

    Disconnect();
    ASSERT_EQ(box.StartServer(), 0);
    std::vector<std::array<uint8_t, 128>> pos(paths.size());
    for (size_t f = 0; f < paths.size(); ++f) {
        pos[f].fill(0);
        ASSERT_EQ(Open(pos[f].data(), paths[f]), kOk) << paths[f];
    }
    size_t missing = 0;
    for (uint32_t a : acked) {
        uint8_t rec[64];
        uint8_t key[255] = {};
        std::memcpy(key, &a, 4);
        uint16_t len = 64;
        if (Call(kOpGetEqual, pos[a % paths.size()].data(), rec, &len, key, 0) != kOk) ++missing;
    }
    EXPECT_EQ(missing, 0u);
    RecordProperty("acknowledged", int(acked.size()));
    RecordProperty("lost", int(missing));
    // The files take writes again.
    uint8_t rec[64] = {};
    uint32_t next = 2000000;
    std::memcpy(rec, &next, 4);
    uint16_t len = 64;
    uint8_t key[255];
    EXPECT_EQ(Call(kOpInsert, pos[0].data(), rec, &len, key, 0), kOk);
}

}  // namespace
