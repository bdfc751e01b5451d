#pragma once
// Test support: StreetTalk names on a test LAN, and VINES workstation profiles.
//
//   kuvtest::Lan lan(dir);
//   kuvtest::AddStreetTalk(lan);           // organizations ACME and BETA, servers SRV1 and SRV2
//   ws::LoadProfileText(kuvtest::VinesProfile(lan, "ANN@SALES@ACME"));
//
// Header-only, beside platform/testing/lan.h.
#include <string>

#include "platform/testing/lan.h"

namespace kuvtest {

constexpr const char* kSrv1Network = "0027A1B0";
constexpr const char* kSrv2Network = "0027A1C0";

// ACME: SALES (ANN "annpw", BOB without a password, FIN, the file service
// SALESDATA), SERVERS (the servers SRV1 and SRV2, the file service ARCHIVE),
// ADMIN (JOE "joepw", the service PRINTQ); BETA: OPS (CARL "carlpw").
inline void AddStreetTalk(Lan& lan) {
    using nlohmann::json;
    json sales = {{"name", "SALES"},
                  {"items",
                   {{{"name", "ANN"}, {"class", "user"}, {"password", Lan::Hash("annpw")},
                     {"attributes", {{"5", "Ann Example"}}}},
                    {{"name", "BOB"}, {"class", "user"}},
                    {{"name", "FIN"}, {"class", "user"}, {"password", Lan::Hash("finpw")}},
                    {{"name", "SALESDATA"}, {"class", "file service"}}}}};
    json servers = {{"name", "SERVERS"},
                    {"items",
                     {{{"name", "SRV1"}, {"class", "server"}, {"network", kSrv1Network}},
                      {{"name", "SRV2"}, {"class", "server"}, {"network", kSrv2Network}},
                      {{"name", "ARCHIVE"}, {"class", "file service"}}}}};
    json admin = {{"name", "ADMIN"},
                  {"items",
                   {{{"name", "JOE"}, {"class", "user"}, {"password", Lan::Hash("joepw")}},
                    {{"name", "PRINTQ"}, {"class", "service"}}}}};
    json ops = {{"name", "OPS"}, {"items", {{{"name", "CARL"}, {"class", "user"}, {"password", Lan::Hash("carlpw")}}}}};
    lan.doc["vines"] = {{"organizations",
                         {{{"name", "ACME"}, {"groups", {sales, servers, admin}}}, {{"name", "BETA"}, {"groups", {ops}}}}}};
}

// A VINES workstation's profile sections on this LAN: the software at
// interrupt 62h, the station (its subnetwork on its server) and the user
// logged in at start (none when empty). extra is appended as it is.
inline std::string VinesProfile(const Lan& lan, const std::string& user, const std::string& station = "8001",
                                const std::string& server = "SRV1", const std::string& extra = "") {
    std::string text = "[network]\nvines=62\nlan=" + lan.Path() + "\n[vines]\nserver=" + server + "\nstation=" + station + "\n";
    if (!user.empty()) text += "user=" + user + "\n";
    return text + extra;
}

}  // namespace kuvtest
