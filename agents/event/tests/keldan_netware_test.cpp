// keldan on a NetWare workstation: the event's user id, server, station and
// groups come from the bindery of the simulated LAN, not from the V_
// variables; a LAN description or [netware] section that cannot be used
// stops it with a message and exit code 1.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/sandbox.h"
#include "platform/testing/lan.h"

namespace {

using nlohmann::json;
using recmgr::testing::RunResult;

class KeldanNetWare : public ::testing::Test {
protected:
    recmgr::testing::Sandbox box;
    kuvtest::Lan lan{box.Dir() + "/lan"};
    std::string env = box.Dir() + "/env";

    void SetUp() override {
        // The variables say otherwise than the bindery.
        std::ofstream(env) << "V_USER=vuser\nV_SERVER=VSERVER\nV_STATION=VSTATION\nV_GROUPS=LOCAL\n";
        Workstation(lan.Profile("00001b1234ab", "JOE"));
    }
    void Workstation(const std::string& network) {
        lan.Write();
        box.Profile("[dos]\nversion=6.22\nenvironment=" + env + "\n" + network);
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

TEST_F(KeldanNetWare, TheEventCarriesTheBinderyIdentity) {
    ASSERT_EQ(box.StartServer(), 0);
    ASSERT_EQ(box.Run({"kuvdb", "create", Dataset(), "21"}).exitCode, 0);
    RunResult r = box.Run({"keldan", "-t:BOOT", "-l:3", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // ANN at another workstation on the same LAN.
    Workstation(lan.Profile("00001B0000BB", "ANN", "FS1", "connection=7\n"));
    r = box.Run({"keldan", "-t:BOOT", "-l:3", "-d:" + Dataset()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<json> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["userId"], "JOE");
    EXPECT_EQ(events[0]["server"], "FS1");
    EXPECT_EQ(events[0]["station"], "00001B1234AB") << "the node address";
    EXPECT_EQ(events[0]["groups"], "EVERYONE,STAFF,LOCAL") << "the bindery's groups, then V_GROUPS";
    EXPECT_EQ(events[1]["userId"], "ANN");
    EXPECT_EQ(events[1]["station"], "00001B0000BB");
    EXPECT_EQ(events[1]["groups"], "EVERYONE,STAFF,ADMIN,LOCAL");
}

TEST_F(KeldanNetWare, ALanOrSectionThatCannotBeUsedStopsIt) {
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
        box.Profile("[dos]\nversion=6.22\nenvironment=" + env + "\n" + c.network);
        c.change(lan);
        RunResult r = box.Run({"keldan", "-t:BOOT", "-d:" + Dataset()});
        EXPECT_EQ(r.exitCode, 1) << c.what;
        std::string first = r.err.substr(0, r.err.find('\n') + 1);
        EXPECT_EQ(first.rfind("kuv: ", 0), 0u) << c.what << ": " << r.err;
        EXPECT_NE(first.find(c.says), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.substr(first.size()), "Network Initialization Error!\n") << c.what << ": " << r.err;
    }
}

}  // namespace
