// The redirector's interrupt 21h services and their DOS errors.
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/workstation/workstation.h"

namespace {

class RedirectorCalls : public ::testing::Test {
protected:
    std::string dir, oldRuntime;
    void SetUp() override {
        oldRuntime = dos::ProcessEnv("XDG_RUNTIME_DIR");
        char tmpl[] = "/tmp/kuvredirXXXXXX";
        dir = ::mkdtemp(tmpl);
        ::mkdir((dir + "/run").c_str(), 0700);
        ::mkdir((dir + "/vol").c_str(), 0755);
        ::mkdir((dir + "/vol/Apps").c_str(), 0755);
        ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
        ws::LoadProfileText("[drives]\nD=" + dir + "\n[shares]\nSRV\\VOL=" + dir + "/vol\n");
    }
    void TearDown() override {
        ws::ResetProfile();
        if (oldRuntime.empty()) ::unsetenv("XDG_RUNTIME_DIR");
        else ::setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // 0 for success, else the DOS error.
    int Redirect(const char* device, const char* network, uint8_t type) {
        char dev[16], net[130] = {};
        std::snprintf(dev, sizeof dev, "%s", device);
        std::snprintf(net, sizeof net - 1, "%s", network);
        dos::Regs r;
        r.ax = 0x5F03;
        r.setBl(type);
        r.ptr = dev;
        r.ptr2 = net;
        dos::Int86(0x21, r);
        return r.carry ? r.ax : 0;
    }
    int Cancel(const char* device) {
        char dev[16];
        std::snprintf(dev, sizeof dev, "%s", device);
        dos::Regs r;
        r.ax = 0x5F04;
        r.ptr = dev;
        dos::Int86(0x21, r);
        return r.carry ? r.ax : 0;
    }
};

TEST_F(RedirectorCalls, RedirectErrors) {
    struct Case {
        const char* device;
        const char* network;
        uint8_t type;
        int want;
    } cases[] = {
        {"G:", "\\\\SRV\\VOL", 4, 0},
        {"G:", "\\\\SRV\\VOL", 4, 85},        // already redirected
        {"h:", "\\\\srv\\vol\\apps", 4, 0},
        {"I:", "\\\\SRV\\VOL\\NONE", 4, 3},   // no such directory
        {"I:", "\\\\SRV\\OTHER", 4, 67},      // no such share
        {"I:", "\\\\SRV", 4, 67},
        {"I:", "SRV\\VOL", 4, 67},
        {"I:", "\\\\\\SRV\\VOL", 4, 67},
        {"C:", "\\\\SRV\\VOL", 4, 85},        // local drives
        {"D:", "\\\\SRV\\VOL", 4, 85},
        {"IJ", "\\\\SRV\\VOL", 4, 15},
        {"LPT2", "\\\\SRV\\LASER", 3, 0},
        {"LPT0", "\\\\SRV\\LASER", 3, 15},
        {"I:", "\\\\SRV\\VOL", 5, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Redirect(c.device, c.network, c.type), c.want) << c.device << " " << c.network;

    // The list in the order made, ended by error 18.
    const char* want[][3] = {{"G:", "\\\\SRV\\VOL", "4"}, {"H:", "\\\\srv\\vol\\apps", "4"},
                             {"LPT2", "\\\\SRV\\LASER", "3"}};
    for (uint16_t i = 0; i <= 3; ++i) {
        char local[16] = {}, network[128] = {};
        dos::Regs r;
        r.ax = 0x5F02;
        r.bx = i;
        r.ptr = local;
        r.ptr2 = network;
        dos::Int86(0x21, r);
        if (i == 3) {
            EXPECT_TRUE(r.carry);
            EXPECT_EQ(r.ax, 18);
            break;
        }
        ASSERT_FALSE(r.carry) << i;
        EXPECT_STREQ(local, want[i][0]);
        EXPECT_STREQ(network, want[i][1]);
        EXPECT_EQ(r.bl(), std::atoi(want[i][2]));
    }
    EXPECT_EQ(dos::HostPath("H:\\X"), dir + "/vol/Apps/X");
    EXPECT_EQ(dos::DriveRoot('g'), dir + "/vol");

    EXPECT_EQ(Cancel("g:"), 0);
    EXPECT_EQ(Cancel("G:"), 15);
    EXPECT_EQ(Cancel("LPT2"), 0);
    EXPECT_EQ(dos::DriveRoot('G'), "");
}

// ".." stays at a redirected drive's root, the directory the redirection names,
// and inside a network name at its share; so does a drive's current directory.
TEST_F(RedirectorCalls, DotDotStaysAtTheRoot) {
    ::mkdir((dir + "/sub").c_str(), 0755);
    ::mkdir((dir + "/vol/Apps/Bin").c_str(), 0755);
    struct Redirection {
        const char* device;
        const char* network;
        int want;
        std::string root;
    } redirections[] = {
        {"H:", "\\\\SRV\\VOL\\APPS", 0, dir + "/vol/Apps"},
        {"I:", "\\\\SRV\\VOL\\..\\..", 0, dir + "/vol"},
        {"J:", "\\\\SRV\\VOL\\NONE\\..\\APPS\\.\\BIN", 0, dir + "/vol/Apps/Bin"},
        {"K:", "\\\\SRV\\VOL\\APPS\\..\\NONE", 3, ""},
    };
    for (const Redirection& r : redirections) {
        EXPECT_EQ(Redirect(r.device, r.network, 4), r.want) << r.network;
        EXPECT_EQ(dos::DriveRoot(r.device[0]), r.root) << r.network;
    }
    auto changeDir = [](const char* path) {
        char text[64];
        std::snprintf(text, sizeof text, "%s", path);
        dos::Regs r;
        r.ax = 0x3B00;
        r.ptr = text;
        dos::Int86(0x21, r);
        return r.carry ? r.ax : 0;
    };
    EXPECT_EQ(changeDir("D:\\SUB"), 0);
    EXPECT_EQ(changeDir("H:\\BIN"), 0);
    struct Case {
        const char* dos;
        std::string want;
    } cases[] = {
        {"H:\\..\\..\\X", dir + "/vol/Apps/X"},
        {"h:\\bin\\..\\..\\..\\bin", dir + "/vol/Apps/Bin"},
        {"I:\\..\\APPS", dir + "/vol/Apps"},
        {"J:\\..", dir + "/vol/Apps/Bin"},
        {"D:..\\..\\..\\X", dir + "/X"},          // from the current directory D:\SUB
        {"D:X", dir + "/sub/X"},
        {"H:..\\..\\APPS", dir + "/vol/Apps/APPS"},  // from H:\BIN
    };
    for (const Case& c : cases) EXPECT_EQ(dos::HostPath(c.dos), c.want) << c.dos;
    EXPECT_EQ(changeDir("H:\\..\\..\\.."), 0);
    EXPECT_EQ(dos::HostPath("H:X"), dir + "/vol/Apps/X");
}

// Redirections are kept in the runtime directory: one that is not the user's
// own holds none, and none can be made or cancelled there (access denied).
TEST_F(RedirectorCalls, ARuntimeDirectoryNotTheUsersOwnHoldsNoRedirections) {
    ASSERT_EQ(Redirect("G:", "\\\\SRV\\VOL", 4), 0);
    const std::string kuv = dir + "/run/kuv", real = dir + "/run/real";
    ASSERT_EQ(::rename(kuv.c_str(), real.c_str()), 0);
    ASSERT_EQ(::symlink("real", kuv.c_str()), 0);
    EXPECT_EQ(dos::DriveRoot('G'), "");
    EXPECT_EQ(Redirect("H:", "\\\\SRV\\VOL", 4), 5);
    EXPECT_EQ(Cancel("G:"), 5);
    ASSERT_EQ(::unlink(kuv.c_str()), 0);
    ASSERT_EQ(::rename(real.c_str(), kuv.c_str()), 0);
    EXPECT_EQ(dos::DriveRoot('G'), dir + "/vol");
    EXPECT_EQ(dos::DriveRoot('H'), "");
}

}  // namespace
