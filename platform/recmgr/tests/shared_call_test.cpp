// Local callers whose requests and replies go through shared memory: the
// socket is still the session (its end, whoever dies, ends the session), and
// an offer of memory the server cannot take leaves the session on the socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/recmgr/client.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/ring.h"
#include "platform/recmgr/status.h"
#include "platform/recmgr/tests/engine_util.h"
#include "platform/testing/sandbox.h"

using namespace recmgr;
using recmgr::testing::Sandbox;
using rt::Spec;
using rt::X;

namespace {

int16_t Open(uint8_t* pos, const std::string& path) {
    uint16_t len = 0;
    return Call(kOpOpen, pos, nullptr, &len, const_cast<char*>(path.c_str()), 0);
}

// A file of one 8-byte record, key 0; pos is left open on it.
void MakeFile(const std::string& path, uint8_t* pos) {
    std::vector<uint8_t> spec = Spec(8, {{{1, 4, X, kTypeUnsigned}}});
    uint16_t len = uint16_t(spec.size());
    ASSERT_EQ(Call(kOpCreate, nullptr, spec.data(), &len, const_cast<char*>(path.c_str()), 0), kOk);
    ASSERT_EQ(Open(pos, path), kOk);
    uint8_t rec[8] = {};
    uint8_t key[255] = {};
    len = 8;
    ASSERT_EQ(Call(kOpInsert, pos, rec, &len, key, 0), kOk);
}

int16_t Lock(uint8_t* pos, int16_t bias) {
    uint8_t rec[8], key[255] = {};
    uint16_t len = 8;
    return Call(int16_t(kOpGetEqual + bias), pos, rec, &len, key, 0);
}

// A child that opens the file and takes the lock (waiting for it with +100),
// says so on the pipe, and then waits to be killed.
pid_t LockingChild(const std::string& path, int16_t bias, int tell) {
    pid_t child = ::fork();
    if (child == 0) {
        uint8_t pos[128] = {};
        if (Open(pos, path) != kOk) _exit(10);
        const char said = bias == kLockWaitBias ? 'w' : 'n';
        if (bias == kLockWaitBias && ::write(tell, &said, 1) != 1) _exit(11);
        if (Lock(pos, bias) != kOk) _exit(12);
        if (::write(tell, &said, 1) != 1) _exit(13);
        for (;;) ::pause();
    }
    return child;
}

bool ReadByte(int fd) {
    pollfd p{fd, POLLIN, 0};
    char c;
    return ::poll(&p, 1, 20000) == 1 && ::read(fd, &c, 1) == 1;
}

TEST(SharedCall, AKilledCallersLockAndWaitGoWithIt) {
    Sandbox box;
    ASSERT_EQ(box.StartServer(), 0);
    const std::string path = box.Files() + "/SHARE_0D.B";
    uint8_t pos[128] = {};
    MakeFile(path, pos);
    int tell[2];
    ASSERT_EQ(::pipe(tell), 0);
    pid_t holder = LockingChild(path, kLockNoWaitBias, tell[1]);
    ASSERT_TRUE(ReadByte(tell[0]));
    EXPECT_EQ(Lock(pos, kLockNoWaitBias), kRecordLocked);
    // A second caller waits for the lock, its request parked at the server.
    pid_t waiter = LockingChild(path, kLockWaitBias, tell[1]);
    ASSERT_TRUE(ReadByte(tell[0]));
    Sandbox::Sleep(100);
    ::kill(waiter, SIGKILL);
    ::waitpid(waiter, nullptr, 0);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // Both sessions end with their processes: the lock is free, and nobody waits for it.
    int16_t got = kRecordLocked;
    for (int i = 0; i < 2000 && got == kRecordLocked; ++i) {
        got = Lock(pos, kLockNoWaitBias);
        if (got == kRecordLocked) Sandbox::Sleep(5);
    }
    EXPECT_EQ(got, kOk);
    ::close(tell[0]);
    ::close(tell[1]);
}

TEST(SharedCall, ACallerAsleepOnALockGets20WhenTheServerIsKilled) {
    Sandbox box;
    ASSERT_EQ(box.StartServer(), 0);
    const std::string path = box.Files() + "/SHARE_0D.B";
    uint8_t pos[128] = {};
    MakeFile(path, pos);
    ASSERT_EQ(Lock(pos, kLockNoWaitBias), kOk);
    int tell[2];
    ASSERT_EQ(::pipe(tell), 0);
    pid_t child = ::fork();
    if (child == 0) {
        uint8_t cpos[128] = {};
        if (Open(cpos, path) != kOk) _exit(10);
        if (::write(tell[1], "w", 1) != 1) _exit(11);
        _exit(Lock(cpos, kLockWaitBias));
    }
    ASSERT_TRUE(ReadByte(tell[0]));
    Sandbox::Sleep(200);  // asleep on its answer by now
    ASSERT_TRUE(box.KillServer(SIGKILL));
    int status = 0;
    for (int i = 0; i < 2000 && ::waitpid(child, &status, WNOHANG) == 0; ++i) Sandbox::Sleep(5);
    ASSERT_TRUE(WIFEXITED(status)) << "the caller still waits";
    EXPECT_EQ(WEXITSTATUS(status), kNotLoaded);
    Disconnect();
    ::close(tell[0]);
    ::close(tell[1]);
}

// A connection to the server for frames made here.
class Raw {
public:
    Raw() {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string p = SocketPath();
        std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Raw() { ::close(fd_); }
    bool Connected() const { return connected_; }
    // A request header, with a descriptor passed beside it when fd >= 0.
    void Send(const RequestHeader& h, int fd) { EXPECT_EQ(ring::Send(fd_, &h, sizeof h, fd), long(sizeof h)); }
    // The reply's header and the bytes after it, or a magic of 0 when the server closed.
    ReplyHeader Reply(std::vector<uint8_t>& rest) {
        std::vector<uint8_t> buf(kMaxReply);
        size_t have = 0, total = sizeof(ReplyHeader);
        ReplyHeader h{};
        while (have < total) {
            const ssize_t n = ::recv(fd_, buf.data() + have, buf.size() - have, 0);
            if (n <= 0) return ReplyHeader{};
            have += size_t(n);
            if (have >= sizeof h) {
                std::memcpy(&h, buf.data(), sizeof h);
                total = sizeof h + ((h.flags & kFramePosition) ? kPositionBlockSize : 0) + h.keyBytes + h.dataBytes;
            }
        }
        rest.assign(buf.begin() + sizeof h, buf.begin() + long(total));
        return h;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// Memory of the given size, sealed against shrinking or not, its header filled in.
int Memory(size_t bytes, bool sealed) {
    int fd = ::memfd_create("offer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || ::ftruncate(fd, off_t(bytes)) != 0) return -1;
    if (sealed && ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0) return -1;
    ring::Control c{};
    c.magic = ring::kControlMagic;
    c.bytes = uint32_t(ring::kBytes);
    if (::pwrite(fd, &c, sizeof c, 0) != ssize_t(sizeof c)) return -1;
    return fd;
}

TEST(SharedCall, AnOfferTheServerCannotTakeLeavesTheSessionOnTheSocket) {
    Sandbox box;
    ASSERT_EQ(box.StartServer(), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    struct Case {
        const char* what;
        int fd;
        int16_t status;
    };
    const Case cases[] = {
        {"no descriptor", -1, kInvalidOperation},
        {"not sealed against shrinking", Memory(ring::kBytes, false), kInvalidOperation},
        {"too small", Memory(ring::kBytes - 4096, true), kInvalidOperation},
        {"a pipe", pipeEnds[0], kInvalidOperation},
        {"as the call makes it", Memory(ring::kBytes, true), kOk},
    };
    for (const Case& c : cases) {
        Raw s;
        ASSERT_TRUE(s.Connected()) << c.what;
        RequestHeader offer{};
        offer.magic = ring::kRingMagic;
        s.Send(offer, c.fd);
        std::vector<uint8_t> rest;
        ReplyHeader r = s.Reply(rest);
        ASSERT_EQ(r.magic, kReplyMagic) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.status != kOk) {
            // The session goes on with frames on the socket.
            RequestHeader v{};
            v.magic = kRequestMagic;
            v.operation = kOpVersion;
            v.dataLength = sizeof(VersionInfo);
            s.Send(v, -1);
            r = s.Reply(rest);
            ASSERT_EQ(r.magic, kReplyMagic) << c.what;
            EXPECT_EQ(r.status, kOk) << c.what;
            ASSERT_EQ(rest.size(), sizeof(VersionInfo)) << c.what;
            EXPECT_EQ(char(rest[4]), 'L') << c.what;
        }
        if (c.fd >= 0) ::close(c.fd);
    }
    ::close(pipeEnds[1]);
    // The server still serves callers on shared memory.
    VersionInfo v{};
    uint16_t len = sizeof v;
    EXPECT_EQ(Call(kOpVersion, nullptr, &v, &len, nullptr, 0), kOk);
}

}  // namespace
