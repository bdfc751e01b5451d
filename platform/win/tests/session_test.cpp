// The session: programs of the model in processes of their own, in a private
// runtime directory, seen from this test process, which is a program of the
// session too (its window is titled "SessTest").
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/testing/tempdir.h"
#include "platform/win/testing.h"
#include "platform/win/tests/programs/sessprog.h"

using namespace sessiontest;

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Eventually(const std::function<bool()>& ok, int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (ok()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ok();
}

struct Walked {
    HTASK task;
    HTASK parent;
    HINSTANCE instance;
    HMODULE module;
    std::string name;
};

std::vector<Walked> Walk() {
    std::vector<Walked> all;
    TASKENTRY e;
    for (BOOL more = TaskFirst(&e); more; more = TaskNext(&e))
        all.push_back({e.hTask, e.hTaskParent, e.hInst, e.hModule, e.szModule});
    return all;
}

const Walked* Find(const std::vector<Walked>& all, HINSTANCE instance) {
    for (const Walked& w : all)
        if (w.instance == instance) return &w;
    return nullptr;
}

class Session : public wintest::Model {
protected:
    void SetUp() override {
        Save("XDG_RUNTIME_DIR", dir_.path());
        Save("KUV_DESKTOP", "headless");
        Save("KUV_HOST", "");
        wintest::Model::SetUp();
        ASSERT_TRUE(win::JoinSession());
        win::SetMessageBuffer(kEcho, sizeof(Echo));
        win::SetMessageBuffer(kBounce, sizeof(Echo));
        win::SetMessageBuffer(kBounced, sizeof(Echo));
        win::SetMessageBuffer(kExec, win::kTextBuffer);
        self_ = Make("SessTest");
        ASSERT_NE(self_, 0);
    }
    void TearDown() override {
        for (int pid : pids_) ::kill(pid, SIGKILL);
        for (int pid : pids_) ::waitpid(pid, nullptr, 0);
        win::SetSendTimeout(5000);
        win::LeaveSession();
        wintest::Model::TearDown();
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            const auto& [name, old] = *it;
            if (old.first) ::setenv(name.c_str(), old.second.c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    void Save(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, std::make_pair(old != nullptr, old ? std::string(old) : std::string()));
        if (value.empty()) ::unsetenv(name.c_str());
        else ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::string Run() const { return dir_.path() + "/kuv"; }
    std::string File(const std::string& name) const { return dir_.path() + "/" + name + ".out"; }
    // Starts the test program serving a window; waits until it is ready.
    HINSTANCE Serve(const std::string& name, const std::string& cls, const std::string& title, int lifeMs = 20000) {
        const std::string cmd = std::string(KUV_BIN_DIR) + "/sessprog " + File(name) + " serve " + cls + " \"" +
                                title + "\" " + std::to_string(lifeMs);
        const UINT instance = WinExec(cmd.c_str(), SW_SHOWNORMAL);
        EXPECT_GT(instance, 32u) << cmd;
        if (instance <= 32) return 0;
        pids_.push_back(win::TaskProcessId(HINSTANCE(instance)));
        EXPECT_TRUE(Eventually([&] { return Slurp(File(name)).find("ready") != std::string::npos; })) << name;
        return HINSTANCE(instance);
    }
    HWND Child(const char* title) {
        HWND h = FindWindow(nullptr, title);
        EXPECT_NE(h, 0) << title;
        return h;
    }
    kuvtest::TempDir dir_{"kuvsess"};
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
    std::vector<int> pids_;
    HWND self_ = 0;
};

TEST_F(Session, TasksModulesAndUsageAcrossPrograms) {
    const HINSTANCE one = Serve("one", "SessChild", "Child One");
    const HINSTANCE two = Serve("two", "SessChild", "Child Two");
    ASSERT_TRUE(one && two);
    EXPECT_GE(one, win::kFirstSessionHandle);
    EXPECT_GE(GetCurrentTask(), win::kFirstSessionHandle);

    EXPECT_EQ(GetModuleUsage(one), 2);
    EXPECT_NE(Slurp(File("one")).find(" " + std::to_string(one) + " 0\n"), std::string::npos) << "the first: no previous";
    EXPECT_NE(Slurp(File("two")).find(" " + std::to_string(two) + " " + std::to_string(one) + "\n"), std::string::npos)
        << "the second's previous instance is the first";
    const HMODULE module = GetModuleHandle("SESSPROG");
    ASSERT_NE(module, 0);
    EXPECT_EQ(GetModuleHandle("C:\\SOMEWHERE\\sessprog.exe"), module) << "by file name, without regard to case";
    EXPECT_EQ(GetModuleUsage(module), 2);
    char path[256];
    ASSERT_GT(GetModuleFileName(two, path, sizeof path), 0);
    EXPECT_EQ(std::string(path), std::string(KUV_BIN_DIR) + "/sessprog");

    const auto all = Walk();
    ASSERT_TRUE(Find(all, one) && Find(all, two) && Find(all, win::ProgramInstance()));
    EXPECT_EQ(Find(all, one)->name, "SESSPROG");
    EXPECT_EQ(Find(all, one)->module, module);
    EXPECT_EQ(Find(all, two)->parent, GetCurrentTask());
    EXPECT_TRUE(IsTask(Find(all, two)->task));

    // The other program sees the same tasks, instances and counts.
    ASSERT_EQ(SendMessage(Child("Child One"), kWalk, 0, 0), LRESULT(all.size()));
    const std::string seen = Slurp(File("one"));
    for (HINSTANCE i : {one, two})
        EXPECT_NE(seen.find(" " + std::to_string(i) + " SESSPROG 2"), std::string::npos) << seen;
    EXPECT_NE(seen.find(" " + std::to_string(win::ProgramInstance()) + " "), std::string::npos) << seen;

    // One ends: its task goes, the module's usage drops, the module stays.
    const HTASK second = Find(all, two)->task;
    ASSERT_TRUE(PostMessage(Child("Child Two"), WM_CLOSE, 0, 0));
    EXPECT_TRUE(Eventually([&] { return !IsTask(second); }));
    EXPECT_EQ(GetModuleUsage(one), 1);
    EXPECT_EQ(GetModuleHandle("SESSPROG"), module);
    EXPECT_EQ(FindWindow(nullptr, "Child Two"), 0);
}

TEST_F(Session, DosProgramsRunInDosBoxes) {
    const UINT a = WinExec("/bin/sleep 30", SW_SHOWNORMAL);
    const UINT b = WinExec("/bin/sleep 30", SW_SHOWNORMAL);
    ASSERT_GT(a, 32u);
    ASSERT_GT(b, 32u);
    pids_.push_back(win::TaskProcessId(HINSTANCE(a)));
    pids_.push_back(win::TaskProcessId(HINSTANCE(b)));
    char path[256];
    ASSERT_GT(GetModuleFileName(HINSTANCE(a), path, sizeof path), 0);
    EXPECT_EQ(std::string(path), "C:\\WINDOWS\\SYSTEM\\WINOA386.MOD");
    EXPECT_EQ(GetModuleUsage(HINSTANCE(a)), 2);
    EXPECT_EQ(GetModuleHandle(path), GetModuleHandle("WINOA386"));
    const auto all = Walk();
    ASSERT_TRUE(Find(all, HINSTANCE(a)));
    EXPECT_EQ(Find(all, HINSTANCE(a))->name, "WINOA386");

    // A DOS box's end is its task's end: the walk no longer has its instance.
    ::kill(win::TaskProcessId(HINSTANCE(a)), SIGKILL);
    EXPECT_TRUE(Eventually([&] { return !Find(Walk(), HINSTANCE(a)); }));
    EXPECT_EQ(GetModuleUsage(HINSTANCE(b)), 1);
}

TEST_F(Session, FindWindowAndABufferThereAndBack) {
    ASSERT_TRUE(Serve("one", "SessChild", "Child One"));
    const HWND h = FindWindow("sesschild", nullptr);
    ASSERT_NE(h, 0);
    EXPECT_GE(h, win::kFirstSessionHandle);
    EXPECT_EQ(FindWindow(nullptr, "Child One"), h);
    EXPECT_EQ(FindWindow("SessChild", "Child Two"), 0);
    EXPECT_EQ(FindWindow(nullptr, "SessTest"), self_) << "the program's own windows first";
    EXPECT_TRUE(IsWindow(h));
    EXPECT_TRUE(win::IsSessionWindow(h));

    Echo e{"hello", 5};
    EXPECT_EQ(SendMessage(h, kEcho, 0, reinterpret_cast<LPARAM>(&e)), 52);
    EXPECT_STREQ(e.text, "HELLO");
    EXPECT_EQ(e.n, 10);
    Echo f{"again", 1};
    EXPECT_EQ(win::SendMessageBuffer(h, kEcho, 0, &f, sizeof f), 44);
    EXPECT_STREQ(f.text, "AGAIN");

    // The receiver takes kEcho only with a buffer of its size.
    Echo g{"short", 3};
    EXPECT_EQ(win::SendMessageBuffer(h, kEcho, 0, &g, sizeof g - 1), 0);
    EXPECT_STREQ(g.text, "short");
    win::SetMessageBuffer(kEcho, 0);
    EXPECT_EQ(SendMessage(h, kEcho, 0, reinterpret_cast<LPARAM>(&g)), 0) << "a pointer without its buffer";
    EXPECT_STREQ(g.text, "short");
    EXPECT_EQ(SendMessage(h, WM_SETTEXT, 0, TextParam("new")), 0) << "a model's pointer message without a buffer";
    EXPECT_EQ(SendMessage(h, 0x12345, 0, 0), 0);
}

TEST_F(Session, SendsAreReentrant) {
    ASSERT_TRUE(Serve("one", "SessChild", "Child One"));
    wintest::React() = [](HWND, UINT m, WPARAM, LPARAM lp, bool& handled) -> LRESULT {
        if (m != kBounced) return 0;
        handled = true;
        auto* e = PointerParam<Echo>(lp);
        e->n += 100;
        std::snprintf(e->text, sizeof e->text, "back");
        return 5;
    };
    Echo e{"out", 1};
    EXPECT_EQ(SendMessage(Child("Child One"), kBounce, 0, reinterpret_cast<LPARAM>(&e)), 6);
    EXPECT_EQ(e.n, 101);
    EXPECT_STREQ(e.text, "back");
}

TEST_F(Session, AHungProgramAnswersZeroAfterTheTimeout) {
    ASSERT_TRUE(Serve("one", "SessChild", "Child One"));
    const HWND h = Child("Child One");
    win::SetSendTimeout(800);
    // A program that takes messages while it works (a dialog) is not hung.
    EXPECT_EQ(SendMessage(h, kBusy, 2000, 0), 9);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendMessage(h, kHang, 3, 0), 0);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    win::SetSendTimeout(5000);
    Echo e{"after", 2};
    EXPECT_EQ(SendMessage(h, kEcho, 0, reinterpret_cast<LPARAM>(&e)), 46) << "it answers again once it is back";
}

TEST_F(Session, SharedGlobalMemoryIsNamedByItsHandle) {
    ASSERT_TRUE(Serve("one", "SessChild", "Child One"));
    const HWND h = Child("Child One");
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, 64);
    ASSERT_GE(block, win::kFirstSessionHandle);
    std::snprintf(static_cast<char*>(GlobalLock(block)), 64, "ping");
    GlobalUnlock(block);
    EXPECT_EQ(SendMessage(h, kShared, block, 0), 64);
    EXPECT_STREQ(static_cast<char*>(GlobalLock(block)), "seen:ping");
    GlobalUnlock(block);

    // Any block of a program in the session can be handed on; a handle that names none cannot.
    const HGLOBAL plain = GlobalAlloc(GHND, 16);
    std::snprintf(static_cast<char*>(GlobalLock(plain)), 16, "x");
    GlobalUnlock(plain);
    EXPECT_EQ(SendMessage(h, kShared, plain, 0), 16);
    EXPECT_STREQ(static_cast<char*>(GlobalLock(plain)), "seen:x");
    GlobalUnlock(plain);
    EXPECT_EQ(GlobalReAlloc(plain, 4096, GMEM_MOVEABLE), plain);
    EXPECT_EQ(SendMessage(h, kShared, plain, 0), 4096) << "grown, and the other program sees it grown";
    EXPECT_EQ(GlobalFree(plain), 0);
    EXPECT_EQ(SendMessage(h, kShared, plain, 0), 0);
    EXPECT_EQ(SendMessage(h, kShared, 0x41, 0), 0);

    // Freed by the other program: gone here too.
    EXPECT_EQ(SendMessage(h, kFree, block, 0), 1);
    EXPECT_EQ(GlobalLock(block), nullptr);
}

TEST_F(Session, PostedMessagesReachTheOtherProgram) {
    ASSERT_TRUE(Serve("one", "SessChild", "Child One"));
    EXPECT_TRUE(PostMessage(Child("Child One"), kPosted, 77, 0));
    EXPECT_TRUE(Eventually([&] { return Slurp(File("one")).find("posted 77") != std::string::npos; }));
    EXPECT_FALSE(PostMessage(Child("Child One"), WM_SETTEXT, 0, TextParam("x"))) << "no pointer travels posted";
}

TEST_F(Session, AReplacementOfWinExecRunsInEveryProgramUntilRemoved) {
    ASSERT_TRUE(Serve("one", "SessChild", "Child One"));
    const HWND h = Child("Child One");
    if (!GetModuleHandle("SESSREPL")) {  // not loaded by an earlier test of this process
        EXPECT_FALSE(win::SetSessionReplacement("WinExec", "SESSREPL", "MYWINEXEC")) << "the library is not loaded";
    }
    ASSERT_GT(LoadLibrary("SESSREPL"), 32);
    EXPECT_FALSE(win::SetSessionReplacement("WinExec", "SESSREPL", "NOSUCH"));
    EXPECT_FALSE(win::SetSessionReplacement("Exec", "SESSREPL", "MYWINEXEC"));
    ASSERT_TRUE(win::SetSessionReplacement("WinExec", "SESSREPL", "MYWINEXEC"));
    const std::string log = Run() + "/sessrepl.log";
    const int child = pids_.back();

    char refused[] = "refuse-me now";
    EXPECT_EQ(SendMessage(h, kExec, 0, reinterpret_cast<LPARAM>(refused)), 2);
    char started[] = "/bin/true";
    EXPECT_GT(SendMessage(h, kExec, 0, reinterpret_cast<LPARAM>(started)), 32);
    EXPECT_EQ(Slurp(log), std::to_string(child) + " refuse-me now\n" + std::to_string(child) + " /bin/true\n")
        << "the start inside the replacement is the model's own";
    EXPECT_EQ(WinExec("refuse-here", SW_SHOWNORMAL), 2u);

    ASSERT_TRUE(win::RemoveSessionReplacement("WinExec"));
    EXPECT_FALSE(win::RemoveSessionReplacement("WinExec"));
    const std::string before = Slurp(log);
    EXPECT_GT(SendMessage(h, kExec, 0, reinterpret_cast<LPARAM>(started)), 32);
    EXPECT_EQ(Slurp(log), before);
}

TEST_F(Session, AReplacementInAnotherProgramAsksThisProgramsWindowWhileThisOneWaits) {
    // This program stands for the monitor: it owns the replacement and the window that checks.
    ASSERT_TRUE(Serve("one", "SessChild", "Child One"));
    win::SetMessageBuffer(kCheck, sizeof(Check));
    const HWND checker = Make(kCheckerTitle);
    ASSERT_NE(checker, 0);
    std::vector<std::string> asked;
    wintest::React() = [&](HWND, UINT m, WPARAM, LPARAM lp, bool& handled) -> LRESULT {
        if (m != kCheck) return 0;
        handled = true;
        auto* c = PointerParam<Check>(lp);
        asked.push_back(std::string(c->path) + " " + std::to_string(c->winExec));
        for (char* p = c->path; *p; ++p)
            if (*p >= 'a' && *p <= 'z') *p = char(*p - 32);
        c->id = 77;
        std::snprintf(c->project, sizeof c->project, "PRJ-12-Q");
        return std::string(c->path).find("NO") == std::string::npos ? 1 : 0;
    };
    ASSERT_GT(LoadLibrary("SESSREPL"), 32);
    ASSERT_TRUE(win::SetSessionReplacement("WinExec", "SESSREPL", "MYWINEXEC"));
    const std::string child = std::to_string(pids_.back());

    char yes[] = "/bin/true";
    EXPECT_GT(SendMessage(Child("Child One"), kExec, 0, reinterpret_cast<LPARAM>(yes)), 32);
    char no[] = "/bin/true NO";
    EXPECT_EQ(SendMessage(Child("Child One"), kExec, 0, reinterpret_cast<LPARAM>(no)), 2);
    EXPECT_EQ(asked, (std::vector<std::string>{"/bin/true 1", "/bin/true NO 1"}));
    EXPECT_EQ(Slurp(Run() + "/sessrepl.log"), child + " /bin/true\n" + child + " checked 1 77 /BIN/TRUE PRJ-12-Q\n" +
                                                  child + " /bin/true NO\n" + child +
                                                  " checked 0 77 /BIN/TRUE NO PRJ-12-Q\n");
}

TEST_F(Session, AReplacementGoesWithItsProgramAndIsOneProgramsAtATime) {
    ASSERT_TRUE(Serve("one", "SessChild", "Child One"));
    win::SetMessageBuffer(kLoad, win::kTextBuffer);
    const HWND h = Child("Child One");
    ASSERT_EQ(SendMessage(h, kReplace, 0, 0), 1);
    const std::string log = Run() + "/sessrepl.log";
    EXPECT_EQ(LoadModule("refuse-this", nullptr), 2);
    EXPECT_EQ(Slurp(log), std::to_string(::getpid()) + " load refuse-this\n") << "loaded here from the other's library";
    LOADPARMS params;
    char tail[] = "\x01" "5";
    params.lpszCmdLine = tail;
    const HINSTANCE started = LoadModule("/bin/sleep", &params);
    EXPECT_GT(started, 32);
    pids_.push_back(win::TaskProcessId(started));
    EXPECT_EQ(GetModuleUsage(started), 1);
    ASSERT_GT(LoadLibrary("SESSREPL"), 32);
    EXPECT_FALSE(win::SetSessionReplacement("LoadModule", "SESSREPL", "MYLOADMODULE")) << "another program's";
    EXPECT_TRUE(win::SetSessionReplacement("WinExec", "SESSREPL", "MYWINEXEC"));

    ::kill(pids_.front(), SIGKILL);
    ASSERT_TRUE(Eventually([&] { return FindWindow(nullptr, "Child One") == 0; }));
    const std::string before = Slurp(log);
    EXPECT_EQ(LoadModule("refuse-again", nullptr), 2) << "not found, by the model's own start";
    EXPECT_EQ(Slurp(log), before);
    EXPECT_TRUE(win::SetSessionReplacement("LoadModule", "SESSREPL", "MYLOADMODULE"));
}

TEST_F(Session, ProgramsThatStartTogetherAreAllRegistered) {
    constexpr int kPrograms = 8;
    std::vector<HINSTANCE> started;
    for (int i = 0; i < kPrograms; ++i) {
        const std::string cmd = std::string(KUV_BIN_DIR) + "/sessprog " + File("p" + std::to_string(i)) +
                                " serve SessChild Child" + std::to_string(i) + " 20000";
        const UINT instance = WinExec(cmd.c_str(), SW_SHOWNORMAL);
        ASSERT_GT(instance, 32u);
        started.push_back(HINSTANCE(instance));
        pids_.push_back(win::TaskProcessId(HINSTANCE(instance)));
    }
    for (int i = 0; i < kPrograms; ++i)
        EXPECT_TRUE(Eventually([&] { return FindWindow(nullptr, ("Child" + std::to_string(i)).c_str()) != 0; }))
            << i;
    EXPECT_EQ(GetModuleUsage(started[0]), kPrograms);
    std::set<HANDLE> handles;
    for (const Walked& w : Walk()) {
        handles.insert(w.task);
        handles.insert(w.instance);
    }
    EXPECT_EQ(handles.size(), size_t(2 * (kPrograms + 1))) << "every task and instance a handle of its own";
}

TEST_F(Session, AScriptedProgramServesForAWhile) {
    const std::string script = dir_.path() + "/script";
    std::ofstream(script) << "serve 3000\n";
    Save("KUV_DESKTOP", "scripted:" + script);
    const HINSTANCE one = Serve("one", "SessChild", "Scripted");
    ASSERT_TRUE(one);
    Echo e{"abc", 1};
    EXPECT_EQ(SendMessage(Child("Scripted"), kEcho, 0, reinterpret_cast<LPARAM>(&e)), 44);
    EXPECT_STREQ(e.text, "ABC");
    EXPECT_TRUE(Eventually([&] { return FindWindow(nullptr, "Scripted") == 0; }, 8000)) << "the script ends";
    EXPECT_NE(Slurp(script + ".log").find("> serve 3000"), std::string::npos);
}

TEST_F(Session, TheEntriesOfDeadProgramsAreDropped) {
    const HINSTANCE one = Serve("one", "SessChild", "Child One");
    ASSERT_TRUE(one);
    const int pid = win::TaskProcessId(one);
    const HWND h = FindWindow(nullptr, "Child One");
    ASSERT_TRUE(h);
    struct stat st;
    ASSERT_EQ(::stat((Run() + "/win-" + std::to_string(pid) + ".sock").c_str(), &st), 0);
    ::kill(pid, SIGKILL);
    // Not reaped yet: a program that has ended is gone from the session all the same.
    EXPECT_TRUE(Eventually([&] { return FindWindow(nullptr, "Child One") == 0; }));
    EXPECT_EQ(GetModuleHandle("SESSPROG"), 0);
    EXPECT_FALSE(Find(Walk(), one));
    EXPECT_FALSE(IsWindow(h));
    Echo e{"gone", 1};
    EXPECT_EQ(SendMessage(h, kEcho, 0, reinterpret_cast<LPARAM>(&e)), 0);
    EXPECT_STREQ(e.text, "gone");
    EXPECT_FALSE(PostMessage(h, kPosted, 1, 0));
    EXPECT_NE(::stat((Run() + "/win-" + std::to_string(pid) + ".sock").c_str(), &st), 0) << Slurp(Run() + "/win-session");
}

TEST_F(Session, ADamagedRegistryCostsOnlyItsDamagedEntries) {
    ASSERT_TRUE(Serve("one", "SessChild", "Child One"));
    const std::string path = Run() + "/win-session";
    std::string text = Slurp(path);
    ASSERT_NE(text.find("Child%20One"), std::string::npos);
    // Lines that do not parse, out-of-range handles, a dead process's window.
    text += "W zz 12 1 1 A B\nW c000 40 999999 5 X Y\nT 1 2 3 0 1 1\nM c123\ngarbage line\n";
    std::ofstream(path) << text;
    EXPECT_NE(FindWindow(nullptr, "Child One"), 0);
    EXPECT_EQ(FindWindow("X", nullptr), 0);
    const std::string cleaned = Slurp(path);
    EXPECT_EQ(cleaned.find("garbage"), std::string::npos);
    EXPECT_EQ(cleaned.find("999999"), std::string::npos);

    // Not the registry at all: started afresh, and this program's next change is whole again.
    std::ofstream(path) << std::string(1000, '\x01');
    EXPECT_EQ(FindWindow(nullptr, "Child One"), 0);
    HWND again = Make("Fresh");
    EXPECT_NE(again, 0);
    EXPECT_EQ(Slurp(path).rfind("kuv-win-session 1\n", 0), 0u);
}

TEST_F(Session, ABadPeerDoesNotUpsetTheProgram) {
    ASSERT_TRUE(Serve("one", "SessChild", "Child One"));
    const HWND h = Child("Child One");
    const std::string sock = Run() + "/win-" + std::to_string(pids_.back()) + ".sock";
    auto peer = [&](const std::string& bytes) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", sock.c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        if (!bytes.empty()) {
            ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
        }
        ::close(fd);
    };
    struct Header {
        uint32_t magic, kindBufferReserved, window, message, wParam, size;
        int64_t lParam;
    };
    auto header = [&](uint32_t window, uint32_t message, uint32_t size, uint8_t buffer, int64_t lParam) {
        Header q{0x4B575331, uint32_t(1) | (uint32_t(buffer) << 8), window, message, 0, size, lParam};
        return std::string(reinterpret_cast<const char*>(&q), sizeof q);
    };
    peer("");
    peer("not a request at all, not at all");
    peer(header(h, kEcho, 0xFFFFFFF0u, 1, 0));                        // a buffer too big
    peer(header(h, kEcho, 10, 1, 0) + "0123456789");                  // not the declared size
    peer(header(0x40, kEcho, 36, 1, 0) + std::string(36, 'x'));       // not its window
    peer(header(h, WM_SETTEXT, 0, 0, 0x1234));                        // a pointer of this side
    peer(header(h, kEcho, 0, 0, 0x1234));                             // the declared buffer missing
    peer(header(h, kExec, 4, 2, 0) + "abcd");                         // a text without its NUL
    peer(header(h, kEcho, 36, 1, 0) + "short");                       // the buffer cut off
    Echo e{"fine", 4};
    EXPECT_EQ(SendMessage(h, kEcho, 0, reinterpret_cast<LPARAM>(&e)), 50);
    EXPECT_STREQ(e.text, "FINE");
}

TEST_F(Session, HalfSentRequestsHoldUpNobody) {
    ASSERT_TRUE(Serve("one", "SessChild", "Child One"));
    const HWND h = Child("Child One");
    const std::string sock = Run() + "/win-" + std::to_string(pids_.back()) + ".sock";
    std::vector<int> stalled;
    for (int i = 0; i < 20; ++i) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", sock.c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        const uint32_t half[3] = {0x4B575331, 1, uint32_t(h)};  // a request's first bytes, and no more
        ASSERT_EQ(::send(fd, half, sizeof half, MSG_NOSIGNAL), ssize_t(sizeof half));
        stalled.push_back(fd);
    }
    const auto start = std::chrono::steady_clock::now();
    Echo e{"fine", 4};
    EXPECT_EQ(SendMessage(h, kEcho, 0, reinterpret_cast<LPARAM>(&e)), 50);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    for (int fd : stalled) ::close(fd);
}

// The start time of a process as /proc gives it (field 22 of its stat).
std::string StartTime(int pid) {
    std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream in(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i) in >> field;
    return field;
}

TEST_F(Session, APeerThatOnlySaysItIsStillThereIsGivenUpAfterTheTimeout) {
    // A window of the session whose program's socket is a peer that takes the send and then,
    // instead of an answer, says "still here" again and again without ever taking a message.
    const pid_t other = ::fork();
    if (other == 0) {
        ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pids_.push_back(other);
    ASSERT_TRUE(Eventually([&] { return Slurp("/proc/" + std::to_string(other) + "/cmdline").rfind("sleep", 0) == 0; }));
    const HWND fake = 0xFF00;
    std::ofstream(Run() + "/win-session", std::ios::app)
        << "W ff00 40 " << other << ' ' << StartTime(other) << " Fake Fake\n";
    const std::string sock = Run() + "/win-" + std::to_string(other) + ".sock";
    struct Case {
        const char* what;
        std::string beat;
    } cases[] = {
        {"a bare byte", "H"},
        {"a count that never moves", std::string("H\0\0\0\0\7\0\0\0", 9)},
    };
    win::SetSendTimeout(800);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(sock.c_str());
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", sock.c_str());
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(listener, 4), 0);
        std::thread peer([&] {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) return;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
            while (std::chrono::steady_clock::now() < until &&
                   ::send(fd, c.beat.data(), c.beat.size(), MSG_NOSIGNAL) == ssize_t(c.beat.size()))
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::close(fd);
        });
        const auto start = std::chrono::steady_clock::now();
        Echo e{"held", 1};
        EXPECT_EQ(SendMessage(fake, kEcho, 0, reinterpret_cast<LPARAM>(&e)), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
        ::shutdown(listener, SHUT_RDWR);
        peer.join();
        ::close(listener);
    }
    ::unlink(sock.c_str());
}

TEST_F(Session, WinrunStartsAProgramInTheSession) {
    auto run = [&](std::vector<std::string> args) {
        std::vector<char*> argv;
        std::string winrun = std::string(KUV_BIN_DIR) + "/winrun";
        argv.push_back(winrun.data());
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run({"sessprog", File("run"), "serve", "SessChild", "Run Child", "20000"}), 0);
    ASSERT_TRUE(Eventually([&] { return Slurp(File("run")).find("ready") != std::string::npos; }));
    const HWND h = FindWindow(nullptr, "Run Child");
    ASSERT_NE(h, 0);
    std::istringstream ready(Slurp(File("run")));
    std::string word;
    int pid = 0;
    ready >> word >> pid;
    pids_.push_back(pid);
    EXPECT_EQ(GetModuleUsage(GetModuleHandle("SESSPROG")), 1);
    EXPECT_EQ(run({"no-such-program-here"}), 2);
    EXPECT_EQ(run({}), 2);
}

}  // namespace

// ---- A module's classes serve its later instances ----------------------------------------------

class LaterInstances : public Session {
protected:
    // Starts sessprog on its own (not through WinExec), as two starts from outside the session
    // come in: each joins the session by itself.
    int Spawn(const std::string& name, const std::string& title) {
        const std::string program = std::string(KUV_BIN_DIR) + "/sessprog";
        const std::string file = File(name);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(program.c_str(), program.c_str(), file.c_str(), "first", "FirstOnly", title.c_str(), "20000",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        pids_.push_back(pid);
        return pid;
    }
    // The instance and previous instance the copy noted once its window stood.
    bool Ready(const std::string& name, HINSTANCE& instance, HINSTANCE& previous) {
        if (!Eventually([&] { return Slurp(File(name)).find("ready") != std::string::npos; }, 20000)) return false;
        std::istringstream in(Slurp(File(name)));
        std::string word;
        int pid = 0;
        unsigned self = 0, before = 0;
        in >> word >> pid >> self >> before;
        instance = HINSTANCE(self);
        previous = HINSTANCE(before);
        return true;
    }
    // The copy's window answers through the procedure of the class.
    void Answers(const std::string& title) {
        const HWND h = FindWindow(nullptr, title.c_str());
        ASSERT_NE(h, 0) << title;
        Echo e{"copy", 3};
        EXPECT_EQ(SendMessage(h, kEcho, 0, reinterpret_cast<LPARAM>(&e)), 48) << title;
        EXPECT_STREQ(e.text, "COPY");
    }
    static int ExitCode(int pid) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != pid) return -2;  // still running
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(LaterInstances, TwoCopiesStartedTogetherBothMakeTheirWindows) {
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const std::string a = "a" + std::to_string(round), b = "b" + std::to_string(round);
        const int pa = Spawn(a, "Copy " + a);
        const int pb = Spawn(b, "Copy " + b);
        HINSTANCE ia = 0, pia = 0, ib = 0, pib = 0;
        ASSERT_TRUE(Ready(a, ia, pia)) << "exit " << ExitCode(pa);
        ASSERT_TRUE(Ready(b, ib, pib)) << "exit " << ExitCode(pb);
        EXPECT_TRUE((pia == 0 && pib == ia) || (pib == 0 && pia == ib))
            << "exactly one is first, and it is the other's previous instance: " << pia << " " << pib;
        Answers("Copy " + a);
        Answers("Copy " + b);
        for (int pid : {pa, pb}) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pids_.clear();
        EXPECT_TRUE(Eventually([] { return GetModuleHandle("SESSPROG") == 0; }));
    }
}

TEST_F(LaterInstances, TheClassOutlivesTheInstanceThatRegisteredIt) {
    const int first = Spawn("first", "Copy One");
    HINSTANCE i1 = 0, p1 = 0, i2 = 0, p2 = 0, i3 = 0, p3 = 0;
    ASSERT_TRUE(Ready("first", i1, p1));
    EXPECT_EQ(p1, 0);
    Spawn("second", "Copy Two");
    ASSERT_TRUE(Ready("second", i2, p2));
    EXPECT_EQ(p2, i1);
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    ASSERT_TRUE(Eventually([] { return FindWindow(nullptr, "Copy One") == 0; }));
    // The module still runs in the second copy, which registered nothing: its class stays the module's.
    Spawn("third", "Copy Three");
    ASSERT_TRUE(Ready("third", i3, p3));
    EXPECT_EQ(p3, i2);
    Answers("Copy Two");
    Answers("Copy Three");
}
