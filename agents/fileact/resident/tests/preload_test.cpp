// The preload library in real programs: shells started with it in LD_PRELOAD,
// the capture program vpelutsr changing the resident copy, and peludrin
// carrying the records into file 30.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "agents/fileact/capture.h"
#include "agents/fileact/resident/resident.h"
#include "agents/fileact/resident/statefile.h"
#include "agents/fileact/resident/transient.h"
#include "platform/testing/sandbox.h"

extern char** environ;

namespace fileact {
namespace {

using recmgr::testing::RunResult;
using recmgr::testing::Sandbox;

struct Seen {
    unsigned type, flags;
    uint32_t sizeAtOpen, sizeAtClose;
    std::vector<std::string> strings;
};

class Preload : public ::testing::Test {
protected:
    Sandbox box;
    std::string work = box.Dir() + "/work";
    std::string library = PreloadLibraryPath(KUV_BIN_DIR "/vpelutsr");
    // c:\file.dat: drive C: is the data directory.
    std::string capture = box.Dir() + "/data/kuv/file.dat";

    void SetUp() override {
        ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
        ASSERT_EQ(::access(library.c_str(), R_OK), 0) << library;
    }

    RunResult Vpelutsr(std::vector<std::string> args) {
        args.insert(args.begin(), "vpelutsr");
        return box.Run(args);
    }
    void Install(std::vector<std::string> args = {"-R", "-ON"}) {
        RunResult r = Vpelutsr(args);
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    // /bin/sh -c script in the work directory, with the library loaded.
    std::vector<std::string> ShellArgs(const std::string& script) const {
        return {"/usr/bin/env", "LD_PRELOAD=" + library, "/bin/sh", "-c", "cd '" + work + "' && " + script};
    }
    RunResult Shell(const std::string& script) { return box.Run(ShellArgs(script)); }
    pid_t Start(const std::string& script) {
        std::vector<std::string> args = ShellArgs(script);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        return pid;
    }
    static int Wait(pid_t pid) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool WaitFor(const std::string& path) {
        for (int i = 0; i < 1000; ++i) {
            if (::access(path.c_str(), F_OK) == 0) return true;
            Sandbox::Sleep(10);
        }
        return false;
    }
    void Fifo(const std::string& name) { ASSERT_EQ(::mkfifo((work + "/" + name).c_str(), 0600), 0); }
    // Writes a line into a fifo the shell reads (blocks until it opens it).
    void Release(const std::string& name) { std::ofstream(work + "/" + name) << "go\n"; }

    long CaptureSize() {
        struct stat st{};
        return ::stat(capture.c_str(), &st) == 0 ? long(st.st_size) : -1;
    }
    int ActiveCount() {
        std::ifstream in(capture, std::ios::binary);
        return in.get();
    }
    // Every record of the capture file; the file must end exactly after the last one.
    std::vector<Seen> Records() {
        std::vector<Seen> out;
        int fd = ::open(capture.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        CaptureReader reader{fd};
        EXPECT_TRUE(reader.SkipHeader());
        uint8_t b[kMaxCaptureRecord];
        size_t size = 0;
        long at = kCaptureHeaderSize;
        CaptureRead got;
        while ((got = reader.Next(b, size)) == CaptureRead::kRecord) {
            at += long(size);
            CaptureFixed f;
            std::memcpy(&f, b, sizeof f);
            Seen s{f.type, f.accessFlags, f.sizeAtOpen, f.sizeAtClose, {}};
            CaptureStringView v;
            EXPECT_TRUE(ParseCaptureStrings(b, size, f.type == kCaptureProgramStart || f.type == kCaptureRename ? 5 : 4, v));
            for (int k = 0; k < v.count; ++k) s.strings.emplace_back(v.text[k]);
            out.push_back(s);
        }
        EXPECT_EQ(got, CaptureRead::kEnd);
        EXPECT_EQ(at, CaptureSize()) << "only whole records";
        ::close(fd);
        return out;
    }
    static std::vector<Seen> Named(const std::vector<Seen>& all, unsigned type, const std::string& name) {
        std::vector<Seen> out;
        for (const Seen& s : all)
            if (s.type == type && !s.strings.empty() && s.strings[0] == name) out.push_back(s);
        return out;
    }
};

TEST_F(Preload, AShellLeavesEveryKindOfRecordAndPeludrinCarriesThem) {
    Install();
    EXPECT_EQ(ActiveCount(), 1);
    RunResult r = Shell("echo hello > a.txt && cat a.txt > /dev/null && mv a.txt b.txt && rm b.txt");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<Seen> all = Records();

    // The shell's redirection creates the file and writes through the duplicate on standard output.
    std::vector<Seen> created = Named(all, kCaptureOpen, "a.txt");
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].sizeAtOpen, 0u);
    EXPECT_EQ(created[0].flags, 0x14u);
    bool written = false;
    for (const Seen& s : all)
        if (s.type == kCaptureDuplicate && s.flags == 0x16 && s.sizeAtClose == 6) written = true;
    EXPECT_TRUE(written) << "the write through standard output";
    // cat opens, reads and closes it.
    EXPECT_EQ(created[1].flags, 0x15u);
    EXPECT_EQ(created[1].sizeAtOpen, 6u);
    EXPECT_EQ(created[1].sizeAtClose, 6u);

    bool started = false;
    for (const Seen& s : all)
        if (s.type == kCaptureProgramStart && s.strings[0].ends_with("/cat") && s.strings[1] == " a.txt") started = true;
    EXPECT_TRUE(started);
    ASSERT_EQ(Named(all, kCaptureRename, "a.txt").size(), 1u);
    EXPECT_EQ(Named(all, kCaptureRename, "a.txt")[0].strings[1], "b.txt");
    ASSERT_EQ(Named(all, kCaptureDelete, "b.txt").size(), 1u);
    EXPECT_EQ(Named(all, kCaptureDelete, "b.txt")[0].strings, (std::vector<std::string>{"b.txt", "", "", ""}));

    // peludrin carries every record into file 30.
    ASSERT_EQ(box.StartServer(), 0);
    const std::string dataset = box.Files() + "/FA.DSD";
    ASSERT_EQ(box.Run({"kuvdb", "create", dataset, "30"}).exitCode, 0);
    r = box.Run({"peludrin", "-d:" + dataset, "-f:" + capture});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(std::string(all.size(), '.') + "\n"), std::string::npos) << r.out;
    r = box.Run({"kuvdb", "dump", dataset, "30"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(size_t(std::count(r.out.begin(), r.out.end(), '\n')), all.size());
    for (const char* want : {"\"path\":\"a.txt\"", "\"path\":\"a.txt->b.txt\"", "\"path\":\"b.txt\"", "/cat  a.txt\""})
        EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
    EXPECT_NE(r.out.find("\"operation\":18"), std::string::npos) << "opened and read";
}

TEST_F(Preload, OffStopsCaptureInAProcessAlreadyRunning) {
    Install();
    Fifo("go1");
    Fifo("go2");
    pid_t shell = Start("read x < go1; echo one > one.txt; read x < go2; echo two > two.txt");
    Release("go1");
    ASSERT_TRUE(WaitFor(work + "/one.txt"));
    RunResult off = Vpelutsr({"-OFF"});
    EXPECT_EQ(off.exitCode, 0) << off.out;
    EXPECT_EQ(ActiveCount(), 0);
    Release("go2");
    EXPECT_EQ(Wait(shell), 0);
    std::vector<Seen> all = Records();
    EXPECT_EQ(Named(all, kCaptureOpen, "one.txt").size(), 1u);
    EXPECT_EQ(Named(all, kCaptureOpen, "two.txt").size(), 0u);

    // And on again for the same process's kind: a new shell records.
    ASSERT_EQ(Vpelutsr({"-ON"}).exitCode, 0);
    ASSERT_EQ(Shell("echo three > three.txt").exitCode, 0);
    EXPECT_EQ(Named(Records(), kCaptureOpen, "three.txt").size(), 1u);
}

TEST_F(Preload, MasksIncludeAndExclude) {
    struct Case {
        std::vector<std::string> masks;
        std::vector<std::string> recorded, skipped;
    } cases[] = {
        {{"-I:*.EXE"}, {"B.EXE"}, {"A.TXT"}},
        {{"-E:*.TMP"}, {"Y.TXT", "B.EXE"}, {"X.TMP"}},
        {{"-I:FOO.*"}, {"FOO.C"}, {"FO.TXT"}},
        {{"-I:*.C", "-E:*.TMP"}, {"FOO.C", "Y.TXT"}, {"X.TMP"}},
    };
    Install();
    for (const Case& c : cases) {
        RunResult set = Vpelutsr(c.masks);
        ASSERT_EQ(set.exitCode, 0) << set.out;
        std::string script = "true";
        for (const auto& n : c.recorded) script += " && : > " + n;
        for (const auto& n : c.skipped) script += " && : > " + n;
        long before = CaptureSize();
        ASSERT_EQ(Shell(script).exitCode, 0);
        std::vector<Seen> all = Records();
        for (const auto& n : c.recorded) EXPECT_FALSE(Named(all, kCaptureOpen, n).empty()) << c.masks[0] << " " << n;
        for (const auto& n : c.skipped) EXPECT_TRUE(Named(all, kCaptureOpen, n).empty()) << c.masks[0] << " " << n;
        EXPECT_GT(CaptureSize(), before);
        ::truncate(capture.c_str(), kCaptureHeaderSize);
    }
}

TEST_F(Preload, SizeLimitStopsAppendsAndSwitchesCaptureOff) {
    Install({"-R", "-ON", "-S:1"});
    // Each loop turn creates a file: its records soon pass 1 K.
    ASSERT_EQ(Shell("i=0; while [ $i -lt 60 ]; do : > f$i.txt; i=$((i+1)); done").exitCode, 0);
    long size = CaptureSize();
    EXPECT_GE(size, 1024);
    EXPECT_LT(size, 1024 + long(kMaxCaptureRecord));
    ResidentState* s = new ResidentState;
    ASSERT_TRUE(ReadResidentState(kDefaultMultiplexId, *s));
    EXPECT_EQ(s->enabled, 0) << "capture went off";
    delete s;
    EXPECT_EQ(ActiveCount(), 1) << "the active count stays";
    ASSERT_EQ(Shell(": > later.txt").exitCode, 0);
    EXPECT_EQ(CaptureSize(), size);
    Records();
}

TEST_F(Preload, RemovalStopsEveryHookedProcess) {
    Install();
    Fifo("go");
    pid_t shell = Start("echo up > up.txt; read x < go; echo late > late.txt");
    ASSERT_TRUE(WaitFor(work + "/up.txt"));
    RunResult r = Vpelutsr({"-U"});
    EXPECT_EQ(r.exitCode, 6) << r.out;
    EXPECT_NE(::access(ResidentStateFilePath(kDefaultMultiplexId).c_str(), F_OK), 0);
    long size = CaptureSize();
    Release("go");
    EXPECT_EQ(Wait(shell), 0);
    ASSERT_EQ(Shell("echo new > new.txt").exitCode, 0);
    EXPECT_EQ(CaptureSize(), size);
    EXPECT_EQ(ActiveCount(), 0);
}

TEST_F(Preload, TwoWritersAtOnceLeaveOnlyWholeRecords) {
    Install();
    const int turns = 150;
    std::string loop = "i=0; while [ $i -lt " + std::to_string(turns) + " ]; do : > ";
    pid_t a = Start(loop + "first.txt; i=$((i+1)); done");
    pid_t b = Start(loop + "second.txt; i=$((i+1)); done");
    EXPECT_EQ(Wait(a), 0);
    EXPECT_EQ(Wait(b), 0);
    std::vector<Seen> all = Records();
    std::vector<Seen> first = Named(all, kCaptureOpen, "first.txt");
    std::vector<Seen> second = Named(all, kCaptureOpen, "second.txt");
    EXPECT_EQ(first.size(), size_t(turns));
    EXPECT_EQ(second.size(), size_t(turns));
    for (const Seen& s : first) EXPECT_EQ(s.flags, 0x14u);
    for (const Seen& s : second) EXPECT_EQ(s.flags, 0x14u);
}

TEST_F(Preload, NetWareStringsComeFromTheProfileOfTheInstallation) {
    box.Profile("[dos]\nversion=6.22\n[drives]\nF=" + work +
                "\n[netware]\nshell=1\nnode=0000C0FFEE01\nconnection=3\nuser=JSMITH\nF=FS1/SYS:PUBLIC\n");
    Install();
    ASSERT_EQ(Shell("echo x > n.txt").exitCode, 0);
    std::vector<Seen> all = Records();
    ASSERT_EQ(Named(all, kCaptureOpen, "n.txt").size(), 1u);
    EXPECT_EQ(Named(all, kCaptureOpen, "n.txt")[0].strings,
              (std::vector<std::string>{"n.txt", "JSMITH", "FS1", "SYS:PUBLIC"}));
    // Outside the mapped drive's directory the strings stay empty.
    RunResult r = Shell("echo z > /dev/null");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(Named(Records(), kCaptureOpen, "/dev/null").at(0).strings,
              (std::vector<std::string>{"/dev/null", "", "", ""}));
}

TEST_F(Preload, ForkedChildrenRecordForThemselves) {
    Install();
    // The parent has the capture file open already when it forks.
    ASSERT_EQ(Shell(": > parent.txt; for i in 1 2 3 4 5 6 7 8; do : > c$i.txt & done; wait; : > after.txt").exitCode, 0);
    std::vector<Seen> all = Records();
    for (const char* name : {"parent.txt", "c1.txt", "c4.txt", "c8.txt", "after.txt"}) {
        ASSERT_EQ(Named(all, kCaptureOpen, name).size(), 1u) << name;
        EXPECT_EQ(Named(all, kCaptureOpen, name)[0].flags, 0x14u) << name;
    }
}

// /bin/sh (and so make and system()) starts programs with vfork: the child
// shares the shell's memory and never comes back from a successful exec, so
// nothing the hooks mark while it runs may stay behind in the shell.
TEST_F(Preload, ProgramsStartedWithVforkLeaveTheParentCapturing) {
    Install();
    std::ofstream(work + "/a") << "a\n";
    RunResult r = Shell("cat a >/dev/null; cp a b; mv b c; rm c; ls >/dev/null; /bin/true x");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<Seen> all = Records();
    std::vector<std::string> starts;
    for (const Seen& s : all)
        if (s.type == kCaptureProgramStart) starts.push_back(s.strings[0].substr(s.strings[0].rfind('/') + 1) + s.strings[1]);
    EXPECT_EQ(starts, (std::vector<std::string>{"cat a", "cp a b", "mv b c", "rm c", "ls", "true x"}));
    EXPECT_EQ(Named(all, kCaptureRename, "b").size(), 1u);
    EXPECT_EQ(Named(all, kCaptureDelete, "c").size(), 1u);

    // A program that vforks itself: a child that creates a file and ends
    // without a start, then starts, a failed one among them. Its own creates
    // after them are still recorded, and hold only what it wrote.
    ::truncate(capture.c_str(), kCaptureHeaderSize);
    const std::string probe = std::string(KUV_BIN_DIR) + "/vforkprobe";
    r = Shell("exec " + probe + " /bin/true made.txt");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "ok\n");
    all = Records();
    starts.clear();
    for (const Seen& s : all)
        if (s.type == kCaptureProgramStart) starts.push_back(s.strings[0] + s.strings[1]);
    EXPECT_EQ(starts, (std::vector<std::string>{probe + " /bin/true made.txt", "/bin/true first",
                                                 "/nonexistent/program never", "/bin/true second"}));
    ASSERT_EQ(Named(all, kCaptureOpen, "made.txt.child").size(), 1u);
    EXPECT_EQ(Named(all, kCaptureOpen, "made.txt.child")[0].flags, 0x14u);
    ASSERT_EQ(Named(all, kCaptureOpen, "made.txt").size(), 2u);
    for (const Seen& s : Named(all, kCaptureOpen, "made.txt")) EXPECT_EQ(s.flags, 0x16u);
}

TEST_F(Preload, WithoutAResidentCopyNothingIsWritten) {
    RunResult r = Shell("echo x > x.txt && cat x.txt");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "x\n");
    EXPECT_EQ(CaptureSize(), -1);
    // Installed with capture off: the file keeps only its header.
    Install({"-R"});
    ASSERT_EQ(Shell("echo y > y.txt && cat y.txt > /dev/null && rm y.txt").exitCode, 0);
    EXPECT_EQ(CaptureSize(), long(kCaptureHeaderSize));
}

// Whatever another user could have made, or may read, is not used: with a
// runtime directory or state file that is not the user's own the library
// captures nothing and vpelutsr says why (exit code 28), changing nothing.
TEST_F(Preload, ARuntimeDirectoryOrStateFileNotTheUsersOwnIsNotUsed) {
    Install();
    const std::string dir = box.Dir() + "/run/kuv", aside = box.Dir() + "/run/aside";
    const std::string state = ResidentStateFilePath(kDefaultMultiplexId);
    const std::string stateAside = box.Dir() + "/state";
    const std::string mine = std::to_string(::geteuid());
    const bool root = ::geteuid() == 0;
    auto dirWhy = [&](const std::string& why) { return "runtime directory " + dir + " is not the user's own (" + why + ")"; };
    auto stateWhy = [&](const std::string& why) { return "resident state " + state + " is not the user's own (" + why + ")"; };
    struct Case {
        const char* what;
        bool needsRoot;
        std::function<void()> spoil, mend;
        std::string why;
    } cases[] = {
        {"directory behind a symbolic link", false,
         [&] {
             ASSERT_EQ(::rename(dir.c_str(), aside.c_str()), 0);
             ASSERT_EQ(::symlink("aside", dir.c_str()), 0);
         },
         [&] {
             ASSERT_EQ(::unlink(dir.c_str()), 0);
             ASSERT_EQ(::rename(aside.c_str(), dir.c_str()), 0);
         },
         dirWhy("a symbolic link")},
        {"directory of another user", true, [&] { ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0); },
         [&] { ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0); },
         dirWhy("owner 65534, mode 0700; it must be owner " + mine + ", mode 0700")},
        {"state file others may read", false, [&] { ASSERT_EQ(::chmod(state.c_str(), 0644), 0); },
         [&] { ASSERT_EQ(::chmod(state.c_str(), 0600), 0); },
         stateWhy("owner " + mine + ", mode 0644; it must be owner " + mine + ", mode 0600")},
        {"state file behind a symbolic link", false,
         [&] {
             ASSERT_EQ(::rename(state.c_str(), stateAside.c_str()), 0);
             ASSERT_EQ(::symlink(stateAside.c_str(), state.c_str()), 0);
         },
         [&] { ASSERT_EQ(::rename(stateAside.c_str(), state.c_str()), 0); },
         stateWhy("a symbolic link")},
        {"state file of another user", true, [&] { ASSERT_EQ(::chown(state.c_str(), 65534, 65534), 0); },
         [&] { ASSERT_EQ(::chown(state.c_str(), 0, 0), 0); },
         stateWhy("owner 65534, mode 0600; it must be owner " + mine + ", mode 0600")},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !root) {
            std::cout << "skipped without root: " << c.what << "\n";
            continue;
        }
        c.spoil();
        long size = CaptureSize();
        ASSERT_EQ(Shell(": > spoiled.txt; cat spoiled.txt").exitCode, 0) << c.what;
        EXPECT_EQ(CaptureSize(), size) << c.what << ": nothing captured";
        RunResult r = Vpelutsr({"-OFF"});
        EXPECT_EQ(r.exitCode, 28) << c.what;
        EXPECT_EQ(r.out, TransientMessageText(kMsgBanner) + TransientMessageText(kMsgStateRefused, c.why.c_str()))
            << c.what;
        EXPECT_EQ(ActiveCount(), 1) << c.what << ": capture stays as it was";
        c.mend();
        ASSERT_EQ(Shell(": > mended.txt").exitCode, 0) << c.what;
        EXPECT_GT(CaptureSize(), size) << c.what << ": captured again";
    }

    // A directory of the user's own that others may use is closed again by
    // vpelutsr; the library does not look into it before.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    long size = CaptureSize();
    ASSERT_EQ(Shell(": > open.txt").exitCode, 0);
    EXPECT_EQ(CaptureSize(), size);
    EXPECT_EQ(Vpelutsr({"-ON"}).exitCode, 0);
    struct stat st{};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(Shell(": > closed.txt").exitCode, 0);
    EXPECT_EQ(Named(Records(), kCaptureOpen, "closed.txt").size(), 1u);
}

// Every field of every record of a fixed run of calls, but the times (which
// are only checked to be set, and the close time to be set exactly when the
// record was closed).
TEST_F(Preload, AFixedRunOfCallsLeavesExactlyItsRecords) {
    Install();
    const std::string probe = std::string(KUV_BIN_DIR) + "/recordprobe";
    RunResult r = box.Run({"/usr/bin/env", "LD_PRELOAD=" + library, probe, work});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    uint32_t dirOpened = 0, dirClosed = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "ok %u %u", &dirOpened, &dirClosed), 2) << r.out;

    struct Want {
        unsigned type, attributes;
        uint32_t sizeAtOpen, sizeAtClose;
        unsigned flags;
        std::vector<std::string> strings;
    };
    const std::vector<std::string> none{"", "", "", ""};
    auto file = [](const char* name) { return std::vector<std::string>{name, "", "", ""}; };
    const std::vector<Want> want = {
        {kCaptureOpen, 0x20, 0, 7, 0x16, file("a.txt")},        // created, written, committed
        {kCaptureDuplicate, 0, 0, 7, 0x16, none},               // its duplicate, written, closed
        {kCaptureOpen, 0x20, 7, 7, 0x15, file("a.txt")},        // read, pread, readv
        {kCaptureOpen, 0x20, 0, 6, 0x16, file("b.txt")},        // fopen "w", fwrite: flushed by the fclose
        {kCaptureOpen, 0x20, 6, 6, 0x15, file("b.txt")},        // fopen "r", fread
        {kCaptureOpen, 0x10, dirOpened, dirClosed, 0x14, file(".")},
        {kCaptureOpen, 0x20, 7, 7, 0x17, file("a.txt")},        // openat: read, pwrite, sendfile from
        {kCaptureOpen, 0x20, 0, 7, 0x16, file("c.txt")},        // O_EXCL, sendfile to
        {kCaptureDuplicate, 0, 0, 0, 0x14, none},               // standard output saved
        {kCaptureDuplicate, 0, 0, 7, 0x14, none},               // c.txt onto standard output, replaced
        {kCaptureDuplicate, 0, 0, 0, 0, none},                  // standard output back, never closed
        {kCaptureRename, 0, 0, 0, 0, {"b.txt", "d.txt", "", "", ""}},
        {kCaptureDelete, 0x21, 0, 0, 0, file("d.txt")},         // read-only
        {kCaptureOpen, 0x20, 0, 6, 0x16, file("e.txt")},        // creat, writev
        {kCaptureDelete, 0x20, 0, 0, 0, file("e.txt")},         // remove() of a file
        {kCaptureProgramStart, 0, 0, 0, 0, {"/bin/true", " one two", "", "", ""}},
        {kCaptureProgramStart, 0, 0, 0, 0, {"./no-such-program", "", "", "", ""}},
    };

    std::vector<Want> got;
    int fd = ::open(capture.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    CaptureReader reader{fd};
    ASSERT_TRUE(reader.SkipHeader());
    uint8_t b[kMaxCaptureRecord];
    size_t size = 0;
    while (reader.Next(b, size) == CaptureRead::kRecord) {
        CaptureFixed f;
        std::memcpy(&f, b, sizeof f);
        const std::string at = "record " + std::to_string(got.size());
        CaptureStringView v;
        const int wanted = f.type == kCaptureProgramStart || f.type == kCaptureRename ? 5 : 4;
        ASSERT_TRUE(ParseCaptureStrings(b, size, wanted, v)) << at;
        Want w{f.type, f.dosAttributes, f.sizeAtOpen, f.sizeAtClose, f.accessFlags, {}};
        size_t end = kCaptureFixedSize;
        for (int k = 0; k < v.count; ++k) {
            w.strings.emplace_back(v.text[k]);
            end += 1 + v.text[k].size();
        }
        got.push_back(w);
        EXPECT_EQ(end, size) << at << ": nothing after the strings";
        // Zero where nothing is known: node, connection, NetWare attributes, reserved words.
        const uint8_t zero[7] = {};
        EXPECT_EQ(std::memcmp(f.node, zero, sizeof f.node), 0) << at;
        EXPECT_EQ(f.connection | f.netwareAttributes | f.reserved12 | f.reserved37, 0) << at;
        EXPECT_GE(f.operationTime.year, 2000) << at;
        EXPECT_GE(f.operationTime.month, 1) << at;
        const bool closed = (f.accessFlags & kAccessClosed) != 0;
        EXPECT_EQ(f.closeTime.year != 0, closed) << at;
        if (!closed) {
            EXPECT_EQ(std::memcmp(&f.closeTime, zero, sizeof f.closeTime), 0) << at;
        }
    }
    ::close(fd);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(got[k].type, want[k].type) << "record " << k;
        EXPECT_EQ(got[k].attributes, want[k].attributes) << "record " << k;
        EXPECT_EQ(got[k].sizeAtOpen, want[k].sizeAtOpen) << "record " << k;
        EXPECT_EQ(got[k].sizeAtClose, want[k].sizeAtClose) << "record " << k;
        EXPECT_EQ(got[k].flags, want[k].flags) << "record " << k;
        EXPECT_EQ(got[k].strings, want[k].strings) << "record " << k;
    }
}

// A program that closes or replaces descriptors it never opened (the
// library's among them) and takes their numbers for its own files: the
// library's records never land in them, and capture goes on.
TEST_F(Preload, DescriptorsClosedUnderTheLibraryAreNeverWrittenTo) {
    Install();
    const std::string probe = std::string(KUV_BIN_DIR) + "/closeprobe";
    RunResult r = box.Run({"/usr/bin/env", "LD_PRELOAD=" + library, probe, work});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "ok\n");
    std::vector<Seen> all = Records();
    for (const char* way : {"close", "close_range", "closefrom", "dup2", "dup3"}) {
        std::vector<std::string> names = {std::string("before-") + way + ".txt"};
        for (int k = 0; k < 4; ++k) names.push_back(std::string("after-") + way + "-" + std::to_string(k) + ".txt");
        for (const std::string& name : names) {
            ASSERT_EQ(Named(all, kCaptureOpen, name).size(), 1u) << name;
            EXPECT_EQ(Named(all, kCaptureOpen, name)[0].flags, 0x16u) << name;
            EXPECT_EQ(Named(all, kCaptureOpen, name)[0].sizeAtClose, name[0] == 'b' ? 1u : 5u) << name;
        }
    }
}

// fcntl's own commands pass through unchanged whatever the capture state:
// F_GETFD and F_SETFD once reached dup2 and dup3, replacing standard input.
TEST_F(Preload, DescriptorCommandsBehaveAsWithoutTheLibrary) {
    std::ofstream(work + "/probe.txt") << "p";
    const std::string probe = std::string(KUV_BIN_DIR) + "/fdprobe probe.txt < probe.txt";
    for (auto setup : {std::vector<std::string>{}, {"-R"}, {"-ON"}}) {
        if (!setup.empty()) Install(setup);
        RunResult r = Shell(probe);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out, "ok\n");
    }
    EXPECT_FALSE(Named(Records(), kCaptureOpen, "probe.txt").empty());
}

}  // namespace
}  // namespace fileact
