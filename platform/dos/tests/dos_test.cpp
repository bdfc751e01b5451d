#include <algorithm>
#include <cctype>
#include <ctime>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos/fileio.h"
#include "platform/testing/tempdir.h"
#include "platform/workstation/workstation.h"

namespace {

void Touch(const std::string& p) { std::ofstream(p) << "x"; }

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(SplitPathList, SeparatorRule) {
    struct Case { const char* value; std::vector<std::string> want; } cases[] = {
        {"C:\\DOS;C:\\BIN", {"C:\\DOS", "C:\\BIN"}},
        {"/usr/bin:/bin", {"/usr/bin", "/bin"}},
        {"/usr/bin;/bin", {"/usr/bin", "/bin"}},
        {"C:\\DOS", {"C:\\DOS"}},
        {"/a::/b:", {"/a", "/b"}},
        {"C:\\DOS;;D:\\X", {"C:\\DOS", "D:\\X"}},
        {"", {}},
    };
    for (auto& c : cases) EXPECT_EQ(dos::SplitPathList(c.value), c.want) << c.value;
}

TEST(SplitCommandTail, DosRuntimeRules) {
    struct Case { const char* tail; std::vector<std::string> want; } cases[] = {
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"-n:two words\" x", {"-n:two words", "x"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"c:\\dir\\file", {"c:\\dir\\file"}},
        {"\"\"", {""}},
        {"\"a\"\"b\"", {"a\"b"}},
    };
    for (auto& c : cases) EXPECT_EQ(dos::SplitCommandTail(c.tail), c.want) << c.tail;
}

TEST(SplitPath, Parts) {
    std::string d, dir, n, e;
    dos::SplitPath("X:\\D\\MTR.DSD", d, dir, n, e);
    EXPECT_EQ(d, "X:"); EXPECT_EQ(dir, "\\D\\"); EXPECT_EQ(n, "MTR"); EXPECT_EQ(e, ".DSD");
    dos::SplitPath("mtr", d, dir, n, e);
    EXPECT_EQ(d, ""); EXPECT_EQ(dir, ""); EXPECT_EQ(n, "mtr"); EXPECT_EQ(e, "");
    dos::SplitPath("/a.b/c", d, dir, n, e);
    EXPECT_EQ(dir, "/a.b/"); EXPECT_EQ(n, "c"); EXPECT_EQ(e, "");
}

TEST(HostPath, DrivesCaseAndNative) {
    kuvtest::TempDir t("kuvdos");
    ::mkdir((t.path() + "/Data").c_str(), 0755);
    Touch(t.path() + "/Data/MTR.DSD");
    ws::LoadProfileText("[drives]\nX=" + t.path() + "\n");
    EXPECT_EQ(dos::HostPath("x:\\data\\mtr.dsd"), t.path() + "/Data/MTR.DSD");
    EXPECT_EQ(dos::HostPath("X:/DATA/new.txt"), t.path() + "/Data/new.txt");
    EXPECT_EQ(dos::HostPath("Q:\\nothing"), "");
    EXPECT_EQ(dos::HostPath("/usr/bin"), "/usr/bin");
    EXPECT_TRUE(dos::FileExists("X:\\DATA\\MTR.DSD"));
    EXPECT_FALSE(dos::FileExists("X:\\DATA\\NONE.DSD"));
    ::chmod((t.path() + "/Data/MTR.DSD").c_str(), 0444);
    if (::geteuid() != 0) { EXPECT_TRUE(dos::IsReadOnly("X:\\DATA\\MTR.DSD")); }
    ws::ResetProfile();
}

TEST(DirSearch, EntriesAsFindFirstAndFindNextGiveThem) {
    kuvtest::TempDir t("kuvdos");
    ::mkdir((t.path() + "/Sub").c_str(), 0755);
    Touch(t.path() + "/A.TXT");
    Touch(t.path() + "/Sub/B.DAT");
    Touch(t.path() + "/Sub/c.txt");
    ::chmod((t.path() + "/Sub/c.txt").c_str(), 0444);
    ws::LoadProfileText("[drives]\nX=" + t.path() + "\n");
    auto all = [](const std::string& pattern, uint8_t attributes) {
        std::vector<std::string> names;
        dos::DirSearch s;
        dos::DirEntry e;
        for (bool more = s.First(pattern, attributes, e); more; more = s.Next(e))
            names.push_back(e.name + ((e.attributes & dos::kAttrDirectory) ? "/" : "") +
                            ((e.attributes & dos::kAttrReadOnly) ? "r" : "") + ":" + std::to_string(e.size));
        std::sort(names.begin(), names.end());
        return names;
    };
    struct Case {
        const char* pattern;
        uint8_t attributes;
        std::vector<std::string> names;
    } cases[] = {
        {"X:\\*.*", 0x16, {"A.TXT:1", "Sub/:0"}},  // a root has no dot entries
        {"X:\\*.*", 0, {"A.TXT:1"}},             // directories only when asked for
        {"X:\\SUB\\*.*", 0x16, {"../:0", "./:0", "B.DAT:1", "c.txtr:1"}},
        {"x:\\sub\\*.TXT", 0, {"c.txtr:1"}},
        {"X:\\SUB\\?.DAT", 0, {"B.DAT:1"}},
        {"X:\\NONE\\*.*", 0x16, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(all(c.pattern, c.attributes), c.names) << c.pattern;
    dos::DirSearch s;
    dos::DirEntry e;
    ASSERT_TRUE(s.First("X:\\SUB\\*.*", 0, e, t.path() + "/Sub"));
    EXPECT_EQ(s.HostDirectory(), t.path() + "/Sub");
    uint16_t time, date;
    dos::PackDateTime(std::time(nullptr), time, date);
    EXPECT_EQ(e.date, date);
    ws::ResetProfile();
}

TEST(DirSearch, ALinkIsAnEntryOfItsOwnAndNeverADirectory) {
    kuvtest::TempDir t("kuvdos");
    for (const char* d : {"/X", "/X/LOOP", "/out"}) ::mkdir((t.path() + d).c_str(), 0755);
    Touch(t.path() + "/out/BIG.DAT");
    const std::string loop = t.path() + "/X/LOOP";
    const std::string outside = t.path() + "/out";
    for (const auto& [target, name] : std::vector<std::pair<std::string, std::string>>{
             {".", "/SELF"}, {"..", "/UP"}, {outside, "/OUT"}, {outside + "/BIG.DAT", "/FILE"}, {"none", "/GONE"}})
        ASSERT_EQ(::symlink(target.c_str(), (loop + name).c_str()), 0) << name;
    ws::LoadProfileText("[drives]\nX=" + t.path() + "/X\n");
    std::map<std::string, dos::DirEntry> found;
    dos::DirSearch s;
    dos::DirEntry e;
    for (bool more = s.First("X:\\LOOP\\*.*", 0x16, e); more; more = s.Next(e)) found[e.name] = e;
    EXPECT_EQ(found.size(), 7u) << "the dot entries and the five links, the dangling one too";
    for (const auto& [name, target] : std::map<std::string, std::string>{
             {"SELF", "."}, {"UP", ".."}, {"OUT", outside}, {"FILE", outside + "/BIG.DAT"}, {"GONE", "none"}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(found.count(name));
        EXPECT_EQ(found[name].attributes & dos::kAttrDirectory, 0) << "not walked as a directory";
        EXPECT_EQ(found[name].size, target.size()) << "the link's own size";
    }
    // Without the directory attribute the links are found as the files they are.
    EXPECT_EQ(dos::FindEntries("X:\\LOOP\\*.*", 0).size(), 5u);
    ws::ResetProfile();
}

TEST(OpenRead, OnlyARegularFileIsOpenedAndNothingIsWaitedOn) {
    kuvtest::TempDir t("kuvdos");
    Touch(t.path() + "/A.TXT");
    ::mkdir((t.path() + "/DIR").c_str(), 0755);
    ASSERT_EQ(::mkfifo((t.path() + "/PIPE").c_str(), 0644), 0);
    ws::LoadProfileText("[drives]\nX=" + t.path() + "\n");
    const int a = dos::OpenRead("X:\\A.TXT");
    ASSERT_GE(a, 0);
    char c = 0;
    EXPECT_EQ(dos::Read(a, &c, 1), 1);
    EXPECT_EQ(c, 'x');
    dos::Close(a);
    EXPECT_EQ(dos::OpenRead("X:\\DIR"), -1);
    EXPECT_EQ(dos::OpenRead("X:\\PIPE"), -1);
    ws::ResetProfile();
}

TEST(HostPath, DotDotStaysAtTheDriveRoot) {
    kuvtest::TempDir t("kuvdos");
    const std::string root = t.path() + "/X";
    for (const char* d : {"/X", "/X/A", "/X/A/B", "/out"}) ::mkdir((t.path() + d).c_str(), 0755);
    Touch(t.path() + "/out/E.DSD");  // beside the drive, not in it
    ws::LoadProfileText("[drives]\nX=" + root + "\nC=" + root + "/A\n");
    struct Case {
        const char* dos;
        std::string want;
    } cases[] = {
        {"X:\\..", root},
        {"X:\\..\\out\\E.DSD", root + "/out/E.DSD"},
        {"X:\\..\\..\\..\\tmp\\X\\E.DSD", root + "/tmp/X/E.DSD"},
        {"x:/../../a/b", root + "/A/B"},
        {"X:\\A\\..\\..\\B", root + "/B"},
        {"X:\\A\\.\\B\\..\\..\\..\\A\\.", root + "/A"},
        {"X:\\A\\B\\..\\NEW\\..\\..\\A", root + "/A"},
        {"X:\\.\\A\\B\\..", root + "/A"},
        {"\\..\\..\\B", root + "/A/B"},  // no drive: below C:
    };
    for (const Case& c : cases) EXPECT_EQ(dos::HostPath(c.dos), c.want) << c.dos;
    EXPECT_FALSE(dos::FileExists("X:\\..\\out\\E.DSD"));
    ws::ResetProfile();
}

TEST(HostPath, NativePathsMatchWithoutRegardToCaseWhenAbsent) {
    kuvtest::TempDir t("kuvdos");
    const std::string run = t.path() + "/run";
    ::mkdir(run.c_str(), 0755);
    Touch(run + "/cap.dat");
    Touch(run + "/Mix.dat");
    Touch(run + "/MIX.DAT");
    struct Case {
        std::string native;
        std::string want;
    } cases[] = {
        {run + "/cap.dat", run + "/cap.dat"},
        {Upper(run + "/cap.dat"), run + "/cap.dat"},
        {Upper(run) + "/new.dat", run + "/new.dat"},          // a new file keeps its case
        {Upper(run) + "/NEW/X.DAT", run + "/NEW/X.DAT"},
        {run + "/MIX.DAT", run + "/MIX.DAT"},                 // the exact name first
        {run + "/Mix.dat", run + "/Mix.dat"},
        {run + "/../run/CAP.DAT", run + "/../run/cap.dat"},   // the host resolves ".."
        {"/kuv-no-such-dir/X", "/kuv-no-such-dir/X"},
    };
    for (const Case& c : cases) EXPECT_EQ(dos::HostPath(c.native), c.want) << c.native;
    EXPECT_TRUE(dos::FileExists(Upper(run + "/cap.dat")));
}

// Files and programs along PATH match without regard to case, as in the current directory.
TEST(LocateFile, PathEntriesMatchWithoutRegardToCase) {
    kuvtest::TempDir t("kuvdos");
    for (const char* d : {"/here", "/bin", "/Dos"}) ::mkdir((t.path() + d).c_str(), 0755);
    Touch(t.path() + "/bin/system.ini");
    Touch(t.path() + "/Dos/Kuv.Ini");
    Touch(t.path() + "/here/Win.ini");
    std::ofstream(t.path() + "/bin/child") << "#!/bin/sh\nexit 4\n";
    ::chmod((t.path() + "/bin/child").c_str(), 0755);
    ws::LoadProfileText("[drives]\nX=" + t.path() + "\n");
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    const std::string oldPath = dos::ProcessEnv("PATH");
    ASSERT_EQ(::chdir((t.path() + "/here").c_str()), 0);
    const std::string bin = t.path() + "/bin", dosDir = t.path() + "/Dos";
    struct Case {
        std::string path;
        const char* name;
        std::string want;  // host file, "" for none
    } cases[] = {
        {bin, "SYSTEM.INI", bin + "/system.ini"},
        {bin, "system.ini", bin + "/system.ini"},
        {Upper(bin), "System.Ini", bin + "/system.ini"},
        {"X:\\BIN", "SYSTEM.INI", bin + "/system.ini"},
        {bin + ":" + dosDir, "KUV.INI", dosDir + "/Kuv.Ini"},
        {"X:\\BIN;X:\\DOS", "kuv.ini", dosDir + "/Kuv.Ini"},
        {bin, "WIN.INI", "Win.ini"},  // the current directory first
        {bin, "NONE.INI", ""},
    };
    for (const Case& c : cases) {
        ::setenv("PATH", c.path.c_str(), 1);
        std::string found = dos::LocateFile(c.name);
        EXPECT_EQ(found.empty() ? "" : dos::HostPath(found), c.want) << c.path << " " << c.name;
    }
    dos::SpawnOptions search;
    search.searchPath = true;
    for (const std::string& path : {bin, Upper(bin), std::string("X:\\BIN")}) {
        ::setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(dos::Spawn("CHILD.EXE", "", search), 4) << path;
    }
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(::chdir(cwd), 0);
    ws::ResetProfile();
}

// Waits (up to 20 s) until path's times lie more than 4 s back: a directory
// then counts as settled, and what is read of it may be kept.
bool WaitUntilSettled(const std::string& path) {
    for (int i = 0; i < 200; ++i) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return false;
        if (st.st_mtime + 4 < std::time(nullptr) && st.st_ctime + 4 < std::time(nullptr)) return true;
        ::usleep(100000);
    }
    return false;
}

// A directory along PATH that was looked through once still shows what comes
// into it and what leaves it, whatever the case of the name.
TEST(LocateFile, SeesFilesThatComeAndGoInADirectoryLookedThroughBefore) {
    kuvtest::TempDir t("kuvdos");
    const std::string bin = t.path() + "/bin";
    ::mkdir(bin.c_str(), 0755);
    for (int i = 0; i < 50; ++i) Touch(bin + "/f" + std::to_string(i));
    ASSERT_TRUE(WaitUntilSettled(bin));
    const std::string oldPath = dos::ProcessEnv("PATH");
    ::setenv("PATH", bin.c_str(), 1);
    auto found = [](const char* name) {
        std::string dosPath = dos::LocateFile(name);
        return dosPath.empty() ? "" : dos::HostPath(dosPath);
    };
    EXPECT_EQ(found("system.ini"), "");
    EXPECT_EQ(found("F7"), bin + "/f7") << "a name of the listing";
    for (const char* name : {"System.Ini", "SYSTEM.INI", "system.ini", "sYsTeM.iNi"}) {
        Touch(bin + "/" + name);
        EXPECT_EQ(found("system.ini"), bin + "/" + name) << name;
        EXPECT_EQ(found("SYSTEM.INI"), bin + "/" + name) << name;
        ::unlink((bin + "/" + name).c_str());
        EXPECT_EQ(found("system.ini"), "") << name << " gone";
    }
    ::setenv("PATH", oldPath.c_str(), 1);
}

// What one process listed of a settled directory serves later ones, while the
// directory keeps its identity.
class KeptListing : public ::testing::Test {
protected:
    kuvtest::TempDir t{"kuvdos"};
    const std::string run = t.path() + "/run", bin = t.path() + "/bin";
    std::string oldRuntime;
    void SetUp() override {
        ::mkdir(run.c_str(), 0700);
        ::mkdir(bin.c_str(), 0755);
        for (int i = 0; i < 50; ++i) Touch(bin + "/Name" + std::to_string(i) + ".Dat");
        oldRuntime = dos::ProcessEnv("XDG_RUNTIME_DIR");
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        dos::ForgetListings();
    }
    void TearDown() override {
        if (oldRuntime.empty()) ::unsetenv("XDG_RUNTIME_DIR");
        else ::setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
        dos::ForgetListings();
    }
    // The file that keeps bin's listing.
    std::string Kept() const {
        struct stat st{};
        ::stat(bin.c_str(), &st);
        return run + "/kuv/dirlist/" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
    }
    std::string Match(const std::string& name) const { return dos::HostPath(bin + "/" + name); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A kept listing that names Nome7.Dat in place of Name7.Dat: what only a
    // kept listing can answer.
    static std::string Doctored(std::string text) {
        const std::string from("\0Name7.Dat\0", 11);
        size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at + 1, 4, "Nome");
        return text;
    }
};

TEST_F(KeptListing, ServesALaterProcessUntilTheDirectoryChanges) {
    ASSERT_TRUE(WaitUntilSettled(bin));
    EXPECT_EQ(Match("NAME7.DAT"), bin + "/Name7.Dat");
    struct stat st{};
    ASSERT_EQ(::lstat((run + "/kuv/dirlist").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 0700);
    ASSERT_EQ(::lstat(Kept().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0600);
    const std::string doctored = Doctored(Read(Kept()));
    ASSERT_NE(doctored, Read(Kept()));
    std::ofstream(Kept(), std::ios::binary | std::ios::trunc) << doctored;
    dos::ForgetListings();
    EXPECT_EQ(Match("NOME7.DAT"), bin + "/Nome7.Dat") << "served from the kept listing";
    // A name that comes in another case changes the directory's times.
    Touch(bin + "/System.Ini");
    dos::ForgetListings();
    EXPECT_EQ(Match("SYSTEM.INI"), bin + "/System.Ini");
    EXPECT_EQ(Match("NOME7.DAT"), bin + "/NOME7.DAT");
    EXPECT_EQ(Match("NAME7.DAT"), bin + "/Name7.Dat");
}

TEST_F(KeptListing, ADamagedOrForeignOneIsIgnored) {
    ASSERT_TRUE(WaitUntilSettled(bin));
    EXPECT_EQ(Match("NAME7.DAT"), bin + "/Name7.Dat");
    const std::string good = Read(Kept()), doctored = Doctored(good), copy = t.path() + "/copy";
    ASSERT_NE(doctored, good);
    auto plant = [&](const std::string& text) { std::ofstream(Kept(), std::ios::binary) << text; };
    struct Case {
        const char* what;
        std::function<void()> plant;
        bool served;
    } cases[] = {
        {"whole", [&] { plant(doctored); }, true},
        {"a symbolic link", [&] { std::ofstream(copy, std::ios::binary) << doctored;
                                  ASSERT_EQ(::symlink(copy.c_str(), Kept().c_str()), 0); }, false},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(Kept().c_str(), 0600), 0); }, false},
        {"garbage", [&] { plant("no listing at all"); }, false},
        {"truncated", [&] { plant(doctored.substr(0, doctored.size() - 3)); }, false},
        {"huge", [&] { plant(doctored); ASSERT_EQ(::truncate(Kept().c_str(), 1L << 30), 0); }, false},
        {"another user's", [&] { plant(doctored); ASSERT_EQ(::chown(Kept().c_str(), 65534, 65534), 0); }, false},
    };
    for (const Case& c : cases) {
        ::unlink(Kept().c_str());
        c.plant();
        dos::ForgetListings();
        EXPECT_EQ(Match("NOME7.DAT"), bin + (c.served ? "/Nome7.Dat" : "/NOME7.DAT")) << c.what;
        if (c.served) continue;
        EXPECT_EQ(Match("NAME7.DAT"), bin + "/Name7.Dat") << c.what;
        struct stat st{};
        // Listed again, and kept whole in its place.
        ASSERT_EQ(::lstat(Kept().c_str(), &st), 0) << c.what;
        EXPECT_TRUE(S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0600 && st.st_uid == ::geteuid()) << c.what;
        EXPECT_EQ(Read(Kept()), good) << c.what;
    }
    // Without a runtime directory of the user's own nothing is kept.
    const std::string plain = t.path() + "/plain";
    ::mkdir(plain.c_str(), 0700);
    Touch(plain + "/kuv");
    ::setenv("XDG_RUNTIME_DIR", plain.c_str(), 1);
    dos::ForgetListings();
    EXPECT_EQ(Match("NAME7.DAT"), bin + "/Name7.Dat");
    EXPECT_EQ(Match("NOME7.DAT"), bin + "/NOME7.DAT");
}

TEST(Spawn, ExitCodesAndProgramNames) {
    kuvtest::TempDir t("kuvdos");
    std::string prog = t.path() + "/child";
    std::ofstream(prog) << "#!/bin/sh\nexit $#\n";
    ::chmod(prog.c_str(), 0755);
    EXPECT_EQ(dos::Spawn(prog, "a \"b c\" d"), 3);
    EXPECT_EQ(dos::Spawn(t.path() + "/CHILD.EXE", ""), 0);
    EXPECT_EQ(dos::Spawn(t.path() + "/missing.exe", ""), -1);
    EXPECT_EQ(dos::Spawn(prog, std::string(127, 'a')), -1);
}

TEST(Clock, Settable) {
    dos::SetClock([] { return std::time_t(1000); });
    EXPECT_EQ(dos::Now(), 1000);
    dos::SetClock({});
    EXPECT_GT(dos::Now(), 1000);
}

TEST(Interrupts, VersionAndScriptedVector) {
    ws::LoadProfileText("[dos]\nversion=3.30\n[network]\nipx=1\n");
    dos::Regs r; r.ax = 0x3000;
    dos::Int86(0x21, r);
    EXPECT_EQ(r.al(), 3); EXPECT_EQ(r.ah(), 30);
    dos::Regs ipx; ipx.ax = 0x7A00;
    dos::Int86(0x2F, ipx);
    EXPECT_EQ(ipx.al(), 0xFF);
    dos::SetVector(0x2F, {0x10, 0x20, [](dos::Regs& x) { x.ax = 0x1234; }});
    dos::Regs s; s.ax = 0x3500 | 0x2F;
    dos::Int86(0x21, s);
    EXPECT_EQ(s.bx, 0x20); EXPECT_EQ(s.es, 0x10);
    dos::Int86(0x2F, s);
    EXPECT_EQ(s.ax, 0x1234);
    dos::ResetVectors();
    ws::ResetProfile();
}

// A resident program's vector reads its address only while the program is loaded,
// serves the interrupt either way, gives way to a vector set over it and outlives ResetVectors.
TEST(Interrupts, ResidentVectorStandsBehindTheUnsetVector) {
    constexpr uint8_t kInt = 0x7C;
    bool loaded = false;
    int served = 0;
    dos::SetResidentVector(kInt, {0x1000, 0x33, [&](dos::Regs&) { ++served; }}, [&] { return loaded; });
    auto read = [&] {
        dos::Regs g; g.ax = 0x3500 | kInt;
        dos::Int86(0x21, g);
        return std::pair<uint16_t, uint16_t>{g.es, g.bx};
    };
    using P = std::pair<uint16_t, uint16_t>;
    EXPECT_EQ(read(), P(0, 0));
    loaded = true;
    EXPECT_EQ(read(), P(0x1000, 0x33));
    EXPECT_EQ(dos::GetVector(kInt).offset, 0x33);
    dos::Regs r;
    dos::Int86(kInt, r);
    EXPECT_EQ(served, 1);
    dos::SetVector(kInt, {0x2000, 0x44, {}});
    EXPECT_EQ(read(), P(0x2000, 0x44));
    dos::Int86(kInt, r);
    EXPECT_EQ(served, 1);
    dos::ResetVectors();
    EXPECT_EQ(read(), P(0x1000, 0x33));
    loaded = false;
    dos::Int86(kInt, r);
    EXPECT_EQ(served, 2);
    // Left installed for the rest of the run: nothing follows it on this vector.
    dos::SetResidentVector(kInt, {}, [] { return false; });
}

}  // namespace
