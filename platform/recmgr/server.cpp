// The resident record manager's service loop: one thread, epoll, one engine.
#include "platform/recmgr/server.h"

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "platform/recmgr/engine.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/ring.h"
#include "platform/recmgr/spin.h"
#include "platform/recmgr/status.h"

namespace recmgr {

namespace {

constexpr size_t kMaxConnections = 4096;
// Requesters connected but not yet authenticated. When they are this many, the address
// that holds the most of them gives up its oldest for a new one: connections that never
// authenticate keep nobody else out, and a flood from one address crowds out only itself.
constexpr size_t kMaxHandshakes = 64;
constexpr int64_t kHandshakeNs = 3000000000;  // time a requester has to authenticate
constexpr int kHandshakeTickMs = 250;
constexpr uint64_t kListenTag = 0, kSignalTag = 1, kTcpTag = 2, kFirstTag = 3;
constexpr int kIdleMs = 20;  // quiet for this long: time to checkpoint
// After a burst of work the loop looks for the next request for this long before it
// sleeps: a caller's next call mostly comes sooner, and waking across CPUs is dear.
// When every CPU is busy (a yield gives the CPU away for long, and no caller sent
// anything meanwhile) spinning only loses
// turns: the loop then sleeps at once for the next bursts, the more of them the more
// often that comes, the fewer again after spins that found work before any such yield.
using spin::kBusyYieldNs;
using spin::kSpinNs;
using spin::NowNs;
using spin::SpinPays;
constexpr unsigned kLeastPause = 256, kMostPause = 65536;

enum class Link : uint8_t {
    kLocal,      // the Unix-domain socket: frames as they are
    kHandshake,  // a requester that has not answered the challenge yet
    kSealed,     // an authenticated requester: sealed frames
};

// What a TCP connection has beyond a local one: its sealed input and its channel.
struct Remote {
    seal::Channel channel;
    uint8_t nonce[seal::kNonceBytes] = {};
    std::vector<uint8_t> raw;  // bytes read, not opened yet
    size_t rawLength = 0;
    int64_t deadline = 0;      // the handshake's end
    std::string from;          // the peer's address (an IPv6 peer's /64)
};

// What connections from one place share: an IPv4 address, or an IPv6 /64.
std::string PeerPlace(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        return std::string(reinterpret_cast<const char*>(&v4.sin_addr), 4);
    }
    if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        const char* bytes = reinterpret_cast<const char*>(&v6.sin6_addr);
        return IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr) ? std::string(bytes + 12, 4) : std::string(bytes, 8);
    }
    return "";
}

struct Connection {
    int fd = -1;
    Link link = Link::kLocal;
    std::unique_ptr<Remote> remote;
    SessionId session = 0;
    std::vector<uint8_t> in;
    size_t inLength = 0;
    std::vector<uint8_t> out;
    size_t outAt = 0;
    void* ring = nullptr;  // memory the local caller shares for its requests and replies
    uint32_t ringSeen = 0; // the last request taken from it
    int offered = -1;      // a descriptor the caller passed, until its frame comes
    bool parked = false;   // the request at the start of `in` waits for a lock
    bool ending = false;   // close once the output is sent
    uint64_t tag = 0;
    uint32_t events = 0;   // what epoll watches for
};

class Server {
public:
    Server(int listenFd, std::string path, size_t cacheBudget, const RemoteService* remote)
        : listen_(listenFd), path_(std::move(path)), service_(remote) {
        engine_->SetCacheBudget(cacheBudget);
        if (remote) tcp_ = remote->listenFd;
    }

    int Run() {
        ep_ = ::epoll_create1(EPOLL_CLOEXEC);
        if (ep_ < 0) return 1;
        sigset_t mask;
        sigemptyset(&mask);
        sigaddset(&mask, SIGTERM);
        sigaddset(&mask, SIGINT);
        sigprocmask(SIG_BLOCK, &mask, nullptr);
        sig_ = ::signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
        ::signal(SIGPIPE, SIG_IGN);
        Watch(listen_, EPOLLIN, kListenTag);
        if (sig_ >= 0) Watch(sig_, EPOLLIN, kSignalTag);
        if (tcp_ >= 0) Watch(tcp_, EPOLLIN, kTcpTag);
        replyData_.resize(65535);

        epoll_event events[64];
        const bool spin = SpinPays();
        bool busy = false;
        while (!done_) {
            int n = 0;
            bool servedLast = false;
            if (noSpin_ > 0 && busy) --noSpin_;
            if (spin && busy && noSpin_ == 0) {
                // The caller just answered most likely sends next: its socket is read
                // directly, the others (and new connections, signals) every few turns.
                // Yielding lets a caller that shares this CPU run.
                const int64_t until = NowNs() + kSpinNs;
                bool longYield = false;
                for (unsigned turn = 1;; ++turn) {
                    if ((longYield || turn % 8 != 0) && (servedLast = ServeLast() || ServeRings())) break;
                    if ((n = ::epoll_wait(ep_, events, 64, 0)) != 0) break;
                    if (longYield) {
                        noSpin_ = pause_;
                        pause_ = std::min(pause_ * 2, kMostPause);
                        break;
                    }
                    if (NowNs() >= until) break;
                    const int64_t before = NowNs();
                    ::sched_yield();
                    longYield = NowNs() - before > kBusyYieldNs;
                }
                if ((servedLast || n > 0) && noSpin_ == 0) pause_ = std::max(pause_ / 2, kLeastPause);
            }
            if (servedLast) {
                // A session that keeps the loop busy must not keep stalled requesters alive.
                if (handshakes_ > 0 && NowNs() >= expireAt_) ExpireHandshakes();
                RetryParked();
                Reap();
                if (stopAsked_ && connections_.empty()) done_ = true;
                continue;
            }
            if (n == 0) {
                if (MarkAsleep(true)) {
                    busy = true;
                    RetryParked();
                    Reap();
                    if (stopAsked_ && connections_.empty()) done_ = true;
                    continue;
                }
                int timeout = engine_->CheckpointDue() ? kIdleMs : -1;
                if (handshakes_ > 0 && (timeout < 0 || timeout > kHandshakeTickMs)) timeout = kHandshakeTickMs;
                n = ::epoll_wait(ep_, events, 64, timeout);
                MarkAsleep(false);
            }
            busy = n > 0;
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (handshakes_ > 0) ExpireHandshakes();
            if (n == 0) {
                if (engine_->CheckpointDue()) engine_->Checkpoint();
                Reap();
                if (stopAsked_ && connections_.empty()) done_ = true;
                continue;
            }
            for (int i = 0; i < n; ++i) {
                uint64_t tag = events[i].data.u64;
                if (tag == kListenTag) Accept();
                else if (tag == kSignalTag) Terminate();
                else if (tag == kTcpTag) AcceptRemote();
                else Service(tag, events[i].events);
            }
            RetryParked();
            Reap();
            if (stopAsked_ && connections_.empty()) done_ = true;
        }
        Unlisten();
        for (auto& [id, c] : connections_) ::close(c->fd);
        connections_.clear();
        engine_.reset();
        return 0;
    }

private:
    void Watch(int fd, uint32_t events, uint64_t tag) {
        epoll_event ev{};
        ev.events = events;
        ev.data.u64 = tag;
        ::epoll_ctl(ep_, EPOLL_CTL_ADD, fd, &ev);
    }

    void Unlisten() {
        if (tcp_ >= 0) {
            ::epoll_ctl(ep_, EPOLL_CTL_DEL, tcp_, nullptr);
            ::close(tcp_);
            tcp_ = -1;
        }
        if (listen_ < 0) return;
        ::unlink(path_.c_str());
        ::epoll_ctl(ep_, EPOLL_CTL_DEL, listen_, nullptr);
        ::close(listen_);
        listen_ = -1;
    }

    void Terminate() {
        signalfd_siginfo info;
        while (::read(sig_, &info, sizeof info) > 0) {
        }
        done_ = true;
    }

    void Accept() {
        while (listen_ >= 0) {
            int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            ucred cred{};
            socklen_t len = sizeof cred;
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid() ||
                connections_.size() >= kMaxConnections) {
                ::close(fd);
                continue;
            }
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            c->session = engine_->OpenSession();
            c->in.resize(kMaxRequest);
            uint64_t tag = nextTag_++;
            c->tag = tag;
            c->events = EPOLLIN | EPOLLRDHUP;
            Watch(fd, c->events, tag);
            connections_[tag] = std::move(c);
        }
    }

    // A requester's connection: it gets the challenge and a few seconds to answer it.
    void AcceptRemote() {
        while (tcp_ >= 0) {
            sockaddr_storage peer{};
            socklen_t peerLength = sizeof peer;
            int fd = ::accept4(tcp_, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            if (handshakes_ >= kMaxHandshakes) MakeHandshakeRoom();
            if (handshakes_ >= kMaxHandshakes || connections_.size() >= kMaxConnections) {
                ::close(fd);
                continue;
            }
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            c->link = Link::kHandshake;
            c->remote = std::make_unique<Remote>();
            c->remote->raw.resize(seal::kAnswerBytes);
            c->remote->deadline = NowNs() + kHandshakeNs;
            c->remote->from = PeerPlace(peer);
            uint8_t challenge[seal::kChallengeBytes];
            seal::Challenge(c->remote->nonce, challenge);
            c->out.assign(challenge, challenge + sizeof challenge);
            uint64_t tag = nextTag_++;
            c->tag = tag;
            c->events = EPOLLIN | EPOLLRDHUP;
            Watch(fd, c->events, tag);
            ++handshakes_;
            if (handshaking_.size() >= 2 * kMaxHandshakes) PruneHandshaking();
            handshaking_.push_back(tag);
            Connection& ref = *c;
            connections_[tag] = std::move(c);
            Flush(ref);
            Interest(ref);
        }
    }

    // The oldest handshake of the address that holds the most goes (the oldest such
    // address's, between equals).
    void MakeHandshakeRoom() {
        PruneHandshaking();
        std::unordered_map<std::string, size_t> held;
        size_t most = 0;
        for (uint64_t tag : handshaking_) most = std::max(most, ++held[connections_.at(tag)->remote->from]);
        for (uint64_t tag : handshaking_) {
            Connection& c = *connections_.at(tag);
            if (held[c.remote->from] == most) {
                Drop(c);
                return;
            }
        }
    }

    void PruneHandshaking() {
        std::erase_if(handshaking_, [&](uint64_t tag) {
            auto it = connections_.find(tag);
            return it == connections_.end() || it->second->fd < 0 || it->second->link != Link::kHandshake;
        });
    }

    // Requesters that have not authenticated in time go (all of them once the server ends).
    void ExpireHandshakes(bool all = false) {
        const int64_t now = NowNs();
        expireAt_ = now + int64_t(kHandshakeTickMs) * 1000000;
        for (auto& [tag, c] : connections_)
            if (c->fd >= 0 && c->link == Link::kHandshake && (now >= c->remote->deadline || all)) Drop(*c);
    }

    // Reads what a requester sent and opens as much of it as can be taken: the answer
    // to the challenge, or the next sealed frame once the last request is done.
    void ReadRemote(Connection& c, uint32_t events) {
        Remote& r = *c.remote;
        const size_t want = c.link == Link::kHandshake ? seal::kAnswerBytes : r.raw.size();
        if (r.rawLength >= want && (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
            Drop(c);
            return;
        }
        while (r.rawLength < want) {
            ssize_t n = ::recv(c.fd, r.raw.data() + r.rawLength, want - r.rawLength, 0);
            if (n > 0) {
                r.rawLength += size_t(n);
                // A requester sends one request and waits: once it is whole, there is nothing more to read.
                if (c.link == Link::kSealed && SealedWhole(r)) break;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n < 0 && errno == EINTR) continue;
            Drop(c);
            return;
        }
        Open(c);
    }

    static bool SealedWhole(const Remote& r) {
        if (r.rawLength < seal::kLengthBytes) return false;
        uint32_t sealed;
        std::memcpy(&sealed, r.raw.data(), sizeof sealed);
        return r.rawLength >= seal::kLengthBytes + size_t(sealed);
    }

    void Consume(Remote& r, size_t bytes) {
        std::memmove(r.raw.data(), r.raw.data() + bytes, r.rawLength - bytes);
        r.rawLength -= bytes;
    }

    void Open(Connection& c) {
        if (c.fd < 0) return;
        Remote& r = *c.remote;
        if (c.link == Link::kHandshake) {
            if (r.rawLength < seal::kAnswerBytes) return;
            uint8_t proof[seal::kProofBytes];
            --handshakes_;
            c.link = Link::kSealed;  // counted out of the handshakes, whatever comes
            if (!seal::Check(service_->key, r.nonce, r.raw.data(), proof, r.channel)) {
                Drop(c);  // a wrong key
                return;
            }
            Consume(r, seal::kAnswerBytes);
            r.raw.resize(seal::kLengthBytes + seal::kMacBytes + kMaxRequest);
            c.session = engine_->OpenSession();
            c.in.resize(kMaxRequest);
            c.out.insert(c.out.end(), proof, proof + sizeof proof);
            Flush(c);
            return;
        }
        if (c.inLength != 0) return;
        size_t length = 0;
        long took = seal::Unseal(r.channel, r.raw.data(), r.rawLength, c.in.data(), c.in.size(), length);
        if (took == 0) return;
        // A frame that fails its check, or holds anything but one whole request, ends the connection.
        if (took < 0) {
            Drop(c);
            return;
        }
        Consume(r, size_t(took));
        c.inLength = length;
        if (length == 0 || FrameLength(c) != long(length)) Drop(c);
    }
    // Reads the last connection served, when it takes input; true when it gave
    // something (a request, or its end).
    bool ServeLast() {
        auto it = connections_.find(lastServed_);
        if (it == connections_.end()) return false;
        Connection& c = *it->second;
        if (c.fd < 0 || !(c.events & EPOLLIN)) return false;
        const size_t had = c.inLength;
        Read(c, 0);
        if (c.fd < 0) return true;
        if (c.inLength == had) return false;
        Process(lastServed_, c);
        Interest(c);
        return true;
    }

    void Service(uint64_t tag, uint32_t events) {
        auto it = connections_.find(tag);
        if (it == connections_.end()) return;
        lastServed_ = tag;
        Connection& c = *it->second;
        if (events & EPOLLOUT) Flush(c);
        if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) Read(c, events);
        Process(tag, c);
        Interest(c);
    }

    // Input is read only while no request waits and no reply is pending; a synchronous
    // caller sends nothing more until it has its answer.
    void Interest(Connection& c) {
        if (c.fd < 0) return;
        uint32_t want = EPOLLRDHUP;
        if (c.outAt < c.out.size()) want |= EPOLLOUT;
        else if (!c.parked && !c.ending) want |= EPOLLIN;
        if (want == c.events) return;
        c.events = want;
        epoll_event ev{};
        ev.events = want;
        ev.data.u64 = c.tag;
        ::epoll_ctl(ep_, EPOLL_CTL_MOD, c.fd, &ev);
    }

    void Read(Connection& c, uint32_t events) {
        if (c.link != Link::kLocal) return ReadRemote(c, events);
        if (c.ring) return ReadRing(c, events);
        if (c.inLength == c.in.size() && (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
            Drop(c);
            return;
        }
        while (c.inLength < c.in.size()) {
            // A descriptor passed beside the bytes is kept for the frame that offers it.
            ssize_t n = ring::Receive(c.fd, c.in.data() + c.inLength, c.in.size() - c.inLength, c.offered);
            if (n > 0) {
                c.inLength += size_t(n);
                // A caller sends one request and waits: once it is whole, there is nothing more to read.
                if (FrameLength(c) != 0) return;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n < 0 && errno == EINTR) continue;
            Drop(c);  // the peer went away (or the socket failed)
            return;
        }
    }

    // A caller on shared memory: its socket brings only wake-ups, and its end.
    void ReadRing(Connection& c, uint32_t events) {
        if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
            uint8_t bells[64];
            for (;;) {
                const ssize_t n = ::recv(c.fd, bells, sizeof bells, MSG_DONTWAIT);
                if (n > 0 || (n < 0 && errno == EINTR)) continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                Drop(c);
                return;
            }
        }
        TakeRing(c);
    }

    // Copies the request the caller posted in its memory into the input; true when there was one.
    bool TakeRing(Connection& c) {
        if (c.fd < 0 || c.inLength != 0) return false;
        ring::Control* k = ring::ControlOf(c.ring);
        const uint32_t seq = k->request.load(std::memory_order_acquire);
        if (seq == c.ringSeen) return false;
        c.ringSeen = seq;
        const size_t n = k->requestBytes;
        if (n < sizeof(RequestHeader) || n > c.in.size()) {
            Drop(c);
            return false;
        }
        std::memcpy(c.in.data(), ring::RequestArea(c.ring), n);
        c.inLength = n;
        // One whole request, as on the socket; anything else ends the session.
        if (FrameLength(c) != long(n)) {
            Drop(c);
            return false;
        }
        return true;
    }

    // Serves every caller on shared memory that posted a request; true when one did.
    bool ServeRings() {
        bool served = false;
        for (size_t k = 0; k < rings_.size(); ++k) {
            Connection& c = *rings_[k];
            if (c.parked || c.ending || !TakeRing(c)) continue;
            lastServed_ = c.tag;
            Process(c.tag, c);
            Interest(c);
            served = true;
        }
        return served;
    }

    // Tells the callers on shared memory whether the loop sleeps (they then wake it
    // through the socket). Going to sleep, it serves what was posted before the mark
    // was seen: true when it did, and the loop does not sleep.
    bool MarkAsleep(bool asleep) {
        for (Connection* c : rings_) ring::ControlOf(c->ring)->serverAsleep.store(asleep, std::memory_order_seq_cst);
        if (!asleep || !ServeRings()) return false;
        MarkAsleep(false);
        return true;
    }

    // The caller offers memory for its requests and replies: taken when it is what
    // it must be (its size, sealed against shrinking), and answered on the socket.
    bool AttachRing(Connection& c) {
        void* p = ring::Take(c.offered);
        c.offered = -1;
        ReplyHeader r{};
        r.magic = kReplyMagic;
        r.status = p ? kOk : kInvalidOperation;
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&r);
        c.out.insert(c.out.end(), b, b + sizeof r);
        Flush(c);
        if (!p) return true;
        if (c.fd < 0 || !c.out.empty()) {
            // The answer did not go out at once: the session stays on the socket's frames no more.
            ring::Unmap(p);
            Drop(c);
            return true;
        }
        // The caller counts its requests from 0, and may post the first as soon as it has the answer.
        c.ring = p;
        c.ringSeen = 0;
        rings_.push_back(&c);
        return true;
    }

    // The reply in the caller's memory, and the caller woken when it sleeps.
    void PostReply(Connection& c) {
        ring::Control* k = ring::ControlOf(c.ring);
        std::memcpy(ring::ReplyArea(c.ring), c.out.data(), c.out.size());
        k->replyBytes = uint32_t(c.out.size());
        k->reply.store(c.ringSeen, std::memory_order_seq_cst);
        if (k->callerAsleep.load(std::memory_order_seq_cst)) ring::Wake(k->reply);
        c.out.clear();
        c.outAt = 0;
        if (c.ending) Drop(c);
    }

    // The length of the complete frame at the start of the input: 0 while incomplete, -1 when malformed.
    static long FrameLength(const Connection& c) {
        if (c.inLength < sizeof(RequestHeader)) return 0;
        RequestHeader h;
        std::memcpy(&h, c.in.data(), sizeof h);
        // A local caller's offer of memory: a header alone.
        if (h.magic == ring::kRingMagic && c.link == Link::kLocal && !c.ring)
            return h.keyBytes == 0 && h.dataBytes == 0 && h.flags == 0 ? long(sizeof h) : -1;
        if (h.magic != kRequestMagic || h.keyBytes > kMaxPath || (h.flags & ~kFramePosition) != 0 ||
            h.dataBytes > h.dataLength)
            return -1;
        size_t total = sizeof h + ((h.flags & kFramePosition) ? kPositionBlockSize : 0) + h.keyBytes + h.dataBytes;
        return c.inLength >= total ? long(total) : 0;
    }

    void Process(uint64_t tag, Connection& c) {
        while (c.fd >= 0 && !c.parked && !c.ending && c.outAt == c.out.size()) {
            if (c.link == Link::kHandshake) return;
            if (c.link == Link::kSealed && c.inLength == 0) {
                Open(c);
                if (c.fd < 0 || c.inLength == 0) return;
            }
            long frame = FrameLength(c);
            if (frame < 0) {
                Drop(c);  // not our protocol: the session ends
                return;
            }
            if (frame == 0) return;
            if (!Execute(tag, c)) return;  // waits for a lock
            std::memmove(c.in.data(), c.in.data() + frame, c.inLength - size_t(frame));
            c.inLength -= size_t(frame);
        }
    }

    // Runs the request at the start of the input; false when it waits for a lock.
    bool Execute(uint64_t tag, Connection& c) {
        RequestHeader h;
        std::memcpy(&h, c.in.data(), sizeof h);
        if (h.magic == ring::kRingMagic) return AttachRing(c);
        Request rq;
        rq.operation = h.operation;
        rq.keyNumber = h.keyNumber;
        rq.dataLength = h.dataLength;
        const uint8_t* p = c.in.data() + sizeof h;
        if (h.flags & kFramePosition) {
            rq.hasPosition = true;
            std::memcpy(rq.position, p, kPositionBlockSize);
            p += kPositionBlockSize;
        }
        rq.key = p;
        rq.keyBytes = h.keyBytes;
        p += h.keyBytes;
        rq.data = p;
        rq.dataBytes = h.dataBytes;

        Reply rp;
        rp.data = replyData_.data();
        Outcome outcome = Outcome::kDone;
        if (c.link == Link::kSealed && !NetworkPath(rq)) rp.status = kInvalidFileName;
        else outcome = engine_->Execute(c.session, rq, rp);
        if (rq.root >= 0) ::close(rq.root);
        if (outcome == Outcome::kWait) {
            if (!c.parked) {
                c.parked = true;
                parked_.push_back(tag);
            }
            return false;
        }
        c.parked = false;
        if (outcome == Outcome::kEndSession) {
            engine_->CloseSession(c.session);
            c.session = 0;
            c.ending = true;
            if (c.link == Link::kLocal) stopAsked_ = true;
            // The last session asked to stop: nobody may connect any more once the reply is out.
            if (stopAsked_ && LiveSessions() == 0) Unlisten();
        }
        ReplyHeader r{};
        r.magic = kReplyMagic;
        r.status = rp.status;
        r.dataLength = rp.dataLength;
        r.dataBytes = rp.dataBytes;
        r.keyBytes = rp.keyBytes;
        r.flags = rp.hasPosition ? kFramePosition : 0;
        std::vector<uint8_t>& frame = c.link == Link::kSealed ? plain_ : c.out;
        if (c.link == Link::kSealed) plain_.clear();
        size_t at = frame.size();
        frame.resize(at + sizeof r + (rp.hasPosition ? kPositionBlockSize : 0) + rp.keyBytes + rp.dataBytes);
        uint8_t* o = frame.data() + at;
        std::memcpy(o, &r, sizeof r);
        o += sizeof r;
        if (rp.hasPosition) {
            std::memcpy(o, rp.position, kPositionBlockSize);
            o += kPositionBlockSize;
        }
        std::memcpy(o, rp.key, rp.keyBytes);
        o += rp.keyBytes;
        std::memcpy(o, rp.data, rp.dataBytes);
        if (c.link == Link::kSealed) seal::Seal(c.remote->channel, plain_.data(), plain_.size(), c.out);
        Flush(c);
        return true;
    }

    // A requester names the file of an open or create in network form: it becomes the
    // path below the served directory that holds it, kept in hostPath_ for the request,
    // and the engine looks it up from that directory (Request::root). false when it
    // names nothing that is served.
    bool NetworkPath(Request& rq) {
        DecodedOp op = DecodeOp(rq.operation);
        if (!op.valid || (op.base != kOpOpen && op.base != kOpCreate)) return true;
        std::string root;
        if (!netpath::ResolveBelow(service_->served, std::string(reinterpret_cast<const char*>(rq.key), rq.keyBytes),
                                   root, hostPath_) ||
            hostPath_.size() >= kMaxPath)
            return false;
        rq.root = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (rq.root < 0) return false;
        rq.key = reinterpret_cast<const uint8_t*>(hostPath_.data());
        rq.keyBytes = uint16_t(hostPath_.size());
        return true;
    }

    size_t LiveSessions() const {
        size_t n = 0;
        for (auto& [tag, c] : connections_)
            if (c->fd >= 0 && c->session != 0) ++n;
        return n;
    }

    void Flush(Connection& c) {
        if (c.ring && c.fd >= 0 && !c.out.empty()) return PostReply(c);
        while (c.fd >= 0 && c.outAt < c.out.size()) {
            ssize_t n = ::send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_NOSIGNAL);
            if (n > 0) {
                c.outAt += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                Interest(c);
                return;
            }
            Drop(c);
            return;
        }
        if (c.fd < 0) return;
        c.out.clear();
        c.outAt = 0;
        if (c.ending) Drop(c);
    }

    // Ends the connection's session; the entry goes in Reap().
    void Drop(Connection& c) {
        if (c.link == Link::kHandshake) {
            --handshakes_;
            c.link = Link::kSealed;
        }
        if (c.fd >= 0) {
            ::epoll_ctl(ep_, EPOLL_CTL_DEL, c.fd, nullptr);
            ::close(c.fd);
            c.fd = -1;
        }
        if (c.ring) {
            ring::Unmap(c.ring);
            c.ring = nullptr;
            rings_.erase(std::find(rings_.begin(), rings_.end(), &c));
        }
        if (c.offered >= 0) ::close(c.offered);
        c.offered = -1;
        if (c.session != 0) {
            engine_->CloseSession(c.session);
            c.session = 0;
        }
        c.parked = false;
    }

    void Reap() {
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (it->second->fd < 0) it = connections_.erase(it);
            else ++it;
        }
        if (stopAsked_ && LiveSessions() == 0) Unlisten();
        if (stopAsked_ && LiveSessions() == 0 && handshakes_ > 0) {
            ExpireHandshakes(true);
            Reap();
        }
    }

    // Waiting locks run again, oldest first, while releases keep happening.
    void RetryParked() {
        while (!parked_.empty() && lastEpoch_ != engine_->LockEpoch()) {
            lastEpoch_ = engine_->LockEpoch();
            std::deque<uint64_t> queue;
            queue.swap(parked_);
            for (uint64_t tag : queue) {
                auto it = connections_.find(tag);
                if (it == connections_.end()) continue;
                Connection& c = *it->second;
                if (c.fd < 0 || !c.parked) continue;
                c.parked = false;
                long frame = FrameLength(c);
                if (frame <= 0) continue;
                if (Execute(tag, c)) {
                    std::memmove(c.in.data(), c.in.data() + frame, c.inLength - size_t(frame));
                    c.inLength -= size_t(frame);
                    Process(tag, c);
                }
                Interest(c);
            }
        }
        lastEpoch_ = engine_->LockEpoch();
    }

    int listen_;
    std::string path_;
    const RemoteService* service_ = nullptr;
    int tcp_ = -1;
    size_t handshakes_ = 0;
    std::deque<uint64_t> handshaking_;  // their connections, oldest first (and some since gone)
    int64_t expireAt_ = 0;  // when the busy loop looks at the handshakes' deadlines next
    std::vector<uint8_t> plain_;  // a reply to a requester before it is sealed
    std::string hostPath_;
    int ep_ = -1;
    int sig_ = -1;
    bool done_ = false;
    bool stopAsked_ = false;
    uint64_t nextTag_ = kFirstTag;
    uint64_t lastServed_ = 0;
    unsigned noSpin_ = 0;  // bursts left after which the loop sleeps at once
    unsigned pause_ = kLeastPause;
    uint64_t lastEpoch_ = 0;
    std::unique_ptr<Engine> engine_ = std::make_unique<Engine>();
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections_;
    std::deque<uint64_t> parked_;
    std::vector<Connection*> rings_;  // the connections on shared memory
    std::vector<uint8_t> replyData_;
};

}  // namespace

int Serve(int listenFd, const std::string& socketPath, size_t cacheBudget, const RemoteService* remote) {
    Server server(listenFd, socketPath, cacheBudget, remote);
    return server.Run();
}

}  // namespace recmgr
