#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "netlib/netlib.h"
#include "platform/testing/tempdir.h"
#include "platform/workstation/workstation.h"

// The writer's renames pass through here, so a test can make one of them fail.
namespace {
int gRenameCalls = 0;
int gFailRename = 0;  // 1-based call to fail; 0: none
}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    ++gRenameCalls;
    if (gFailRename != 0 && gRenameCalls == gFailRename) {
        errno = EACCES;
        return -1;
    }
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

struct TempDir : kuvtest::TempDir {
    TempDir() : kuvtest::TempDir("kuvini") {}
    std::string File(const std::string& name) const { return path() + "/" + name; }
};

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Sets an environment variable for one scope.
struct ScopedEnv {
    std::string name, old;
    bool had;
    ScopedEnv(const char* n, const std::string& value) : name(n) {
        const char* v = std::getenv(n);
        had = v != nullptr;
        if (had) old = v;
        ::setenv(n, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had) ::setenv(name.c_str(), old.c_str(), 1);
        else ::unsetenv(name.c_str());
    }
};

struct ScopedCwd {
    std::string old;
    explicit ScopedCwd(const std::string& dir) {
        char buf[4096];
        old = ::getcwd(buf, sizeof buf) ? buf : "/";
        EXPECT_EQ(::chdir(dir.c_str()), 0);
    }
    ~ScopedCwd() { (void)::chdir(old.c_str()); }
};

constexpr char kGuard = '#';

struct ReadCase {
    const char* note;
    std::string file;
    const char* section;
    const char* key;
    const char* def;
    int16_t size;
    std::string want;
    int16_t rc;
};

TEST(ReadIniString, Grammar) {
    const std::string forty(40, 'v');
    const std::string longSection(64, 's');
    const ReadCase cases[] = {
        {"names without regard to case", "[Btrieve]\nmode=server\n", "btrieve", "MODE", "", 64, "server", 6},
        {"blanks inside the brackets count", "[ btrieve ]\nmode=server\n", "btrieve", "mode", "local", 64, "local", 5},
        {"key trimmed, value not", "[btrieve]\nmode = server\n", "btrieve", "mode", "", 64, " server", 7},
        {"a value ends at ';'", "[a]\nk=v ;note\n", "a", "k", "", 64, "v ", 2},
        {"empty value gives the default", "[a]\nk=\n", "a", "k", "dflt", 64, "dflt", 4},
        {"only ';' after '='", "[a]\nk=;x\n", "a", "k", "d", 64, "d", 1},
        {"last line without a line end", "[a]\nk=last", "a", "k", "", 64, "last", 4},
        {"value cut to size - 1", "[a]\nk=" + forty + "\n", "a", "k", "", 32, std::string(31, 'v'), 31},
        {"only the first section of a name", "[a]\nk=1\n[a]\nk=2\nj=3\n", "a", "j", "none", 64, "none", 4},
        {"first section wins", "[a]\nk=1\n[A]\nk=2\n", "a", "k", "", 64, "1", 1},
        {"indented '[' ends the section", "[a]\n  [b]\nk=1\n", "a", "k", "d", 64, "d", 1},
        {"'[' inside a key name", "[a]\nk[x]=1\n", "a", "k[x]", "", 64, "1", 1},
        {"comment line inside the section", "[btrieve]\n; note\nmode=server\n", "btrieve", "mode", "local", 64, "server", 6},
        {"indented comment line", "[a]\n   ;k=1\nk=2\n", "a", "k", "", 64, "2", 1},
        {"line without '=' inside the section", "[a]\nnoequals\nk=v\n", "a", "k", "", 64, "v", 1},
        {"key begun on a line without '='", "[a]\nk\n=v\n", "a", "k", "d", 64, "d", 1},
        {"carriage returns dropped", "[a]\r\nk=v\r\n", "a", "k", "", 64, "v", 1},
        {"comments and headers outside", "; [a]\nk=no\n[a]\nk=yes\n", "a", "k", "", 64, "yes", 3},
        {"'[' anywhere outside opens a header", "x=[a]\nk=v\n", "a", "k", "", 64, "v", 1},
        {"high bytes skipped before a key", "[a]\n\xE9k=v\n", "a", "k", "", 64, "v", 1},
        {"missing section", "[a]\nk=v\n", "b", "k", "def", 64, "def", 3},
        {"missing key", "[a]\nk=v\n", "a", "x", "", 64, "", 0},
        {"default cut to size - 1", "", "a", "k", "abcdefgh", 4, "abc", 3},
        {"size of one", "[a]\nk=v\n", "a", "k", "d", 1, "", 0},
        {"section name kept to 64 characters",
         "[" + std::string(70, 's') + "]\nk=v\n", longSection.c_str(), "k", "", 64, "v", 1},
    };
    TempDir t;
    for (const ReadCase& c : cases) {
        std::string file = t.File("case.ini");
        WriteText(file, c.file);
        char out[300];
        std::memset(out, kGuard, sizeof out);
        int16_t rc = ReadIniString(c.section, c.key, c.def, out, c.size, file.c_str());
        EXPECT_EQ(rc, c.rc) << c.note;
        EXPECT_EQ(std::string(out), c.want) << c.note;
        for (size_t i = size_t(c.size); i < sizeof out; ++i)
            if (out[i] != kGuard) {
                ADD_FAILURE() << c.note << ": byte " << i << " written beyond size";
                break;
            }
    }
}

TEST(ReadIniString, AllKeys) {
    struct Case {
        const char* note;
        const char* file;
        int16_t size;
        std::string want;  // bytes stored, NULs included
        int16_t rc;
    } cases[] = {
        {"two keys", "[s]\na=1\nb=2\n", 64, std::string("a\0b\0\0", 5), 5},
        {"names untrimmed after indentation", "[s]\n a =1\n;c\nb=2\n", 64, std::string("a \0b\0\0", 6), 6},
        {"list cut before a name that does not fit", "[s]\na=1\nbb=2\n", 5, std::string("a\0\0", 3), 3},
        {"exactly fits", "[s]\na=1\nbb=2\n", 6, std::string("a\0bb\0\0", 6), 6},
        {"empty section gives the default", "[s]\n[t]\nx=1\n", 64, std::string("d\0", 2), 1},
    };
    TempDir t;
    for (const Case& c : cases) {
        std::string file = t.File("keys.ini");
        WriteText(file, c.file);
        char out[100];
        std::memset(out, kGuard, sizeof out);
        int16_t rc = ReadIniString("s", nullptr, "d", out, c.size, file.c_str());
        EXPECT_EQ(rc, c.rc) << c.note;
        EXPECT_EQ(std::string(out, c.want.size()), c.want) << c.note;
        for (size_t i = size_t(c.size); i < sizeof out; ++i) EXPECT_EQ(out[i], kGuard) << c.note;
    }
}

TEST(ReadIniString, LocatesAlongPath) {
    TempDir here, there;
    WriteText(there.File("cfg.ini"), "[a]\nk=there\n");
    ScopedEnv path("PATH", there.path());
    ScopedCwd cwd(here.path());
    char out[64];
    EXPECT_EQ(ReadIniString("a", "k", "", out, sizeof out, "cfg.ini"), 5);
    EXPECT_STREQ(out, "there");
    // Found as named first; a directory in the name is searched by its file name along PATH.
    WriteText(here.File("cfg.ini"), "[a]\nk=here\n");
    EXPECT_EQ(ReadIniString("a", "k", "", out, sizeof out, "cfg.ini"), 4);
    EXPECT_STREQ(out, "here");
    EXPECT_EQ(ReadIniString("a", "k", "", out, sizeof out, "/nonexistent/dir/cfg.ini"), 5);
    EXPECT_STREQ(out, "there");
    EXPECT_EQ(ReadIniString("a", "k", "none", out, sizeof out, "cfg.*"), 4);
    EXPECT_STREQ(out, "none");
    EXPECT_EQ(ReadIniString("a", "k", "none", out, sizeof out, "missing.ini"), 4);
}

// A file other than kuv.ini is looked for at every read: one that was missing
// is found once it is there, along PATH or in the current directory.
TEST(ReadIniString, AFileMissingBeforeIsFoundOnceItIsThere) {
    TempDir here, there;
    ScopedEnv path("PATH", there.path());
    ScopedCwd cwd(here.path());
    char out[64];
    EXPECT_EQ(ReadIniString("a", "k", "none", out, sizeof out, "late.ini"), 4);
    WriteText(there.File("LATE.INI"), "[a]\nk=there\n");
    EXPECT_EQ(ReadIniString("a", "k", "none", out, sizeof out, "late.ini"), 5);
    EXPECT_STREQ(out, "there");
    ::unlink(there.File("LATE.INI").c_str());
    EXPECT_EQ(ReadIniString("a", "k", "none", out, sizeof out, "late.ini"), 4);
    EXPECT_STREQ(out, "none");
    WriteText(here.File("Late.Ini"), "[a]\nk=here\n");
    EXPECT_EQ(ReadIniString("a", "k", "none", out, sizeof out, "late.ini"), 4);
    EXPECT_STREQ(out, "here");
}

TEST(LocateKuvIni, CurrentDirectoryThenPath) {
    TempDir here, first, second;
    WriteText(second.File("kuv.ini"), "");
    ScopedEnv path("PATH", first.path() + ":" + second.path());
    ScopedCwd cwd(here.path());
    char out[256];
    LocateKuvIni(out, sizeof out);
    EXPECT_EQ(std::string(out), second.path() + "/kuv.ini");

    char tiny[12];
    LocateKuvIni(tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "kuv.ini") << "a name that does not fit falls back to the same search";
    char three[3];
    LocateKuvIni(three, sizeof three);
    EXPECT_STREQ(three, "ku");

    WriteText(here.File("kuv.ini"), "");
    LocateKuvIni(out, sizeof out);
    EXPECT_STREQ(out, "kuv.ini");
    ScopedEnv nopath("PATH", "");
    ::unlink(here.File("kuv.ini").c_str());
    LocateKuvIni(out, sizeof out);
    EXPECT_STREQ(out, "kuv.ini") << "none found: the bare name";
}

// The search along PATH is made once per process: a kuv.ini that appears later in an
// earlier PATH directory is not looked for, one in the current directory always wins,
// and a found one that has gone is searched for again.
TEST(LocateKuvIni, SearchesAlongPathOnce) {
    TempDir here, first, second;
    WriteText(second.File("kuv.ini"), "[btrieve]\nmode=second\n");
    ScopedEnv path("PATH", first.path() + ":" + second.path());
    ScopedCwd cwd(here.path());
    char out[256];
    LocateKuvIni(out, sizeof out);
    EXPECT_EQ(std::string(out), second.path() + "/kuv.ini");
    WriteText(first.File("kuv.ini"), "[btrieve]\nmode=first\n");
    LocateKuvIni(out, sizeof out);
    EXPECT_EQ(std::string(out), second.path() + "/kuv.ini");
    EXPECT_EQ(ReadIniString("btrieve", "mode", "", out, sizeof out, "kuv.ini"), 6);
    EXPECT_STREQ(out, "second");
    ::unlink(second.File("kuv.ini").c_str());
    LocateKuvIni(out, sizeof out);
    EXPECT_EQ(std::string(out), first.path() + "/kuv.ini");
    WriteText(here.File("kuv.ini"), "[btrieve]\nmode=here\n");
    EXPECT_EQ(ReadIniString("btrieve", "mode", "", out, sizeof out, "kuv.ini"), 4);
    EXPECT_STREQ(out, "here");
}

struct WriteCase {
    const char* note;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(WriteIniString, Rewrites) {
    const std::string longLine = "k2=" + std::string(600, 'x');
    const WriteCase cases[] = {
        {"same value: only the layout changes", "[a]\n  k = v  \n\n\n[b]\nx=1\n", "a", "k", "v",
         "\n[a]\nk=v\n\n[b]\nx=1\n"},
        {"new key in a section that is not last", "[a]\nx=1\n[b]\ny=2\n", "a", "k", "v",
         "\n[a]\nx=1\nk=v\n\n\n[b]\ny=2\n"},
        {"new key in the last section", "[a]\nx=1\n", "a", "k", "v", "\n[a]\nx=1\nk=v\n\n"},
        {"new section", "[a]\nx=1\n", "b", "k", "v", "\n[a]\nx=1\n\n[b]\nk=v\n"},
        {"names without regard to case", "[A]\n K =1\n", "a", "k", "2", "\n[A]\nK=2\n"},
        {"delete a key", "[a]\nk=1\nx=2\n", "a", "k", nullptr, "\n[a]\nx=2\n"},
        {"delete an absent key", "[a]\nx=2\n", "a", "k", nullptr, "\n[a]\nx=2\n"},
        {"delete a section, comments stay", "[a]\nk=1\n;c\n[b]\ny=2\n", "a", nullptr, nullptr,
         ";c\n\n[b]\ny=2\n"},
        {"comments and other sections as they stand", "; top\n[b]\ny = 2\n[a]\nk=1\n", "a", "k", "3",
         "; top\n\n[b]\ny = 2\n\n[a]\nk=3\n"},
        {"long lines are kept whole", "[a]\n" + longLine + "\n", "a", "k", "v", "\n[a]\n" + longLine + "\nk=v\n\n"},
        {"carriage returns dropped", "[a]\r\nk=1\r\n", "a", "k", "2", "\n[a]\nk=2\n"},
    };
    TempDir t;
    for (const WriteCase& c : cases) {
        std::string file = t.File("w.ini");
        WriteText(file, c.before);
        EXPECT_EQ(WriteIniString(c.section, c.key, c.value, file.c_str()), 1) << c.note;
        EXPECT_EQ(ReadText(file), c.after) << c.note;
        EXPECT_EQ(ReadText(t.File("w.BAK")), c.before) << c.note;
    }
    // The rewritten file reads back.
    char out[16];
    WriteText(t.File("w.ini"), "[a]\nx=1\n");
    ASSERT_EQ(WriteIniString("a", "k", "v", t.File("w.ini").c_str()), 1);
    EXPECT_EQ(ReadIniString("a", "k", "", out, sizeof out, t.File("w.ini").c_str()), 1);
    EXPECT_STREQ(out, "v");
    EXPECT_FALSE(Exists(t.File("$INI0.$$$")));
}

TEST(WriteIniString, RefusesWithoutChange) {
    TempDir t;
    EXPECT_EQ(WriteIniString("a", "k", "v", t.File("missing.ini").c_str()), 0);
    EXPECT_FALSE(Exists(t.File("missing.ini"))) << "the writer never creates a file";
    // A file named like its own backup would be deleted as the old backup.
    WriteText(t.File("x.BAK"), "[a]\nk=1\n");
    EXPECT_EQ(WriteIniString("a", "k", "2", t.File("x.BAK").c_str()), 0);
    EXPECT_EQ(ReadText(t.File("x.BAK")), "[a]\nk=1\n");
    WriteText(t.File("y.bak"), "[a]\nk=1\n");
    ws::LoadProfileText("[drives]\nX=" + t.path() + "\n");
    EXPECT_EQ(WriteIniString("a", "k", "2", "X:\\Y.BAK"), 0);
    ws::ResetProfile();
    EXPECT_EQ(ReadText(t.File("y.bak")), "[a]\nk=1\n");
}

TEST(WriteIniString, TemporaryNameSkipsTakenOnes) {
    TempDir t;
    WriteText(t.File("w.ini"), "[a]\nk=1\n");
    WriteText(t.File("$INI0.$$$"), "taken");
    EXPECT_EQ(WriteIniString("a", "k", "2", t.File("w.ini").c_str()), 1);
    EXPECT_EQ(ReadText(t.File("$INI0.$$$")), "taken");
    EXPECT_FALSE(Exists(t.File("$INI1.$$$")));
    EXPECT_EQ(ReadText(t.File("w.ini")), "\n[a]\nk=2\n");
}

TEST(WriteIniString, FailedRenameKeepsTheFile) {
    TempDir t;
    const std::string before = "[a]\nk=1\n";
    for (int failing : {1, 2}) {
        std::string file = t.File("w.ini");
        WriteText(file, before);
        ::unlink(t.File("w.BAK").c_str());
        gRenameCalls = 0;
        gFailRename = failing;
        EXPECT_EQ(WriteIniString("a", "k", "2", file.c_str()), 0) << "rename " << failing;
        gFailRename = 0;
        EXPECT_EQ(ReadText(file), before) << "rename " << failing;
        EXPECT_FALSE(Exists(t.File("$INI0.$$$"))) << "rename " << failing;
    }
}

TEST(WinIni, InTheWindowsDirectory) {
    TempDir t;
    ::mkdir(t.File("Win").c_str(), 0755);
    WriteText(t.File("Win/win.ini"), "[btrieve]\noptions=/m:48 /p:4096 /u:4\n");
    ws::LoadProfileText("[drives]\nX=" + t.path() + "\n[windows]\ndirectory=X:\\WIN\n");
    char out[64];
    EXPECT_EQ(ReadWinIniString("btrieve", "options", "", out, sizeof out), 18);
    EXPECT_STREQ(out, "/m:48 /p:4096 /u:4");
    EXPECT_EQ(WriteWinIniString("btrieve", "options", "/m:32"), 1);
    EXPECT_EQ(ReadText(t.File("Win/win.ini")), "\n[btrieve]\noptions=/m:32\n");
    EXPECT_TRUE(Exists(t.File("Win/WIN.BAK")));
    ws::ResetProfile();
    EXPECT_EQ(ws::WindowsDirectory(), "C:\\WINDOWS");
}

}  // namespace
