// The two builds of the distribution agent and the network clients they
// leave out: dravo (null NetWare calls) stops when NetWare is named and runs
// with type 0 on a plain workstation; on a VINES workstation dravo takes the
// identity from StreetTalk, while dravn, whose VINES calls are null, takes it
// from the variables.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "agents/distrib/tests/drav_world.h"
#include "platform/testing/vines.h"

namespace {

using dravtest::kBanner;
using dravtest::LogEntry;
using dravtest::RunResult;

class DravBuilds : public ::testing::Test {
protected:
    dravtest::World w;
    kuvtest::Lan lan{w.box.Dir() + "/lan"};
    std::string env = w.box.Dir() + "/env";
    std::string z = w.box.Dir() + "/z";

    void SetUp() override {
        ::mkdir(z.c_str(), 0755);
        kuvtest::AddStreetTalk(lan);
        lan.Write();
        w.Start();
        for (const char* script : {"STAFF.BAT", "SALES.BAT", "WS7.BAT", "WS8.BAT"}) w.Script(w.local + "/DIST/" + script, 0);
        w.AddJobs({{.name = "staff", .script = "D:\\DIST\\STAFF.BAT", .groups = "STAFF"},
                   {.name = "sales", .script = "D:\\DIST\\SALES.BAT", .groups = "SALES"},
                   {.name = "ws7", .script = "D:\\DIST\\WS7.BAT", .stations = {7}},
                   {.name = "ws8", .script = "D:\\DIST\\WS8.BAT", .stations = {8}}});
        // The variables' station and StreetTalk's.
        w.AddStation("FS1", "WS01", 7, "alice");
        w.AddStation("SRV1", "0027A1B08001", 8, "ANN@SALES@ACME");
    }
    // The workstation: the variables (with V_NETWORK when given) and the network sections.
    void Workstation(const std::string& network, const std::string& sections) {
        std::ofstream(env) << "V_USER=alice\nV_SERVER=FS1\nV_STATION=WS01\nV_GROUPS=STAFF\n"
                           << (network.empty() ? "" : "V_NETWORK=" + network + "\n");
        w.box.Profile("[dos]\nversion=6.22\nenvironment=" + env + "\n" + sections + "[drives]\nD=" + w.local +
                      "\nZ=" + z + "\n");
    }
};

TEST_F(DravBuilds, DravoStopsWhenNetWareIsNamedOrFound) {
    struct Case {
        const char* what;
        const char* network;
        std::string sections;
    } cases[] = {
        {"named, no IPX", "NetWare", ""},
        {"named, no IPX, in other letters", "novell 3.12", ""},
        {"IPX and a NetWare shell", "", lan.Profile("00001B1234AB", "JOE")},
    };
    for (const Case& c : cases) {
        Workstation(c.network, c.sections);
        RunResult r = w.Pass("dravo");
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_EQ(r.out, kBanner) << c.what;
        EXPECT_EQ(r.err, "Network Initialization Error\n") << c.what;
        EXPECT_TRUE(w.TakeRuns().empty()) << c.what;
    }
    EXPECT_TRUE(w.Logs().empty());
}

TEST_F(DravBuilds, DravoOnAPlainWorkstationRunsWithTypeZero) {
    Workstation("", "");
    RunResult r = w.Pass("dravo");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // The station of V_SERVER and V_STATION, the job of V_GROUPS.
    EXPECT_EQ(w.TakeRuns(), (std::vector<std::string>{"STAFF.BAT " + w.local + "/DIST", "WS7.BAT " + w.local + "/DIST"}));
    EXPECT_EQ(w.Logs(), (std::vector<LogEntry>{{1, 7, 0}, {3, 7, 0}}));
}

TEST_F(DravBuilds, OnAVinesWorkstationOnlyTheBuildWithTheVinesClientSeesStreetTalk) {
    Workstation("", kuvtest::VinesProfile(lan, "ANN@SALES@ACME"));
    RunResult r = w.Pass("dravo");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // SRV1 and the station's address find station 8 of ANN; her group SALES, then V_GROUPS.
    EXPECT_EQ(w.TakeRuns(), (std::vector<std::string>{"STAFF.BAT " + w.local + "/DIST", "SALES.BAT " + w.local + "/DIST",
                                                      "WS8.BAT " + w.local + "/DIST"}));
    r = w.Pass("dravn");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Null VINES calls: the variables' station 7 and user; no group list
    // (the user's group cannot be had), so only the station's job.
    EXPECT_EQ(w.TakeRuns(), std::vector<std::string>{"WS7.BAT " + w.local + "/DIST"});
    EXPECT_EQ(w.Logs(), (std::vector<LogEntry>{{1, 8, 0}, {2, 8, 0}, {3, 7, 0}, {4, 8, 0}}));
}

}  // namespace
