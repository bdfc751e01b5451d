// The resident copy's state file and the multiplex functions 0 to 5.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "agents/fileact/capture.h"
#include "agents/fileact/resident/resident.h"
#include "agents/fileact/resident/statefile.h"
#include "platform/net/lan.h"
#include "platform/testing/ndslan.h"
#include "platform/testing/sandbox.h"
#include "platform/workstation/workstation.h"

namespace fileact {
namespace {

class Multiplex : public ::testing::Test {
protected:
    recmgr::testing::Sandbox box;
    std::string capture = box.Dir() + "/FILE.DAT";

    void SetUp() override { ASSERT_TRUE(Install()); }

    bool Install(uint8_t id = kDefaultMultiplexId, uint16_t limit = kDefaultSizeLimit) {
        int fd = ::open(capture.c_str(), O_RDWR | O_CREAT, 0644);
        if (fd < 0) return false;
        if (::lseek(fd, 0, SEEK_END) == 0) WriteCaptureHeader(fd, MakeCaptureHeader(std::tm{}));
        ::close(fd);
        ResidentSettings s{};
        std::snprintf(s.captureFile, sizeof s.captureFile, "%s", capture.c_str());
        s.sizeLimit = limit;
        return InstallResident(id, s);
    }
    ResidentState State(uint8_t id = kDefaultMultiplexId) {
        ResidentState s{};
        EXPECT_TRUE(ReadResidentState(id, s));
        return s;
    }
    uint8_t Count() {
        uint8_t c = 0xEE;
        int fd = ::open(capture.c_str(), O_RDONLY);
        EXPECT_EQ(::pread(fd, &c, 1, 0), 1);
        ::close(fd);
        return c;
    }
    void SetCount(uint8_t c) {
        int fd = ::open(capture.c_str(), O_RDWR);
        EXPECT_EQ(::pwrite(fd, &c, 1, 0), 1);
        ::close(fd);
    }
    void SetEnabled(bool on) {
        MappedState m;
        ASSERT_TRUE(MapResidentState(ResidentStateFilePath(kDefaultMultiplexId).c_str(), m));
        SetStateEnabled(m.state, on ? 1 : 0);
        UnmapResidentState(m);
    }
};

TEST_F(Multiplex, InstallationCheckAnswersOnlyTheInstalledIdentifier) {
    MultiplexEntry e[7] = {};
    int count = -1;
    ASSERT_TRUE(MultiplexInstallationCheck(kDefaultMultiplexId, e, 7, count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(e[0].program, kProgramNumber);
    EXPECT_EQ(e[0].version, kResidentVersion);
    std::string ident = e[0].ident;
    ASSERT_EQ(ident.size(), 25u);
    EXPECT_EQ(ident.substr(0, 16), "Velmo FILE TSR\r\n");
    EXPECT_EQ(ident[18], '/');
    EXPECT_EQ(ident.back(), ' ');

    EXPECT_FALSE(MultiplexInstallationCheck(0xC0, e, 7, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(Install()) << "a second copy under the same identifier";
    EXPECT_TRUE(Install(0xC0)) << "another identifier is another copy";

    ResidentState s = State();
    EXPECT_EQ(StateEnabled(&s), 0) << "capture is off after installation";
    EXPECT_EQ(s.sizeLimit, kDefaultSizeLimit);
    EXPECT_STREQ(s.captureHost, capture.c_str());
    EXPECT_EQ(s.netwarePresent, 0);

    struct stat st{};
    ASSERT_EQ(::stat(ResidentStateFilePath(kDefaultMultiplexId).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Multiplex, CaptureOnAndOffKeepTheActiveCount) {
    struct Case {
        const char* what;
        uint8_t count;
        bool enabled;
        bool on;
        int rc;  // 0 or non-zero
        uint8_t countAfter;
        bool enabledAfter;
    } cases[] = {
        {"on while off counts one more", 0, false, true, 0, 1, true},
        {"on while on keeps the count", 3, true, true, 0, 3, true},
        {"on while on with a count of 0 fails", 0, true, true, 1, 0, true},
        {"on at 255 fails and stays off", 255, false, true, 1, 255, false},
        {"off while on counts one less", 2, true, false, 0, 1, false},
        {"off while on never goes below 0", 0, true, false, 0, 0, false},
        {"off while off keeps the count", 2, false, false, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCount(c.count);
        SetEnabled(c.enabled);
        int rc = c.on ? MultiplexCaptureOn(kDefaultMultiplexId) : MultiplexCaptureOff(kDefaultMultiplexId);
        EXPECT_EQ(rc != 0, c.rc != 0);
        EXPECT_EQ(Count(), c.countAfter);
        ResidentState s = State();
        EXPECT_EQ(StateEnabled(&s) != 0, c.enabledAfter);
    }
}

TEST_F(Multiplex, CaptureOnFailsWithoutTheCaptureFile) {
    ASSERT_EQ(::unlink(capture.c_str()), 0);
    EXPECT_NE(MultiplexCaptureOn(kDefaultMultiplexId), 0);
    EXPECT_NE(MultiplexCaptureOff(kDefaultMultiplexId), 0);
    EXPECT_NE(MultiplexCaptureOn(0xC5), 0) << "no copy under that identifier";
    ResidentState s = State();
    EXPECT_EQ(StateEnabled(&s), 0);
}

TEST_F(Multiplex, CountLockIsWaitedForAtMostFiveSeconds) {
    int holder = ::open(capture.c_str(), O_RDWR);
    ASSERT_TRUE(resident::LockRegion(holder, 0, 1, 0));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MultiplexCaptureOn(kDefaultMultiplexId), kDosLockViolation);
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 4.9);
    EXPECT_LT(waited, 8.0);
    EXPECT_EQ(Count(), 0);
    // The failed call left the file unlocked and closed: the next one goes through.
    resident::UnlockRegion(holder, 0, 1);
    ::close(holder);
    EXPECT_EQ(MultiplexCaptureOn(kDefaultMultiplexId), 0);
    EXPECT_EQ(Count(), 1);
}

TEST_F(Multiplex, MasksAndSizeLimitReachTheState) {
    char masks[kMaskSlots][11];
    for (int k = 0; k < kMaskSlots; ++k) std::memset(masks[k], 'A' + k, 11);
    ASSERT_EQ(MultiplexSetMasks(kDefaultMultiplexId, 2, 1, masks), 0);
    ResidentState s = State();
    StateMasks m;
    ASSERT_TRUE(ReadStateMasks(&s, StateSequence(&s), m));
    EXPECT_EQ(m.includeCount, 2);
    EXPECT_EQ(m.excludeCount, 1);
    EXPECT_EQ(m.excludeStart, 2);
    EXPECT_EQ(std::string(m.masks[2], 11), std::string(11, 'C'));
    EXPECT_EQ(StateSequence(&s) % 2, 0u);

    // Counts beyond a list's eight slots are cut to eight.
    ASSERT_EQ(MultiplexSetMasks(kDefaultMultiplexId, 12, 20, masks), 0);
    s = State();
    ASSERT_TRUE(ReadStateMasks(&s, StateSequence(&s), m));
    EXPECT_EQ(m.includeCount, 8);
    EXPECT_EQ(m.excludeCount, 8);
    EXPECT_EQ(m.excludeStart, 8);

    ASSERT_EQ(MultiplexSetMasks(kDefaultMultiplexId, 0, 0, nullptr), 0);
    s = State();
    ASSERT_TRUE(ReadStateMasks(&s, StateSequence(&s), m));
    EXPECT_EQ(m.includeCount + m.excludeCount, 0);

    ASSERT_EQ(MultiplexSetSizeLimit(kDefaultMultiplexId, 200), 0);
    s = State();
    EXPECT_EQ(StateSizeLimit(&s), 200);
    EXPECT_NE(MultiplexSetSizeLimit(0xC1, 200), 0);
}

TEST_F(Multiplex, RemovalMarksMappedCopiesAndDeletesTheState) {
    MappedState seen;
    ASSERT_TRUE(MapResidentState(ResidentStateFilePath(kDefaultMultiplexId).c_str(), seen));
    ASSERT_EQ(MultiplexCaptureOn(kDefaultMultiplexId), 0);
    ASSERT_EQ(MultiplexRemove(kDefaultMultiplexId), 0);
    // A process that mapped the state before sees the copy gone.
    EXPECT_TRUE(StateRemoved(seen.state));
    EXPECT_EQ(StateEnabled(seen.state), 0);
    UnmapResidentState(seen);

    int count = 0;
    EXPECT_FALSE(MultiplexInstallationCheck(kDefaultMultiplexId, nullptr, 0, count));
    EXPECT_NE(::access(ResidentStateFilePath(kDefaultMultiplexId).c_str(), F_OK), 0);
    EXPECT_EQ(MultiplexRemove(kDefaultMultiplexId), -1);
    EXPECT_TRUE(Install()) << "installable again";
}

TEST(PreloadLibrary, LoadedWhenLdPreloadNamesIt) {
    struct Case {
        const char* value;  // nullptr: unset
        bool loaded;
    } cases[] = {
        {nullptr, false},
        {"", false},
        {"libvpelutsr.so", true},
        {"/opt/kuv/lib/libvpelutsr.so", true},
        {"/lib/libother.so:/x/libvpelutsr.so", true},
        {"libother.so libvpelutsr.so", true},
        {"/x/libvpelutsr.so.1", false},
        {"/x/mylibvpelutsr.so", false},
    };
    const char* old = std::getenv("LD_PRELOAD");
    std::string saved = old ? old : "";
    for (const Case& c : cases) {
        if (c.value) ::setenv("LD_PRELOAD", c.value, 1);
        else ::unsetenv("LD_PRELOAD");
        EXPECT_EQ(PreloadLibraryLoaded(), c.loaded) << (c.value ? c.value : "(unset)");
    }
    if (old) ::setenv("LD_PRELOAD", saved.c_str(), 1);
    else ::unsetenv("LD_PRELOAD");
    EXPECT_STREQ(PreloadLibraryName(), "libvpelutsr.so");
    EXPECT_EQ(PreloadLibraryPath("/b/bin/vpelutsr"), "/b/bin/../lib/libvpelutsr.so");
}

TEST(NetWareShell, TablesComeFromTheProfile) {
    recmgr::testing::Sandbox box;
    box.Profile("[drives]\nF=" + box.Dir() + "\n"
                "[netware]\nshell=1\nnode=00001B2C3D4E\nconnection=7\nuser=JSMITH\n"
                "F=FS1/SYS:PUBLIC\nG=FS2/VOL1:APPS\nH=FS1/SYS:HOME\nJ=broken\n");
    ASSERT_TRUE(NetWareShellPresent());
    NetWareShell n;
    ReadNetWareShell(n);
    const uint8_t node[6] = {0x00, 0x00, 0x2C, 0x1B, 0x4E, 0x3D};
    EXPECT_EQ(std::memcmp(n.node, node, 6), 0);
    EXPECT_EQ(n.connection, 7);
    EXPECT_STREQ(n.user, "JSMITH");
    EXPECT_STREQ(n.servers[0], "FS1");
    EXPECT_STREQ(n.servers[1], "FS2");
    EXPECT_EQ(n.drives['F' - 'A'].server, 1);
    EXPECT_EQ(std::string(n.drives['F' - 'A'].path, n.drives['F' - 'A'].pathLength), "SYS:PUBLIC");
    EXPECT_STREQ(n.drives['F' - 'A'].hostRoot, box.Dir().c_str());
    EXPECT_EQ(n.drives['G' - 'A'].server, 2);
    EXPECT_EQ(n.drives['H' - 'A'].server, 1);
    EXPECT_EQ(n.drives['J' - 'A'].server, 0);
    EXPECT_EQ(n.drives['C' - 'A'].server, 0);

    box.Profile("[dos]\nversion=6.22\n");
    EXPECT_FALSE(NetWareShellPresent());
}

// On a described LAN the user is the one the NetWare client shows at the
// station's connection, as every agent's network layer sees it: the bindery
// user, or the directory user as its server shows it.
TEST(NetWareShell, TheUserIsTheOneTheClientShowsAtTheConnection) {
    recmgr::testing::Sandbox box;
    kuvtest::Lan lan(box.Dir() + "/lan");
    kuvtest::AddDirectory(lan);
    lan.Write();
    const struct {
        const char* what;
        std::string profile;
        const char* user;
    } cases[] = {
        {"a bindery user", lan.Profile("00001B000001", "JOE"), "JOE"},
        {"a directory user with a bindery user", kuvtest::DirectoryProfile(lan, "00001B000002", kuvtest::kJohnDoe),
         "JOHN_DOE"},
        {"a directory user without one", kuvtest::DirectoryProfile(lan, "00001B000003", kuvtest::kMary),
         "Mary_Major"},
        {"nobody logged in", lan.Profile("00001B000004", ""), ""},
    };
    for (const auto& c : cases) {
        box.Profile(c.profile);
        lan::ForgetLan();
        ASSERT_TRUE(NetWareShellPresent()) << c.what;
        NetWareShell n;
        ReadNetWareShell(n);
        EXPECT_STREQ(n.user, c.user) << c.what;
    }
}

}  // namespace
}  // namespace fileact
