// talvor on a LAN Manager workstation: the user record and the in-use and
// audit records carry the workstation's user name, logon server, groups in
// the domain and computer name, not the V_ variables.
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

class TalvorLanMan : public ::testing::Test {
protected:
    recmgr::testing::Sandbox box;
    kuvtest::Lan lan{box.Dir() + "/lan"};
    std::string env = box.Dir() + "/env";

    void SetUp() override {
        kuvtest::AddLanManDomain(lan);
        lan.Write();
        std::ofstream(env) << "V_USER=vuser\nV_SERVER=VSERVER\nV_STATION=VSTATION\nV_GROUPS=LOCAL\n";
        Workstation("WS1", "JOE");
        ASSERT_EQ(box.StartServer(), 0);
        RunResult r = box.Run({"kuvdb", "create", Dataset(), "12", "13", "14", "16", "17", "19"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = box.Run({"kuvdb", "insert", Dataset(), "13"}, "{\"applicationId\":1,\"tag\":\"EDITOR\",\"freeCopies\":3}\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    void Workstation(const std::string& computer, const std::string& user) {
        box.Profile("[dos]\nversion=6.22\nenvironment=" + env + "\n" + kuvtest::LanManProfile(lan, computer, user));
    }
    std::string Dataset() const { return box.Files() + "/MTR.DSD"; }
    std::vector<json> Dump(const char* file) {
        RunResult r = box.Run({"kuvdb", "dump", Dataset(), file});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<json> out;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) out.push_back(json::parse(line));
        return out;
    }
};

TEST_F(TalvorLanMan, AMeteredRunCarriesTheWorkstationsIdentity) {
    RunResult r = box.Run({"talvor", "-login", "-t:EDITOR", "-d:" + Dataset()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    Workstation("WS2", "ANN");
    r = box.Run({"talvor", "-login", "-t:EDITOR", "-d:" + Dataset()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    std::vector<json> users = Dump("12");
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0]["userId"], "JOE");
    EXPECT_EQ(users[0]["server"], "SRV1");
    EXPECT_EQ(users[0]["groups"], "USERS,STAFF,LOCAL");
    EXPECT_EQ(users[1]["userId"], "ANN");
    EXPECT_EQ(users[1]["groups"], "USERS,STAFF,SALES,LOCAL");
    std::vector<json> inUse = Dump("14");
    ASSERT_EQ(inUse.size(), 2u);
    EXPECT_EQ(inUse[0]["station"], "WS1");
    EXPECT_EQ(inUse[0]["userNumber"], users[0]["userNumber"]);
    EXPECT_EQ(inUse[1]["station"], "WS2");
    EXPECT_EQ(Dump("13")[0]["inUse"], 2);

    // JOE's logout, at his workstation, gives his copy back.
    Workstation("WS1", "JOE");
    r = box.Run({"talvor", "-logout", "-t:EDITOR", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    inUse = Dump("14");
    ASSERT_EQ(inUse.size(), 1u);
    EXPECT_EQ(inUse[0]["station"], "WS2");
    std::vector<json> audit = Dump("19");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0]["station"], "WS1");
    EXPECT_EQ(audit[0]["type"], 11);
}

}  // namespace
