// Redirections that a network client makes with the share's host directory,
// and the free-space query (interrupt 21h, 36h).
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <utility>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/testing/tempdir.h"
#include "platform/workstation/workstation.h"

namespace {

class ShareRedirection : public ::testing::Test {
protected:
    kuvtest::TempDir tmp{"kuvshare"};
    std::string dir = tmp.path();
    std::string oldRuntime, oldData, oldCwd;

    void SetUp() override {
        oldRuntime = dos::ProcessEnv("XDG_RUNTIME_DIR");
        oldData = dos::ProcessEnv("XDG_DATA_HOME");
        char cwd[4096];
        oldCwd = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        ::mkdir((dir + "/run").c_str(), 0700);
        for (const char* d : {"/apps", "/apps/Dist", "/apps/Dist/Sub", "/local", "/same"})
            ::mkdir((dir + d).c_str(), 0755);
        ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);  // C:
        // The profile's share of the same name points elsewhere: the client's host directory wins.
        ws::LoadProfileText("[drives]\nD=" + dir + "/local\n[shares]\nSRV1\\APPS=" + dir + "/same\n");
    }
    void TearDown() override {
        ws::ResetProfile();
        EXPECT_EQ(::chdir(oldCwd.c_str()), 0);
        for (auto [name, value] : {std::pair{"XDG_RUNTIME_DIR", &oldRuntime}, std::pair{"XDG_DATA_HOME", &oldData}}) {
            if (value->empty()) ::unsetenv(name);
            else ::setenv(name, value->c_str(), 1);
        }
    }
    // The redirection list as "DEVICE NETWORK TYPE" lines.
    std::string List() {
        std::string out;
        for (uint16_t i = 0;; ++i) {
            char local[16] = {}, network[128] = {};
            dos::Regs r;
            r.ax = 0x5F02;
            r.bx = i;
            r.ptr = local;
            r.ptr2 = network;
            dos::Int86(0x21, r);
            if (r.carry) return r.ax == 18 ? out : out + "(error " + std::to_string(r.ax) + ")";
            out += std::string(local) + " " + network + " " + std::to_string(r.bl()) + "\n";
        }
    }
    int Call(uint16_t ax, const char* text) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "%s", text);
        dos::Regs r;
        r.ax = ax;
        r.ptr = buffer;
        dos::Int86(0x21, r);
        return r.carry ? r.ax : 0;
    }
    dos::Regs FreeSpace(uint8_t drive) {
        dos::Regs r;
        r.ax = 0x3600;
        r.dx = drive;
        dos::Int86(0x21, r);
        return r;
    }
};

TEST_F(ShareRedirection, ErrorsOfARedirectionToAShare) {
    const std::string apps = dir + "/apps";
    struct Case {
        const char* device;
        int type;
        std::string network, host;
        int want;
    } cases[] = {
        {"G:", 4, "\\\\SRV1\\APPS", apps, 0},
        {"g:", 4, "\\\\SRV1\\APPS", apps, 85},             // in use
        {"H:", 4, "\\\\SRV1\\APPS\\DIST", apps, 0},         // a directory below the share
        {"I:", 4, "\\\\SRV1\\APPS\\NONE", apps, 3},
        {"I:", 4, "\\\\SRV1\\APPS", dir + "/nowhere", 67},  // the share's directory is gone
        {"I:", 4, "\\\\SRV1\\APPS", "", 67},
        {"I:", 4, "\\\\SRV1", apps, 67},
        {"I:", 4, "SRV1\\APPS", apps, 67},
        {"I:", 4, "\\\\SRV1\\AP\tPS", apps, 1},             // would break the table's line
        {"I:", 4, "\\\\SRV1\\APPS", apps + "\n", 1},
        {"C:", 4, "\\\\SRV1\\APPS", apps, 85},             // local drives
        {"D:", 4, "\\\\SRV1\\APPS", apps, 85},
        {"IJ", 4, "\\\\SRV1\\APPS", apps, 15},
        {"LPT1", 4, "\\\\SRV1\\APPS", apps, 15},
        {"LPT1", 3, "\\\\SRV1\\LASER", "", 0},
        {"I:", 3, "\\\\SRV1\\LASER", "", 15},
        {"I:", 5, "\\\\SRV1\\APPS", apps, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos::RedirectToShare(c.device, c.type, c.network, c.host), c.want) << c.device << " " << c.network;
    EXPECT_EQ(List(), "G: \\\\SRV1\\APPS 4\nH: \\\\SRV1\\APPS\\DIST 4\nLPT1 \\\\SRV1\\LASER 3\n");
    // A drive redirected by 5F03h is in use for the client too.
    char dev[] = "J:", net[] = "\\\\SRV1\\APPS\0";
    dos::Regs r;
    r.ax = 0x5F03;
    r.setBl(4);
    r.ptr = dev;
    r.ptr2 = net;
    dos::Int86(0x21, r);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(dos::RedirectToShare("J:", 4, "\\\\SRV1\\APPS", apps), 85);
    EXPECT_EQ(dos::DriveRoot('J'), dir + "/same") << "5F03h resolves through the profile";
}

TEST_F(ShareRedirection, TheDriveResolvesBelowTheSharesHostDirectory) {
    ASSERT_EQ(dos::RedirectToShare("G:", 4, "\\\\SRV1\\APPS", dir + "/apps"), 0);
    EXPECT_EQ(dos::KindOfDrive('G'), dos::DriveKind::Redirected);
    EXPECT_EQ(dos::DriveRoot('G'), dir + "/apps");
    EXPECT_EQ(dos::HostPath("G:\\DIST\\SUB\\X.BAT"), dir + "/apps/Dist/Sub/X.BAT");
    EXPECT_EQ(dos::HostPath("G:\\..\\..\\X"), dir + "/apps/X") << "\"..\" stays at the share";
    // chdir on the drive, and the paths relative to it.
    EXPECT_EQ(Call(0x3B00, "G:DIST\\SUB"), 0);
    EXPECT_EQ(dos::CurrentDirectory('G'), "DIST\\SUB");
    EXPECT_EQ(dos::HostPath("G:X.BAT"), dir + "/apps/Dist/Sub/X.BAT");
    EXPECT_EQ(Call(0x3B00, "G:NONE"), 3);
    // A second program sees it (the table is read afresh), the cancel removes it.
    pid_t pid = ::fork();
    if (pid == 0) std::_Exit(dos::DriveRoot('G') == dir + "/apps" ? 0 : 1);
    int status = -1;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Call(0x5F04, "g:"), 0);
    EXPECT_EQ(dos::DriveRoot('G'), "");
    EXPECT_EQ(dos::CurrentDirectory('G'), "");
    EXPECT_EQ(List(), "");
}

TEST_F(ShareRedirection, FreeSpaceOfADrive) {
    ASSERT_EQ(dos::RedirectToShare("G:", 4, "\\\\SRV1\\APPS", dir + "/apps"), 0);
    struct statvfs st{};
    ASSERT_EQ(::statvfs((dir + "/apps").c_str(), &st), 0);
    const uint64_t total = uint64_t(st.f_blocks) * st.f_frsize;
    uint32_t sectors = 1;
    while (sectors < 64 && total / (sectors * 512ull) > 0xFFFF) sectors *= 2;
    const uint64_t clusters = std::min<uint64_t>(total / (sectors * 512ull), 0xFFFF);

    for (uint8_t drive : {uint8_t(7), uint8_t(3), uint8_t(4)}) {  // G:, C: and D:, all on the one host file system
        dos::Regs r = FreeSpace(drive);
        EXPECT_EQ(r.ax, sectors) << int(drive);
        EXPECT_EQ(r.cx, 512) << int(drive);
        EXPECT_EQ(r.dx, clusters) << int(drive);
        EXPECT_LE(r.bx, r.dx) << int(drive);
    }
    // The current drive: the one whose directory holds the current directory.
    ASSERT_EQ(::chdir((dir + "/local").c_str()), 0);
    EXPECT_EQ(FreeSpace(0).ax, sectors);
    EXPECT_EQ(FreeSpace(0).dx, clusters);
    ASSERT_EQ(::chdir("/"), 0);
    // Drives that are not there.
    for (uint8_t drive : {uint8_t(0), uint8_t(8), uint8_t(27), uint8_t(255)})
        EXPECT_EQ(FreeSpace(drive).ax, 0xFFFF) << int(drive);
    ::rmdir((dir + "/apps/Dist/Sub").c_str());
    ::rmdir((dir + "/apps/Dist").c_str());
    ::rmdir((dir + "/apps").c_str());
    EXPECT_EQ(FreeSpace(7).ax, 0xFFFF) << "the share's directory is gone";
}

}  // namespace
