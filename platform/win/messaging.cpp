// Messages between the programs of the session. Each program listens on a
// Unix socket of its own in the runtime directory (win-PID.sock). A send is one
// connection: the request (the window, the message, its parameters and the
// copy of the buffer) goes out, and the receiver answers with the result and
// the buffer as its procedure left it. The receiver takes requests when it
// takes messages, on the model's own thread: it gathers what has come of each
// connection without waiting for the rest, so a peer that sends half a request
// holds up nobody, and serves each request once it is whole. A thread of its
// own says "still here" on the connections it is serving, with the count of
// the times the program has taken messages and whether it waits (for input, or
// for a send of its own), so that the sender can tell a program at work (a
// dialog open, a send of its own) from one that hangs: only a count that moves
// on, or a wait, keeps the sender waiting.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/win/sessionimpl.h"

namespace win::session {
namespace {

constexpr uint32_t kMagic = 0x4B575331;  // "KWS1"
constexpr uint8_t kSend = 1;
constexpr uint8_t kPost = 2;
constexpr uint8_t kNoBuffer = 0;
constexpr uint8_t kBytes = 1;
constexpr uint8_t kText = 2;
constexpr char kAlive = 'H';
constexpr char kReply = 'R';
constexpr int kRequestMs = 1000;  // a request that does not arrive whole in this time is dropped
constexpr int kBusyMs = 1000;     // a program that took messages this recently is not hung
constexpr int kDeepest = 32;      // sends between programs nested in one another
constexpr size_t kMostPending = 64;  // requests on their way at once; beyond, the oldest is dropped

struct Request {
    uint32_t magic = kMagic;
    uint8_t kind = kSend;
    uint8_t buffer = kNoBuffer;
    uint16_t reserved = 0;
    uint32_t window = 0;
    uint32_t message = 0;
    uint32_t wParam = 0;
    uint32_t size = 0;
    int64_t lParam = 0;
};
struct Reply {
    int64_t result = 0;
    uint32_t size = 0;
    uint32_t reserved = 0;
};
// "Still here": the kind kAlive, then this.
struct Alive {
    uint8_t waiting = 0;  // 1 while the program waits for input or for a send of its own
    uint8_t reserved[3] = {};
    uint32_t pumps = 0;   // how many times it has taken messages
};

using Clock = std::chrono::steady_clock;

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// A connection whose request has not come whole yet.
struct Pending {
    int fd = -1;
    long long deadline = 0;
    std::vector<uint8_t> in;
};

struct Server {
    int listen = -1;
    int wake = -1;                 // readable when a connection comes or a request on its way moves on
    std::vector<Pending> pending;  // oldest first
    std::thread beat;
    std::mutex mu;
    std::condition_variable cv;
    bool stop = false;
    std::vector<int> serving;  // connections whose procedure runs
    std::atomic<long long> lastPump{0};
    std::atomic<uint32_t> pumps{0};
    std::atomic<int> waiting{0};
    std::map<HWND, HWND> sessionOf;  // own window -> session handle
    std::map<HWND, HWND> localOf;    // session handle -> own window
    std::map<UINT, size_t> buffers;  // declared buffers
    unsigned timeout = 5000;
    int depth = 0;
};

Server& S() {
    static Server* s = new Server;  // outlives the end of the process's statics
    return *s;
}

void Beat() {
    Server& s = S();
    std::unique_lock<std::mutex> lock(s.mu);
    while (!s.stop) {
        s.cv.wait_for(lock, std::chrono::milliseconds(200));
        if (s.stop) break;
        const bool waiting = s.waiting.load() > 0;
        if (!waiting && NowMs() - s.lastPump.load() > kBusyMs) continue;
        char beat[1 + sizeof(Alive)];
        Alive a;
        a.waiting = waiting ? 1 : 0;
        a.pumps = s.pumps.load();
        beat[0] = kAlive;
        std::memcpy(beat + 1, &a, sizeof a);
        for (int fd : s.serving) (void)::send(fd, beat, sizeof beat, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
}

bool WaitFor(int fd, short events, long long deadline) {
    for (;;) {
        const long long left = deadline - NowMs();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, int(std::min<long long>(left, 1000)));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r > 0) return (p.revents & events) != 0 || (p.revents & (POLLHUP | POLLERR));
    }
}

bool WriteAll(int fd, const void* data, size_t n, long long deadline) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            p += w;
            n -= size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, deadline)) continue;
        return false;
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t n, long long deadline) {
    auto* p = static_cast<uint8_t*>(data);
    while (n > 0) {
        ssize_t r = ::recv(fd, p, n, MSG_DONTWAIT);
        if (r > 0) {
            p += r;
            n -= size_t(r);
            continue;
        }
        if (r == 0) return false;
        if (errno == EINTR) continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLIN, deadline)) continue;
        return false;
    }
    return true;
}

// Messages of the model whose lParam is a pointer: from another program only with a buffer.
bool PointerMessage(UINT m) {
    switch (m) {
        case WM_CREATE:
        case WM_NCCREATE:
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_DELETEITEM:
        case WM_COMPAREITEM:
        case WM_GETDLGCODE:
        case WM_TIMER:
            return true;
        default:
            return false;
    }
}

bool Acceptable(const Request& q, HWND local, const std::vector<uint8_t>& bytes) {
    if (q.message > 0xFFFF || q.wParam > 0xFFFF || q.size > kMaxMessageBuffer) return false;
    if (!IsWindow(local)) return false;
    if (q.buffer == kText && (q.size == 0 || bytes[q.size - 1] != 0)) return false;
    if (q.buffer == kNoBuffer && q.size != 0) return false;
    const size_t declared = MessageBuffer(q.message);
    if (declared == kTextBuffer && q.buffer != kText) return false;
    if (declared != 0 && declared != kTextBuffer && (q.buffer != kBytes || q.size != declared)) return false;
    if (q.buffer == kNoBuffer && q.lParam != 0) {
        if (PointerMessage(q.message)) return false;
        detail::Window* w = detail::GetWindowObject(local);
        if (q.message >= WM_USER && w && w->cls && w->cls->builtIn && !w->dialog) return false;
    }
    if (q.kind == kPost && q.buffer != kNoBuffer) return false;
    return true;
}

void Forget(Server& s, int fd) {
    ::epoll_ctl(s.wake, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
}

// The bytes still missing from a request on its way (0: whole), -1 when it is no request.
long Missing(const std::vector<uint8_t>& in) {
    if (in.size() < sizeof(Request)) return long(sizeof(Request) - in.size());
    Request q;
    std::memcpy(&q, in.data(), sizeof q);
    if (q.magic != kMagic || (q.kind != kSend && q.kind != kPost) || q.buffer > kText || q.size > kMaxMessageBuffer)
        return -1;
    return long(sizeof q + q.size - in.size());
}

// Takes what has come on each connection without waiting; drops those that are no request,
// that were closed or that took too long; hands out the oldest whole request (false: none).
bool TakeWhole(Server& s, Pending& out) {
    const long long now = NowMs();
    for (size_t i = 0; i < s.pending.size();) {
        Pending& p = s.pending[i];
        long missing = Missing(p.in);
        bool broken = missing < 0;
        while (missing > 0) {
            const size_t at = p.in.size();
            p.in.resize(at + size_t(missing));
            const ssize_t n = ::recv(p.fd, p.in.data() + at, size_t(missing), MSG_DONTWAIT);
            const int error = errno;
            p.in.resize(at + (n > 0 ? size_t(n) : 0));
            if (n < 0 && error == EINTR) continue;
            if (n <= 0) {
                broken = n == 0 || (error != EAGAIN && error != EWOULDBLOCK);
                break;
            }
            missing = Missing(p.in);
            broken = missing < 0;
        }
        if (!broken && missing == 0) {
            ::epoll_ctl(s.wake, EPOLL_CTL_DEL, p.fd, nullptr);
            out = std::move(p);
            s.pending.erase(s.pending.begin() + long(i));
            return true;
        }
        if (broken || now >= p.deadline) {
            Forget(s, p.fd);
            s.pending.erase(s.pending.begin() + long(i));
            continue;
        }
        ++i;
    }
    return false;
}

void AcceptWaiting(Server& s) {
    for (;;) {
        // A look first: an accept with nothing waiting costs a socket made and freed.
        pollfd waiting{s.listen, POLLIN, 0};
        if (::poll(&waiting, 1, 0) <= 0 || !(waiting.revents & POLLIN)) return;
        int fd = ::accept4(s.listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (s.pending.size() >= kMostPending) {
            Forget(s, s.pending.front().fd);
            s.pending.erase(s.pending.begin());
        }
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = fd;
        if (::epoll_ctl(s.wake, EPOLL_CTL_ADD, fd, &e) != 0) {
            ::close(fd);
            continue;
        }
        Pending p;
        p.fd = fd;
        p.deadline = NowMs() + kRequestMs;
        s.pending.push_back(std::move(p));
    }
}

// Serves a whole request and ends its connection.
void Serve(int fd, std::vector<uint8_t>& in) {
    Server& s = S();
    Request q;
    std::memcpy(&q, in.data(), sizeof q);
    std::vector<uint8_t> bytes(in.begin() + long(sizeof q), in.end());
    bytes.push_back(0);  // a NUL past the end, whatever comes
    auto it = s.localOf.find(HWND(q.window));
    const HWND local = q.window <= 0xFFFF && it != s.localOf.end() ? it->second : 0;
    Reply a;
    if (local && Acceptable(q, local, bytes)) {
        const LPARAM lParam = q.buffer != kNoBuffer ? reinterpret_cast<LPARAM>(bytes.data()) : LPARAM(q.lParam);
        if (q.kind == kPost) {
            PostMessage(local, q.message, WPARAM(q.wParam), lParam);
            ::close(fd);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(s.mu);
            s.serving.push_back(fd);
        }
        ++s.depth;
        a.result = SendMessage(local, q.message, WPARAM(q.wParam), lParam);
        --s.depth;
        {
            std::lock_guard<std::mutex> lock(s.mu);
            s.serving.erase(std::find(s.serving.begin(), s.serving.end(), fd));
        }
        a.size = q.size;
    } else if (q.kind == kPost) {
        ::close(fd);
        return;
    }
    const long long replyBy = NowMs() + kRequestMs;
    if (WriteAll(fd, &kReply, 1, replyBy) && WriteAll(fd, &a, sizeof a, replyBy) && a.size)
        WriteAll(fd, bytes.data(), a.size, replyBy);
    ::close(fd);
}

void ServeWaiting() {
    Server& s = S();
    s.lastPump = NowMs();
    ++s.pumps;
    if (s.listen < 0) return;
    for (;;) {
        AcceptWaiting(s);
        Pending p;
        if (!TakeWhole(s, p)) return;
        Serve(p.fd, p.in);
        s.lastPump = NowMs();
        ++s.pumps;
    }
}

// The owner of a session window: false when it is none (or its program is gone).
bool Owner(HWND hwnd, WindowRecord& out) {
    if (!Active() || hwnd < kFirstSessionHandle) return false;
    bool found = false;
    Read([&](const Registry& r) {
        for (const WindowRecord& w : r.windows)
            if (w.window == hwnd) {
                out = w;
                found = true;
            }
    });
    return found;
}

int Connect(int pid) {
    const std::string path = SocketPath(pid);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct WaitScope {
    WaitScope() { ++S().waiting; }
    ~WaitScope() { --S().waiting; }
};

LRESULT Remote(const WindowRecord& to, UINT message, WPARAM wParam, LPARAM lParam, void* buffer, size_t size,
               bool text) {
    Server& s = S();
    if (size > kMaxMessageBuffer || message > 0xFFFF || s.depth >= kDeepest) return 0;
    const int fd = Connect(to.process.pid);
    if (fd < 0) return 0;
    Request q;
    q.kind = kSend;
    q.buffer = buffer ? (text ? kText : kBytes) : kNoBuffer;
    q.window = to.window;
    q.message = message;
    q.wParam = wParam;
    q.size = buffer ? uint32_t(size) : 0;
    q.lParam = buffer ? 0 : int64_t(lParam);
    long long deadline = NowMs() + s.timeout;
    if (!WriteAll(fd, &q, sizeof q, deadline) || (q.size && !WriteAll(fd, buffer, q.size, deadline))) {
        ::close(fd);
        return 0;
    }
    WaitScope waiting;
    ++s.depth;
    LRESULT result = 0;
    bool counted = false;  // a count of the receiver's has come
    uint32_t pumps = 0;
    for (;;) {
        const long long left = deadline - NowMs();
        if (left <= 0) break;
        pollfd p[2] = {{fd, POLLIN, 0}, {s.wake, POLLIN, 0}};
        int r = ::poll(p, s.wake >= 0 ? 2 : 1, int(std::min<long long>(left, 250)));
        if (r < 0 && errno != EINTR) break;
        if (r <= 0) continue;
        if (s.wake >= 0 && (p[1].revents & POLLIN)) ServeWaiting();  // sends to this program meanwhile
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char kind = 0;
        ssize_t n = ::recv(fd, &kind, 1, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) break;
        if (kind == kAlive) {
            // Still here: the wait goes on while the receiver waits or takes messages.
            Alive a;
            if (!ReadAll(fd, &a, sizeof a, NowMs() + s.timeout) || a.waiting > 1) break;
            if (a.waiting || (counted && a.pumps != pumps)) deadline = NowMs() + s.timeout;
            counted = true;
            pumps = a.pumps;
            continue;
        }
        Reply a;
        if (kind != kReply || !ReadAll(fd, &a, sizeof a, NowMs() + s.timeout)) break;
        if (a.size != q.size) break;
        if (a.size) {
            std::vector<uint8_t> back(a.size);
            if (!ReadAll(fd, back.data(), a.size, NowMs() + s.timeout)) break;
            if (text) back[a.size - 1] = 0;  // a text stays terminated
            std::memcpy(buffer, back.data(), a.size);
        }
        result = LRESULT(a.result);
        break;
    }
    --s.depth;
    ::close(fd);
    return result;
}

bool Mine(const WindowRecord& w) {
    const ProcessEntry self = Self();
    return w.process.pid == self.pid && w.process.start == self.start;
}

}  // namespace

bool StartServing() {
    Server& s = S();
    if (s.listen >= 0) return true;
    const std::string path = SocketPath(::getpid());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
        ::listen(fd, 64) != 0) {
        ::close(fd);
        return false;
    }
    const int wake = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    if (wake < 0 || ::epoll_ctl(wake, EPOLL_CTL_ADD, fd, &e) != 0) {
        if (wake >= 0) ::close(wake);
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    s.listen = fd;
    s.wake = wake;
    s.stop = false;
    s.lastPump = NowMs();
    s.beat = std::thread(Beat);
    return true;
}

void StopServing() {
    Server& s = S();
    if (s.beat.joinable()) {
        {
            std::lock_guard<std::mutex> lock(s.mu);
            s.stop = true;
        }
        s.cv.notify_all();
        s.beat.join();
    }
    for (const Pending& p : s.pending) ::close(p.fd);
    s.pending.clear();
    if (s.wake >= 0) {
        ::close(s.wake);
        s.wake = -1;
    }
    if (s.listen >= 0) {
        ::close(s.listen);
        s.listen = -1;
        ::unlink(SocketPath(::getpid()).c_str());
    }
    s.sessionOf.clear();
    s.localOf.clear();
}

void WindowCreated(HWND hwnd) {
    Server& s = S();
    detail::Window* w = detail::GetWindowObject(hwnd);
    if (!Active() || !w || w->parent || hwnd == GetDesktopWindow() || s.sessionOf.count(hwnd)) return;
    const ProcessEntry self = Self();
    HWND handle = 0;
    Change([&](Registry& r) {
        WindowRecord rec;
        rec.window = r.Allocate();
        if (!rec.window) return;
        rec.local = hwnd;
        rec.process = self;
        rec.className = w->cls ? w->cls->name : "";
        rec.title = w->text;
        r.windows.push_back(rec);
        handle = rec.window;
    });
    if (!handle) return;
    s.sessionOf[hwnd] = handle;
    s.localOf[handle] = hwnd;
}

void WindowDestroyed(HWND hwnd) {
    Server& s = S();
    auto it = s.sessionOf.find(hwnd);
    if (it == s.sessionOf.end()) return;
    const HWND handle = it->second;
    s.sessionOf.erase(it);
    s.localOf.erase(handle);
    Change([&](Registry& r) {
        r.windows.erase(std::remove_if(r.windows.begin(), r.windows.end(),
                                       [&](const WindowRecord& w) { return w.window == handle && Mine(w); }),
                        r.windows.end());
    });
}

void WindowRetitled(HWND hwnd) {
    Server& s = S();
    auto it = s.sessionOf.find(hwnd);
    detail::Window* w = detail::GetWindowObject(hwnd);
    if (it == s.sessionOf.end() || !w) return;
    const HWND handle = it->second;
    const std::string title = w->text;
    Change([&](Registry& r) {
        for (WindowRecord& rec : r.windows)
            if (rec.window == handle && Mine(rec)) rec.title = title;
    });
}

void ForgetWindows() {
    Server& s = S();
    if (s.sessionOf.empty()) return;
    s.sessionOf.clear();
    s.localOf.clear();
    Change([&](Registry& r) {
        r.windows.erase(std::remove_if(r.windows.begin(), r.windows.end(), Mine), r.windows.end());
    });
}

HWND FindWindow(const char* className, const char* windowName) {
    if (!Active()) return 0;
    if (className && IS_INTRESOURCE(className)) return 0;
    HWND found = 0;
    Read([&](const Registry& r) {
        for (const WindowRecord& w : r.windows) {
            if (found || Mine(w)) continue;
            if (className && !detail::SameText(w.className, className)) continue;
            if (windowName && w.title != windowName) continue;
            found = w.window;
        }
    });
    return found;
}

bool IsRemote(HWND hwnd) {
    WindowRecord w;
    return Owner(hwnd, w) && !Mine(w);
}

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const size_t declared = MessageBuffer(message);
    if (declared == 0 || lParam == 0) return SendBuffer(hwnd, message, wParam, nullptr, size_t(lParam), false);
    char* p = reinterpret_cast<char*>(lParam);
    if (declared == kTextBuffer) {
        const size_t n = strnlen(p, kMaxMessageBuffer);
        if (n >= kMaxMessageBuffer) return 0;
        return SendBuffer(hwnd, message, wParam, p, n + 1, true);
    }
    return SendBuffer(hwnd, message, wParam, p, declared, false);
}

// buffer nullptr: size is the lParam value itself.
LRESULT SendBuffer(HWND hwnd, UINT message, WPARAM wParam, void* buffer, size_t size, bool text) {
    WindowRecord w;
    if (!Owner(hwnd, w)) return 0;
    const LPARAM value = buffer ? reinterpret_cast<LPARAM>(buffer) : LPARAM(size);
    if (Mine(w)) {
        auto it = S().localOf.find(hwnd);
        return it != S().localOf.end() ? SendMessage(it->second, message, wParam, value) : 0;
    }
    return Remote(w, message, wParam, value, buffer, buffer ? size : 0, text);
}

BOOL Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord w;
    if (!Owner(hwnd, w)) return FALSE;
    if (Mine(w)) {
        auto it = S().localOf.find(hwnd);
        return it != S().localOf.end() ? PostMessage(it->second, message, wParam, lParam) : FALSE;
    }
    if (message > 0xFFFF || (lParam && (PointerMessage(message) || MessageBuffer(message) != 0))) return FALSE;
    const int fd = Connect(w.process.pid);
    if (fd < 0) return FALSE;
    Request q;
    q.kind = kPost;
    q.window = w.window;
    q.message = message;
    q.wParam = wParam;
    q.lParam = int64_t(lParam);
    const bool sent = WriteAll(fd, &q, sizeof q, NowMs() + kRequestMs);
    ::close(fd);
    return sent ? TRUE : FALSE;
}

void Pump() {
    if (!Active()) return;
    MarkReady();
    ServeWaiting();
}

int WakeDescriptor() { return Active() ? S().wake : -1; }

void Waiting(bool waiting) {
    if (waiting) MarkReady();
    if (waiting) ++S().waiting;
    else --S().waiting;
}

}  // namespace win::session

namespace win {

void SetMessageBuffer(UINT message, size_t size) {
    if (size > kMaxMessageBuffer && size != kTextBuffer) size = kMaxMessageBuffer;
    if (size == 0) session::S().buffers.erase(message);
    else session::S().buffers[message] = size;
}

size_t MessageBuffer(UINT message) {
    auto& b = session::S().buffers;
    auto it = b.find(message);
    return it == b.end() ? 0 : it->second;
}

LRESULT SendMessageBuffer(HWND hwnd, UINT message, WPARAM wParam, void* buffer, size_t size) {
    if (IsWindow(hwnd) && !session::IsRemote(hwnd)) return SendMessage(hwnd, message, wParam, reinterpret_cast<LPARAM>(buffer));
    if (!buffer) size = 0;
    if (size > kMaxMessageBuffer) return 0;
    return session::SendBuffer(hwnd, message, wParam, buffer ? buffer : nullptr, buffer ? size : 0, false);
}

void SetSendTimeout(unsigned milliseconds) { session::S().timeout = milliseconds ? milliseconds : 1; }

bool IsSessionWindow(HWND hwnd) { return session::IsRemote(hwnd); }

}  // namespace win
