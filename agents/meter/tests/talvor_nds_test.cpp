// talvor on a directory workstation: the user record carries the directory
// user's typeless full name and the directory's groups.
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

class TalvorDirectory : public ::testing::Test {
protected:
    recmgr::testing::Sandbox box;
    kuvtest::Lan lan{box.Dir() + "/lan"};
    std::string env = box.Dir() + "/env";

    void SetUp() override {
        std::ofstream(env) << "V_USER=vuser\nV_SERVER=VSERVER\nV_STATION=VSTATION\nV_GROUPS=LOCAL\n";
        kuvtest::AddDirectory(lan);
        lan.Write();
        box.Profile("[dos]\nversion=6.22\nenvironment=" + env + "\n" +
                    kuvtest::DirectoryProfile(lan, "00001B1234AB", kuvtest::kJohnDoe));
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

TEST_F(TalvorDirectory, AMeteredRunCarriesTheDirectoryIdentity) {
    RunResult r = box.Run({"talvor", "-login", "-t:EDITOR", "-d:" + Dataset()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<json> users = Dump("12");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]["userId"], "John_Doe.Sales.Acme");
    EXPECT_EQ(users[0]["server"], "FS1");
    EXPECT_EQ(users[0]["groups"], "STAFF.Sales.Acme,EVERYONE.Acme,LOCAL");
    std::vector<json> inUse = Dump("14");
    ASSERT_EQ(inUse.size(), 1u);
    EXPECT_EQ(inUse[0]["station"], "00001B1234AB");
    EXPECT_EQ(inUse[0]["userNumber"], users[0]["userNumber"]);
    r = box.Run({"talvor", "-logout", "-t:EDITOR", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Dump("14").empty()) << "the same user's record found again";
    EXPECT_EQ(Dump("19").size(), 1u);
}

}  // namespace
