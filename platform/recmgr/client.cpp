// The record-manager call over the server's socket.
#include "platform/recmgr/client.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/request.h"
#include "platform/recmgr/ring.h"
#include "platform/workstation/workstation.h"
#include "platform/recmgr/spin.h"
#include "platform/recmgr/status.h"

namespace recmgr {
namespace {

// The record manager's interrupt, and where its vector points while a server answers.
constexpr uint8_t kRecordManagerInt = 0x7B;
constexpr uint16_t kResidentSegment = 0x1000;
constexpr uint16_t kLoadedOffset = 0x33;

struct Link {
    std::mutex mutex;
    int fd = -1;
    void* ring = nullptr;  // the memory shared with the server, when it took it
    uint32_t posted = 0;   // requests posted on it
    uint8_t buffer[kMaxReply];
};

Link g_link;

void Close(Link& l) {
    ring::Unmap(l.ring);
    l.ring = nullptr;
    if (l.fd >= 0) ::close(l.fd);
    l.fd = -1;
}

// A child of fork() must not talk on its parent's session.
void ForgetInChild() { Close(g_link); }

bool SendAll(int fd, iovec* iov, int count);

// Offers the server memory for the session's requests and replies; without
// it (a server that refuses it, no memory to be had) the socket carries them.
void OfferRing(Link& l) {
    int mem = -1;
    void* p = ring::Make(mem);
    if (!p) return;
    RequestHeader h{};
    h.magic = ring::kRingMagic;
    const long sent = ring::Send(l.fd, &h, sizeof h, mem);
    ::close(mem);
    ReplyHeader r{};
    size_t have = 0;
    while (sent == ssize_t(sizeof h) && have < sizeof r) {
        ssize_t n = ::recv(l.fd, reinterpret_cast<uint8_t*>(&r) + have, sizeof r - have, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += size_t(n);
    }
    if (have == sizeof r && r.magic == kReplyMagic && r.status == kOk && r.dataBytes == 0 && r.keyBytes == 0 &&
        r.flags == 0) {
        l.ring = p;
        l.posted = 0;
        return;
    }
    ring::Unmap(p);
    // A server that answered anything else, or nothing, is asked nothing more on this session.
    if (have != sizeof r || r.magic != kReplyMagic) Close(l);
}

bool Connect(Link& l) {
    if (l.fd >= 0) return true;
    static std::once_flag atfork;
    std::call_once(atfork, [] { pthread_atfork(nullptr, nullptr, ForgetInChild); });
    std::string path = SocketPath();
    sockaddr_un addr{};
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    while (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return false;
    }
    l.fd = fd;
    OfferRing(l);
    return l.fd >= 0;
}

bool SendAll(int fd, iovec* iov, int count) {
    while (count > 0) {
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = size_t(count);
        ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        size_t left = size_t(n);
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<uint8_t*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return true;
}

// A caller waits for its answer with a short spin before it sleeps: the server, on
// another CPU, answers most requests well within it, and waking a sleeper there costs
// more than the request itself. With one CPU the spin would only hold the server off;
// and when every CPU is busy (a yield gives the CPU away for long, and not to the
// server: the answer is still not there) the spinner would only lose its turn, so the
// next calls sleep at once: the more of them, the more often that comes, the fewer
// again after spins that met no busy CPU.
using spin::kBusyYieldNs;
using spin::kSpinNs;
using spin::NowNs;
using spin::SpinPays;
constexpr unsigned kLeastPause = 256, kMostPause = 65536;
unsigned g_noSpin = 0;              // calls left that sleep at once
unsigned g_pause = kLeastPause;     // how many the next busy CPUs give

// Reads until `have` holds at least `want` bytes; spins first when `spin` is set.
bool ReadAtLeast(int fd, uint8_t* buf, size_t cap, size_t& have, size_t want, bool spin) {
    const int64_t until = spin ? NowNs() + kSpinNs : 0;
    unsigned turn = 0;
    bool longYield = false;
    while (have < want) {
        const int flags = spin ? MSG_DONTWAIT : 0;
        ssize_t n = ::recv(fd, buf + have, cap - have, flags);
        if (n > 0) {
            have += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && spin && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (longYield) {
                g_noSpin = g_pause;
                g_pause = std::min(g_pause * 2, kMostPause);
                spin = false;
                continue;
            }
            int64_t now = NowNs();
            if (++turn % 4 == 0) {
                ::sched_yield();  // the server may be waiting for this CPU
                const int64_t back = NowNs();
                longYield = back - now > kBusyYieldNs;
                now = back;
            }
            spin = now < until;
            continue;
        }
        return false;
    }
    return true;
}

// True when the server's side of the session is gone.
bool HungUp(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL));
}

// How often a caller that sleeps for its answer looks whether the server is still there.
constexpr long kCheckNs = 20 * 1000 * 1000;

spin::Spinner g_ringSpin;

// Waits for the reply to request seq: the spin, then the futex. False when the
// server went away.
bool AwaitReply(Link& l, uint32_t seq) {
    ring::Control* c = ring::ControlOf(l.ring);
    if (g_ringSpin.Spin([&] { return c->reply.load(std::memory_order_acquire) == seq; })) return true;
    bool answered = false;
    for (;;) {
        c->callerAsleep.store(1, std::memory_order_seq_cst);
        const uint32_t now = c->reply.load(std::memory_order_seq_cst);
        if ((answered = now == seq)) break;
        ring::Wait(c->reply, now, kCheckNs);
        if ((answered = c->reply.load(std::memory_order_acquire) == seq) || HungUp(l.fd)) break;
    }
    c->callerAsleep.store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    return answered;
}

// Hands a checked reply's position block, key and data (at p) to the caller's buffers.
int16_t Deliver(Link& l, const ReplyHeader& r, const uint8_t* p, int16_t operation, void* positionBlock,
                void* dataBuffer, uint16_t* dataLength, void* keyBuffer) {
    if (r.flags & kFramePosition) {
        if (positionBlock) std::memcpy(positionBlock, p, kPositionBlockSize);
        p += kPositionBlockSize;
    }
    if (r.keyBytes && keyBuffer) std::memcpy(keyBuffer, p, r.keyBytes);
    p += r.keyBytes;
    if (r.dataBytes) std::memcpy(dataBuffer, p, r.dataBytes);
    if (dataLength) *dataLength = r.dataLength;
    // Operation 25 ended the session; the server closes its side.
    if (DecodeOp(operation).valid && DecodeOp(operation).base == kOpStop) Close(l);
    return r.status;
}

// One call over the shared memory: the request in, a wake-up of the server when
// it sleeps, the reply out. kNotLoaded (and the session closed) when it is gone.
int16_t RingCall(Link& l, const Outgoing& o, int16_t operation, void* positionBlock, void* dataBuffer,
                 uint16_t* dataLength, void* keyBuffer) {
    ring::Control* c = ring::ControlOf(l.ring);
    const RequestHeader& h = o.header;
    uint8_t* q = ring::RequestArea(l.ring);
    size_t n = 0;
    std::memcpy(q, &h, sizeof h);
    n += sizeof h;
    if (h.flags & kFramePosition) {
        std::memcpy(q + n, o.position, kPositionBlockSize);
        n += kPositionBlockSize;
    }
    if (o.keyCount) std::memcpy(q + n, o.key, o.keyCount);
    n += o.keyCount;
    if (o.dataCount) std::memcpy(q + n, o.data, o.dataCount);
    n += o.dataCount;
    c->requestBytes = uint32_t(n);
    const uint32_t seq = ++l.posted;
    c->request.store(seq, std::memory_order_seq_cst);
    if (c->serverAsleep.load(std::memory_order_seq_cst)) {
        const uint8_t bell = 0;
        ssize_t sent;
        do sent = ::send(l.fd, &bell, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        while (sent < 0 && errno == EINTR);
        // A full socket already holds a wake-up the server has not read.
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            Close(l);
            return kNotLoaded;
        }
    }
    if (!AwaitReply(l, seq)) {
        Close(l);
        return kNotLoaded;
    }
    const uint8_t* a = ring::ReplyArea(l.ring);
    ReplyHeader r;
    std::memcpy(&r, a, sizeof r);
    const size_t posBytes = (r.flags & kFramePosition) ? kPositionBlockSize : 0;
    const size_t total = sizeof r + posBytes + r.keyBytes + r.dataBytes;
    if (r.magic != kReplyMagic || r.dataBytes > h.dataLength || total > kMaxReply || total != c->replyBytes) {
        Close(l);
        return kNotLoaded;
    }
    return Deliver(l, r, a + sizeof r, operation, positionBlock, dataBuffer, dataLength, keyBuffer);
}

bool Present() { return Answers(); }

}  // namespace

std::string SocketPath() {
    const std::string dir = ws::RuntimeDir();
    return dir.empty() ? std::string() : dir + "/btrieve.sock";
}

int16_t Call(int16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength, void* keyBuffer,
             int8_t keyNumber, uint8_t keyLength) {
    std::lock_guard<std::mutex> guard(g_link.mutex);
    Link& l = g_link;
    Outgoing o;
    int early = PrepareCall(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyNumber, keyLength, o);
    if (early >= 0) return int16_t(early);
    if (!Connect(l)) return kNotLoaded;
    if (l.ring) return RingCall(l, o, operation, positionBlock, dataBuffer, dataLength, keyBuffer);
    RequestHeader& h = o.header;
    iovec iov[4];
    int n = 0;
    iov[n++] = {&h, sizeof h};
    if (h.flags & kFramePosition) iov[n++] = {const_cast<void*>(o.position), kPositionBlockSize};
    if (o.keyCount) iov[n++] = {const_cast<void*>(o.key), o.keyCount};
    if (o.dataCount) iov[n++] = {const_cast<void*>(o.data), o.dataCount};
    if (!SendAll(l.fd, iov, n)) {
        Close(l);
        return kNotLoaded;
    }

    // The whole reply normally comes in one read.
    size_t have = 0;
    const bool spin = SpinPays() && g_noSpin == 0;
    if (g_noSpin > 0) --g_noSpin;
    if (!ReadAtLeast(l.fd, l.buffer, sizeof l.buffer, have, sizeof(ReplyHeader), spin)) {
        Close(l);
        return kNotLoaded;
    }
    if (spin && g_noSpin == 0) g_pause = std::max(g_pause / 2, kLeastPause);
    ReplyHeader r;
    std::memcpy(&r, l.buffer, sizeof r);
    const size_t posBytes = (r.flags & kFramePosition) ? kPositionBlockSize : 0;
    const size_t total = sizeof r + posBytes + r.keyBytes + r.dataBytes;
    if (r.magic != kReplyMagic || r.dataBytes > h.dataLength || total > sizeof l.buffer ||
        !ReadAtLeast(l.fd, l.buffer, sizeof l.buffer, have, total, false) || have != total) {
        Close(l);
        return kNotLoaded;
    }
    return Deliver(l, r, l.buffer + sizeof r, operation, positionBlock, dataBuffer, dataLength, keyBuffer);
}

bool Answers() {
    std::lock_guard<std::mutex> guard(g_link.mutex);
    return Connect(g_link);
}

void Disconnect() {
    std::lock_guard<std::mutex> guard(g_link.mutex);
    Close(g_link);
}

void ServeInterrupt(dos::Regs& r) {
    auto* pb = static_cast<ParamBlock*>(r.ptr);
    if (!pb) return;
    int16_t status = kInvalidOperation;
    if (pb->interfaceId == kInterfaceId)
        status = Call(pb->operation, pb->position, pb->data, &pb->dataLength, pb->key, pb->keyNumber, pb->keyLength);
    if (pb->status) *pb->status = status;
}

void InstallInterrupt() {
    dos::Vector v;
    v.segment = kResidentSegment;
    v.offset = kLoadedOffset;
    v.handler = &ServeInterrupt;
    dos::SetResidentVector(kRecordManagerInt, std::move(v), &Present);
}

}  // namespace recmgr
