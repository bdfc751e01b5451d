// The simulated VINES network of this process: its stations' sockets, the
// datagrams they send and receive, the answers to locate broadcasts, and the
// test hooks that make the network drop, delay or refuse.
//
// Everything a service answers is queued at the asking socket at once; a
// receive takes the oldest datagram that has arrived, waiting for one by the
// settable clock (dos::Now) up to its wait, in tenths of a second.
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <time.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/net/vinessoft.h"

namespace lan::vines {
namespace {

constexpr uint16_t kFirstPort = 0x0300;
constexpr uint16_t kStrayPort = 0x0777;  // where stray datagrams come from
constexpr uint16_t kLocateAnswerSize = 26;

struct Pending {
    uint8_t source[kAddressSize];
    std::vector<uint8_t> bytes;
    std::time_t arrives = 0;
};

struct Socket {
    uint16_t port = 0;
    std::deque<Pending> queue;
    uint16_t failNext = 0;  // the next receive answers this code
};

struct TroubleAt {
    Trouble how;
    uint16_t code;
    long at;  // the request number that meets it; 0: every one
};

struct Net {
    std::recursive_mutex lock;  // a service answering inside a send takes it again
    std::map<uint16_t, Socket> sockets;
    uint16_t nextHandle = 1;
    std::map<uint16_t, std::vector<TroubleAt>> trouble;  // by request type
    std::map<uint16_t, long> requests;                   // requests made, by type
    std::map<uint16_t, std::vector<long>> silences;      // by class: the locate numbers that go unanswered
    std::map<uint16_t, long> locates;
    std::optional<uint32_t> nextSession;
    bool capturing = false;
    Capture capture;
};

Net& N() {
    static Net n;
    return n;
}

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

bool IsBroadcast(const uint8_t a[kAddressSize]) {
    for (int i = 2; i < 8; ++i)
        if (a[i] != 0xFF) return false;
    return true;
}

// The trouble the count-th request of a type meets (counts the request).
std::optional<TroubleAt> TroubleFor(Net& n, uint16_t type) {
    long made = ++n.requests[type];
    auto it = n.trouble.find(type);
    if (it == n.trouble.end()) return std::nullopt;
    for (const TroubleAt& t : it->second)
        if (t.at == 0 || t.at == made) return t;
    return std::nullopt;
}

bool Silenced(Net& n, uint16_t serviceClass) {
    long made = ++n.locates[serviceClass];
    for (long at : n.silences[serviceClass])
        if (at == 0 || at == made) return true;
    return false;
}

// A locate packet: 0004h, 0003h, seven more words, then four counted texts.
bool LocatePacket(const std::vector<uint8_t>& b) {
    if (b.size() < 18 || Word(b.data()) != 4 || Word(b.data() + 2) != 3) return false;
    size_t at = 18;
    for (int text = 0; text < 4; ++text) {
        if (at >= b.size()) return false;
        at += 1 + b[at];
    }
    return at <= b.size();
}

void Deliver(Socket& s, const uint8_t source[kAddressSize], std::vector<uint8_t> bytes, std::time_t arrives) {
    Pending p;
    std::memcpy(p.source, source, kAddressSize);
    p.bytes = std::move(bytes);
    p.arrives = arrives;
    s.queue.push_back(std::move(p));
}

void Locate(const Station& st, Socket& s, const uint8_t to[kAddressSize], const std::vector<uint8_t>& bytes, Net& n) {
    uint16_t serviceClass = AddressPort(to);
    if (!LocatePacket(bytes) || Silenced(n, serviceClass)) return;
    if (serviceClass != kClassStreetTalk && serviceClass != kClassMessages) return;
    if (!st.network || !st.lan->vines.ServerOfNetwork(st.network)) return;
    // The station's own server answers: its address is the answer's source.
    uint8_t service[kAddressSize];
    MakeAddress(service, st.network, 1, serviceClass);
    std::vector<uint8_t> answer(kLocateAnswerSize, 0);
    answer[1] = 0x05;
    answer[2] = uint8_t(serviceClass >> 8);
    answer[3] = uint8_t(serviceClass);
    std::memcpy(answer.data() + 4, service, kAddressSize);
    answer[21] = 1;  // version
    answer[24] = uint8_t(4463 >> 8);
    answer[25] = uint8_t(4463 & 0xFF);
    Deliver(s, service, std::move(answer), dos::Now());
}

// A request to a service's address; false when the send itself fails (code).
bool Request(const Station& st, Socket& s, const uint8_t to[kAddressSize], const std::vector<uint8_t>& bytes, Net& n,
             uint16_t& code) {
    uint16_t type = bytes.size() >= 12 ? Word(bytes.data() + 10) : 0;
    std::optional<TroubleAt> t = TroubleFor(n, type);
    if (t && t->how == Trouble::SendFails) {
        code = t->code;
        return false;
    }
    uint16_t port = AddressPort(to);
    if (AddressSubnet(to) != 1 || (port != kClassStreetTalk && port != kClassMessages)) return true;
    if (!st.lan->vines.ServerOfNetwork(AddressNetwork(to))) return true;  // nobody there
    std::vector<uint8_t> reply;
    std::time_t now = dos::Now();
    if (t) {
        auto error = [&](uint8_t kind) {
            reply = {0, kind, uint8_t(type >> 8), uint8_t(type), uint8_t(t->code >> 8), uint8_t(t->code)};
        };
        switch (t->how) {
        case Trouble::ErrorReply: error(1); break;
        case Trouble::Rejected: error(3); break;
        case Trouble::NoReply: return true;
        case Trouble::ReceiveFails: s.failNext = t->code; return true;
        default: break;
        }
        if (!reply.empty()) {
            Deliver(s, to, std::move(reply), now);
            return true;
        }
    }
    if (!Serve(st, port, bytes.data(), bytes.size(), reply)) return true;
    if (t && t->how == Trouble::StrayFirst) {
        uint8_t stray[kAddressSize];
        std::memcpy(stray, to, kAddressSize);
        stray[8] = uint8_t(kStrayPort >> 8);
        stray[9] = uint8_t(kStrayPort & 0xFF);
        std::vector<uint8_t> other = reply;
        for (size_t i = 4; i < other.size(); ++i) other[i] = 0x58;
        Deliver(s, stray, std::move(other), now);
    }
    std::time_t arrives = t && t->how == Trouble::Late ? now + (t->code + 9) / 10 : now;
    Deliver(s, to, std::move(reply), arrives);
    return true;
}

void Pause() {
    timespec ts{0, 10 * 1000 * 1000};
    ::nanosleep(&ts, nullptr);
}

}  // namespace

uint16_t OpenSocket(const Station& st, uint16_t* handle, uint8_t* address) {
    Net& n = N();
    std::lock_guard<std::recursive_mutex> g(n.lock);
    uint16_t h = n.nextHandle;
    while (n.sockets.count(h) || h == 0) ++h;
    n.nextHandle = uint16_t(h + 1);
    Socket& s = n.sockets[h];
    s.port = uint16_t(kFirstPort + h);
    if (handle) *handle = h;
    if (address) MakeAddress(address, st.network, st.subnet, s.port);
    Count("vines socket open");
    return 0;
}

uint16_t CloseSocket(uint16_t handle) {
    Net& n = N();
    std::lock_guard<std::recursive_mutex> g(n.lock);
    if (!n.sockets.erase(handle)) return kLinkGone;
    Count("vines socket close");
    return 0;
}

void DropSockets() {
    Net& n = N();
    std::lock_guard<std::recursive_mutex> g(n.lock);
    n.sockets.clear();
}

uint16_t Send(const Station& st, Ccb& ccb) {
    Net& n = N();
    std::lock_guard<std::recursive_mutex> g(n.lock);
    auto it = n.sockets.find(ccb.socket);
    if (it == n.sockets.end()) return kLinkGone;
    Socket& s = it->second;
    const auto* data = static_cast<const uint8_t*>(ccb.data);
    std::vector<uint8_t> bytes(data, data + (data ? ccb.length : 0));
    if (n.capturing) {
        Datagram d;
        MakeAddress(d.source, st.network, st.subnet, s.port);
        std::memcpy(d.destination, ccb.remote, kAddressSize);
        d.flags = ccb.flags;
        d.bytes = bytes;
        n.capture.sent.push_back(std::move(d));
    }
    ccb.result = 0;
    if (!st.lan) return 0;  // no LAN: nothing travels
    if (IsBroadcast(ccb.remote)) {
        Locate(st, s, ccb.remote, bytes, n);
        return 0;
    }
    uint16_t code = 0;
    return Request(st, s, ccb.remote, bytes, n, code) ? 0 : code;
}

uint16_t Receive(const Station& st, Ccb& ccb) {
    Net& n = N();
    std::unique_lock<std::recursive_mutex> g(n.lock);
    if (n.capturing) n.capture.receiveWaits.push_back(ccb.wait);
    auto found = n.sockets.find(ccb.socket);
    if (found == n.sockets.end()) return kLinkGone;
    if (uint16_t code = found->second.failNext) {
        found->second.failNext = 0;
        return code;
    }
    const std::time_t deadline = dos::Now() + (ccb.wait + 9) / 10;
    for (;;) {
        auto it = n.sockets.find(ccb.socket);
        if (it == n.sockets.end()) return kLinkGone;
        std::time_t now = dos::Now();
        auto& queue = it->second.queue;
        for (auto p = queue.begin(); p != queue.end(); ++p) {
            if (p->arrives > now) continue;
            if (p->bytes.size() > (ccb.data ? ccb.size : 0u)) {
                ccb.length = uint16_t(p->bytes.size());
                ccb.result = kBufferTooSmall;
                return 0;
            }
            if (!p->bytes.empty()) std::memcpy(ccb.data, p->bytes.data(), p->bytes.size());
            ccb.length = uint16_t(p->bytes.size());
            std::memcpy(ccb.remote, p->source, kAddressSize);
            ccb.result = 0;
            queue.erase(p);
            return 0;
        }
        if (now >= deadline) {
            ccb.result = kNoAnswer;
            return 0;
        }
        g.unlock();
        Pause();
        g.lock();
    }
}

uint32_t TakeSessionId() {
    Net& n = N();
    std::lock_guard<std::recursive_mutex> g(n.lock);
    if (n.nextSession) {
        uint32_t id = *n.nextSession;
        n.nextSession.reset();
        return id;
    }
    static uint32_t counter = 0;
    uint32_t mix = uint32_t(std::time(nullptr)) * 2654435761u ^ uint32_t(::getpid()) << 16 ^ ++counter * 40503u;
    return mix ? mix : 1;
}

// ---- Test hooks ----------------------------------------------------------------------

void MakeTrouble(uint16_t requestType, Trouble how, uint16_t code, int count) {
    Net& n = N();
    std::lock_guard<std::recursive_mutex> g(n.lock);
    long made = n.requests[requestType];
    n.trouble[requestType].push_back({how, code, count <= 0 ? 0 : made + count});
}

void SilenceLocates(uint16_t serviceClass, int count) {
    Net& n = N();
    std::lock_guard<std::recursive_mutex> g(n.lock);
    long made = n.locates[serviceClass];
    n.silences[serviceClass].push_back(count <= 0 ? 0 : made + count);
}

void NextSessionId(uint32_t id) {
    Net& n = N();
    std::lock_guard<std::recursive_mutex> g(n.lock);
    n.nextSession = id;
}

void StartCapture() {
    Net& n = N();
    std::lock_guard<std::recursive_mutex> g(n.lock);
    n.capturing = true;
    n.capture = Capture{};
}

const Capture& Captured() { return N().capture; }

void ClearTrouble() {
    Net& n = N();
    std::lock_guard<std::recursive_mutex> g(n.lock);
    n.trouble.clear();
    n.silences.clear();
    n.requests.clear();
    n.locates.clear();
    n.nextSession.reset();
    n.capturing = false;
    n.capture = Capture{};
}

}  // namespace lan::vines
