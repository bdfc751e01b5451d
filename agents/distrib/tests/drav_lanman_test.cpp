// The distribution agent on a LAN Manager workstation: the station record is
// found by the logon server and the computer name, jobs are chosen by the
// user's groups in the domain, and a script on a share runs from a Temporary
// Drive redirected to that share. dravo is the build for workstations without
// IPX and carries the LAN Manager client; dravn is the NetWare build.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "agents/distrib/tests/drav_world.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/testing/lanman.h"

namespace {

using dravtest::LogEntry;
using dravtest::RunResult;

constexpr int32_t kStation = 7;
constexpr const char* kProgram = "dravo";

class DravLanMan : public ::testing::Test {
protected:
    dravtest::World w;
    kuvtest::Lan lan{w.box.Dir() + "/lan"};
    std::string apps;

    void SetUp() override {
        kuvtest::AddLanManDomain(lan);
        apps = kuvtest::LanManShare(lan, "srv1/apps");
        // V_GROUPS names no group the jobs ask for: only the domain's can choose them.
        std::ofstream(w.box.Dir() + "/env") << "V_USER=vuser\nV_SERVER=VSERVER\nV_STATION=VSTATION\nV_GROUPS=LOCAL\n";
        Workstation("JOE");
        w.Start();
        w.AddStation("VSERVER", "VSTATION", 8, "vuser");
        w.AddStation("SRV1", "WS1", kStation, "JOE");
        w.Script(apps + "/DIST/JOB.BAT", 0);
        w.Script(apps + "/DIST/SALES.BAT", 0);
        w.AddJobs({{.name = "staff", .script = "\\\\SRV1\\APPS:\\DIST\\JOB.BAT", .groups = "STAFF"},
                   {.name = "sales", .script = "\\\\SRV1\\APPS:\\DIST\\SALES.BAT", .groups = "SALES"}});
    }
    void Workstation(const std::string& user) {
        lan.Write();
        w.box.Profile("[dos]\nversion=6.22\nenvironment=" + w.box.Dir() + "/env\n" +
                      kuvtest::LanManProfile(lan, "WS1", user, "SRV1"));
    }
};

TEST_F(DravLanMan, AShareScriptRunsFromATemporaryDrive) {
    RunResult r = w.Pass(kProgram);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // Only the STAFF job: JOE is in STAFF in the domain, not in SALES.
    EXPECT_EQ(w.TakeRuns(), std::vector<std::string>{"JOB.BAT " + apps + "/DIST"});
    EXPECT_EQ(w.Logs(), (std::vector<LogEntry>{{1, kStation, 0}}));
    EXPECT_EQ(w.Dones(), (std::vector<std::pair<int32_t, int32_t>>{{1, kStation}}));
    // The script saw F: redirected to the share in the drive table, with the share's directory.
    std::string seen = dravtest::World::Slurp(apps + "/DIST/JOB.BAT.map");
    EXPECT_NE(seen.find("R\t4\tF:\t\\\\SRV1\\APPS\t" + apps + "\n"), std::string::npos) << seen;
    // And it is gone after the job.
    ASSERT_EQ(NetInit(), 1);
    ASSERT_EQ(NetGetType(), NET_LANMAN);
    char mapping[130] = {};
    EXPECT_EQ(NetGetDriveMapping("F:", mapping, int16_t(sizeof mapping)), 0);
    EXPECT_EQ(dos::KindOfDrive('F'), dos::DriveKind::None);

    // A drive redirected to the share already is used and stays.
    ASSERT_EQ(NetMapDrive("K:", "\\\\SRV1\\APPS", ""), 1);
    r = w.Pass(kProgram);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(w.TakeRuns(), std::vector<std::string>{"JOB.BAT " + apps + "/DIST"});
    seen = dravtest::World::Slurp(apps + "/DIST/JOB.BAT.map");
    EXPECT_EQ(seen.find("\tF:\t"), std::string::npos) << seen;
    EXPECT_EQ(NetGetDriveMapping("K:", mapping, int16_t(sizeof mapping)), 1);
    EXPECT_STREQ(mapping, "\\\\SRV1\\APPS");
    NetUnmapDrive("K:");

    // ANN (in SALES) at this workstation is not its primary user: nothing runs.
    Workstation("ANN");
    r = w.Pass(kProgram);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(w.TakeRuns().empty());
    EXPECT_EQ(w.Logs().size(), 2u);
}

TEST_F(DravLanMan, AShareThatCannotBeMappedIsLogged) {
    w.AddJobs({{.name = "gone", .script = "\\\\SRV9\\APPS:\\DIST\\JOB.BAT", .groups = "STAFF"}});
    RunResult r = w.Pass(kProgram);
    EXPECT_EQ(r.err, "Cannot Map Temporary Drive (mapping failed)\n");
    EXPECT_EQ(w.Logs(), (std::vector<LogEntry>{{1, kStation, 0}, {3, kStation, 5}}));
}

}  // namespace
