// dravn on a directory workstation: the station record is found by the
// directory user's typeless full name, and jobs are chosen by the groups the
// directory gives the user (a group written alone is one of the user's own
// container).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "agents/distrib/tests/drav_world.h"
#include "platform/testing/ndslan.h"

namespace {

using dravtest::LogEntry;
using dravtest::RunResult;

constexpr int32_t kStation = 7;

class DravDirectory : public ::testing::Test {
protected:
    dravtest::World w;
    kuvtest::Lan lan{w.box.Dir() + "/lan"};
    std::string sys = lan.Volume("fs1/sys");

    void SetUp() override {
        // V_GROUPS names no group the jobs ask for in a form the directory takes.
        std::ofstream(w.box.Dir() + "/env") << "V_USER=vuser\nV_SERVER=VSERVER\nV_STATION=VSTATION\nV_GROUPS=ADMIN\n";
        kuvtest::AddDirectory(lan);
        lan.Write();
        Workstation(kuvtest::kJohnDoe);
        w.Start();
        w.AddStation("FS1", "00001B1234AB", kStation, "John_Doe.Sales.Acme");
        ::mkdir((sys + "/DIST").c_str(), 0755);
        for (const char* s : {"STAFF.BAT", "ADMIN.BAT", "OTHER.BAT", "ALL.BAT"}) w.Script(sys + "/DIST/" + s, 0);
        w.AddJobs({{.name = "staff", .script = "FS1/SYS:\\DIST\\STAFF.BAT", .groups = "STAFF"},
                   {.name = "admins", .script = "FS1/SYS:\\DIST\\ADMIN.BAT", .groups = "ADMIN"},
                   {.name = "other staff", .script = "FS1/SYS:\\DIST\\OTHER.BAT", .groups = "STAFF.Other.Acme"},
                   {.name = "everyone", .script = "FS1/SYS:\\DIST\\ALL.BAT", .groups = "EVERYONE.Acme"}});
    }
    void Workstation(const char* user) {
        w.box.Profile("[dos]\nversion=6.22\nenvironment=" + w.box.Dir() + "/env\n" +
                      kuvtest::DirectoryProfile(lan, "00001B1234AB", user));
    }
};

TEST_F(DravDirectory, JobsAreChosenByTheDirectorysGroups) {
    RunResult r = w.Pass("dravn");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // STAFF of John's container and EVERYONE.Acme written in full; not ADMIN (V_GROUPS
    // names it without its container), not the STAFF of another container.
    EXPECT_EQ(w.TakeRuns(), (std::vector<std::string>{"STAFF.BAT " + sys + "/DIST", "ALL.BAT " + sys + "/DIST"}));
    EXPECT_EQ(w.Logs(), (std::vector<LogEntry>{{1, kStation, 0}, {4, kStation, 0}}));

    // Mary at this station is not its primary user: nothing runs.
    Workstation(kuvtest::kMary);
    r = w.Pass("dravn");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(w.TakeRuns().empty());
    EXPECT_EQ(w.Logs().size(), 2u);
}

}  // namespace
