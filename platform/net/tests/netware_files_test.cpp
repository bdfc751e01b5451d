// The NetWare client's paths, rights, directory handles, volumes and drive
// mappings over the simulated LAN.
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/net/tests/nw_fixture.h"

namespace {

class Files : public NwTest {
protected:
    std::string sys = lan.Volume("fs1/sys");
    void SetUp() override {
        NwTest::SetUp();
        for (const char* d : {"/PUBLIC/SUB", "/PUBLIC/Locked", "/DROP"}) ::mkdir((sys + d).c_str(), 0755);
        std::ofstream(sys + "/PUBLIC/X.TXT") << "x";
        std::ofstream(sys + "/PUBLIC/SUB/Y.TXT") << "y";
        auto& t = lan.doc["servers"][0]["trustees"];
        t.push_back({{"path", "SYS:PUBLIC\\LOCKED"}, {"object", "EVERYONE"}, {"rights", ""}});
        t.push_back({{"path", "SYS:DROP"}, {"object", "JOE"}, {"rights", "W"}});
        t.push_back({{"path", "SYS:PUBLIC/SUB"}, {"object", "STAFF"}, {"rights", "RWF"}});
        t.push_back({{"path", "VOL1:"}, {"object", "ANN"}, {"rights", "S"}});
    }
    std::string Split(const char* path, uint16_t* conn = nullptr) {
        char out[256] = "#";
        uint16_t c = 0;
        uint8_t handle = 9;
        uint16_t code = NwSplitNetWarePath(path, &c, &handle, out);
        if (code) return "error " + std::to_string(code);
        EXPECT_EQ(handle, 0);
        if (conn) *conn = c;
        return out;
    }
    uint16_t Rights(const char* path) {
        uint16_t r = 0xDEAD;
        uint16_t code = NwRightsOfPath(Default(), 0, path, &r);
        return code ? uint16_t(0xE000 | (code & 0xFF)) : r;
    }
    void Chdir(const char* path, bool ok = true) {
        char text[64];
        std::snprintf(text, sizeof text, "%s", path);
        dos::Regs r;
        r.ax = 0x3B00;
        r.ptr = text;
        dos::Int86(0x21, r);
        EXPECT_EQ(!r.carry, ok) << path;
    }
    // The devices of the redirection list (5F02h).
    std::vector<std::string> Listed() {
        std::vector<std::string> out;
        for (uint16_t i = 0;; ++i) {
            char local[16], remote[128];
            dos::Regs r;
            r.ax = 0x5F02;
            r.bx = i;
            r.ptr = local;
            r.ptr2 = remote;
            dos::Int86(0x21, r);
            if (r.carry) return out;
            out.push_back(local);
        }
    }
};

TEST_F(Files, MappedDrivesResolveAndCancel) {
    ASSERT_EQ(Workstation(kNodeA, "JOE", "FS1", "[shares]\nFS9\\DOC=" + dir + "\n"), 0);
    char server[48] = "#", volume[16] = "#", path[256] = "#";
    uint16_t conn = 9;
    ASSERT_EQ(NwSplitServerPath("FS1/SYS:PUBLIC", server, &conn, volume, path), 0);
    EXPECT_STREQ(server, "FS1");
    EXPECT_EQ(conn, 1);
    EXPECT_STREQ(volume, "SYS");
    EXPECT_STREQ(path, "PUBLIC");
    ASSERT_EQ(NwSplitServerPath("FS1\\VOL1", server, &conn, volume, path), 0);
    EXPECT_STREQ(volume, "VOL1");
    EXPECT_STREQ(path, "");
    EXPECT_EQ(NwSplitServerPath("FS2/SYS:APPS\\X", server, &conn, volume, path), kNwNotAttached);
    EXPECT_STREQ(server, "FS2");
    EXPECT_EQ(conn, 0);
    EXPECT_STREQ(path, "APPS\\X");
    EXPECT_EQ(NwSplitServerPath("FS1", server, &conn, volume, path), kNwInvalidPath);
    // A volume without a server is one of the default connection's server.
    conn = 9;
    ASSERT_EQ(NwSplitServerPath("VOL1:DOCS", server, &conn, volume, path), 0);
    EXPECT_STREQ(server, "FS1");
    EXPECT_EQ(conn, 1);
    EXPECT_STREQ(volume, "VOL1");
    EXPECT_STREQ(path, "DOCS");

    ASSERT_EQ(NwMapDriveBase('G' - 0x40, 1, 0, "SYS:", 0), 0);
    EXPECT_EQ(dos::HostPath("G:\\PUBLIC\\X.TXT"), sys + "/PUBLIC/X.TXT");
    EXPECT_EQ(dos::HostPath("g:\\public\\sub\\y.txt"), sys + "/PUBLIC/SUB/Y.TXT");
    uint16_t status = 0, drive = 0;
    char root[128] = "#", relative[128] = "#", full[256] = "#";
    ASSERT_EQ(NwDriveState('G' - 0x40, 0, &status, &drive, root, relative, full), 0);
    EXPECT_EQ(status, kNwDriveNetWare);
    EXPECT_EQ(drive, 1);
    EXPECT_STREQ(root, "SYS:");
    EXPECT_STREQ(relative, "");
    Chdir("G:PUBLIC");
    Chdir("G:SUB");
    EXPECT_EQ(dos::HostPath("G:Y.TXT"), sys + "/PUBLIC/SUB/Y.TXT");
    ASSERT_EQ(NwDriveState('G' - 0x40, 0, &status, &drive, root, relative, full), 0);
    EXPECT_STREQ(relative, "PUBLIC\\SUB");
    EXPECT_STREQ(full, "SYS:PUBLIC\\SUB");
    Chdir("G:\\NOPE", false);
    // Another program sees it; the redirection list does not show it.
    pid_t pid = ::fork();
    if (pid == 0) {
        uint16_t s = 0;
        bool ok = NwClientStartup() == 0 && NwDriveState('G' - 0x40, 0, &s, nullptr, nullptr, nullptr, nullptr) == 0 &&
                  s == kNwDriveNetWare && dos::HostPath("G:Y.TXT") == sys + "/PUBLIC/SUB/Y.TXT";
        ::_exit(ok ? 0 : 1);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    EXPECT_TRUE(Listed().empty());
    // A DOS redirection beside it is listed, and its drive is no NetWare drive.
    char dev[] = "H:", remote[] = "\\\\FS9\\DOC\0";
    dos::Regs r;
    r.ax = 0x5F03;
    r.setBl(4);
    r.ptr = dev;
    r.ptr2 = remote;
    dos::Int86(0x21, r);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(Listed(), std::vector<std::string>{"H:"});
    ASSERT_EQ(NwDriveState('H' - 0x40, 0, &status, &drive, root, nullptr, nullptr), 0);
    EXPECT_EQ(status, kNwDriveRedirected);
    EXPECT_STREQ(root, "");
    EXPECT_EQ(NwMapDriveBase('H' - 0x40, 1, 0, "SYS:", 0), kNwFailure) << "a redirected drive is not taken";
    EXPECT_EQ(NwMapDriveBase('C' - 0x40, 1, 0, "SYS:", 0), kNwFailure) << "nor a local one";
    ASSERT_EQ(NwDriveState('C' - 0x40, 0, &status, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(status, kNwDriveLocal);
    ASSERT_EQ(NwDriveState('Q' - 0x40, 0, &status, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(NwDriveState('g' - 0x40, 0, &status, nullptr, nullptr, nullptr, nullptr), kNwInvalidDrive);
    EXPECT_EQ(NwDriveState(0, 0, &status, nullptr, nullptr, nullptr, nullptr), kNwInvalidDrive);
    // The cancel of the redirector (5F04h) removes it.
    char g[] = "g:";
    dos::Regs cancel;
    cancel.ax = 0x5F04;
    cancel.ptr = g;
    dos::Int86(0x21, cancel);
    EXPECT_FALSE(cancel.carry);
    ASSERT_EQ(NwDriveState('G' - 0x40, 0, &status, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dos::HostPath("G:\\PUBLIC"), "");
    // A mapping to a directory of the volume, and of one that is not there.
    ASSERT_EQ(NwMapDriveBase('K' - 0x40, 1, 0, "sys:public\\sub", 0), 0);
    EXPECT_EQ(dos::HostPath("K:\\Y.TXT"), sys + "/PUBLIC/SUB/Y.TXT");
    ASSERT_EQ(NwDriveState('K' - 0x40, 0, &status, nullptr, root, nullptr, nullptr), 0);
    EXPECT_STREQ(root, "SYS:public\\sub");
    EXPECT_EQ(NwMapDriveBase('L' - 0x40, 1, 0, "SYS:NOPE", 0), kNwInvalidPath);
    EXPECT_EQ(NwMapDriveBase('L' - 0x40, 1, 0, "DATA:", 0), kNwInvalidPath);
    EXPECT_EQ(NwMapDriveBase('L' - 0x40, 4, 0, "SYS:", 0), kNwInvalidConnection);
    EXPECT_EQ(NwMapDriveBase(27, 1, 0, "SYS:", 0), kNwInvalidDrive);
}

TEST_F(Files, PathsSplitIntoVolumeForm) {
    ASSERT_EQ(Workstation(kNodeA, "JOE"), 0);
    ASSERT_EQ(NwMapDriveBase('G' - 0x40, 1, 0, "SYS:", 0), 0);
    ASSERT_EQ(NwMapDriveBase('K' - 0x40, 1, 0, "SYS:PUBLIC", 0), 0);
    Chdir("G:PUBLIC");
    uint16_t conn = 0;
    EXPECT_EQ(Split("G:\\PUBLIC\\X.TXT", &conn), "SYS:PUBLIC\\X.TXT");
    EXPECT_EQ(conn, 1);
    EXPECT_EQ(Split("g:x.txt"), "SYS:PUBLIC\\x.txt");
    EXPECT_EQ(Split("G:\\"), "SYS:");
    EXPECT_EQ(Split("G:\\..\\.."), "SYS:");
    EXPECT_EQ(Split("G:\\PUBLIC\\.\\SUB\\..\\X.TXT"), "SYS:PUBLIC\\X.TXT");
    EXPECT_EQ(Split("K:SUB/Y.TXT"), "SYS:PUBLIC\\SUB\\Y.TXT");
    EXPECT_EQ(Split("sys:public"), "SYS:public") << "a volume of the default server";
    EXPECT_EQ(Split("FS1/VOL1:"), "VOL1:");
    EXPECT_EQ(Split("C:\\DATA\\X"), "error " + std::to_string(kNwNotNetWarePath));
    EXPECT_EQ(Split("Q:\\X"), "error " + std::to_string(kNwNotNetWarePath));
    EXPECT_EQ(Split("/tmp/x"), "error " + std::to_string(kNwNotNetWarePath));
    EXPECT_EQ(Split("X.TXT"), "error " + std::to_string(kNwNotNetWarePath));
    EXPECT_EQ(Split("FS2/SYS:X"), "error " + std::to_string(kNwInvalidConnection)) << "not attached";
    EXPECT_EQ(Split("DATA:X"), "error " + std::to_string(kNwInvalidPath));
    std::string deep = "G:\\" + std::string(300, 'A');
    EXPECT_EQ(Split(deep.c_str()), "error " + std::to_string(kNwInvalidPath)) << "does not fit";
}

TEST_F(Files, EffectiveRights) {
    const uint16_t RF = lan::kRightRead | lan::kRightFileScan;
    const uint16_t RWF = RF | lan::kRightWrite;
    const uint16_t ADMIN = lan::kRightRead | lan::kRightWrite | lan::kRightCreate | lan::kRightErase |
                           lan::kRightModify | lan::kRightFileScan;
    struct Case {
        const char* user;
        const char* path;
        uint16_t rights;
    } cases[] = {
        {"JOE", "SYS:PUBLIC", RF},
        {"JOE", "SYS:PUBLIC\\X.TXT", RF},           // inherited by a file
        {"JOE", "SYS:PUBLIC\\SUB", RWF},            // STAFF's assignment joins EVERYONE's
        {"BOB", "SYS:PUBLIC\\SUB\\Y.TXT", RF},
        {"JOE", "SYS:PUBLIC\\LOCKED", 0},           // a lower assignment replaces what is inherited
        {"JOE", "SYS:DROP", lan::kRightWrite},
        {"BOB", "SYS:DROP", 0},
        {"JOE", "SYS:SYSTEM", 0},
        {"ANN", "SYS:SYSTEM", ADMIN},
        {"ANN", "VOL1:", lan::kAllRights},           // supervisory gives every right
        {"SUPERVISOR", "SYS:DROP", lan::kAllRights},
        {"", "SYS:PUBLIC", 0},                       // nobody logged in
        {"JOE", "SYS:NOPE", uint16_t(0xE000 | (kNwInvalidPath & 0xFF))},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Workstation(kNodeA, c.user), 0);
        EXPECT_EQ(Rights(c.path), c.rights) << c.user << " " << c.path;
    }
}

TEST_F(Files, TemporaryHandlesAndVolumeFigures) {
    ASSERT_EQ(Workstation(kNodeA, "JOE"), 0);
    lan::ResetCounters();
    uint8_t h1 = 0, h2 = 0, rights = 0;
    ASSERT_EQ(NwTempDirHandle(Default(), 0, "SYS:PUBLIC", &h1, &rights), 0);
    EXPECT_EQ(rights, lan::kRightRead | lan::kRightFileScan);
    ASSERT_EQ(NwTempDirHandle(Default(), 0, "VOL1:", &h2, nullptr), 0);
    EXPECT_NE(h1, h2);
    EXPECT_EQ(NwTempDirHandle(Default(), 0, "SYS:PUBLIC\\X.TXT", &h2, nullptr), kNwInvalidPath) << "a file";
    uint16_t r = 0;
    ASSERT_EQ(NwRightsOfPath(Default(), h1, "SUB", &r), 0) << "relative to a handle";
    EXPECT_EQ(r, lan::kRightRead | lan::kRightWrite | lan::kRightFileScan);
    EXPECT_EQ(NwRightsOfPath(Default(), 0, "SUB", &r), kNwInvalidPath);
    EXPECT_EQ(NwRightsOfPath(Default(), 200, "SUB", &r), kNwBadDirHandle);

    struct statvfs st{};
    ASSERT_EQ(::statvfs(lan.Volume("fs1/vol1").c_str(), &st), 0);
    char name[16];
    uint16_t total = 0, spb = 0, avail = 0, dirs = 0, freeDirs = 0, removable = 9;
    ASSERT_EQ(NwVolumeInfoOfHandle(Default(), h2, name, &total, &spb, &avail, &dirs, &freeDirs, &removable), 0);
    EXPECT_STREQ(name, "VOL1");
    EXPECT_EQ(spb, 64);
    EXPECT_EQ(removable, 0);
    unsigned long long blocks = static_cast<unsigned long long>(st.f_blocks) * st.f_frsize / 32768;
    EXPECT_EQ(total, blocks > 0xFFFF ? 0xFFFF : blocks);
    NwVolumeSpace space{};
    ASSERT_EQ(NwDirSpaceLimits(Default(), 0, 1, &space), 0);
    EXPECT_EQ(space.totalBlocks, uint32_t(blocks));
    EXPECT_EQ(space.sectorsPerBlock, 64);
    EXPECT_STREQ(space.name, "VOL1");
    EXPECT_EQ(NwDirSpaceLimits(Default(), 0, 5, &space), kNwVolumeUnknown);

    EXPECT_EQ(NwReleaseDirHandle(Default(), h1), 0);
    EXPECT_EQ(NwReleaseDirHandle(Default(), h1), kNwBadDirHandle);
    EXPECT_EQ(NwVolumeInfoOfHandle(Default(), h1, name, &total, &spb, &avail, &dirs, &freeDirs, &removable),
              kNwBadDirHandle);
    EXPECT_EQ(NwReleaseDirHandle(Default(), h2), 0);
    EXPECT_EQ(lan::Counter("temp-handle"), 2);
    EXPECT_EQ(lan::Counter("release-handle"), 2);

    // A NetWare 2 server: no NCP 22/44; the usage reply has the volume's flags.
    ASSERT_EQ(Workstation(kNodeA, "JOE", "FS3"), 0);
    EXPECT_EQ(NwDirSpaceLimits(Default(), 0, 0, &space), kNwFailure);
    NwVolumeUsageReply usage{};
    ASSERT_EQ(NwVolumeUsage(Default(), 0, &usage), 0);
    EXPECT_EQ(usage.hashing, 1);
    EXPECT_EQ(usage.caching, 0);
    EXPECT_EQ(usage.removable, 1);
    EXPECT_EQ(usage.sectorsPerBlock, 2);
}

TEST_F(Files, EntriesAndTheirOwners) {
    struct passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    ASSERT_EQ(Workstation(kNodeA, "JOE"), 0);
    uint8_t seq[16];
    auto fresh = [&] {
        std::memset(seq, 0, sizeof seq);
        std::memset(seq, 0xFF, 4);
        return seq;
    };
    NwFileEntry file{};
    ASSERT_EQ(NwScanFileEntries(Default(), 0, "SYS:PUBLIC\\x.txt", 6, fresh(), &file, 0), 0);
    EXPECT_STREQ(file.name, "x.txt");
    EXPECT_EQ(file.size, 1u);
    EXPECT_EQ(file.ownerId, kuvtest::Lan::kSupervisor) << "no bindery user for the host's owner";
    EXPECT_EQ(NwScanFileEntries(Default(), 0, "SYS:PUBLIC\\x.txt", 6, seq, &file, 0), kNwFailure) << "moved on";
    EXPECT_EQ(NwScanFileEntries(Default(), 0, "SYS:PUBLIC", 6, fresh(), &file, 0), kNwFailure) << "a directory";
    EXPECT_EQ(NwScanFileEntries(Default(), 0, "SYS:PUBLIC\\NONE", 6, fresh(), &file, 0), kNwFailure);
    NwDirEntry entry{};
    uint32_t owner = 0;
    ASSERT_EQ(NwScanDirEntries(Default(), 0, "SYS:PUBLIC\\SUB", fresh(), &entry, &owner), 0);
    EXPECT_STREQ(entry.name, "SUB");
    EXPECT_EQ(owner, kuvtest::Lan::kSupervisor);
    EXPECT_EQ(NwScanDirEntries(Default(), 0, "SYS:", fresh(), &entry, &owner), kNwFailure) << "the root has no entry";
    EXPECT_EQ(NwScanDirEntries(Default(), 0, "SYS:PUBLIC\\X.TXT", fresh(), &entry, &owner), kNwFailure);
    // The host's owner mapped to a bindery user.
    lan.doc["servers"][0]["owners"] = {{me->pw_name, "ANN"}};
    lan::ForgetLan();
    ASSERT_EQ(Workstation(kNodeA, "JOE"), 0);
    ASSERT_EQ(NwScanFileEntries(Default(), 0, "SYS:PUBLIC\\X.TXT", 6, fresh(), &file, 0), 0);
    EXPECT_EQ(file.ownerId, kuvtest::Lan::kAnn);
    ASSERT_EQ(NwScanDirEntries(Default(), 0, "SYS:PUBLIC", fresh(), &entry, &owner), 0);
    EXPECT_EQ(owner, kuvtest::Lan::kAnn);
    // A server without a supervisor: no owner.
    ASSERT_EQ(Workstation(kNodeA, "JOE", "FS3"), 0);
    std::ofstream(lan.Volume("fs3/sys") + "/Z") << "z";
    ASSERT_EQ(NwScanFileEntries(Default(), 0, "SYS:Z", 6, fresh(), &file, 0), 0);
    EXPECT_EQ(file.ownerId, 0u);
}

}  // namespace
