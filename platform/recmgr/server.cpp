// The resident record manager's service loop: one thread, epoll, one engine.
#include "platform/recmgr/server.h"

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "platform/recmgr/engine.h"
#include "platform/recmgr/protocol.h"

namespace recmgr {

namespace {

constexpr size_t kMaxConnections = 4096;
constexpr int kIdleMs = 20;  // quiet for this long: time to checkpoint
// After a burst of work the loop looks for the next request for this long before it
// sleeps: a caller's next call mostly comes sooner, and waking across CPUs is dear.
// When every CPU is busy (a yield gives the CPU away for long, and no caller sent
// anything meanwhile) spinning only loses
// turns: the loop then sleeps at once for the next bursts, the more of them the more
// often that comes, the fewer again after spins that found work before any such yield.
constexpr int64_t kSpinNs = 100 * 1000;
constexpr int64_t kBusyYieldNs = 20 * 1000;
constexpr unsigned kLeastPause = 256, kMostPause = 65536;

int64_t NowNs() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Spinning on the only CPU would keep the callers from running.
bool SpinPays() {
    cpu_set_t set;
    return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
}

struct Connection {
    int fd = -1;
    SessionId session = 0;
    std::vector<uint8_t> in;
    size_t inLength = 0;
    std::vector<uint8_t> out;
    size_t outAt = 0;
    bool parked = false;   // the request at the start of `in` waits for a lock
    bool ending = false;   // close once the output is sent
    uint64_t tag = 0;
    uint32_t events = 0;   // what epoll watches for
};

class Server {
public:
    Server(int listenFd, std::string path, size_t cacheBudget) : listen_(listenFd), path_(std::move(path)) {
        engine_->SetCacheBudget(cacheBudget);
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
        Watch(listen_, EPOLLIN, 0);
        if (sig_ >= 0) Watch(sig_, EPOLLIN, 1);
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
                    if ((longYield || turn % 8 != 0) && (servedLast = ServeLast())) break;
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
                RetryParked();
                Reap();
                if (stopAsked_ && connections_.empty()) done_ = true;
                continue;
            }
            if (n == 0) n = ::epoll_wait(ep_, events, 64, engine_->CheckpointDue() ? kIdleMs : -1);
            busy = n > 0;
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (n == 0) {
                engine_->Checkpoint();
                continue;
            }
            for (int i = 0; i < n; ++i) {
                uint64_t tag = events[i].data.u64;
                if (tag == 0) Accept();
                else if (tag == 1) Terminate();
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

    // Reads the last connection served, when it takes input; true when it gave
    // something (a request, or its end).
    bool ServeLast() {
        auto it = connections_.find(lastServed_);
        if (it == connections_.end()) return false;
        Connection& c = *it->second;
        if (c.fd < 0 || !(c.events & EPOLLIN)) return false;
        const size_t had = c.inLength;
        Read(c, 0);
        if (c.fd >= 0 && c.inLength == had) return false;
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
        if (c.inLength == c.in.size() && (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
            Drop(c);
            return;
        }
        while (c.inLength < c.in.size()) {
            ssize_t n = ::recv(c.fd, c.in.data() + c.inLength, c.in.size() - c.inLength, 0);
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

    // The length of the complete frame at the start of the input: 0 while incomplete, -1 when malformed.
    static long FrameLength(const Connection& c) {
        if (c.inLength < sizeof(RequestHeader)) return 0;
        RequestHeader h;
        std::memcpy(&h, c.in.data(), sizeof h);
        if (h.magic != kRequestMagic || h.keyBytes > kMaxPath || (h.flags & ~kFramePosition) != 0 ||
            h.dataBytes > h.dataLength)
            return -1;
        size_t total = sizeof h + ((h.flags & kFramePosition) ? kPositionBlockSize : 0) + h.keyBytes + h.dataBytes;
        return c.inLength >= total ? long(total) : 0;
    }

    void Process(uint64_t tag, Connection& c) {
        while (c.fd >= 0 && !c.parked && !c.ending && c.outAt == c.out.size()) {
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
        Outcome outcome = engine_->Execute(c.session, rq, rp);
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
            stopAsked_ = true;
            // The last session asked to stop: nobody may connect any more once the reply is out.
            if (LiveSessions() == 0) Unlisten();
        }
        ReplyHeader r{};
        r.magic = kReplyMagic;
        r.status = rp.status;
        r.dataLength = rp.dataLength;
        r.dataBytes = rp.dataBytes;
        r.keyBytes = rp.keyBytes;
        r.flags = rp.hasPosition ? kFramePosition : 0;
        size_t at = c.out.size();
        c.out.resize(at + sizeof r + (rp.hasPosition ? kPositionBlockSize : 0) + rp.keyBytes + rp.dataBytes);
        uint8_t* o = c.out.data() + at;
        std::memcpy(o, &r, sizeof r);
        o += sizeof r;
        if (rp.hasPosition) {
            std::memcpy(o, rp.position, kPositionBlockSize);
            o += kPositionBlockSize;
        }
        std::memcpy(o, rp.key, rp.keyBytes);
        o += rp.keyBytes;
        std::memcpy(o, rp.data, rp.dataBytes);
        Flush(c);
        return true;
    }

    size_t LiveSessions() const {
        size_t n = 0;
        for (auto& [tag, c] : connections_)
            if (c->fd >= 0 && c->session != 0) ++n;
        return n;
    }

    void Flush(Connection& c) {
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
        if (c.fd >= 0) {
            ::epoll_ctl(ep_, EPOLL_CTL_DEL, c.fd, nullptr);
            ::close(c.fd);
            c.fd = -1;
        }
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
    int ep_ = -1;
    int sig_ = -1;
    bool done_ = false;
    bool stopAsked_ = false;
    uint64_t nextTag_ = 2;
    uint64_t lastServed_ = 0;
    unsigned noSpin_ = 0;  // bursts left after which the loop sleeps at once
    unsigned pause_ = kLeastPause;
    uint64_t lastEpoch_ = 0;
    std::unique_ptr<Engine> engine_ = std::make_unique<Engine>();
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections_;
    std::deque<uint64_t> parked_;
    std::vector<uint8_t> replyData_;
};

}  // namespace

int Serve(int listenFd, const std::string& socketPath, size_t cacheBudget) {
    Server server(listenFd, socketPath, cacheBudget);
    return server.Run();
}

}  // namespace recmgr
