// The drive table beside the redirections: NetWare drive mappings, the kind
// of each drive, and the absolute DOS form of a path.
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos/watch.h"
#include "platform/testing/tempdir.h"
#include "platform/workstation/workstation.h"

namespace {

class DriveTable : public ::testing::Test {
protected:
    kuvtest::TempDir tmp{"kuvdrives"};
    std::string dir = tmp.path();
    std::string oldRuntime, oldCwd;
    void SetUp() override {
        oldRuntime = dos::ProcessEnv("XDG_RUNTIME_DIR");
        char cwd[4096];
        oldCwd = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        for (const char* d : {"/run", "/d", "/d/Work", "/vol", "/vol/Public", "/share"}) ::mkdir((dir + d).c_str(), 0755);
        ::chmod((dir + "/run").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
        ws::LoadProfileText("[drives]\nD=" + dir + "/d\n[shares]\nSRV\\DOC=" + dir + "/share\n");
    }
    void TearDown() override {
        EXPECT_EQ(::chdir(oldCwd.c_str()), 0);
        ws::ResetProfile();
        if (oldRuntime.empty()) ::unsetenv("XDG_RUNTIME_DIR");
        else ::setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
    }
    uint16_t Int21(uint16_t ax, const char* a, const char* b = nullptr, uint8_t bl = 0) {
        char x[160] = {}, y[160] = {};
        std::snprintf(x, sizeof x, "%s", a);
        if (b) std::snprintf(y, sizeof y - 1, "%s", b);
        dos::Regs r;
        r.ax = ax;
        r.setBl(bl);
        r.ptr = x;
        r.ptr2 = y;
        dos::Int86(0x21, r);
        return r.carry ? r.ax : 0;
    }
};

// What this process read of the table is kept, but a change by another process is seen.
TEST_F(DriveTable, AChangeOfAnotherProcessIsSeen) {
    dos::NetWareDrive g{"FS1", "SYS:", dir + "/vol"};
    ASSERT_EQ(dos::MapNetWareDrive('G', g), 0);
    ASSERT_EQ(dos::KindOfDrive('G'), dos::DriveKind::NetWare);
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(dos::MapNetWareDrive('K', g) == 0 && Int21(0x5F04, "G:") == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(dos::KindOfDrive('G'), dos::DriveKind::None);
    EXPECT_EQ(dos::KindOfDrive('K'), dos::DriveKind::NetWare);
    // A path whose names exist as written and one that differs in case resolve alike.
    EXPECT_EQ(dos::HostPath("K:\\Public"), dir + "/vol/Public");
    EXPECT_EQ(dos::HostPath("K:\\PUBLIC\\..\\public"), dir + "/vol/Public");
    EXPECT_EQ(dos::HostPath("K:\\Public\\NEW"), dir + "/vol/Public/NEW");
}

// With a change watch and without, the next call sees the table another
// process wrote, also in a runtime directory put in the place of the one read.
TEST_F(DriveTable, AChangeOfAnotherProcessIsSeenAtTheNextCall) {
    const dos::NetWareDrive g{"FS1", "SYS:", dir + "/vol"};
    for (int watchFrom : {0, -1}) {
        SCOPED_TRACE(watchFrom < 0 ? "no watch" : "watched");
        dos::WatchFilesFrom(watchFrom);
        ASSERT_EQ(dos::MapNetWareDrive('G', g), 0);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(dos::KindOfDrive('G'), dos::DriveKind::NetWare);
        auto elsewhere = [](const std::function<bool()>& change) {
            pid_t pid = ::fork();
            if (pid == 0) ::_exit(change() ? 0 : 1);
            int status = 0;
            ::waitpid(pid, &status, 0);
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        };
        ASSERT_TRUE(elsewhere([&] { return Int21(0x5F04, "G:") == 0; }));
        EXPECT_EQ(dos::KindOfDrive('G'), dos::DriveKind::None);
        ASSERT_TRUE(elsewhere([&] { return dos::MapNetWareDrive('K', g) == 0; }));
        EXPECT_EQ(dos::KindOfDrive('K'), dos::DriveKind::NetWare);
        const std::string kuv = dir + "/run/kuv";
        ASSERT_TRUE(elsewhere([&] {
            return std::system(("mv '" + kuv + "' '" + kuv + ".old' && mkdir -m 700 '" + kuv + "' && printf 'N\\tQ\\tFS1\\tSYS:\\t" +
                                dir + "/vol\\n' > '" + kuv + "/redirections'")
                                   .c_str()) == 0;
        }));
        EXPECT_EQ(dos::KindOfDrive('K'), dos::DriveKind::None) << "the table of the new directory";
        EXPECT_EQ(dos::KindOfDrive('Q'), dos::DriveKind::NetWare);
        std::system(("rm -rf '" + kuv + ".old'").c_str());
        EXPECT_EQ(Int21(0x5F04, "Q:"), 0);
    }
    dos::WatchFilesFrom(dos::kAsksBeforeWatch);
}

TEST_F(DriveTable, NetWareDrivesBesideRedirections) {
    dos::NetWareDrive g{"FS1", "SYS:", dir + "/vol"};
    EXPECT_EQ(dos::MapNetWareDrive('g', g), 0);
    EXPECT_EQ(dos::KindOfDrive('G'), dos::DriveKind::NetWare);
    dos::NetWareDrive found;
    ASSERT_TRUE(dos::FindNetWareDrive('G', found));
    EXPECT_EQ(found.root, "SYS:");
    EXPECT_EQ(dos::HostPath("G:\\PUBLIC"), dir + "/vol/Public");
    EXPECT_EQ(Int21(0x5F03, "G:", "\\\\SRV\\DOC", 4), 85) << "a NetWare drive is not redirected over";
    EXPECT_EQ(Int21(0x5F03, "H:", "\\\\SRV\\DOC", 4), 0);
    EXPECT_EQ(dos::MapNetWareDrive('H', g), 85) << "nor a redirection mapped over";
    EXPECT_EQ(dos::MapNetWareDrive('D', g), 85) << "nor a local drive";
    EXPECT_EQ(dos::MapNetWareDrive('@', g), 15);
    EXPECT_EQ(dos::MapNetWareDrive('K', dos::NetWareDrive{"FS1", "SYS:\tX", dir}), 1) << "no tab in a field";
    EXPECT_EQ(dos::KindOfDrive('H'), dos::DriveKind::Redirected);
    EXPECT_EQ(dos::KindOfDrive('D'), dos::DriveKind::Local);
    EXPECT_EQ(dos::KindOfDrive('C'), dos::DriveKind::Local);
    EXPECT_EQ(dos::KindOfDrive('Q'), dos::DriveKind::None);
    // The current directory goes back to the root when the drive is mapped again.
    EXPECT_EQ(Int21(0x3B00, "G:PUBLIC"), 0);
    EXPECT_EQ(dos::CurrentDirectory('g'), "PUBLIC");
    EXPECT_EQ(dos::MapNetWareDrive('G', g), 0);
    EXPECT_EQ(dos::CurrentDirectory('G'), "");
    EXPECT_EQ(Int21(0x5F04, "g:"), 0);
    EXPECT_EQ(dos::KindOfDrive('G'), dos::DriveKind::None);
    EXPECT_EQ(Int21(0x5F04, "G:"), 15);
    EXPECT_EQ(dos::KindOfDrive('H'), dos::DriveKind::Redirected) << "the redirection stays";
}

TEST_F(DriveTable, FullPaths) {
    EXPECT_EQ(dos::MapNetWareDrive('G', dos::NetWareDrive{"FS1", "SYS:", dir + "/vol"}), 0);
    EXPECT_EQ(Int21(0x3B00, "G:PUBLIC"), 0);
    struct Case {
        const char* path;
        std::string cwd;  // the process's current directory ("" leaves it)
        const char* full;
    } cases[] = {
        {"G:\\A\\B.TXT", "", "G:\\A\\B.TXT"},
        {"g:b.txt", "", "G:\\PUBLIC\\b.txt"},
        {"G:..\\..\\X", "", "G:\\X"},
        {"G:", "", "G:\\PUBLIC"},
        {"D:/Work/./x", "", "D:\\Work\\x"},
        {"\\DATA\\X", "", "C:\\DATA\\X"},
        {"Q:\\X", "", ""},
        {"/tmp/x", "", ""},
        {"", "", ""},
        {"X.TXT", dir + "/vol/Public", "G:\\Public\\X.TXT"},
        {"..\\Y", dir + "/d/Work", "D:\\Y"},
        {"X.TXT", dir, ""},
    };
    for (const Case& c : cases) {
        if (!c.cwd.empty()) {
            ASSERT_EQ(::chdir(c.cwd.c_str()), 0);
        }
        EXPECT_EQ(dos::FullPath(c.path), c.full) << c.path << " in " << c.cwd;
    }
}

}  // namespace
