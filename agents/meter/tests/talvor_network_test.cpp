// talvor on each network type: the user record and the in-use and audit
// records carry the network's identity (user id, server, groups, and the
// station), not the V_ variables.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/networks.h"
#include "platform/testing/sandbox.h"

namespace {

using nlohmann::json;
using recmgr::testing::RunResult;

class TalvorOnNetwork : public ::testing::TestWithParam<kuvtest::Network> {
protected:
    recmgr::testing::Sandbox box;
    kuvtest::Lan lan{box.Dir() + "/lan"};
    std::string env = box.Dir() + "/env";

    void SetUp() override {
        std::ofstream(env) << kuvtest::kVariables;
        GetParam().prepare(lan, box.Dir());
        lan.Write();
        Workstation(0);
        ASSERT_EQ(box.StartServer(), 0);
        RunResult r = box.Run({"kuvdb", "create", Dataset(), "12", "13", "14", "16", "17", "19"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = box.Run({"kuvdb", "insert", Dataset(), "13"}, "{\"applicationId\":1,\"tag\":\"EDITOR\",\"freeCopies\":3}\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    void Workstation(int ws) {
        box.Profile("[dos]\nversion=6.22\nenvironment=" + env + "\n" + GetParam().profile(lan, box.Dir(), ws));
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

TEST_P(TalvorOnNetwork, AMeteredRunCarriesTheNetworksIdentity) {
    const kuvtest::Identity* id = GetParam().identity;
    for (int ws = 0; ws < 2; ++ws) {
        Workstation(ws);
        RunResult r = box.Run({"talvor", "-login", "-t:EDITOR", "-d:" + Dataset()});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    }
    std::vector<json> users = Dump("12");
    ASSERT_EQ(users.size(), 2u);
    std::vector<json> inUse = Dump("14");
    ASSERT_EQ(inUse.size(), 2u);
    for (int ws = 0; ws < 2; ++ws) {
        EXPECT_EQ(users[ws]["userId"], id[ws].userId) << ws;
        EXPECT_EQ(users[ws]["server"], id[ws].server) << ws;
        EXPECT_EQ(users[ws]["groups"], id[ws].groups) << ws;
        EXPECT_EQ(inUse[ws]["station"], id[ws].station) << ws;
        EXPECT_EQ(inUse[ws]["userNumber"], users[ws]["userNumber"]) << ws;
    }
    EXPECT_EQ(Dump("13")[0]["inUse"], 2);

    // The first user's logout, at that station, gives that copy back.
    Workstation(0);
    RunResult r = box.Run({"talvor", "-logout", "-t:EDITOR", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    inUse = Dump("14");
    ASSERT_EQ(inUse.size(), 1u);
    EXPECT_EQ(inUse[0]["station"], id[1].station);
    std::vector<json> audit = Dump("19");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0]["station"], id[0].station);
    EXPECT_EQ(audit[0]["userNumber"], users[0]["userNumber"]);
    EXPECT_EQ(audit[0]["type"], 11);
    EXPECT_EQ(Dump("13")[0]["inUse"], 1);
}

INSTANTIATE_TEST_SUITE_P(Networks, TalvorOnNetwork, ::testing::ValuesIn(kuvtest::Networks()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
