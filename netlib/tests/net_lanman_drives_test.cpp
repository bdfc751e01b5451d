// The LAN Manager back-end's drives and messages against the simulated
// domain: mapping a drive to a share and its directory, the mapping as DOS
// lists it, a drive's space, and messages to lists of recipients.
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/statvfs.h>
#include <vector>

#include "netlib/tests/net_lanman_fixture.h"

namespace {

using Names = std::vector<std::string>;

class LanManDrives : public LanManTest {
protected:
    void SetUp() override {
        LanManTest::SetUp();
        Master("V_NETWORK", "LANMan");
        ASSERT_EQ(Station("WS1", "JOE"), 1);
    }
};

TEST_F(LanManDrives, MapDriveToAShareAndItsDirectory) {
    const std::string tooLong = "\\\\SRV1\\APPS\\" + std::string(117, 'D');  // 129 characters
    struct Case {
        const char* what;
        const char *device, *path;
        int16_t want;
        std::string mapping;  // what G: is then redirected to ("" none)
        std::string current;  // the drive's current directory
    } cases[] = {
        {"the share", "G:", "\\\\SRV1\\APPS", 1, "\\\\SRV1\\APPS", ""},
        {"a directory below it", "G:", "\\\\SRV1\\APPS\\DIST", 1, "\\\\SRV1\\APPS", "DIST"},
        {"two directories below", "g:", "\\\\srv1\\apps\\dist\\sub", 1, "\\\\srv1\\apps", "dist\\sub"},
        {"a trailing backslash", "G:", "\\\\SRV1\\DATA\\", 1, "\\\\SRV1\\DATA", ""},
        // The share is mapped, the directory is not there: the redirection goes again.
        {"a directory that is not there", "G:", "\\\\SRV1\\APPS\\NONE", 0, "", ""},
        {"a share that is not there", "G:", "\\\\SRV1\\NONE", 0, "", ""},
        {"a server that is not there", "G:", "\\\\SRV9\\APPS", 0, "", ""},
        {"a printer share for a drive", "G:", "\\\\SRV1\\LASER", 0, "", ""},
        {"without backslashes", "G:", "SRV1/APPS", 0, "", ""},
        {"a path too long to copy", "G:", tooLong.c_str(), 0, "", ""},
        {"a device too long for the use record", "G:ABCDEFGH", "\\\\SRV1\\APPS", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetUnmapDrive("G:");
        EXPECT_EQ(NetMapDrive(c.device, c.path, "ROOT"), c.want);
        EXPECT_EQ(Mapping("G:"), c.mapping);
        EXPECT_EQ(dos::CurrentDirectory('G'), c.current);
        if (c.want == 1) {
            const std::string host = dos::HostPath("G:JOB.BAT");
            EXPECT_EQ(host.rfind(kuvtest::LanManShare(*lan, ""), 0), 0u) << host;
        }
    }
    NetUnmapDrive("G:");
    long uses = lan::CallCount("LanManAddUse");
    EXPECT_EQ(NetMapDrive("G:", tooLong.c_str(), ""), 0);
    EXPECT_EQ(NetMapDrive("G:ABCDEFGH", "\\\\SRV1\\APPS", ""), 0);
    EXPECT_EQ(lan::CallCount("LanManAddUse"), uses) << "refused before the client is asked";
    ASSERT_EQ(NetMapDrive("G:", "\\\\SRV1\\APPS\\DIST\\SUB", ""), 1);
    EXPECT_EQ(dos::HostPath("G:JOB.BAT"), apps + "/DIST/SUB/JOB.BAT");
    EXPECT_EQ(dos::HostPath("G:\\X"), apps + "/X") << "the share is the drive's root";

    // A printer.
    EXPECT_EQ(NetMapDrive("LPT1", "\\\\SRV1\\LASER", ""), 1);
    EXPECT_EQ(Mapping("lpt1"), "\\\\SRV1\\LASER");
    EXPECT_EQ(NetMapDrive("lpt2", "\\\\SRV1\\APPS", ""), 0) << "a disk share for a printer";
    EXPECT_EQ(NetUnmapDrive("LPT1"), 1);
}

TEST_F(LanManDrives, AMappingThatIsThereAlreadyOrElsewhere) {
    ASSERT_EQ(NetMapDrive("H:", "\\\\SRV1\\APPS", ""), 1);
    long uses = lan::CallCount("LanManAddUse");
    EXPECT_EQ(NetMapDrive("h:", "\\\\srv1\\apps", ""), 1) << "the same share in another case";
    EXPECT_EQ(lan::CallCount("LanManAddUse"), uses) << "no new redirection";
    EXPECT_EQ(Mapping("H:"), "\\\\SRV1\\APPS");
    // Another share: the old redirection is released first.
    EXPECT_EQ(NetMapDrive("H:", "\\\\SRV2\\PUB", ""), 1);
    EXPECT_EQ(Mapping("H:"), "\\\\SRV2\\PUB");
    EXPECT_EQ(dos::DriveRoot('H'), kuvtest::LanManShare(*lan, "srv2/pub"));
    // The same share with a directory is a new mapping, into that directory.
    ASSERT_TRUE(Chdir("H:\\"));
    EXPECT_EQ(NetMapDrive("H:", "\\\\SRV1\\APPS\\DIST", ""), 1);
    EXPECT_EQ(lan::CallCount("LanManAddUse"), uses + 2);
    EXPECT_EQ(dos::CurrentDirectory('H'), "DIST");
}

TEST_F(LanManDrives, TheClientsStatusDecidesTheMapping) {
    // Status 0 is a mapping made (1); any other status a mapping refused (0), with nothing done after it.
    struct Case {
        int16_t status;
        int16_t want;
    } cases[] = {{0, 1}, {kLanManAlreadyAssigned, 0}, {kLanManNoSuchShare, 0}, {kLanManInternalError, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        NetUnmapDrive("G:");
        if (c.status) lan::FailCall("LanManAddUse", c.status);
        long cds = lan::CallCount("LanManAddUse");
        EXPECT_EQ(NetMapDrive("G:", "\\\\SRV1\\APPS\\DIST", ""), c.want);
        EXPECT_EQ(lan::CallCount("LanManAddUse"), cds + 1);
        EXPECT_EQ(Mapping("G:"), c.want ? "\\\\SRV1\\APPS" : "");
        EXPECT_EQ(dos::CurrentDirectory('G'), c.want ? "DIST" : "");
        lan::ClearFaults();
    }
}

TEST_F(LanManDrives, GetDriveMappingKeepsTheBackslashes) {
    ASSERT_EQ(NetMapDrive("G:", "\\\\SRV1\\APPS\\DIST", ""), 1);
    char out[130];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(NetGetDriveMapping("g:", out, int16_t(sizeof out)), 1);
    EXPECT_STREQ(out, "\\\\SRV1\\APPS") << "as DOS gives it";
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(NetGetDriveMapping("G:", out, 6), 1);
    EXPECT_STREQ(out, "\\\\SRV") << "cut to the size";
    EXPECT_EQ(out[6], '#');
    std::strcpy(out, "previous");
    EXPECT_EQ(NetGetDriveMapping("K:", out, int16_t(sizeof out)), 0);
    EXPECT_STREQ(out, "") << "not redirected: emptied";
    // An error other than the end of the list leaves out as it was.
    dos::SetVector(0x21, {0xF000, 0x10, [](dos::Regs& r) {
                              r.ax = 5;
                              r.carry = true;
                          }});
    std::strcpy(out, "previous");
    EXPECT_EQ(NetGetDriveMapping("G:", out, int16_t(sizeof out)), 0);
    EXPECT_STREQ(out, "previous");
    dos::ResetVectors();
    // Cancelled through the DOS redirector.
    EXPECT_EQ(NetUnmapDrive("G:"), 1);
    EXPECT_EQ(NetUnmapDrive("G:"), 0);
    EXPECT_EQ(Mapping("G:"), "");
}

TEST_F(LanManDrives, VolumeInformationFromTheFreeSpaceQuery) {
    struct Case {
        const char* what;
        uint16_t ax, bx, cx, dx;  // sectors per cluster, free clusters, bytes per sector, total clusters
        int16_t want;
        uint32_t total, used;
        uint16_t bytesPerBlock;
    } cases[] = {
        {"4 KB clusters", 8, 100, 512, 1000, 1, 1000, 900, 4096},
        {"32 KB clusters", 64, 0, 512, 65535, 1, 65535, 65535, 32768},
        {"a full figure of 16 bits", 127, 1, 516, 2, 1, 2, 1, 65532},
        // 128 sectors of 512 bytes is 65536, one more than the field holds: the cluster is two blocks.
        {"128 sectors of 512 bytes", 128, 10, 512, 100, 1, 200, 180, 32768},
        {"256 sectors of 1024 bytes", 256, 0, 1024, 65535, 1, 65535u * 8, 65535u * 8, 32768},
        {"an odd size that cannot be halved", 129, 1, 513, 10, 0, 0, 0, 0},
        {"more free than there is", 8, 20, 512, 10, 1, 10, 0, 4096},
        {"no such drive", 0xFFFF, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        uint16_t drive = 0;
        dos::SetVector(0x21, {0xF000, 0x10, [&](dos::Regs& r) {
                                  ++asked;
                                  drive = r.dx;
                                  EXPECT_EQ(r.ah(), 0x36);
                                  r.ax = c.ax;
                                  r.bx = c.bx;
                                  r.cx = c.cx;
                                  r.dx = c.dx;
                              }});
        VolumeInfo v;
        std::memset(&v, 0x5A, sizeof v);
        EXPECT_EQ(NetGetVolumeInfo("h:\\ANY\\PATH", &v), c.want);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(drive & 0xFF, 8) << "H: is drive 8";
        EXPECT_EQ(v.totalBlocks, c.total);
        EXPECT_EQ(v.usedBlocks, c.used);
        EXPECT_EQ(v.bytesPerBlock, c.bytesPerBlock);
        // Everything else stays 0.
        EXPECT_EQ(v.extraCount1 | v.extraCount2 | v.extraWord1 | v.extraWord2 | v.extraWord3, 0u);
        EXPECT_EQ(v.volumeName[0], '\0');
        if (c.want) {
            EXPECT_EQ(uint64_t(v.totalBlocks) * v.bytesPerBlock, uint64_t(c.dx) * c.ax * c.cx) << "the total stays";
        }
    }
    // A path without a drive asks nothing.
    int asked = 0;
    dos::SetVector(0x21, {0xF000, 0x10, [&](dos::Regs&) { ++asked; }});
    VolumeInfo v;
    for (const char* path : {"H", "\\\\SRV1\\APPS", ":X", "1:", ""}) EXPECT_EQ(NetGetVolumeInfo(path, &v), 0) << path;
    EXPECT_EQ(NetGetVolumeInfo(nullptr, &v), 0);
    EXPECT_EQ(lanman::GetVolumeInfo("H:", nullptr), 0);
    EXPECT_EQ(asked, 0);
    dos::ResetVectors();

    // A drive mapped to a share: the host file system below its directory.
    ASSERT_EQ(NetMapDrive("G:", "\\\\SRV1\\APPS", ""), 1);
    struct statvfs st{};
    ASSERT_EQ(::statvfs(apps.c_str(), &st), 0);
    ASSERT_EQ(NetGetVolumeInfo("G:", &v), 1);
    EXPECT_GT(v.totalBlocks, 0u);
    EXPECT_LE(v.usedBlocks, v.totalBlocks);
    EXPECT_EQ(v.bytesPerBlock % 512, 0);
    const uint64_t total = uint64_t(st.f_blocks) * st.f_frsize;
    if (total <= 64ull * 512 * 65535) {
        EXPECT_LE(uint64_t(v.totalBlocks) * v.bytesPerBlock, total);
    }
    EXPECT_EQ(NetGetVolumeInfo("K:", &v), 0) << "a drive that is not there";
}

TEST_F(LanManDrives, MessagesToListsOfRecipients) {
    ASSERT_EQ(Station("WS2", "ANN"), 1);
    ASSERT_EQ(Station("WS1", "JOE"), 1);
    auto queues = [&] {
        nlohmann::json doc;
        EXPECT_TRUE(lan::ReadState(*lan::CurrentLan(), "lanman", doc));
        Names out;
        for (auto it = doc["queues"].begin(); it != doc["queues"].end(); ++it)
            for (const auto& m : *it) out.push_back(it.key() + ": " + m["text"].get<std::string>());
        return out;
    };
    struct Case {
        const char* what;
        const char *recipients, *text;
        int16_t want;
        long sent;  // client calls
        Names queued;
    } cases[] = {
        {"two users", "ANN,joe", "Meeting", 1, 2, {"ANN: Meeting", "JOE: Meeting"}},
        {"a computer name", "WS2", "Hi", 1, 1, {"WS2: Hi"}},
        // The first that cannot be reached stops the rest.
        {"the first cannot be reached", "BOB,ANN", "Lost", 0, 1, {}},
        {"the second cannot be reached", "ANN,BOB,JOE", "Half", 0, 2, {"ANN: Half"}},
        {"empty entries are skipped", ",ANN,,", "Once", 1, 1, {"ANN: Once"}},
        {"an empty list", "", "Nobody", 1, 0, {}},
        {"no list", nullptr, "Nobody", 1, 0, {}},
        {"a blank belongs to the name", "ANN, JOE", "Blank", 0, 2, {"ANN: Blank"}},
        {"no text", "ANN", nullptr, 1, 1, {"ANN: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lan::UpdateState(*lan::CurrentLan(), "lanman", [](nlohmann::json& doc) {
            doc["queues"] = nlohmann::json::object();
            return true;
        });
        long before = lan::CallCount("LanManSendMessage");
        EXPECT_EQ(NetSendMessage(c.recipients, c.text, nullptr), c.want);
        EXPECT_EQ(lan::CallCount("LanManSendMessage") - before, c.sent);
        EXPECT_EQ(queues(), c.queued);
    }
    // At most 255 characters of the text; a recipient of more than 80 characters is cut to 80.
    lan::UpdateState(*lan::CurrentLan(), "lanman", [](nlohmann::json& doc) {
        doc["queues"] = nlohmann::json::object();
        return true;
    });
    std::string text(300, 't');
    EXPECT_EQ(NetSendMessage("ANN", text.c_str(), nullptr), 1);
    EXPECT_EQ(queues(), Names{"ANN: " + std::string(255, 't')});
    EXPECT_EQ(NetSendMessage(("ANN" + std::string(100, 'X')).c_str(), "x", nullptr), 0);
}

}  // namespace
