// The profile calls: Windows' parsing rules, a bare name in the Windows
// directory, and writes that keep the rest of the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/testing/tempdir.h"
#include "platform/win/win.h"
#include "platform/workstation/workstation.h"

namespace {

class WinProfile : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("KUV_HOST");
        had_ = old != nullptr;
        if (old) saved_ = old;
        ::mkdir((dir_.path() + "/c").c_str(), 0755);
        ::mkdir((dir_.path() + "/c/WIN").c_str(), 0755);
        ::mkdir((dir_.path() + "/c/DATA").c_str(), 0755);
        std::ofstream(dir_.path() + "/host.ini")
            << "[drives]\nC=" << dir_.path() << "/c\n[windows]\ndirectory=C:\\WIN\n";
        ::setenv("KUV_HOST", (dir_.path() + "/host.ini").c_str(), 1);
        ws::ResetProfile();
    }
    void TearDown() override {
        if (had_) ::setenv("KUV_HOST", saved_.c_str(), 1);
        else ::unsetenv("KUV_HOST");
        ws::ResetProfile();
    }
    std::string Win(const std::string& name) const { return dir_.path() + "/c/WIN/" + name; }
    std::string Data(const std::string& name) const { return dir_.path() + "/c/DATA/" + name; }
    static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string Text(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::string Read(const char* section, const char* key, const char* def, const char* file, int size = 128) {
        char out[256];
        std::memset(out, 'x', sizeof out);
        int n = GetPrivateProfileString(section, key, def, out, size, file);
        EXPECT_EQ(n, int(std::strlen(out))) << key;
        return out;
    }

    kuvtest::TempDir dir_{"kuvprofile"};
    bool had_ = false;
    std::string saved_;
};

const char* const kIni =
    "; a comment line\r\n"
    "[Btrieve]\r\n"
    "options = /m:48 /p:4096 ; not a comment\r\n"
    "Mode=\r\n"
    "quoted=\"  spaced  \"\r\n"
    "single='x'\r\n"
    "mismatch=\"x'\r\n"
    "noequals\r\n"
    "  Indented Key  =  v  \r\n"
    "   ; indented comment=1\r\n"
    "options=the first key of a name wins\r\n"
    "[ btrieve ]\r\n"
    "options=a second section of the name is never read\r\n"
    "late=x\r\n"
    "[Other]\r\n"
    "key=1\r\n";

TEST_F(WinProfile, ReadsByWindowsRules) {
    Put(Win("KUV.INI"), kIni);
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* want;
    } cases[] = {
        {"btrieve", "OPTIONS", "d", "/m:48 /p:4096 ; not a comment"},
        {"BTRIEVE", "mode", "d", ""},  // present and empty: no default
        {"btrieve", "quoted", "", "  spaced  "},
        {"btrieve", "single", "", "x"},
        {"btrieve", "mismatch", "", "\"x'"},
        {"btrieve", "noequals", "def", "def"},
        {"btrieve", "indented key", "", "v"},
        {"btrieve", "; indented comment", "none", "none"},
        {"btrieve", "late", "no", "no"},
        {"other", "KEY", "", "1"},
        {"missing", "key", "def  \t", "def"},  // the default loses its trailing blanks
        {"btrieve", "missing", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // A bare name is the Windows directory's file, found without regard to case.
        EXPECT_EQ(Read(c.section, c.key, c.def, "kuv.ini"), c.want);
    }
    EXPECT_EQ(Read("btrieve", "options", "", "kuv.ini", 5), "/m:4") << "cut to the buffer";
    EXPECT_EQ(Read("btrieve", "options", "", "NOFILE.INI"), "");
}

TEST_F(WinProfile, AFileChangedInPlaceIsReadAgain) {
    // Rewritten at once with the same size, in place, by another name moved
    // over it and by a write: each read sees the text now there.
    Put(Data("A.INI"), "[s]\nk=1\n");
    EXPECT_EQ(Read("s", "k", "", "C:\\DATA\\A.INI"), "1");
    Put(Data("A.INI"), "[s]\nk=2\n");
    EXPECT_EQ(Read("s", "k", "", "C:\\DATA\\A.INI"), "2");
    Put(Data("B.INI"), "[s]\nk=3\n");
    ASSERT_EQ(::rename(Data("B.INI").c_str(), Data("A.INI").c_str()), 0);
    EXPECT_EQ(Read("s", "k", "", "C:\\DATA\\A.INI"), "3");
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "4", "C:\\DATA\\A.INI"));
    EXPECT_EQ(Read("s", "k", "", "C:\\DATA\\A.INI"), "4");
    Put(Data("A.INI"), "[s]\nk=5\n");
    EXPECT_EQ(Read("s", "k", "", "C:\\DATA\\A.INI"), "5");
    ::unlink(Data("A.INI").c_str());
    EXPECT_EQ(Read("s", "k", "gone", "C:\\DATA\\A.INI"), "gone");
}

TEST_F(WinProfile, AFifoReadsAsAnEmptyFileAtOnce) {
    // Nothing writes to the FIFO: a read that opened it would wait for ever.
    ASSERT_EQ(::mkfifo(Data("PIPE.INI").c_str(), 0644), 0);
    auto read = std::async(std::launch::async, [] {
        char out[64] = "x";
        GetPrivateProfileString("s", "k", "none", out, sizeof out, "C:\\DATA\\PIPE.INI");
        return std::string(out) + "," + std::to_string(GetPrivateProfileInt("s", "k", 7, "C:\\DATA\\PIPE.INI"));
    });
    const bool done = read.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!done) ::close(::open(Data("PIPE.INI").c_str(), O_WRONLY | O_NONBLOCK));  // let the waiting read end
    ASSERT_TRUE(done) << "the read waited on the FIFO";
    EXPECT_EQ(read.get(), "none,7");
}

TEST_F(WinProfile, ListsTheKeysOfASection) {
    Put(Win("KUV.INI"), kIni);
    char out[128];
    int n = GetPrivateProfileString("btrieve", nullptr, "", out, sizeof out, "kuv.ini");
    const char want[] = "options\0Mode\0quoted\0single\0mismatch\0Indented Key\0options\0";
    ASSERT_EQ(n, int(sizeof want - 1));
    EXPECT_EQ(std::string(out, size_t(n) + 1), std::string(want, sizeof want));
    n = GetPrivateProfileString("btrieve", nullptr, "", out, 13, "kuv.ini");
    EXPECT_EQ(n, 8) << "a key that does not fit is left out";
    EXPECT_EQ(std::string(out, 9), std::string("options\0\0", 9));
    EXPECT_EQ(GetPrivateProfileString("none", nullptr, "", out, sizeof out, "kuv.ini"), 0);
    EXPECT_EQ(out[0], '\0');
}

TEST_F(WinProfile, NumbersAreTheLeadingDigits) {
    Put(Win("N.INI"),
        "[n]\na=12abc\nb= 7\nc=-3\nd=abc\ne=\nf=4294967299\ng=0x10\n");
    struct Case {
        const char* key;
        UINT want;
    } cases[] = {{"a", 12}, {"b", 7}, {"c", 0}, {"d", 0}, {"e", 99}, {"f", 4294967295u}, {"g", 0}, {"missing", 99}};
    for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileInt("N", c.key, 99, "n.ini"), c.want) << c.key;
}

TEST_F(WinProfile, NamesWithADirectoryAreDosPaths) {
    Put(Data("A.INI"), "[s]\nk=data\n");
    Put(Win("A.INI"), "[s]\nk=windows\n");
    EXPECT_EQ(Read("s", "k", "", "C:\\DATA\\a.ini"), "data");
    EXPECT_EQ(Read("s", "k", "", "a.ini"), "windows");
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir((dir_.path() + "/c/DATA").c_str()), 0);
    EXPECT_EQ(Read("s", "k", "", ".\\A.INI"), "data") << "a relative name with a directory";
    ASSERT_EQ(::chdir(cwd), 0);
}

TEST_F(WinProfile, WritesKeepTheRestOfTheFile) {
    Put(Win("W.INI"), "; keep me\r\n[One]\r\na = 1 ; value\r\n\r\n[Two]\r\nx=1\r\n");
    EXPECT_TRUE(WritePrivateProfileString("one", "A", "2", "w.ini"));  // replaced in place
    EXPECT_TRUE(WritePrivateProfileString("ONE", "b", "3", "w.ini"));  // added after the section's last line
    EXPECT_TRUE(WritePrivateProfileString("Three", "z", "9", "w.ini"));  // a new section at the end
    EXPECT_EQ(Text(Win("W.INI")),
              "; keep me\r\n[One]\r\nA=2\r\nb=3\r\n\r\n[Two]\r\nx=1\r\n\r\n[Three]\r\nz=9\r\n");
    EXPECT_TRUE(WritePrivateProfileString("one", "a", nullptr, "w.ini"));  // the key goes
    EXPECT_TRUE(WritePrivateProfileString("two", nullptr, nullptr, "w.ini"));  // the section goes
    EXPECT_TRUE(WritePrivateProfileString("none", "k", nullptr, "w.ini"));  // nothing to delete
    EXPECT_EQ(Text(Win("W.INI")), "; keep me\r\n[One]\r\nb=3\r\n\r\n[Three]\r\nz=9\r\n");
}

TEST_F(WinProfile, WritesCreateTheFileAndKeepItsLineEnds) {
    EXPECT_TRUE(WritePrivateProfileString("btrieve", "options", "/m:48 /p:4096 /u:4", "new.ini"));
    EXPECT_EQ(Text(Win("new.ini")), "[btrieve]\r\noptions=/m:48 /p:4096 /u:4\r\n");
    Put(Data("unix.ini"), "[a]\nk=1\n");
    EXPECT_TRUE(WritePrivateProfileString("a", "j", "2", "C:\\DATA\\UNIX.INI"));
    EXPECT_EQ(Text(Data("unix.ini")), "[a]\nk=1\nj=2\n");
    EXPECT_FALSE(WritePrivateProfileString("a", "k", "1", "C:\\NODIR\\X.INI")) << "its directory must exist";
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "1", "x.ini"));
}

TEST_F(WinProfile, WinIniIsTheWindowsDirectorysOwn) {
    EXPECT_EQ(GetProfileInt("windows", "beep", 5), 5u);
    EXPECT_TRUE(WriteProfileString("Windows", "Beep", "yes"));
    char out[16];
    EXPECT_EQ(GetProfileString("WINDOWS", "BEEP", "", out, sizeof out), 3);
    EXPECT_STREQ(out, "yes");
    EXPECT_EQ(Text(Win("WIN.INI")), "[Windows]\r\nBeep=yes\r\n");
    char dir[64];
    EXPECT_EQ(GetWindowsDirectory(dir, sizeof dir), 6u);
    EXPECT_STREQ(dir, "C:\\WIN");
    EXPECT_EQ(GetWindowsDirectory(dir, 4), 7u) << "the size it needs";
}

}  // namespace
