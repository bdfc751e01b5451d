#pragma once
// Test support: the standard LAN Manager domain on a test LAN, and the
// profile of a LAN Manager workstation there.
//
//   kuvtest::Lan lan(dir);
//   kuvtest::AddLanManDomain(lan);          // domain OFFICE: servers SRV1, SRV2
//   lan.Write();
//   ws::LoadProfileText(kuvtest::LanManProfile(lan, "WS1", "JOE", "SRV1"));
//
// Header-only; users link the net library (nlohmann-json, libcrypt).
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>

#include "platform/testing/lan.h"

namespace kuvtest {

// Adds the domain to the description (its "lanman" key) and makes its share
// directories below the LAN's directory: lm/srv1/apps (with DIST/SUB), ... .
//   SRV1: APPS, DATA, ADMIN$, C$, AB$ (disk), IPC$ (IPC), LASER (printer); SRV2: PUB (disk)
//   groups ADMINS, USERS, GUESTS (special), STAFF, SALES
//   users ADMIN (ADMINS USERS, password BOSS), JOE (USERS STAFF, SECRET),
//         ANN (USERS STAFF SALES, ANNPW), BOB (USERS, none), GUEST (GUESTS, none)
inline void AddLanManDomain(Lan& lan) {
    using nlohmann::json;
    for (const char* d : {"/lm", "/lm/srv1", "/lm/srv1/apps", "/lm/srv1/apps/DIST", "/lm/srv1/apps/DIST/SUB",
                          "/lm/srv1/data", "/lm/srv1/admin", "/lm/srv1/c", "/lm/srv1/ab", "/lm/srv2", "/lm/srv2/pub"})
        ::mkdir((lan.Dir() + d).c_str(), 0755);
    json srv1 = {{"name", "SRV1"},
                 {"remark", "Main server"},
                 {"shares",
                  {{{"name", "APPS"}, {"type", "disk"}, {"remark", "Applications"}, {"directory", "lm/srv1/apps"}},
                   {{"name", "DATA"}, {"type", "disk"}, {"directory", "lm/srv1/data"}},
                   {{"name", "ADMIN$"}, {"type", "disk"}, {"remark", "Remote admin"}, {"directory", "lm/srv1/admin"}},
                   {{"name", "C$"}, {"type", "disk"}, {"remark", "Default share"}, {"directory", "lm/srv1/c"}},
                   {{"name", "AB$"}, {"type", "disk"}, {"directory", "lm/srv1/ab"}},
                   {{"name", "IPC$"}, {"type", "ipc"}, {"remark", "Remote IPC"}},
                   {{"name", "LASER"}, {"type", "printer"}, {"remark", "Laser printer"}}}}};
    json srv2 = {{"name", "SRV2"},
                 {"shares", {{{"name", "PUB"}, {"type", "disk"}, {"directory", "lm/srv2/pub"}}}}};
    lan.doc["lanman"] = {
        {"domain", "OFFICE"},
        {"servers", {srv1, srv2}},
        {"groups",
         {{{"name", "ADMINS"}, {"special", true}},
          {{"name", "USERS"}, {"special", true}},
          {{"name", "GUESTS"}, {"special", true}},
          {{"name", "STAFF"}},
          {{"name", "SALES"}}}},
        {"users",
         {{{"name", "ADMIN"}, {"password", Lan::Hash("BOSS")}, {"groups", {"ADMINS", "USERS"}}},
          {{"name", "JOE"}, {"password", Lan::Hash("SECRET")}, {"groups", {"USERS", "STAFF"}}},
          {{"name", "ANN"}, {"password", Lan::Hash("ANNPW")}, {"groups", {"USERS", "STAFF", "SALES"}}},
          {{"name", "BOB"}, {"groups", {"USERS"}}},
          {{"name", "GUEST"}, {"groups", {"GUESTS"}}}}},
    };
}

// The host directory of a share of the standard domain ("srv1/apps").
inline std::string LanManShare(const Lan& lan, const std::string& rel) { return lan.Dir() + "/lm/" + rel; }

// A LAN Manager workstation's profile sections on the LAN: the workstation
// answers, its computer name, the user logged on (none when empty) and the
// logon server. extra is appended as it is.
inline std::string LanManProfile(const Lan& lan, const std::string& computer, const std::string& user,
                                 const std::string& server = "SRV1", const std::string& extra = "") {
    std::string text = "[network]\nlanman=1\nlan=" + lan.Path() + "\n[lanman]\ncomputer=" + computer + "\n";
    if (!user.empty()) text += "user=" + user + "\n";
    if (!server.empty()) text += "server=" + server + "\n";
    return text + extra;
}

}  // namespace kuvtest
