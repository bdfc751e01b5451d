#pragma once
// One table over the network types of the test LAN: for each, how the LAN
// description gets its part, the profile sections of two workstations on it
// (a second user at a second station), and the identity the network layer
// gives each, with the master environment's variables saying otherwise
// (kVariables). Tests of the agents run one case a network.
//   for (const kuvtest::Network& n : kuvtest::Networks()) { n.prepare(lan, dir); ... n.profile(lan, dir, 0) ... }
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/testing/lan.h"
#include "platform/testing/lanman.h"
#include "platform/testing/ndslan.h"
#include "platform/testing/vines.h"

namespace kuvtest {

// The master environment of every case: variables that no network gives.
constexpr const char* kVariables = "V_USER=vuser\nV_SERVER=VSERVER\nV_STATION=VSTATION\nV_GROUPS=LOCAL\n";

struct Identity {
    std::string userId, server, station, groups;
};

struct Network {
    const char* name;
    // Adds the network's part to the description (not yet written); dir is the test's own directory.
    void (*prepare)(Lan& lan, const std::string& dir);
    // The network sections of workstation 0 or 1.
    std::string (*profile)(const Lan& lan, const std::string& dir, int workstation);
    Identity identity[2];
};

// Test names show the network's name rather than the case's bytes.
inline void PrintTo(const Network& n, std::ostream* os) { *os << n.name; }

inline const std::vector<Network>& Networks() {
    static const std::vector<Network> networks = {
        {"NetWare",
         [](Lan&, const std::string&) {},
         [](const Lan& lan, const std::string&, int ws) {
             return ws == 0 ? lan.Profile("00001b1234ab", "JOE") : lan.Profile("00001B0000BB", "ANN", "FS1", "connection=7\n");
         },
         {{"JOE", "FS1", "00001B1234AB", "EVERYONE,STAFF,LOCAL"}, {"ANN", "FS1", "00001B0000BB", "EVERYONE,STAFF,ADMIN,LOCAL"}}},
        {"Directory",
         [](Lan& lan, const std::string&) { AddDirectory(lan); },
         [](const Lan& lan, const std::string&, int ws) {
             return ws == 0 ? DirectoryProfile(lan, "00001b1234ab", kJohnDoe) : DirectoryProfile(lan, "00001B0000BB", kEve);
         },
         {{"John_Doe.Sales.Acme", "FS1", "00001B1234AB", "STAFF.Sales.Acme,EVERYONE.Acme,LOCAL"},
          {"Eve.East.Sales.Acme", "FS1", "00001B0000BB", "STAFF.Other.Acme,LOCAL"}}},
        {"LanManager",
         [](Lan& lan, const std::string&) { AddLanManDomain(lan); },
         [](const Lan& lan, const std::string&, int ws) {
             return ws == 0 ? LanManProfile(lan, "WS1", "JOE", "SRV1") : LanManProfile(lan, "WS2", "ANN", "SRV2");
         },
         {{"JOE", "SRV1", "WS1", "USERS,STAFF,LOCAL"}, {"ANN", "SRV2", "WS2", "USERS,STAFF,SALES,LOCAL"}}},
        {"Vines",
         [](Lan& lan, const std::string& dir) {
             AddStreetTalk(lan);
             ::mkdir((dir + "/z").c_str(), 0755);  // drive Z: lets the server's name be asked for
         },
         [](const Lan& lan, const std::string& dir, int ws) {
             return "[drives]\nZ=" + dir + "/z\n" +
                    (ws == 0 ? VinesProfile(lan, "ANN@SALES@ACME", "8001") : VinesProfile(lan, "joe@admin@acme", "80A2"));
         },
         {{"ANN@SALES@ACME", "SRV1", "0027A1B08001", "SALES,LOCAL"},
          {"JOE@ADMIN@ACME", "SRV1", "0027A1B080A2", "ADMIN,LOCAL"}}},
    };
    return networks;
}

}  // namespace kuvtest
