#pragma once
// Test support: a simulated LAN in a directory, and workstation profiles on it.
//
//   kuvtest::Lan lan(dir);                 // the standard LAN: FS1 3.11, FS2 3.10, FS3 2.15
//   lan.doc["servers"][0]["objects"].push_back(...);   // change it as the test needs
//   std::string path = lan.Write();        // dir/lan.json
//   ws::LoadProfileText(lan.Profile("00001B000001", "JOE"));
//
// Header-only; users link the net library (nlohmann-json, libcrypt).
#include <crypt.h>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>

namespace kuvtest {

class Lan {
public:
    // Users, groups and ids of the standard LAN's FS1.
    static constexpr uint32_t kSupervisor = 0x01000001, kJoe = 0x01000002, kAnn = 0x01000003, kBob = 0x01000004;
    static constexpr uint32_t kEveryone = 0x02000001, kStaff = 0x02000002, kAdmin = 0x02000003;

    explicit Lan(std::string dir) : dir_(std::move(dir)) {
        using nlohmann::json;
        for (const char* v : {"", "/fs1", "/fs1/sys", "/fs1/sys/PUBLIC", "/fs1/sys/SYSTEM", "/fs1/vol1", "/fs2",
                              "/fs2/sys", "/fs3", "/fs3/sys"})
            ::mkdir((dir_ + v).c_str(), 0755);
        json fs1 = {
            {"name", "FS1"},
            {"version", "3.11"},
            {"maxConnections", 100},
            {"network", "0000BEEF"},
            {"node", "000000000001"},
            {"volumes",
             {{{"number", 0}, {"name", "SYS"}, {"directory", "fs1/sys"}, {"sectorsPerBlock", 8}},
              {{"number", 1}, {"name", "VOL1"}, {"directory", "fs1/vol1"}, {"sectorsPerBlock", 64}}}},
            {"objects",
             {{{"id", kSupervisor}, {"name", "SUPERVISOR"}, {"type", "user"}, {"password", Hash("BOSS")}},
              {{"id", kJoe}, {"name", "JOE"}, {"type", "user"}, {"password", Hash("SECRET")},
               {"groups", {"EVERYONE", "STAFF"}}},
              {{"id", kAnn}, {"name", "ANN"}, {"type", "user"}, {"password", Hash("ANNPW")},
               {"groups", {"EVERYONE", "STAFF", "ADMIN"}}},
              {{"id", kBob}, {"name", "BOB"}, {"type", "user"}, {"groups", {"EVERYONE"}}},
              {{"id", kEveryone}, {"name", "EVERYONE"}, {"type", "group"}},
              {{"id", kStaff}, {"name", "STAFF"}, {"type", "group"}},
              {{"id", kAdmin}, {"name", "ADMIN"}, {"type", "group"}},
              {{"id", 0x04000001}, {"name", "FS1"}, {"type", "server"}},
              {{"id", 0x04000002}, {"name", "FS2"}, {"type", "server"}},
              {{"id", 0x04000003}, {"name", "FS3"}, {"type", "server"}},
              {{"id", 0x07000001}, {"name", "PS1"}, {"type", 7}}}},
            {"trustees",
             {{{"path", "SYS:PUBLIC"}, {"object", "EVERYONE"}, {"rights", "RF"}},
              {{"path", "SYS:SYSTEM"}, {"object", "ADMIN"}, {"rights", "RWCEMF"}}}},
        };
        json fs2 = {{"name", "FS2"},
                    {"version", "3.10"},
                    {"volumes", {{{"number", 0}, {"name", "SYS"}, {"directory", "fs2/sys"}}}},
                    {"objects",
                     {{{"id", 0x01000001}, {"name", "SUPERVISOR"}, {"type", "user"}},
                      {{"id", 0x01000010}, {"name", "JOE"}, {"type", "user"}, {"password", Hash("FS2PW")}}}}};
        json fs3 = {{"name", "FS3"},
                    {"version", "2.15"},
                    {"volumes",
                     {{{"number", 0},
                       {"name", "SYS"},
                       {"directory", "fs3/sys"},
                       {"sectorsPerBlock", 2},
                       {"hashed", true},
                       {"cached", false},
                       {"removable", true}}}},
                    {"objects", {{{"id", 0x01000001}, {"name", "JOE"}, {"type", "user"}}}}};
        doc = {{"servers", {fs1, fs2, fs3}}};
    }

    // The description; change it before Write.
    nlohmann::json doc;

    const std::string& Dir() const { return dir_; }
    std::string Path() const { return dir_ + "/lan.json"; }
    // A volume's host directory in the standard LAN ("fs1/sys").
    std::string Volume(const std::string& rel) const { return dir_ + "/" + rel; }

    // Writes the description and returns its path.
    std::string Write() const {
        std::ofstream(Path()) << doc.dump(2);
        return Path();
    }

    // A crypt(3) hash of the text as given (the client compares the password in capitals).
    static std::string Hash(const std::string& password) {
        auto data = std::make_unique<crypt_data>();
        const char* h = ::crypt_rn(password.c_str(), "$6$kuvtestsalt$", data.get(), sizeof *data);
        return h ? h : "";
    }

    // A NetWare workstation's profile sections on this LAN: IPX, the shell, a
    // node address, and the user logged in on the default server at start
    // (none when user is empty). extra is appended as it is.
    std::string Profile(const std::string& node, const std::string& user, const std::string& server = "FS1",
                        const std::string& extra = "") const {
        std::string text = "[network]\nipx=1\nlan=" + Path() + "\n[netware]\nshell=1\nnode=" + node + "\nserver=" +
                           server + "\n";
        if (!user.empty()) text += "user=" + user + "\n";
        return text + extra;
    }

private:
    std::string dir_;
};

}  // namespace kuvtest
