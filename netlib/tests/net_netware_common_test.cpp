// The operations both NetWare back-ends bind (files, volumes, drives, the
// shell, the servers, the station, logins), against the simulated LAN.
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "netlib/detect.h"
#include "netlib/tests/net_netware_fixture.h"
#include "platform/dos/watch.h"

namespace {

// The common operations alone, as the NetWare fill binds them.
int16_t CommonFill(NetOps& ops) {
    if (!IpxPresent() || NwClientStartup() != 0) return 0;
    netware::FillCommon(ops);
    ops.GetBroadcastMessage = netware::GetBroadcastMessage;  // bound with either back-end's set
    return 1;
}

class NetWareCommon : public NetWareTest {
protected:
    void SetUp() override {
        NetWareTest::SetUp();
        NetSetFill(NET_NETWARE, CommonFill);
        for (const char* d : {"/PUBLIC/SUB", "/DROP", "/SYSTEM"}) ::mkdir((sys + d).c_str(), 0755);
        for (const char* f : {"/PUBLIC/X.TXT", "/DROP/F.TXT", "/SYSTEM/RO.TXT"}) std::ofstream(sys + f) << "x";
        ::chmod((sys + "/SYSTEM/RO.TXT").c_str(), 0444);
        auto& servers = lan->doc["servers"];
        servers[0]["trustees"].push_back({{"path", "SYS:DROP"}, {"object", "JOE"}, {"rights", "W"}});
        // The same directories on FS2 (3.10) and FS3 (2.15), where JOE has no right at all.
        for (const char* fs : {"fs2", "fs3"}) {
            ::mkdir((lan->Volume(fs) + "/sys/DROP").c_str(), 0755);
            std::ofstream(lan->Volume(fs) + "/sys/DROP/F.TXT") << "x";
        }
    }
    // Maps G: to the root of FS1's SYS for the tests below.
    void MapG() {
        ASSERT_EQ(NetMapDrive("G:", "FS1/SYS", ""), 1);
    }
};

TEST_F(NetWareCommon, CheckAccessByRightsAndVersion) {
    const std::string c = ws::DataDir();  // drive C:
    std::ofstream(c + "/LOCAL.TXT") << "x";
    std::ofstream(c + "/RO.TXT") << "x";
    ::chmod((c + "/RO.TXT").c_str(), 0444);
    struct Case {
        const char* server;  // the default server, mapped to G:
        const char* user;
        const char* path;
        int16_t mode;
        int16_t want;
    } cases[] = {
        // Local files: the DOS test alone.
        {"FS1", "JOE", "C:\\LOCAL.TXT", 6, 1},
        {"FS1", "JOE", "C:\\NONE.TXT", 0, 0},
        {"FS1", "JOE", "C:\\RO.TXT", 4, 1},
        {"FS1", "JOE", "C:\\RO.TXT", 2, 0},
        // NetWare 3.11: the rights decide beside the DOS test.
        {"FS1", "JOE", "G:\\PUBLIC\\X.TXT", 0, 1},
        {"FS1", "JOE", "G:\\PUBLIC\\X.TXT", 4, 1},
        {"FS1", "JOE", "G:\\PUBLIC\\X.TXT", 2, 0},
        {"FS1", "JOE", "G:\\PUBLIC\\X.TXT", 6, 0},
        {"FS1", "JOE", "G:\\DROP\\F.TXT", 4, 0},  // write rights only
        {"FS1", "JOE", "G:\\DROP\\F.TXT", 2, 1},
        {"FS1", "JOE", "g:\\drop\\f.txt", 0, 1},
        {"FS1", "JOE", "  G:\\DROP\\F.TXT \t", 2, 1},
        {"FS1", "JOE", "G:\\DROP\\NONE.TXT", 2, 0},
        {"FS1", "ANN", "G:\\SYSTEM\\RO.TXT", 4, 1},
        {"FS1", "ANN", "G:\\SYSTEM\\RO.TXT", 6, 0},  // read-only for DOS whatever the rights
        {"FS1", "", "G:\\PUBLIC\\X.TXT", 4, 0},      // nobody logged in: no rights
        // NetWare 3.10 and 2.15: the DOS test alone.
        {"FS2", "JOE", "G:\\DROP\\F.TXT", 4, 1},
        {"FS2", "JOE", "G:\\DROP\\F.TXT", 6, 1},
        {"FS3", "JOE", "G:\\DROP\\F.TXT", 6, 1},
        {"FS3", "JOE", "G:\\DROP\\NONE.TXT", 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Station(kNodeA, c.user, c.server), 1) << c.server << " " << c.user;
        ASSERT_EQ(NetMapDrive("G:", (std::string(c.server) + "/SYS").c_str(), ""), 1);
        EXPECT_EQ(NetCheckAccess(c.path, c.mode), c.want) << c.server << " " << c.user << " " << c.path << " " << c.mode;
        EXPECT_EQ(NetUnmapDrive("G:"), 1);
    }
}

TEST_F(NetWareCommon, CheckAccessOfPathsThatDoNotFit) {
    // A path cut to 79 characters would name another file that exists.
    std::string dirPart = "G:\\PUBLIC\\";
    std::string shortName(79 - dirPart.size(), 'A');
    std::ofstream(sys + "/PUBLIC/" + shortName) << "x";
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    MapG();
    EXPECT_EQ(NetCheckAccess((dirPart + shortName).c_str(), 4), 1) << "79 characters fit";
    EXPECT_EQ(NetCheckAccess((dirPart + shortName + "B").c_str(), 4), 0);
    EXPECT_EQ(NetCheckAccess((dirPart + shortName + "B").c_str(), 0), 0);
    // The absolute form must fit as well.
    ASSERT_TRUE(Chdir("G:PUBLIC"));
    std::string relative(75, 'A');
    std::ofstream(sys + "/PUBLIC/" + relative) << "x";
    EXPECT_EQ(NetCheckAccess(("G:" + relative).c_str(), 0), 0) << "G:\\PUBLIC\\ and 75 characters";
    // A relative path in a directory of a NetWare drive, and a native path.
    ASSERT_EQ(::chdir((sys + "/DROP").c_str()), 0);
    EXPECT_EQ(NetCheckAccess("F.TXT", 4), 0) << "G:\\DROP\\F.TXT: write rights only";
    EXPECT_EQ(NetCheckAccess("F.TXT", 2), 1);
    EXPECT_EQ(NetCheckAccess((sys + "/DROP/F.TXT").c_str(), 4), 1) << "a native path is no NetWare path";
}

TEST_F(NetWareCommon, VolumeInfo) {
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    ASSERT_EQ(NetMapDrive("G:", "FS1/VOL1", ""), 1);
    ASSERT_EQ(NetMapDrive("H:", "FS1/SYS", ""), 1);
    lan::ResetCounters();
    VolumeInfo a, b;
    std::memset(&a, 0x55, sizeof a);
    std::memset(&b, 0x55, sizeof b);
    ASSERT_EQ(NetGetVolumeInfo("G:", &a), 1);
    ASSERT_EQ(NetGetVolumeInfo("G", &b), 1);
    // G: and G ask the same (the free figures may move meanwhile).
    EXPECT_EQ(a.totalBlocks, b.totalBlocks);
    EXPECT_EQ(a.bytesPerBlock, b.bytesPerBlock);
    EXPECT_STREQ(a.volumeName, b.volumeName);
    EXPECT_EQ(a.bytesPerBlock, 32768) << "64 sectors";
    EXPECT_STREQ(a.volumeName, "VOL1");
    EXPECT_EQ(a.extraWord1, 0);
    EXPECT_EQ(a.extraWord2, 0);
    EXPECT_EQ(a.extraWord3, 0);
    EXPECT_GT(a.totalBlocks, 0u);
    EXPECT_LE(a.usedBlocks, a.totalBlocks);
    ASSERT_EQ(NetGetVolumeInfo("H:\\", &b), 0) << "H:\\ becomes H:\\:\\";
    ASSERT_EQ(NetGetVolumeInfo("H", &b), 1);
    EXPECT_EQ(b.bytesPerBlock, 4096);
    EXPECT_STREQ(b.volumeName, "SYS");
    EXPECT_EQ(NetGetVolumeInfo("C:", &b), 0) << "not a NetWare drive";
    EXPECT_EQ(NetGetVolumeInfo("Q", &b), 0);
    EXPECT_EQ(lan::Counter("temp-handle"), 3);
    EXPECT_EQ(lan::Counter("release-handle"), 3);

    // A NetWare 2 server: the 16-bit figures and the volume's flags.
    ASSERT_EQ(Station(kNodeA, "JOE", "FS3"), 1);
    ASSERT_EQ(NetMapDrive("F:", "FS3/SYS", ""), 1);
    VolumeInfo old;
    std::memset(&old, 0x55, sizeof old);
    ASSERT_EQ(NetGetVolumeInfo("F:", &old), 1);
    EXPECT_EQ(old.bytesPerBlock, 1024);
    EXPECT_EQ(old.extraWord1, 0) << "not cached";
    EXPECT_EQ(old.extraWord2, 1) << "hashed";
    EXPECT_EQ(old.extraWord3, 1) << "removable";
    EXPECT_LE(old.totalBlocks, 0xFFFFu);
    EXPECT_STREQ(old.volumeName, "SYS");
    // Without the usage reply the two flags stay 0, and the record is still filled.
    lan::FailCall("NwVolumeUsage", kNwFailure);
    std::memset(&old, 0x55, sizeof old);
    ASSERT_EQ(NetGetVolumeInfo("F:", &old), 1);
    EXPECT_EQ(old.extraWord1, 0);
    EXPECT_EQ(old.extraWord2, 0);
    EXPECT_EQ(old.extraWord3, 1);
    // A failure after the handle was taken still releases it.
    lan::ResetCounters();
    lan::FailCall("NwVolumeInfoOfHandle", kNwFailure);
    EXPECT_EQ(NetGetVolumeInfo("F:", &old), 0);
    lan::FailCall("NwVolumeNumberOf", kNwFailure);
    EXPECT_EQ(NetGetVolumeInfo("F:", &old), 0);
    EXPECT_EQ(lan::Counter("temp-handle"), 2);
    EXPECT_EQ(lan::Counter("release-handle"), 2);
}

TEST_F(NetWareCommon, FileOwners) {
    struct passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    lan->doc["servers"][0]["owners"] = {{me->pw_name, "JOE"}};
    ASSERT_EQ(Station(kNodeA, "BOB"), 1);
    MapG();
    struct Case {
        const char* path;
        int16_t want;
        const char* owner;
    } cases[] = {
        {"G:\\PUBLIC\\X.TXT", 1, "JOE"}, {"G:\\PUBLIC\\SUB", 1, "JOE"}, {"G:\\PUBLIC\\NONE", 0, "(as it was)"},
        {"G:\\", 0, "(as it was)"},      {"C:\\X", 0, "(as it was)"},
    };
    for (const Case& c : cases) {
        char owner[256] = "(as it was)";
        EXPECT_EQ(NetGetFileOwner(c.path, owner), c.want) << c.path;
        EXPECT_STREQ(owner, c.owner) << c.path;
    }
    // Without a bindery user for the host's owner: the supervisor.
    lan->doc["servers"][0].erase("owners");
    lan::ForgetLan();
    ASSERT_EQ(Station(kNodeA, "BOB"), 1);
    char owner[256] = "";
    EXPECT_EQ(NetGetFileOwner("G:\\PUBLIC\\X.TXT", owner), 1);
    EXPECT_STREQ(owner, "SUPERVISOR");
}

// The same owners with a change watch of the LAN's state and the drive table
// and without, for names as written, in another case and through links; a
// drive another process unmaps or maps is seen at the next look-up.
TEST_F(NetWareCommon, FileOwnersWithAndWithoutWatches) {
    struct passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    lan->doc["servers"][0]["owners"] = {{me->pw_name, "JOE"}};
    ASSERT_EQ(::symlink("X.TXT", (sys + "/PUBLIC/LINK.TXT").c_str()), 0);
    ASSERT_EQ(::symlink("NONE", (sys + "/PUBLIC/GONE.TXT").c_str()), 0);
    ASSERT_EQ(::symlink("SUB", (sys + "/PUBLIC/DIRLINK").c_str()), 0);
    auto elsewhere = [](int (*change)()) {
        pid_t pid = ::fork();
        if (pid == 0) ::_exit(NetInit() == 1 && change() == 1 ? 0 : 1);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    for (int watchFrom : {0, -1}) {
        SCOPED_TRACE(watchFrom < 0 ? "no watch" : "watched");
        dos::WatchFilesFrom(watchFrom);
        ASSERT_EQ(Station(kNodeA, "BOB"), 1);
        MapG();
        struct Case {
            const char* path;
            int16_t want;
            const char* owner;
        } cases[] = {
            {"G:\\PUBLIC\\X.TXT", 1, "JOE"},   {"g:\\public\\x.txt", 1, "JOE"},   {"G:\\PUBLIC\\SUB", 1, "JOE"},
            {"G:\\PUBLIC\\LINK.TXT", 1, "JOE"}, {"G:\\PUBLIC\\DIRLINK", 1, "JOE"}, {"G:\\PUBLIC\\GONE.TXT", 0, "-"},
            {"G:\\PUBLIC\\NONE", 0, "-"},       {"G:\\PUBLIC\\SUB\\..\\X.TXT", 1, "JOE"},
        };
        for (int round = 0; round < 2; ++round)
            for (const Case& c : cases) {
                char owner[256] = "-";
                EXPECT_EQ(NetGetFileOwner(c.path, owner), c.want) << c.path;
                EXPECT_STREQ(owner, c.owner) << c.path;
            }
        char owner[256] = "";
        ASSERT_TRUE(elsewhere([] { return int(NetUnmapDrive("G:")); }));
        EXPECT_EQ(NetGetFileOwner("G:\\PUBLIC\\X.TXT", owner), 0) << "unmapped by another program";
        ASSERT_TRUE(elsewhere([] { return int(NetMapDrive("G:", "FS1/SYS:", "")); }));
        EXPECT_EQ(NetGetFileOwner("G:\\PUBLIC\\X.TXT", owner), 1) << "mapped again by another program";
        EXPECT_EQ(NetUnmapDrive("G:"), 1);
    }
    dos::WatchFilesFrom(dos::kAsksBeforeWatch);
}

TEST_F(NetWareCommon, MapDriveAndItsMapping) {
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    EXPECT_EQ(NetMapDrive("", "FS1/SYS:PUBLIC", ""), 1) << "no device: nothing to map";
    ASSERT_EQ(NetMapDrive("G:", "FS1/SYS:PUBLIC", "ROOT"), 1);
    EXPECT_EQ(Mapping("G:"), "FS1/SYS") << "rooted at the volume whatever the options";
    EXPECT_EQ(dos::HostPath("G:\\"), sys);
    EXPECT_EQ(dos::HostPath("G:X.TXT"), sys + "/PUBLIC/X.TXT") << "PUBLIC is the current directory";
    EXPECT_EQ(Mapping("g:"), "") << "a lower-case letter names no drive";
    EXPECT_EQ(NetMapDrive("G:", "FS1/SYS", ""), 0) << "in use";
    EXPECT_EQ(NetMapDrive("C:", "FS1/SYS", ""), 0) << "a local drive";
    EXPECT_EQ(NetMapDrive("[:", "FS1/SYS", ""), 0) << "no such drive";
    EXPECT_EQ(NetMapDrive("H:", "FS2/SYS", ""), 0) << "not attached";
    EXPECT_EQ(NetMapDrive("H:", "FS1/DATA", ""), 0) << "no such volume";
    ASSERT_EQ(NetMapDrive("h", "fs1/vol1:", ""), 1) << "a letter alone, and lower case";
    EXPECT_EQ(Mapping("H:"), "FS1/VOL1");
    // A root below the volume's.
    ASSERT_EQ(NwMapDriveBase('K' - 0x40, 1, 0, "SYS:PUBLIC\\SUB", 0), 0);
    EXPECT_EQ(Mapping("K:"), "FS1/SYS/PUBLIC/SUB");
    char cut[8] = "#######";
    ASSERT_EQ(NetGetDriveMapping("K:", cut, 5), 1);
    EXPECT_STREQ(cut, "FS1/") << "cut to the size given";
    EXPECT_EQ(cut[6], '#');

    // Seen from another program, which cancels it with the redirector's cancel.
    pid_t pid = ::fork();
    if (pid == 0) {
        char out[260];
        bool seen = NetInit() == 1 && NetGetDriveMapping("G:", out, int16_t(sizeof out)) == 1 &&
                    std::strcmp(out, "FS1/SYS") == 0 && dos::HostPath("G:X.TXT") == sys + "/PUBLIC/X.TXT";
        ::_exit(seen && NetUnmapDrive("G:") == 1 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Mapping("G:"), "");
    EXPECT_EQ(dos::HostPath("G:\\"), "");
    EXPECT_EQ(NetUnmapDrive("G:"), 0);
}

TEST_F(NetWareCommon, AMappingWhoseDirectoryCannotBeReachedIsUndone) {
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    for (const char* device : {"G:", "g:", "g"}) {
        EXPECT_EQ(NetMapDrive(device, "FS1/SYS:NOPE", ""), 0) << device;
        EXPECT_EQ(Mapping("G:"), "") << device << ": not left mapped";
        EXPECT_EQ(dos::KindOfDrive('G'), dos::DriveKind::None) << device;
    }
}

TEST_F(NetWareCommon, AnswersOfTheDriveCallsAreAllTested) {
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    // Any failing answer fails the mapping, and nothing is mapped.
    for (const char* call : {"NwDriveState", "NwSplitServerPath", "NwMapDriveBase"}) {
        lan::FailCall(call, kNwInvalidParameter);
        EXPECT_EQ(NetMapDrive("G:", "FS1/SYS:PUBLIC", ""), 0) << call;
        EXPECT_EQ(dos::KindOfDrive('G'), dos::DriveKind::None) << call;
    }
    EXPECT_EQ(NetMapDrive("G:", "FS1/SYS:PUBLIC", ""), 1);
    lan::FailCall("NwServerNameOfConnection", kNwInvalidConnection);
    char out[64] = "#";
    EXPECT_EQ(NetGetDriveMapping("G:", out, int16_t(sizeof out)), 0);
    EXPECT_STREQ(out, "") << "emptied first";
}

TEST_F(NetWareCommon, NetworkNameForms) {
    struct Case {
        const char* version;
        int16_t size;
        const char* name;
    } cases[] = {
        {"3.26", 128, "NetWare Shell v3.26"},
        {"4.0", 128, "NetWare Shell v4.00"},
        {"3.26A", 128, "NetWare Shell v3.26 Rev. A"},
        {"3.26", 19, "NetWare Shell v3.2"},  // a text that fills the buffer: size - 1 and a NUL
        {"3.26", 20, "NetWare Shell v3.26"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Station(kNodeA, "JOE", "FS1", std::string("version=") + c.version + "\n"), 1);
        char out[130];
        std::memset(out, '#', sizeof out);
        ASSERT_EQ(netware::GetNetworkName(out, c.size), 1);
        EXPECT_STREQ(out, c.name) << c.version << " " << c.size;
        EXPECT_EQ(out[c.size], '#') << "nothing beyond the buffer";
    }
    char cached[128];
    NetGetNetworkName(cached, sizeof cached);
    EXPECT_STREQ(cached, "NetWare Shell v3.26");
    lan::FailCall("NwShellVersion", kNwShellNotLoaded);
    char out[32] = "#";
    EXPECT_EQ(netware::GetNetworkName(out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}

TEST_F(NetWareCommon, ServerAndStationOfTheDefaultConnection) {
    ASSERT_EQ(Station("00001b1234ab", "JOE"), 1);
    EXPECT_STREQ(NetGetServerName(), "FS1");
    EXPECT_STREQ(NetGetStationName(), "00001B1234AB") << "upper-case hexadecimal digits";
    char out[8];
    std::memset(out, '#', sizeof out);
    ASSERT_EQ(netware::GetStationName(out, 5), 1);
    EXPECT_STREQ(out, "0000");
    ASSERT_EQ(netware::GetServerName(out, 3), 1);
    EXPECT_STREQ(out, "FS");
    lan::FailCall("NwConnectionAddress", kNwFailure);
    EXPECT_EQ(netware::GetStationName(out, sizeof out), 0);
    lan::FailCall("NWGetDefaultConnectionID", kNwInvalidConnection);
    EXPECT_EQ(netware::GetServerName(out, sizeof out), 0);
}

TEST_F(NetWareCommon, BroadcastMessagesAreCutToTheBuffer) {
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    uint16_t conn = 0, number = 0;
    ASSERT_EQ(NWGetDefaultConnectionID(&conn), 0);
    ASSERT_EQ(NwConnectionNumber(conn, &number), 0);
    uint8_t st[2];
    const uint16_t list[1] = {number};
    ASSERT_EQ(NwBroadcastToConnections(conn, "From ANN[2]: lunch at noon", 1, list, st), 0);
    ASSERT_EQ(NwBroadcastToConnections(conn, "second", 1, list, st), 0);
    char out[16];
    std::memset(out, '#', sizeof out);
    ASSERT_EQ(NetGetBroadcastMessage("FS1", out, 10), 1);
    EXPECT_STREQ(out, "From ANN[");
    EXPECT_EQ(out[10], '#');
    char whole[256];
    ASSERT_EQ(NetGetBroadcastMessage("fs1", whole), 1);
    EXPECT_STREQ(whole, "second");
    EXPECT_EQ(NetGetBroadcastMessage("FS1", whole), 0) << "none waits";
    EXPECT_EQ(NetGetBroadcastMessage("FS2", whole), 0) << "not attached";
}

TEST_F(NetWareCommon, LoginAndLogout) {
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    lan::ResetCounters();
    struct Case {
        const char* server;
        const char* user;
        const char* password;
        int16_t want;
        bool attachedAfter;
    } cases[] = {
        {" fs2 ", "JOE", "FS2PW", 1, true},   // a new connection
        {"FS2", "JOE", "WRONG", 0, true},     // through the one there; it stays
        {"FS2", "JOE", "fs2pw", 1, true},
        {"FS3", "JOE", "X", 0, false},        // a new connection that goes again
        {"FS3", "NOBODY", "", 0, false},
        {"FS9", "JOE", "", 0, false},         // no such server
        {"FS1", "ANN", "annpw", 1, true},     // the default server: already attached
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NetServerLogin(c.server, c.user, c.password), c.want) << c.server << " " << c.user;
        uint16_t conn = 0;
        std::string name = c.server;
        Trim(name.data());
        EXPECT_EQ(NWGetConnectionHandle(name.c_str(), 0, &conn, nullptr) == 0, c.attachedAfter) << c.server;
    }
    EXPECT_EQ(lan::Counter("attach"), 3);
    EXPECT_EQ(lan::Counter("detach"), 2) << "the failed FS3 logins";
    char fs2[] = "fs2";
    EXPECT_EQ(NetServerLogout(fs2), 1);
    EXPECT_STREQ(fs2, "fs2") << "the caller's text";
    EXPECT_EQ(NetServerLogout("FS2"), 0) << "no connection left";
    EXPECT_EQ(lan::Counter("attach"), lan::Counter("detach"));
    // A logout that fails still detaches.
    ASSERT_EQ(NetServerLogin("FS2", "JOE", "FS2PW"), 1);
    lan::FailCall("NwLogoutServer", kNwFailure);
    EXPECT_EQ(NetServerLogout("FS2"), 0);
    uint16_t conn = 0;
    EXPECT_NE(NWGetConnectionHandle("FS2", 0, &conn, nullptr), 0);
    EXPECT_EQ(lan::Counter("attach"), lan::Counter("detach"));
}

}  // namespace
