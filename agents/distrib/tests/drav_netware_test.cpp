// dravn on a NetWare workstation: the station record is found by the
// bindery's server and the node address, jobs are chosen by the user's
// bindery groups, and a script on a server volume runs from a Temporary Drive
// mapped through NetWare.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "agents/distrib/tests/drav_world.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/testing/lan.h"

namespace {

using dravtest::LogEntry;
using dravtest::RunResult;

constexpr int32_t kStation = 7;

class DravNetWare : public ::testing::Test {
protected:
    dravtest::World w;
    kuvtest::Lan lan{w.box.Dir() + "/lan"};
    std::string sys = lan.Volume("fs1/sys");

    void SetUp() override {
        // V_GROUPS names no group the jobs ask for: only the bindery's can choose them.
        std::ofstream(w.box.Dir() + "/env") << "V_USER=vuser\nV_SERVER=VSERVER\nV_STATION=VSTATION\nV_GROUPS=LOCAL\n";
        lan.Write();
        w.box.Profile("[dos]\nversion=6.22\nenvironment=" + w.box.Dir() + "/env\n" + lan.Profile("00001B1234AB", "JOE"));
        w.Start();
        w.AddStation("FS1", "VSTATION", 8, "vuser");
        w.AddStation("FS1", "00001B1234AB", kStation, "JOE");
        ::mkdir((sys + "/DIST").c_str(), 0755);
        w.Script(sys + "/DIST/JOB.BAT", 0);
        w.Script(sys + "/DIST/ADMIN.BAT", 0);
        w.AddJobs({{.name = "staff", .script = "FS1/SYS:\\DIST\\JOB.BAT", .groups = "STAFF"},
                   {.name = "admins", .script = "FS1/SYS:\\DIST\\ADMIN.BAT", .groups = "ADMIN"}});
    }
};

TEST_F(DravNetWare, AVolumeScriptRunsFromATemporaryNetWareDrive) {
    RunResult r = w.Pass("dravn");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // Only the STAFF job: JOE is in STAFF on FS1, not in ADMIN.
    EXPECT_EQ(w.TakeRuns(), std::vector<std::string>{"JOB.BAT " + sys + "/DIST"});
    EXPECT_EQ(w.Logs(), (std::vector<LogEntry>{{1, kStation, 0}}));
    EXPECT_EQ(w.Dones(), (std::vector<std::pair<int32_t, int32_t>>{{1, kStation}}));
    // The script saw F: mapped to the volume's root in the drive table, not as a redirection.
    std::string seen = dravtest::World::Slurp(sys + "/DIST/JOB.BAT.map");
    EXPECT_NE(seen.find("N\tF\tFS1\tSYS:\t" + sys + "\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("R\t"), std::string::npos) << seen;
    // And it is gone after the job.
    ASSERT_EQ(NetInit(), 1);
    ASSERT_EQ(NetGetType(), NET_NETWARE);
    char mapping[130] = {};
    EXPECT_EQ(NetGetDriveMapping("F:", mapping, int16_t(sizeof mapping)), 0);
    EXPECT_EQ(dos::KindOfDrive('F'), dos::DriveKind::None);

    // A drive mapped to FS1/SYS already is used and stays mapped.
    ASSERT_EQ(NetMapDrive("K:", "FS1/SYS:DIST", ""), 1);
    r = w.Pass("dravn");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(w.TakeRuns(), std::vector<std::string>{"JOB.BAT " + sys + "/DIST"});
    seen = dravtest::World::Slurp(sys + "/DIST/JOB.BAT.map");
    EXPECT_EQ(seen.find("N\tF\t"), std::string::npos) << seen;
    EXPECT_EQ(NetGetDriveMapping("K:", mapping, int16_t(sizeof mapping)), 1);
    EXPECT_STREQ(mapping, "FS1/SYS");
    NetUnmapDrive("K:");

    // ANN (in ADMIN) at this station is not its primary user: nothing runs.
    w.box.Profile("[dos]\nversion=6.22\nenvironment=" + w.box.Dir() + "/env\n" + lan.Profile("00001B1234AB", "ANN"));
    r = w.Pass("dravn");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(w.TakeRuns().empty());
    EXPECT_EQ(w.Logs().size(), 2u);
}

TEST_F(DravNetWare, AMappingThatFailsIsLogged) {
    // The volume's directory for the job is there, but the server is not attached.
    w.AddJobs({{.name = "fs2", .script = "FS2/SYS:\\DIST\\JOB.BAT", .groups = "STAFF"}});
    RunResult r = w.Pass("dravn");
    EXPECT_EQ(r.err, "Cannot Map Temporary Drive (mapping failed)\n");
    EXPECT_EQ(w.Logs(), (std::vector<LogEntry>{{1, kStation, 0}, {3, kStation, 5}}));
}

}  // namespace
