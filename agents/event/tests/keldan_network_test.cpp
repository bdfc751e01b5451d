// keldan on each network type: the event's user id, server, station and
// groups come from the network, not from the V_ variables; a LAN description
// or profile section that cannot be used stops it with a message and exit
// code 1, or, where the network's rule says so, is said and the variables
// stand in.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/networks.h"
#include "platform/testing/sandbox.h"

namespace {

using nlohmann::json;
using recmgr::testing::RunResult;

class KeldanOnLan : public ::testing::Test {
protected:
    recmgr::testing::Sandbox box;
    kuvtest::Lan lan{box.Dir() + "/lan"};
    std::string env = box.Dir() + "/env";

    void SetUp() override { std::ofstream(env) << kuvtest::kVariables; }
    // The workstation with these network sections.
    void Workstation(const std::string& network) {
        box.Profile("[dos]\nversion=6.22\nenvironment=" + env + "\n" + network);
    }
    void MakeDataset() {
        ASSERT_EQ(box.StartServer(), 0);
        ASSERT_EQ(box.Run({"kuvdb", "create", Dataset(), "21"}).exitCode, 0);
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

class KeldanOnNetwork : public KeldanOnLan, public ::testing::WithParamInterface<kuvtest::Network> {};

TEST_P(KeldanOnNetwork, TheEventCarriesTheNetworksIdentity) {
    const kuvtest::Network& n = GetParam();
    n.prepare(lan, box.Dir());
    lan.Write();
    MakeDataset();
    for (int ws = 0; ws < 2; ++ws) {
        Workstation(n.profile(lan, box.Dir(), ws));
        RunResult r = box.Run({"keldan", "-t:BOOT", "-l:3", "-d:" + Dataset()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    std::vector<json> events = Events();
    ASSERT_EQ(events.size(), 2u);
    for (int ws = 0; ws < 2; ++ws) {
        const kuvtest::Identity& id = n.identity[ws];
        EXPECT_EQ(events[ws]["userId"], id.userId) << ws;
        EXPECT_EQ(events[ws]["server"], id.server) << ws;
        EXPECT_EQ(events[ws]["station"], id.station) << ws;
        EXPECT_EQ(events[ws]["groups"], id.groups) << ws << ": the network's groups, then V_GROUPS";
    }
}

INSTANTIATE_TEST_SUITE_P(Networks, KeldanOnNetwork, ::testing::ValuesIn(kuvtest::Networks()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeldanOnLan, ANetWareLanOrSectionThatCannotBeUsedStopsIt) {
    // Mistakes as a new user would make them, each with the line that names it.
    const std::string base = "[network]\nipx=1\nlan=" + lan.Path() + "\n";
    struct Case {
        const char* what;
        std::function<void(kuvtest::Lan&)> change;  // the description's mistake
        std::string network;                         // the profile's network sections
        std::string says;
    } cases[] = {
        {"no description file", [](kuvtest::Lan& l) { std::remove(l.Path().c_str()); }, lan.Profile("00001B1234AB", "JOE"),
         "LAN description " + lan.Path() + ": cannot be read: No such file or directory"},
        {"a trailing comma",
         [](kuvtest::Lan& l) {
             std::string text = l.doc.dump(2);
             text.insert(text.rfind(']'), ",");
             std::ofstream(l.Path()) << text;
         },
         lan.Profile("00001B1234AB", "JOE"), "is not valid JSON: parse error at line"},
        {"a password in clear", [](kuvtest::Lan& l) { l.doc["servers"][0]["objects"][1]["password"] = "secret"; l.Write(); },
         lan.Profile("00001B1234AB", "JOE"), "object JOE: password: it is not a crypt(3) password hash"},
        {"a repeated id", [](kuvtest::Lan& l) { l.doc["servers"][0]["objects"][2]["id"] = kuvtest::Lan::kJoe; l.Write(); },
         lan.Profile("00001B1234AB", "JOE"), "object id 01000002 is JOE's already"},
        {"a missing volume directory",
         [](kuvtest::Lan& l) { l.doc["servers"][0]["volumes"][0]["directory"] = "nowhere"; l.Write(); },
         lan.Profile("00001B1234AB", "JOE"), "volume SYS: directory " + lan.Dir() + "/nowhere does not exist"},
        {"blocks of 64 KB", [](kuvtest::Lan& l) { l.doc["servers"][0]["volumes"][0]["sectorsPerBlock"] = 128; l.Write(); },
         lan.Profile("00001B1234AB", "JOE"), "sectorsPerBlock: 128 is more than 64"},
        {"a number as text", [](kuvtest::Lan& l) { l.doc["servers"][0]["maxConnections"] = "many"; l.Write(); },
         lan.Profile("00001B1234AB", "JOE"), "maxConnections: a whole number is needed, not a text"},
        {"a misspelt key", [](kuvtest::Lan& l) { l.doc["servers"][0]["volums"] = json::array(); l.Write(); },
         lan.Profile("00001B1234AB", "JOE"), "unknown key \"volums\""},
        {"no lan key", [](kuvtest::Lan& l) { l.Write(); }, "[network]\nipx=1\n[netware]\nshell=1\nnode=00001B1234AB\n",
         "[network] lan names no LAN description"},
        {"no shell", [](kuvtest::Lan& l) { l.Write(); }, base + "[netware]\nnode=00001B1234AB\nuser=JOE\n",
         "[netware] shell is not 1"},
        {"no node", [](kuvtest::Lan& l) { l.Write(); }, base + "[netware]\nshell=1\nuser=JOE\n", "[netware] node is missing"},
        {"a short node", [](kuvtest::Lan& l) { l.Write(); }, base + "[netware]\nshell=1\nnode=1B1234AB\n",
         "[netware] node: \"1B1234AB\" is not a node address of twelve hexadecimal digits"},
        {"an unknown user", [](kuvtest::Lan& l) { l.Write(); }, base + "[netware]\nshell=1\nnode=00001B1234AB\nuser=JO\n",
         "[netware] user JO is not a user of server FS1"},
        {"an unknown server", [](kuvtest::Lan& l) { l.Write(); },
         base + "[netware]\nshell=1\nnode=00001B1234AB\nserver=FS01\nuser=JOE\n", "[netware] server FS01 is not a file server"},
        {"a bad version", [](kuvtest::Lan& l) { l.Write(); }, base + "[netware]\nshell=1\nnode=00001B1234AB\nversion=3\n",
         "[netware] version: \"3\" is not a shell version"},
        {"connection 0", [](kuvtest::Lan& l) { l.Write(); }, base + "[netware]\nshell=1\nnode=00001B1234AB\nconnection=0\n",
         "[netware] connection: \"0\" is not a connection number from 1 to 255"},
    };
    for (const Case& c : cases) {
        lan = kuvtest::Lan(box.Dir() + "/lan");
        Workstation(c.network);
        c.change(lan);
        RunResult r = box.Run({"keldan", "-t:BOOT", "-d:" + Dataset()});
        EXPECT_EQ(r.exitCode, 1) << c.what;
        std::string first = r.err.substr(0, r.err.find('\n') + 1);
        EXPECT_EQ(first.rfind("kuv: ", 0), 0u) << c.what << ": " << r.err;
        EXPECT_NE(first.find(c.says), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.substr(first.size()), "Network Initialization Error!\n") << c.what << ": " << r.err;
    }
}

TEST_F(KeldanOnLan, ADirectoryProfileThatCannotBeUsedStopsIt) {
    kuvtest::AddDirectory(lan);
    lan.Write();
    Workstation(kuvtest::DirectoryProfile(lan, "00001B1234AB", "CN=Nobody.OU=Sales.O=Acme"));
    RunResult r = box.Run({"keldan", "-t:BOOT", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("[netware] directory_user CN=Nobody.OU=Sales.O=Acme is not a user of the directory"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Network Initialization Error!"), std::string::npos) << r.err;
}

TEST_F(KeldanOnLan, ALanManagerDescriptionThatCannotBeUsedIsSaidAndTheVariablesStandIn) {
    kuvtest::AddLanManDomain(lan);
    lan.doc["lanman"]["users"][1]["password"] = "SECRET";
    lan.Write();
    Workstation(kuvtest::LanManProfile(lan, "WS1", "JOE", "SRV1"));
    MakeDataset();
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

TEST_F(KeldanOnLan, NobodyLoggedInAtAVinesStationTheVariablesStandIn) {
    const kuvtest::Network& vines = kuvtest::Networks()[3];
    vines.prepare(lan, box.Dir());
    lan.Write();
    Workstation("[drives]\nZ=" + box.Dir() + "/z\n" + kuvtest::VinesProfile(lan, "", "8001"));
    MakeDataset();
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
