// keldan on a directory workstation: the event's user id is the directory
// user's typeless full name and its groups are the directory's, not the V_
// variables.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/ndslan.h"
#include "platform/testing/sandbox.h"

namespace {

using nlohmann::json;
using recmgr::testing::RunResult;

class KeldanDirectory : public ::testing::Test {
protected:
    recmgr::testing::Sandbox box;
    kuvtest::Lan lan{box.Dir() + "/lan"};
    std::string env = box.Dir() + "/env";

    void SetUp() override {
        std::ofstream(env) << "V_USER=vuser\nV_SERVER=VSERVER\nV_STATION=VSTATION\nV_GROUPS=LOCAL\n";
        kuvtest::AddDirectory(lan);
        lan.Write();
    }
    void Workstation(const std::string& node, const char* user) {
        box.Profile("[dos]\nversion=6.22\nenvironment=" + env + "\n" + kuvtest::DirectoryProfile(lan, node, user));
    }
    std::string Dataset() const { return box.Files() + "/EV.DSD"; }
    std::vector<json> Events() {
        RunResult r = box.Run({"kuvdb", "dump", Dataset(), "21"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<json> out;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) out.push_back(json::parse(line));
        return out;
    }
};

TEST_F(KeldanDirectory, TheEventCarriesTheDirectoryIdentity) {
    ASSERT_EQ(box.StartServer(), 0);
    ASSERT_EQ(box.Run({"kuvdb", "create", Dataset(), "21"}).exitCode, 0);
    Workstation("00001b1234ab", kuvtest::kJohnDoe);
    RunResult r = box.Run({"keldan", "-t:BOOT", "-l:3", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    Workstation("00001B0000BB", kuvtest::kEve);
    r = box.Run({"keldan", "-t:BOOT", "-l:3", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<json> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["userId"], "John_Doe.Sales.Acme");
    EXPECT_EQ(events[0]["server"], "FS1");
    EXPECT_EQ(events[0]["station"], "00001B1234AB");
    EXPECT_EQ(events[0]["groups"], "STAFF.Sales.Acme,EVERYONE.Acme,LOCAL") << "the directory's groups, then V_GROUPS";
    EXPECT_EQ(events[1]["userId"], "Eve.East.Sales.Acme");
    EXPECT_EQ(events[1]["groups"], "STAFF.Other.Acme,LOCAL");
}

TEST_F(KeldanDirectory, AProfileThatCannotBeUsedStopsIt) {
    Workstation("00001B1234AB", "CN=Nobody.OU=Sales.O=Acme");
    RunResult r = box.Run({"keldan", "-t:BOOT", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("[netware] directory_user CN=Nobody.OU=Sales.O=Acme is not a user of the directory"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Network Initialization Error!"), std::string::npos) << r.err;
}

}  // namespace
