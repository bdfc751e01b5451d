// talvor on a VINES workstation: the user record and the in-use and audit
// records carry the StreetTalk identity (the full name, the station's server,
// the name's group, the station's address), not the V_ variables.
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

class TalvorVines : public ::testing::Test {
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
        box.Profile("[dos]\nversion=6.22\nenvironment=" + env + "\n[drives]\nZ=" + z + "\n" +
                    kuvtest::VinesProfile(lan, "ANN@SALES@ACME"));
        ASSERT_EQ(box.StartServer(), 0);
        RunResult r = box.Run({"kuvdb", "create", Dataset(), "12", "13", "14", "16", "17", "19"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = box.Run({"kuvdb", "insert", Dataset(), "13"}, "{\"applicationId\":1,\"tag\":\"EDITOR\",\"freeCopies\":3}\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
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

TEST_F(TalvorVines, AMeteredRunCarriesTheStreetTalkIdentity) {
    RunResult r = box.Run({"talvor", "-login", "-t:EDITOR", "-d:" + Dataset()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<json> users = Dump("12");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]["userId"], "ANN@SALES@ACME");
    EXPECT_EQ(users[0]["server"], "SRV1");
    EXPECT_EQ(users[0]["groups"], "SALES,LOCAL");
    std::vector<json> inUse = Dump("14");
    ASSERT_EQ(inUse.size(), 1u);
    EXPECT_EQ(inUse[0]["station"], "0027A1B08001");
    EXPECT_EQ(inUse[0]["userNumber"], users[0]["userNumber"]);

    r = box.Run({"talvor", "-logout", "-t:EDITOR", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Dump("14").empty());
    std::vector<json> audit = Dump("19");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0]["station"], "0027A1B08001");
    EXPECT_EQ(audit[0]["userNumber"], users[0]["userNumber"]);
}

}  // namespace
