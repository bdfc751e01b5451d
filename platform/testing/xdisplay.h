#pragma once
// Test support: a private X display (Xvfb) for end-to-end tests of programs
// that show windows, with screenshots kept as test artefacts and input sent
// with xdotool.
//
//   kuvtest::XDisplay x;                       // starts Xvfb on a free display
//   KUV_REQUIRE_XDISPLAY(x);                   // GTEST_SKIP when Xvfb is missing
//   auto p = x.Start({bin + "/prog"});         // DISPLAY and KUV_DESKTOP=auto set for it
//   std::string w = x.WaitForWindow("Title");  // its X window id, "" after the timeout
//   std::string png = x.Screenshot(w, "prog-main");   // ${build}/artefacts/prog-main.png
//   EXPECT_TRUE(kuvtest::XDisplay::NotBlank(png));
//   x.Key(w, "alt+f"); x.Type(w, "text"); x.Click(w, 20, 40); x.Close(w);
//   EXPECT_EQ(p.Wait(), 0); p.Out();           // its standard output
//   // the destructors stop the program (when still running) and Xvfb
//
// Header-only. Needs Xvfb, xdotool and ImageMagick's import and identify
// (Debian xvfb, xdotool, imagemagick); KUV_ARTEFACT_DIR names the artefacts'
// directory (given to every test target). The window manager's close
// (WM_DELETE_WINDOW) is sent through libX11, loaded when first needed.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef KUV_ARTEFACT_DIR
#ifdef KUV_BIN_DIR
#define KUV_ARTEFACT_DIR KUV_BIN_DIR "/../artefacts"
#else
#define KUV_ARTEFACT_DIR "artefacts"
#endif
#endif

extern char** environ;

namespace kuvtest {

namespace xdetail {

inline bool OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream ss(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(ss, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

inline std::vector<char*> Pointers(std::vector<std::string>& v) {
    std::vector<char*> p;
    for (auto& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// The environment with these NAME=VALUE entries put in (replacing the same names).
inline std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& x : extra)
            if (x.substr(0, x.find('=')) == name) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Runs a program found along PATH (argv[0]) and waits; its standard output in out.
inline int Run(std::vector<std::string> argv, const std::vector<std::string>& env, std::string* out = nullptr) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> e = Environment(env);
    auto args = Pointers(argv);
    auto envp = Pointers(e);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    std::string text;
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) text.append(buf, size_t(n));
    }
    ::close(fds[0]);
    if (rc != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The few Xlib calls the window manager's close needs, loaded at run time.
struct XlibCalls {
    void* lib = nullptr;
    void* (*open)(const char*) = nullptr;
    int (*close)(void*) = nullptr;
    unsigned long (*atom)(void*, const char*, int) = nullptr;
    int (*send)(void*, unsigned long, int, long, void*) = nullptr;
    int (*flush)(void*) = nullptr;
    bool ok() const { return open && close && atom && send && flush; }
};

inline XlibCalls& Xlib() {
    static XlibCalls x = [] {
        XlibCalls c;
        c.lib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!c.lib) return c;
        c.open = reinterpret_cast<void* (*)(const char*)>(::dlsym(c.lib, "XOpenDisplay"));
        c.close = reinterpret_cast<int (*)(void*)>(::dlsym(c.lib, "XCloseDisplay"));
        c.atom = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(::dlsym(c.lib, "XInternAtom"));
        c.send = reinterpret_cast<int (*)(void*, unsigned long, int, long, void*)>(::dlsym(c.lib, "XSendEvent"));
        c.flush = reinterpret_cast<int (*)(void*)>(::dlsym(c.lib, "XFlush"));
        return c;
    }();
    return x;
}

// XClientMessageEvent's layout on this platform.
struct ClientMessage {
    int type;
    unsigned long serial;
    int send_event;
    void* display;
    unsigned long window;
    unsigned long message_type;
    int format;
    long l[5];
};

}  // namespace xdetail

// A program started in the background, its output kept in files.
class Process {
public:
    Process() = default;
    Process(std::vector<std::string> argv, const std::vector<std::string>& env, const std::string& outPath,
            const std::string& errPath)
        : outPath_(outPath), errPath_(errPath) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> e = xdetail::Environment(env);
        auto args = xdetail::Pointers(argv);
        auto envp = xdetail::Pointers(e);
        if (::posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    Process(Process&& o) noexcept { *this = std::move(o); }
    Process& operator=(Process&& o) noexcept {
        std::swap(pid_, o.pid_);
        std::swap(code_, o.code_);
        std::swap(outPath_, o.outPath_);
        std::swap(errPath_, o.errPath_);
        return *this;
    }
    ~Process() { Kill(); }

    bool Started() const { return pid_ > 0 || code_ != kRunning; }
    bool Running() {
        Poll(0);
        return pid_ > 0;
    }
    // The exit code once it ended (-1 after a signal); -2 when still running after the timeout.
    int Wait(int timeoutMs = 15000) {
        Poll(timeoutMs);
        return pid_ > 0 ? -2 : code_;
    }
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        Poll(5000);
    }
    std::string Out() const { return Read(outPath_); }
    std::string Err() const { return Read(errPath_); }

private:
    static constexpr int kRunning = -3;
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void Poll(int timeoutMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (pid_ > 0) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                pid_ = -1;
                return;
            }
            if (r < 0 && errno != EINTR) {
                pid_ = -1;
                code_ = -1;
                return;
            }
            if (std::chrono::steady_clock::now() >= until) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    pid_t pid_ = -1;
    int code_ = kRunning;
    std::string outPath_, errPath_;
};

class XDisplay {
public:
    // Starts Xvfb on a display number it finds free (width by height, 24 bits).
    explicit XDisplay(int width = 1024, int height = 768) {
        if (!xdetail::OnPath("Xvfb")) {
            why_ = "Xvfb is not installed";
            return;
        }
        for (const char* tool : {"xdotool", "import", "identify"})
            if (!xdetail::OnPath(tool)) {
                why_ = std::string(tool) + " is not installed";
                return;
            }
        int fds[2];
        if (::pipe(fds) != 0) {
            why_ = "no pipe";
            return;
        }
        std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                         std::to_string(width) + "x" + std::to_string(height) + "x24",
                                         "-nolisten", "tcp", "-noreset"};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        auto args = xdetail::Pointers(argv);
        const int rc = ::posix_spawnp(&pid_, "Xvfb", &fa, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            pid_ = -1;
            why_ = "Xvfb did not start";
            return;
        }
        // Xvfb writes the display's number once it takes connections.
        std::string number;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char buf[32];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, size_t(n));
        }
        ::close(fds[0]);
        if (number.empty() || number.find('\n') == std::string::npos) {
            Stop();
            why_ = "Xvfb gave no display number";
            return;
        }
        name_ = ":" + number.substr(0, number.find('\n'));
    }
    ~XDisplay() { Stop(); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool ok() const { return !name_.empty(); }
    const std::string& why() const { return why_; }  // why it is not ok
    const std::string& name() const { return name_; }  // ":N"

    // Starts a program (argv[0] a path, or a name along PATH) on this display:
    // DISPLAY set, KUV_DESKTOP=auto unless env (NAME=VALUE entries) says otherwise.
    // Its standard output and error go to files in the artefacts' directory.
    Process Start(std::vector<std::string> argv, std::vector<std::string> env = {}) {
        env.insert(env.begin(), "KUV_DESKTOP=auto");
        env.insert(env.begin(), "DISPLAY=" + name_);
        std::vector<std::string> merged;
        for (size_t i = 0; i < env.size(); ++i) {
            bool later = false;
            for (size_t j = i + 1; j < env.size(); ++j)
                if (env[j].substr(0, env[j].find('=')) == env[i].substr(0, env[i].find('='))) later = true;
            if (!later) merged.push_back(env[i]);
        }
        std::error_code made;
        std::filesystem::create_directories(ArtefactDir(), made);
        const std::string base = ArtefactDir() + "/" +
                                 std::filesystem::path(argv.empty() ? "program" : argv[0]).filename().string() +
                                 "-" + std::to_string(::getpid()) + "-" + std::to_string(++starts_);
        return Process(std::move(argv), merged, base + ".out", base + ".err");
    }

    // The id of a visible window whose title is exactly title; "" after the timeout.
    std::string WaitForWindow(const std::string& title, int timeoutMs = 15000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            std::string out;
            if (Tool({"xdotool", "search", "--onlyvisible", "--name", "^" + Escaped(title) + "$"}, &out) == 0) {
                std::stringstream ss(out);
                std::string id;
                if (ss >> id) return id;
            }
            if (std::chrono::steady_clock::now() >= until) return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // Waits until no visible window has that title; false after the timeout.
    bool WaitForWindowGone(const std::string& title, int timeoutMs = 15000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            std::string out;
            Tool({"xdotool", "search", "--onlyvisible", "--name", "^" + Escaped(title) + "$"}, &out);
            if (out.find_first_not_of(" \n") == std::string::npos) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // A screenshot of the window in ${artefacts}/NAME.png; its path, "" when it failed.
    // It waits a little first so that what the program drew has reached the screen.
    std::string Screenshot(const std::string& window, const std::string& name, int settleMs = 300) {
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
        std::error_code ec;
        std::filesystem::create_directories(ArtefactDir(), ec);
        const std::string path = ArtefactDir() + "/" + name + ".png";
        std::filesystem::remove(path, ec);
        if (Tool({"timeout", "60", "import", "-display", name_, "-window", window, path}) != 0) return "";
        return std::filesystem::exists(path) ? path : "";
    }
    // The number of colours of an image (0 when it cannot be read).
    static int Colours(const std::string& png) {
        std::string out;
        if (png.empty() || xdetail::Run({"identify", "-format", "%k", png}, {}, &out) != 0) return 0;
        return std::atoi(out.c_str());
    }
    // An image is not blank when it has more than one colour.
    static bool NotBlank(const std::string& png) { return Colours(png) > 1; }

    // Keys separated by blanks (xdotool's names: "Return", "Escape", "Tab", "shift+Tab",
    // "alt+f", "Down", ...) to the window, which gets the keyboard focus first.
    bool Key(const std::string& window, const std::string& keys) {
        std::vector<std::string> argv = {"xdotool", "key", "--delay", "60"};
        std::stringstream ss(keys);
        std::string k;
        while (ss >> k) argv.push_back(k);
        return Focus(window) && Tool(argv) == 0 && Settle();
    }
    // Text typed into the window, which gets the keyboard focus first.
    bool Type(const std::string& window, const std::string& text) {
        return Focus(window) && Tool({"xdotool", "type", "--delay", "30", text}) == 0 && Settle();
    }
    // A click (button 1 by default, count 2 for a double click) at x, y of the window
    // (whatever shows there gets it: a menu's popup over the window too); window "root": the screen's.
    bool Click(const std::string& window, int x, int y, int button = 1, int count = 1) {
        std::vector<std::string> move = {"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y)};
        if (window == "root") move = {"xdotool", "mousemove", std::to_string(x), std::to_string(y)};
        return Tool(move) == 0 &&
               Tool({"xdotool", "click", "--repeat", std::to_string(count), "--delay", "80", std::to_string(button)}) == 0 &&
               Settle();
    }
    // The window manager's close (WM_DELETE_WINDOW), as its close button sends it.
    bool Close(const std::string& window) {
        auto& x = xdetail::Xlib();
        if (!x.ok()) return false;
        void* d = x.open(name_.c_str());
        if (!d) return false;
        xdetail::ClientMessage ev{};
        ev.type = 33;  // ClientMessage
        ev.window = std::strtoul(window.c_str(), nullptr, 0);
        ev.message_type = x.atom(d, "WM_PROTOCOLS", 0);
        ev.format = 32;
        ev.l[0] = long(x.atom(d, "WM_DELETE_WINDOW", 0));
        ev.l[1] = 0;  // CurrentTime
        // XEvent is a union of 24 longs; pad the message to its size.
        long event[24] = {};
        std::memcpy(event, &ev, sizeof ev);
        const int sent = x.send(d, ev.window, 0, 0, event);
        x.flush(d);
        x.close(d);
        return sent != 0 && Settle();
    }
    // Runs xdotool (or another X tool) on this display; its exit code.
    int Tool(std::vector<std::string> argv, std::string* out = nullptr) {
        return xdetail::Run(std::move(argv), {"DISPLAY=" + name_}, out);
    }

    static std::string ArtefactDir() { return KUV_ARTEFACT_DIR; }

private:
    bool Focus(const std::string& window) { return Tool({"xdotool", "windowfocus", window}) == 0; }
    static bool Settle() {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return true;
    }
    static std::string Escaped(const std::string& s) {
        std::string out;
        for (char c : s) {
            if (std::strchr("\\^$.|?*+()[]{}", c)) out += '\\';
            out += c;
        }
        return out;
    }
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status;
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string name_;
    std::string why_;
    int starts_ = 0;
};

}  // namespace kuvtest

// Skips the test when the display could not start (Xvfb or a tool missing).
#define KUV_REQUIRE_XDISPLAY(x)                                          \
    do {                                                                 \
        if (!(x).ok()) GTEST_SKIP() << "no X display: " << (x).why(); \
    } while (0)
