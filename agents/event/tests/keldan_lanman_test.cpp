// keldan on a LAN Manager workstation: the event's user id, server, station
// and groups are the workstation's user name, logon server, computer name and
// the user's groups in the domain, not the V_ variables; a description that
// cannot be used is said on one line and the variables stand in.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/lanman.h"
#include "platform/testing/sandbox.h"

namespace {

using nlohmann::json;
using recmgr::testing::RunResult;

class KeldanLanMan : public ::testing::Test {
protected:
    recmgr::testing::Sandbox box;
    kuvtest::Lan lan{box.Dir() + "/lan"};
    std::string env = box.Dir() + "/env";

    void SetUp() override {
        kuvtest::AddLanManDomain(lan);
        // The variables say otherwise than the workstation.
        std::ofstream(env) << "V_USER=vuser\nV_SERVER=VSERVER\nV_STATION=VSTATION\nV_GROUPS=LOCAL\n";
        Workstation("WS1", "JOE", "SRV1");
        ASSERT_EQ(box.StartServer(), 0);
        ASSERT_EQ(box.Run({"kuvdb", "create", Dataset(), "21"}).exitCode, 0);
    }
    void Workstation(const std::string& computer, const std::string& user, const std::string& server) {
        lan.Write();
        box.Profile("[dos]\nversion=6.22\nenvironment=" + env + "\n" +
                    kuvtest::LanManProfile(lan, computer, user, server));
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

TEST_F(KeldanLanMan, TheEventCarriesTheWorkstationsIdentity) {
    RunResult r = box.Run({"keldan", "-t:BOOT", "-l:3", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // ANN at another workstation of the domain, through the other server.
    Workstation("WS2", "ANN", "SRV2");
    r = box.Run({"keldan", "-t:BOOT", "-l:3", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<json> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["userId"], "JOE");
    EXPECT_EQ(events[0]["server"], "SRV1") << "the logon server";
    EXPECT_EQ(events[0]["station"], "WS1") << "the computer name";
    EXPECT_EQ(events[0]["groups"], "USERS,STAFF,LOCAL") << "the domain's groups, then V_GROUPS";
    EXPECT_EQ(events[1]["userId"], "ANN");
    EXPECT_EQ(events[1]["server"], "SRV2");
    EXPECT_EQ(events[1]["station"], "WS2");
    EXPECT_EQ(events[1]["groups"], "USERS,STAFF,SALES,LOCAL");
}

TEST_F(KeldanLanMan, ADescriptionThatCannotBeUsedIsSaidAndTheVariablesStandIn) {
    lan.doc["lanman"]["users"][1]["password"] = "SECRET";
    lan.Write();
    RunResult r = box.Run({"keldan", "-t:BOOT", "-l:3", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.rfind("kuv: LAN description " + lan.Path() + ": lanman: user JOE: password: it is not a crypt(3)", 0),
              0u)
        << r.err;
    std::vector<json> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["userId"], "JOE") << "the workstation's own answer";
    EXPECT_EQ(events[0]["server"], "SRV1");
    EXPECT_EQ(events[0]["station"], "WS1");
    EXPECT_EQ(events[0]["groups"], "") << "no server answers: no group list";
}

}  // namespace
