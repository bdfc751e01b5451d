#pragma once
// Test support: the standard directory tree on the test LAN, and directory
// workstations on it.
//
//   kuvtest::Lan lan(dir);
//   kuvtest::AddDirectory(lan);      // O=Acme with Sales, Sales.East, Other; O=BigAcme; C=US
//   ws::LoadProfileText(kuvtest::DirectoryProfile(lan, "00001B000001", kuvtest::kJohnDoe));
//
// The directory passwords are compared as given (the hashes are of them as
// they are written here).
#include <string>

#include "platform/testing/lan.h"

namespace kuvtest {

constexpr const char* kJohnDoe = "CN=John Doe.OU=Sales.O=Acme";    // password Secret, has JOHN_DOE on FS1
constexpr const char* kMary = "CN=Mary Major.OU=Sales.O=Acme";    // password Mary, no bindery user
constexpr const char* kEve = "CN=Eve.OU=East.OU=Sales.O=Acme";
constexpr const char* kJane = "CN=Jane Roe.OU=Other.O=Acme";      // message server FS2
constexpr const char* kNomad = "CN=Nomad.OU=Sales.O=Acme";        // no groups, no message server, no password
constexpr const char* kMax = "CN=Max.O=BigAcme";
constexpr uint32_t kJohnDoeBindery = 0x01000020;

inline void AddDirectory(Lan& lan) {
    using nlohmann::json;
    json objects = json::array({
        {{"name", "O=Acme"}},
        {{"name", "OU=Sales.O=Acme"}, {"class", "Organizational Unit"}},
        {{"name", "OU=East.OU=Sales.O=Acme"}},
        {{"name", "OU=Other.O=Acme"}},
        {{"name", "CN=FS1.O=Acme"}, {"class", "NCP Server"}, {"binderyContext", "OU=Sales.O=Acme"}},
        {{"name", "CN=FS2.O=Acme"}, {"class", "NCP Server"}, {"binderyContext", "Other.Acme"}},
        {{"name", "CN=FS1_SYS.O=Acme"}, {"class", "Volume"}},
        {{"name", "CN=EVERYONE.O=Acme"}, {"class", "Group"}},
        {{"name", "CN=STAFF.OU=Sales.O=Acme"}, {"class", "Group"}},
        {{"name", "CN=ADMIN.OU=Sales.O=Acme"}, {"class", "Group"}},
        {{"name", "CN=STAFF.OU=Other.O=Acme"}, {"class", "Group"}},
        {{"name", kJohnDoe},
         {"class", "User"},
         {"password", Lan::Hash("Secret")},
         {"groups", {"CN=STAFF.OU=Sales.O=Acme", "EVERYONE.Acme"}},
         {"messageServer", "CN=FS1.O=Acme"}},
        {{"name", kMary},
         {"class", "User"},
         {"password", Lan::Hash("Mary")},
         {"groups", {"STAFF.Sales.Acme", "ADMIN.Sales.Acme", "EVERYONE.Acme"}},
         {"messageServer", "FS1.Acme"}},
        {{"name", kEve}, {"class", "User"}, {"groups", {"STAFF.Other.Acme"}}, {"messageServer", "CN=FS1.O=Acme"}},
        {{"name", kJane}, {"class", "User"}, {"groups", {"STAFF.Other.Acme"}}, {"messageServer", "CN=FS2.O=Acme"}},
        {{"name", kNomad}, {"class", "User"}},
        {{"name", "CN=Print Queue 1.OU=Sales.O=Acme"}, {"class", "Print Queue"}},
        {{"name", "O=BigAcme"}},
        {{"name", kMax}, {"class", "User"}, {"messageServer", "CN=FS1.O=Acme"}},
        {{"name", "C=US"}},
        {{"name", "O=Globex.C=US"}},
    });
    lan.doc["directory"] = {{"objects", objects}};
    lan.doc["servers"][0]["objects"].push_back(
        {{"id", kJohnDoeBindery}, {"name", "JOHN_DOE"}, {"type", "user"}, {"groups", {"STAFF"}}});
}

// A directory workstation's profile sections: the NetWare ones of
// Lan::Profile without a bindery user, the directory client loaded, and the
// directory user it is authenticated as (none when user is empty).
inline std::string DirectoryProfile(const Lan& lan, const std::string& node, const std::string& user,
                                    const std::string& server = "FS1", const std::string& extra = "") {
    std::string keys = "directory=1\n";
    if (!user.empty()) keys += "directory_user=" + user + "\n";
    return lan.Profile(node, "", server, keys + extra);
}

}  // namespace kuvtest
