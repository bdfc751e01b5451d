// The requester: each local session forwarded over a sealed TCP connection.
#include "platform/recmgr/requester.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <set>
#include <system_error>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "platform/recmgr/netpath.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/ring.h"
#include "platform/recmgr/spin.h"
#include "platform/recmgr/status.h"
#include "platform/recmgr/tcp.h"

namespace recmgr {
namespace {

constexpr int kConnectMs = 3000;    // to reach the server
constexpr int kHandshakeMs = 3000;  // for its challenge and proof
constexpr size_t kMaxSessions = 1024;
using spin::kBusyYieldNs;
using spin::kSpinNs;
using spin::NowNs;
using spin::SpinPays;

// Reads into buf (cap bytes) until have holds at least want; takes whatever more has
// come. timeoutMs < 0 waits for ever. With spin, a short spin comes first: the peer
// answers most calls within it, and waking a sleeper costs more.
bool ReadAtLeast(int fd, uint8_t* buf, size_t cap, size_t& have, size_t want, int timeoutMs, bool spin = false) {
    const int64_t until = spin ? NowNs() + kSpinNs : 0;
    unsigned turn = 0;
    while (have < want) {
        if (spin) {
            ssize_t got = ::recv(fd, buf + have, cap - have, MSG_DONTWAIT);
            if (got > 0) {
                have += size_t(got);
                continue;
            }
            if (got == 0) return false;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
            int64_t now = NowNs();
            if (++turn % 4 == 0) {
                ::sched_yield();
                const int64_t back = NowNs();
                if (back - now > kBusyYieldNs) spin = false;  // the CPUs are busy: spinning only loses turns
                now = back;
            }
            if (now >= until) spin = false;
            continue;
        }
        if (timeoutMs >= 0) {
            pollfd pf{fd, POLLIN, 0};
            int r = ::poll(&pf, 1, timeoutMs);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
        }
        ssize_t got = ::recv(fd, buf + have, cap - have, 0);
        if (got > 0) have += size_t(got);
        else if (got == 0 || errno != EINTR) return false;
    }
    return true;
}

bool ReadFull(int fd, uint8_t* p, size_t n, int timeoutMs) {
    size_t have = 0;
    return ReadAtLeast(fd, p, n, have, n, timeoutMs);
}

bool WriteFull(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w > 0) {
            p += w;
            n -= size_t(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// A session's connection to the server.
class Upstream {
public:
    explicit Upstream(const RequesterConfig& config) : config_(config) {}
    ~Upstream() { Close(); }

    bool Up() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    bool Connect() {
        if (fd_ >= 0) return true;
        int fd = tcp::Connect(config_.server, kConnectMs);
        if (fd < 0) return false;
        uint8_t challenge[seal::kChallengeBytes], answer[seal::kAnswerBytes];
        uint8_t expected[seal::kProofBytes], proof[seal::kProofBytes];
        if (!ReadFull(fd, challenge, sizeof challenge, kHandshakeMs) ||
            !seal::Answer(config_.key, challenge, answer, expected, channel_) ||
            !WriteFull(fd, answer, sizeof answer) || !ReadFull(fd, proof, sizeof proof, kHandshakeMs) ||
            !seal::SameProof(proof, expected)) {
            ::close(fd);
            return false;
        }
        fd_ = fd;
        return true;
    }

    // Sends one request and takes its reply's plain bytes; false when the link failed.
    bool Call(const uint8_t* request, size_t length, std::vector<uint8_t>& reply, size_t& replyLength) {
        out_.clear();
        seal::Seal(channel_, request, length, out_);
        if (!WriteFull(fd_, out_.data(), out_.size())) return false;
        // The server sends one reply and waits for the next request: nothing follows it.
        in_.resize(seal::kLengthBytes + seal::kMacBytes + kMaxReply);
        size_t have = 0;
        if (!ReadAtLeast(fd_, in_.data(), in_.size(), have, seal::kLengthBytes, -1, SpinPays())) return false;
        uint32_t sealed;
        std::memcpy(&sealed, in_.data(), sizeof sealed);
        if (sealed < seal::kMacBytes || sealed - seal::kMacBytes > kMaxReply) return false;
        const size_t total = seal::kLengthBytes + sealed;
        if (!ReadAtLeast(fd_, in_.data(), total, have, total, -1) || have != total) return false;
        return seal::Unseal(channel_, in_.data(), have, reply.data(), reply.size(), replyLength) > 0;
    }

    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    const RequesterConfig& config_;
    int fd_ = -1;
    seal::Channel channel_;
    std::vector<uint8_t> out_, in_;
};

struct Shared {
    const RequesterConfig* config = nullptr;
    std::string path;
    std::mutex mutex;
    std::condition_variable idle;
    size_t sessions = 0;
    bool stopAsked = false;
    bool ending = false;  // SIGTERM: every session is shut down
    std::set<int> fds;    // the sessions' local sockets
    int wake = -1;        // an eventfd the service loop watches
    std::mutex paths;     // the profile, drive table and LAN readers are not for many threads at once
};

void Wake(Shared& sh) {
    uint64_t one = 1;
    ssize_t n = ::write(sh.wake, &one, sizeof one);
    (void)n;
}

// Whether a request header makes a frame the server would take.
bool ValidRequest(const RequestHeader& h) {
    return h.magic == kRequestMagic && h.keyBytes <= kMaxPath && (h.flags & ~kFramePosition) == 0 &&
           h.dataBytes <= h.dataLength;
}

bool ValidReply(const std::vector<uint8_t>& reply, size_t length, const RequestHeader& request) {
    if (length < sizeof(ReplyHeader)) return false;
    ReplyHeader r;
    std::memcpy(&r, reply.data(), sizeof r);
    const size_t total = sizeof r + ((r.flags & kFramePosition) ? kPositionBlockSize : 0) + r.keyBytes + r.dataBytes;
    return r.magic == kReplyMagic && (r.flags & ~kFramePosition) == 0 && r.dataBytes <= request.dataLength &&
           total == length;
}

// The local caller of a session: frames on its socket, or, once it offered
// memory, in that memory (the socket then brings only its wake-ups and its end).
class Caller {
public:
    explicit Caller(int fd) : fd_(fd) {}
    ~Caller() {
        ring::Unmap(ring_);
        if (offered_ >= 0) ::close(offered_);
    }
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    // The next whole request into in: its length, or 0 when the caller is gone or
    // sent what is no request. The caller's next call mostly comes soon after its
    // answer: a short spin first. A caller sends one request and waits, so nothing
    // follows it.
    size_t Next(std::vector<uint8_t>& in) {
        if (ring_) return NextShared(in);
        RequestHeader h;
        size_t have = 0;
        if (first_) {
            // The first bytes may bring the caller's memory.
            first_ = false;
            long n;
            do n = ring::Receive(fd_, in.data(), in.size(), offered_);
            while (n < 0 && errno == EINTR);
            if (n <= 0) return 0;
            have = size_t(n);
        }
        if (!ReadAtLeast(fd_, in.data(), in.size(), have, sizeof h, -1, SpinPays())) return 0;
        std::memcpy(&h, in.data(), sizeof h);
        if (h.magic == ring::kRingMagic && have == sizeof h && h.keyBytes == 0 && h.dataBytes == 0 && h.flags == 0) {
            void* p = ring::Take(offered_);
            offered_ = -1;
            ReplyHeader r{};
            r.magic = kReplyMagic;
            r.status = p ? kOk : kInvalidOperation;
            if (!WriteFull(fd_, reinterpret_cast<const uint8_t*>(&r), sizeof r)) {
                ring::Unmap(p);
                return 0;
            }
            ring_ = p;
            return Next(in);
        }
        if (!ValidRequest(h)) return 0;
        const size_t length = FrameLength(h);
        if (!ReadAtLeast(fd_, in.data(), length, have, length, -1) || have != length) return 0;
        return length;
    }

    bool Answer(const uint8_t* p, size_t n) {
        if (!ring_) return WriteFull(fd_, p, n);
        ring::Control* c = ring::ControlOf(ring_);
        std::memcpy(ring::ReplyArea(ring_), p, n);
        c->replyBytes = uint32_t(n);
        c->reply.store(seen_, std::memory_order_seq_cst);
        if (c->callerAsleep.load(std::memory_order_seq_cst)) ring::Wake(c->reply);
        return true;
    }

private:
    static size_t FrameLength(const RequestHeader& h) {
        return sizeof h + ((h.flags & kFramePosition) ? kPositionBlockSize : 0) + h.keyBytes + h.dataBytes;
    }

    size_t NextShared(std::vector<uint8_t>& in) {
        ring::Control* c = ring::ControlOf(ring_);
        auto posted = [&] { return c->request.load(std::memory_order_acquire) != seen_; };
        if (!spin_.Spin(posted)) {
            // Asleep on the socket: the caller rings it once it sees the mark, and its end shows there.
            for (;;) {
                c->serverAsleep.store(1, std::memory_order_seq_cst);
                if (c->request.load(std::memory_order_seq_cst) != seen_) break;
                pollfd p{fd_, POLLIN | POLLRDHUP, 0};
                if (::poll(&p, 1, -1) < 0 && errno != EINTR) return 0;
                if (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return 0;
                uint8_t bells[64];
                while (::recv(fd_, bells, sizeof bells, MSG_DONTWAIT) > 0) {
                }
            }
            c->serverAsleep.store(0, std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        seen_ = c->request.load(std::memory_order_acquire);
        const size_t n = c->requestBytes;
        if (n < sizeof(RequestHeader) || n > in.size()) return 0;
        std::memcpy(in.data(), ring::RequestArea(ring_), n);
        RequestHeader h;
        std::memcpy(&h, in.data(), sizeof h);
        // One whole request, as on the socket; anything else ends the session.
        return ValidRequest(h) && FrameLength(h) == n ? n : 0;
    }

    int fd_;
    bool first_ = true;
    int offered_ = -1;
    void* ring_ = nullptr;
    uint32_t seen_ = 0;
    spin::Spinner spin_;
};

// A reply made here: a status, and for version its answer.
bool ReplyHere(Caller& caller, int16_t status, const void* data = nullptr, uint16_t bytes = 0) {
    uint8_t buf[sizeof(ReplyHeader) + sizeof(VersionInfo)];
    ReplyHeader r{};
    r.magic = kReplyMagic;
    r.status = status;
    r.dataLength = bytes;
    r.dataBytes = bytes;
    std::memcpy(buf, &r, sizeof r);
    if (bytes) std::memcpy(buf + sizeof r, data, bytes);
    return caller.Answer(buf, sizeof r + bytes);
}

void Session(Shared& sh, int fd) {
    Upstream up(*sh.config);
    std::vector<uint8_t> in(kMaxRequest), reply(kMaxReply);
    int openFiles = 0;  // files this session holds open on the server
    bool stop = false;
    Caller caller(fd);
    while (!stop) {
        size_t length = caller.Next(in);
        if (length == 0) break;
        RequestHeader h;
        std::memcpy(&h, in.data(), sizeof h);
        const size_t posBytes = (h.flags & kFramePosition) ? kPositionBlockSize : 0;
        const DecodedOp op = DecodeOp(h.operation);

        if (op.valid && op.base == kOpVersion) {
            if (h.dataLength < sizeof(VersionInfo)) {
                if (!ReplyHere(caller, kDataBufferTooShort)) break;
                continue;
            }
            const VersionInfo v{kVersion, kRevision, 'N'};
            if (!ReplyHere(caller, kOk, &v, sizeof v)) break;
            continue;
        }
        if (op.valid && op.base == kOpStop) {
            // The server ends the session's remote side; this one ends here.
            if (up.Up()) {
                size_t ignored = 0;
                up.Call(in.data(), length, reply, ignored);
                up.Close();
            }
            {
                std::lock_guard<std::mutex> g(sh.mutex);
                sh.stopAsked = true;
                if (sh.sessions == 1) ::unlink(sh.path.c_str());  // nobody connects once the last reply is out
            }
            ReplyHere(caller, kOk);
            stop = true;
            break;
        }
        if (op.valid && (op.base == kOpOpen || op.base == kOpCreate)) {
            // The host path the caller resolved becomes server, volume and path.
            std::string network;
            {
                std::lock_guard<std::mutex> g(sh.paths);
                network = netpath::NetworkForm(std::string(reinterpret_cast<const char*>(in.data() + sizeof h + posBytes),
                                                           h.keyBytes));
            }
            if (network.empty() || network.size() >= kMaxPath) {
                if (!ReplyHere(caller, kInvalidFileName)) break;
                continue;
            }
            std::vector<uint8_t> framed(sizeof h + posBytes + network.size() + h.dataBytes);
            RequestHeader nh = h;
            nh.keyBytes = uint16_t(network.size());
            uint8_t* p = framed.data();
            std::memcpy(p, &nh, sizeof nh);
            std::memcpy(p + sizeof nh, in.data() + sizeof h, posBytes);
            std::memcpy(p + sizeof nh + posBytes, network.data(), network.size());
            std::memcpy(p + sizeof nh + posBytes + network.size(), in.data() + sizeof h + posBytes + h.keyBytes,
                        h.dataBytes);
            length = framed.size();
            std::memcpy(in.data(), framed.data(), length);
        }
        size_t got = 0;
        const bool wasUp = up.Up();
        bool answered = up.Connect() && up.Call(in.data(), length, reply, got) && ValidReply(reply, got, h);
        if (!answered && wasUp && openFiles == 0) {
            // The connection went while the session held nothing on the server (no file
            // open, so no lock either): nothing is lost, so a server that is back takes
            // the call on a new connection.
            up.Close();
            answered = up.Connect() && up.Call(in.data(), length, reply, got) && ValidReply(reply, got, h);
        }
        if (!answered) {
            // The server is gone (or answered nonsense): this call gets 20, the next one connects anew
            // as a new session, the lost one's open files gone.
            up.Close();
            openFiles = 0;
            if (!ReplyHere(caller, kNotLoaded)) break;
            continue;
        }
        ReplyHeader answer;
        std::memcpy(&answer, reply.data(), sizeof answer);
        if (op.valid && answer.status == kOk && op.base == kOpOpen) ++openFiles;
        if (op.valid && answer.status == kOk && op.base == kOpClose && openFiles > 0) --openFiles;
        if (!caller.Answer(reply.data(), got)) break;
    }
    up.Close();
    std::lock_guard<std::mutex> g(sh.mutex);
    sh.fds.erase(fd);
    ::close(fd);
    if (--sh.sessions == 0) {
        if (sh.stopAsked) ::unlink(sh.path.c_str());
        Wake(sh);
        sh.idle.notify_all();
    }
}

}  // namespace

int ServeRequester(int listenFd, const std::string& socketPath, const RequesterConfig& config) {
    Shared sh;
    sh.config = &config;
    sh.path = socketPath;
    sh.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGPIPE);
    // Blocked before any session thread starts, so that every thread inherits the mask.
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
    sigdelset(&mask, SIGPIPE);
    int sig = ::signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
    if (sh.wake < 0 || sig < 0) return 1;

    for (;;) {
        {
            std::lock_guard<std::mutex> g(sh.mutex);
            if (sh.stopAsked && sh.sessions == 0) break;
        }
        pollfd p[3] = {{listenFd, POLLIN, 0}, {sig, POLLIN, 0}, {sh.wake, POLLIN, 0}};
        if (::poll(p, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[1].revents) break;
        if (p[2].revents) {
            uint64_t v;
            ssize_t n = ::read(sh.wake, &v, sizeof v);
            (void)n;
        }
        if (!(p[0].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ucred cred{};
        socklen_t len = sizeof cred;
        std::lock_guard<std::mutex> g(sh.mutex);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid() ||
            sh.sessions >= kMaxSessions || (sh.stopAsked && sh.sessions == 0)) {
            ::close(fd);
            continue;
        }
        try {
            std::thread(Session, std::ref(sh), fd).detach();
        } catch (const std::system_error&) {
            ::close(fd);  // no thread to be had: this caller finds no record manager, the others go on
            continue;
        }
        ++sh.sessions;
        sh.fds.insert(fd);
    }
    ::unlink(socketPath.c_str());
    ::close(listenFd);
    // Sessions still running (SIGTERM) are shut down and awaited.
    std::unique_lock<std::mutex> g(sh.mutex);
    for (int fd : sh.fds) ::shutdown(fd, SHUT_RDWR);
    sh.idle.wait_for(g, std::chrono::seconds(2), [&] { return sh.sessions == 0; });
    const bool allEnded = sh.sessions == 0;
    g.unlock();
    if (!allEnded) std::_Exit(0);  // a session that waits on the server for a lock: nothing of it is kept here
    ::close(sig);
    ::close(sh.wake);
    return 0;
}

}  // namespace recmgr
