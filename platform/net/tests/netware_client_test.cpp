// The NetWare client over the simulated LAN: start-up, connections, logins.
#include <cstring>
#include <fstream>

#include "platform/net/tests/nw_fixture.h"

namespace {

class Client : public NwTest {
protected:
    std::string Name(uint16_t conn, uint16_t number) {
        char name[256] = "#";
        uint16_t type = 7;
        uint32_t id = 7;
        if (NwConnectionInfo(conn, number, name, &type, &id, nullptr) != 0) return "(fails)";
        return name;
    }
    uint16_t Number(uint16_t conn) {
        uint16_t n = 0;
        EXPECT_EQ(NwConnectionNumber(conn, &n), 0);
        return n;
    }
};

TEST_F(Client, AStationStartsWithItsDefaultServerAndUser) {
    ASSERT_EQ(Workstation(kNodeA, "joe"), 0);
    uint16_t conn = Default();
    EXPECT_EQ(conn, 1);
    char server[48];
    ASSERT_EQ(NwServerNameOfConnection(conn, server), 0);
    EXPECT_STREQ(server, "FS1");
    EXPECT_EQ(Number(conn), 1) << "the lowest free number";
    EXPECT_EQ(Name(conn, 1), "JOE") << "the bindery's name";
    char name[256];
    uint16_t type = 0;
    uint32_t id = 0;
    uint8_t when[7] = {};
    ASSERT_EQ(NwConnectionInfo(conn, 1, name, &type, &id, when), 0);
    EXPECT_EQ(type, kNwUser);
    EXPECT_EQ(id, kuvtest::Lan::kJoe);
    EXPECT_GE(when[1], 1);  // a month
    uint8_t address[12];
    ASSERT_EQ(NwConnectionAddress(conn, 1, address), 0);
    const uint8_t want[12] = {0x00, 0x00, 0xBE, 0xEF, 0x00, 0x00, 0x1B, 0x12, 0x34, 0xAB, 0x40, 0x03};
    EXPECT_EQ(std::memcmp(address, want, 12), 0);
    // A second station: the next number; each sees the other's login.
    ASSERT_EQ(Workstation(kNodeB, "ANN", "FS1", "connection=9\n"), 0);
    EXPECT_EQ(Number(Default()), 9) << "the profile's number";
    EXPECT_EQ(Name(Default(), 1), "JOE");
    EXPECT_EQ(Name(Default(), 2), "") << "not in use";
    EXPECT_EQ(NwConnectionInfo(Default(), 101, name, &type, &id, nullptr), kNwInvalidParameter);
    ASSERT_EQ(Workstation(kNodeA, "joe"), 0);
    EXPECT_EQ(Name(Default(), 9), "ANN");
}

TEST_F(Client, StartingAgainKeepsWhatTheStationDidUnlessTheProfileChanged) {
    ASSERT_EQ(Workstation(kNodeA, "JOE"), 0);
    ASSERT_EQ(NwLogoutServer(Default()), 0);
    ASSERT_EQ(NwClientStartup(), 0);
    EXPECT_EQ(Name(Default(), 1), "") << "a later program finds the station logged out";
    ASSERT_EQ(Workstation(kNodeA, "ANN"), 0);
    EXPECT_EQ(Name(Default(), 1), "ANN") << "another start-up user: the station starts anew";
    ASSERT_EQ(Workstation(kNodeA, ""), 0);
    EXPECT_EQ(Name(Default(), 1), "") << "attached, nobody logged in";
}

TEST_F(Client, StartUpFaultsAreNamedOnOneLine) {
    struct Case {
        const char* what;
        std::string profile;
        std::string says;
    } cases[] = {
        {"no LAN", "[network]\nipx=1\n[netware]\nshell=1\nnode=00001B1234AB\n",
         "[network] lan names no LAN description, so no file server answers"},
        {"no shell", "[network]\nlan=" + lan.Path() + "\n[netware]\nnode=00001B1234AB\n",
         "[netware] shell is not 1: no NetWare shell is loaded"},
        {"no node", "[network]\nlan=" + lan.Path() + "\n[netware]\nshell=1\n", "[netware] node is missing"},
        {"bad node", "[network]\nlan=" + lan.Path() + "\n[netware]\nshell=1\nnode=1234\n",
         "[netware] node: \"1234\" is not a node address of twelve hexadecimal digits"},
        {"unknown server", "[network]\nlan=" + lan.Path() + "\n[netware]\nshell=1\nnode=00001B1234AB\nserver=FS9\n",
         "[netware] server FS9 is not a file server of " + lan.Path()},
        {"unknown user",
         "[network]\nlan=" + lan.Path() + "\n[netware]\nshell=1\nnode=00001B1234AB\nuser=STAFF\n",
         "[netware] user STAFF is not a user of server FS1"},
        {"connection beyond the server's",
         "[network]\nlan=" + lan.Path() + "\n[netware]\nshell=1\nnode=00001B1234AB\nconnection=101\n",
         "[netware] connection 101 is beyond the 100 connections of FS1"},
        {"connection of another station",
         "[network]\nlan=" + lan.Path() + "\n[netware]\nshell=1\nnode=00001B1234AB\nconnection=1\n",
         "[netware] connection 1 of FS1 is in use by station 00001B0000BB"},
        {"bad description", "[network]\nlan=" + dir + "/none.json\n[netware]\nshell=1\nnode=00001B1234AB\n",
         "kuv: LAN description " + dir + "/none.json: cannot be read: No such file or directory\n"},
    };
    ASSERT_EQ(Workstation(kNodeB, "BOB"), 0);  // on connection 1
    for (const Case& c : cases) {
        ws::LoadProfileText(c.profile);
        auto [code, said] = StartupSays();
        EXPECT_EQ(code, kNwNoNetwork) << c.what;
        EXPECT_EQ(said.rfind("kuv: ", 0), 0u) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
        uint16_t conn = 0;
        EXPECT_EQ(NWGetDefaultConnectionID(&conn), kNwShellNotLoaded) << "no client: " << c.what;
    }
    // A damaged state document.
    std::ofstream(lan.Dir() + "/state/netware.json") << "[";
    ws::LoadProfileText(lan.Profile(kNodeA, "JOE"));
    auto [code, said] = StartupSays();
    EXPECT_EQ(code, kNwNoNetwork);
    EXPECT_EQ(said, "kuv: LAN state " + lan.Dir() + "/state/netware.json: is not a state document (remove it to start the LAN afresh)\n");
}

TEST_F(Client, AttachLoginLogoutDetach) {
    ASSERT_EQ(Workstation(kNodeA, "JOE"), 0);
    lan::ResetCounters();
    uint16_t fs2 = 0;
    EXPECT_EQ(NWGetConnectionHandle("FS2", 0, &fs2, nullptr), kNwInvalidConnection);
    ASSERT_EQ(NWAttachToFileServer("fs2", 0, &fs2), 0);
    EXPECT_EQ(fs2, 2);
    uint16_t again = 0;
    EXPECT_EQ(NWAttachToFileServer("FS2", 0, &again), kNwAlreadyAttached);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(NWAttachToFileServer("FS9", 0, &again), kNwUnknownServer);
    uint16_t found = 0, scope = 9;
    ASSERT_EQ(NWGetConnectionHandle("Fs2", 0, &found, &scope), 0);
    EXPECT_EQ(found, fs2);
    EXPECT_EQ(scope, 0);
    EXPECT_EQ(Name(fs2, Number(fs2)), "") << "attached only";
    struct Login {
        const char* user;
        const char* password;
        uint16_t code;
        const char* after;  // who is logged in then
    } logins[] = {
        {"JOE", "SECRET", kNwFailure, ""},  // FS2's JOE has another password
        {"JOE", "fs2pw", 0, "JOE"},         // compared in capitals
        {"JOE", "", kNwFailure, "JOE"},     // a failed login leaves the one before
        {"SUPERVISOR", "", 0, "SUPERVISOR"},  // a user without a password: only the empty one
        {"SUPERVISOR", "X", kNwFailure, "SUPERVISOR"},
        {"NOBODY", "", kNwFailure, "SUPERVISOR"},
    };
    for (const Login& l : logins) {
        EXPECT_EQ(NwLoginServer(fs2, l.user, kNwUser, l.password), l.code) << l.user << "/" << l.password;
        EXPECT_EQ(Name(fs2, Number(fs2)), l.after) << l.user << "/" << l.password;
    }
    EXPECT_EQ(NwLoginServer(fs2, "JOE", kNwGroup, "FS2PW"), kNwFailure) << "no group JOE";
    EXPECT_EQ(NwCheckBinderyPassword(fs2, "JOE", kNwUser, "Fs2Pw"), 0);
    EXPECT_EQ(NwCheckBinderyPassword(fs2, "JOE", kNwUser, "FS2"), kNwFailure);
    EXPECT_EQ(NwCheckBinderyPassword(fs2, "ANN", kNwUser, ""), kNwNoSuchObject);
    ASSERT_EQ(NwLogoutServer(fs2), 0);
    EXPECT_EQ(Name(fs2, Number(fs2)), "");
    ASSERT_EQ(NwDetachServer(fs2), 0);
    EXPECT_EQ(NwDetachServer(fs2), kNwInvalidConnection);
    EXPECT_EQ(NwLogoutServer(fs2), kNwInvalidConnection);
    EXPECT_EQ(NWGetConnectionHandle("FS2", 0, &found, nullptr), kNwInvalidConnection);
    EXPECT_EQ(lan::Counter("attach"), 1);
    EXPECT_EQ(lan::Counter("detach"), 1);
    // The handle is free again.
    ASSERT_EQ(NWAttachToFileServer("FS3", 0, &again), 0);
    EXPECT_EQ(again, 2);
}

TEST_F(Client, ConnectionTablesAndServersFillUp) {
    // A server of two connections, and the station's table of eight.
    lan.doc["servers"][1]["maxConnections"] = 2;
    for (int i = 4; i <= 10; ++i)
        lan.doc["servers"].push_back({{"name", "S" + std::to_string(i)}, {"volumes", nlohmann::json::array()}});
    ASSERT_EQ(Workstation(kNodeB, ""), 0);
    uint16_t conn = 0;
    ASSERT_EQ(NWAttachToFileServer("FS2", 0, &conn), 0);
    ASSERT_EQ(Workstation(kNodeA, "JOE"), 0);
    ASSERT_EQ(NWAttachToFileServer("FS2", 0, &conn), 0);
    ASSERT_EQ(NwDetachServer(conn), 0);
    ASSERT_EQ(Workstation("00001B0000CC", ""), 0);
    ASSERT_EQ(NWAttachToFileServer("FS2", 0, &conn), 0);
    ASSERT_EQ(Workstation(kNodeA, "JOE"), 0);
    EXPECT_EQ(NWAttachToFileServer("FS2", 0, &conn), kNwServerFull);
    ASSERT_EQ(NWAttachToFileServer("FS3", 0, &conn), 0);
    // FS1 and FS3 hold handles 1 and 2: six more fit.
    for (int i = 4; i <= 10; ++i) {
        uint16_t code = NWAttachToFileServer(("S" + std::to_string(i)).c_str(), 0, &conn);
        EXPECT_EQ(code, i <= 9 ? 0 : kNwNoConnectionSlots) << i;
    }
}

TEST_F(Client, ServerAndShellFigures) {
    ASSERT_EQ(Workstation(kNodeA, "JOE", "FS1", "version=3.32B\n"), 0);
    char name[48];
    uint8_t major = 0, minor = 0, revision = 9;
    uint16_t maxConns = 0, inUse = 0, volumes = 0;
    ASSERT_EQ(NWGetFileServerInformation(Default(), name, &major, &minor, &revision, &maxConns, nullptr, &inUse,
                                         &volumes, nullptr, nullptr),
              0);
    EXPECT_STREQ(name, "FS1");
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 11);
    EXPECT_EQ(revision, 0);
    EXPECT_EQ(maxConns, 100);
    EXPECT_EQ(inUse, 1);
    EXPECT_EQ(volumes, 32);
    ASSERT_EQ(NwShellVersion(&major, &minor, &revision), 0);
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 32);
    EXPECT_EQ(revision, 'B');
}

TEST_F(Client, InjectedFailures) {
    ASSERT_EQ(Workstation(kNodeA, "JOE"), 0);
    lan::FailCall("NWGetDefaultConnectionID", kNwInvalidConnection, 2);
    uint16_t conn = 77;
    EXPECT_EQ(NWGetDefaultConnectionID(&conn), 0);
    conn = 77;
    EXPECT_EQ(NWGetDefaultConnectionID(&conn), kNwInvalidConnection);
    EXPECT_EQ(conn, 77) << "a failing call writes nothing";
    EXPECT_EQ(NWGetDefaultConnectionID(&conn), 0);
    lan::FailCall("NwClientStartup", kNwNoNetwork, 0);
    EXPECT_EQ(NwClientStartup(), kNwNoNetwork);
    lan::ClearFaults();
    EXPECT_EQ(NwClientStartup(), 0);
    EXPECT_EQ(lan::CallCount("NWGetDefaultConnectionID"), 3);
}

}  // namespace
