// keldan on a VINES workstation: the event's user id, server, station and
// groups come from StreetTalk through the VINES client, not from the V_
// variables.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/testing/sandbox.h"
#include "platform/testing/vines.h"

namespace {

using nlohmann::json;
using recmgr::testing::RunResult;

class KeldanVines : public ::testing::Test {
protected:
    recmgr::testing::Sandbox box;
    kuvtest::Lan lan{box.Dir() + "/lan"};
    std::string env = box.Dir() + "/env";
    std::string z = box.Dir() + "/z";

    void SetUp() override {
        ::mkdir(z.c_str(), 0755);
        std::ofstream(env) << "V_USER=vuser\nV_SERVER=VSERVER\nV_STATION=VSTATION\nV_GROUPS=LOCAL\n";
        kuvtest::AddStreetTalk(lan);
        lan.Write();
    }
    void Workstation(const std::string& user, const std::string& station) {
        box.Profile("[dos]\nversion=6.22\nenvironment=" + env + "\n[drives]\nZ=" + z + "\n" +
                    kuvtest::VinesProfile(lan, user, station));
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

TEST_F(KeldanVines, TheEventCarriesTheStreetTalkIdentity) {
    ASSERT_EQ(box.StartServer(), 0);
    ASSERT_EQ(box.Run({"kuvdb", "create", Dataset(), "21"}).exitCode, 0);
    Workstation("ANN@SALES@ACME", "8001");
    RunResult r = box.Run({"keldan", "-t:BOOT", "-l:3", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // JOE at another station of the same server.
    Workstation("joe@admin@acme", "80A2");
    r = box.Run({"keldan", "-t:BOOT", "-l:3", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<json> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["userId"], "ANN@SALES@ACME");
    EXPECT_EQ(events[0]["server"], "SRV1");
    EXPECT_EQ(events[0]["station"], "0027A1B08001") << "the station's address";
    EXPECT_EQ(events[0]["groups"], "SALES,LOCAL") << "the name's group, then V_GROUPS";
    EXPECT_EQ(events[1]["userId"], "JOE@ADMIN@ACME") << "as StreetTalk writes it";
    EXPECT_EQ(events[1]["station"], "0027A1B080A2");
    EXPECT_EQ(events[1]["groups"], "ADMIN,LOCAL");
}

TEST_F(KeldanVines, NobodyLoggedInTheVariablesStandIn) {
    ASSERT_EQ(box.StartServer(), 0);
    ASSERT_EQ(box.Run({"kuvdb", "create", Dataset(), "21"}).exitCode, 0);
    Workstation("", "8001");
    RunResult r = box.Run({"keldan", "-t:BOOT", "-l:3", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    std::vector<json> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["userId"], "vuser");
    EXPECT_EQ(events[0]["server"], "VSERVER") << "no session without a login to ask StreetTalk";
    EXPECT_EQ(events[0]["station"], "0027A1B08001") << "the station's address needs none";
}

}  // namespace
