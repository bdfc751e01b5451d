// Reading the LAN description: what a good one gives, and one line naming the
// file and the fault for every kind of mistake, without anything of it used.
#include <fstream>
#include <functional>

#include "platform/net/tests/lan_fixture.h"

namespace {

using nlohmann::json;

class Description : public LanTest {
protected:
    json& fs1() { return lan.doc["servers"][0]; }
};

json& Fs1(kuvtest::Lan& l) { return l.doc["servers"][0]; }
json& Obj(kuvtest::Lan& l, size_t i) { return Fs1(l)["objects"][i]; }

TEST_F(Description, StandardLanReads) {
    lan::Description d;
    std::string error;
    ASSERT_TRUE(lan::LoadDescription(lan.Write(), d, error)) << error;
    EXPECT_EQ(error, "");
    ASSERT_EQ(d.servers.size(), 3u);
    const lan::FileServer& fs = d.servers[0];
    EXPECT_EQ(fs.name, "FS1");
    EXPECT_EQ(fs.major, 3);
    EXPECT_EQ(fs.minor, 11);
    EXPECT_EQ(fs.maxConnections, 100);
    EXPECT_EQ(fs.network[3], 0xEF);
    EXPECT_EQ(fs.node[5], 0x01);
    ASSERT_EQ(fs.volumes.size(), 2u);
    EXPECT_EQ(fs.volumes[0].directory, lan.Volume("fs1/sys")) << "relative to the description";
    EXPECT_EQ(fs.volumes[1].sectorsPerBlock, 64);
    EXPECT_EQ(fs.volumeSlots, 32);
    EXPECT_TRUE(fs.volumes[0].hashed && fs.volumes[0].cached && !fs.volumes[0].removable) << "the defaults";
    // Memberships are written on the users; the groups' members follow the objects' order.
    const lan::BinderyObject* staff = fs.FindObject("staff", lan::kObjectGroup);
    ASSERT_NE(staff, nullptr);
    EXPECT_EQ(staff->members, (std::vector<uint32_t>{kuvtest::Lan::kJoe, kuvtest::Lan::kAnn}));
    EXPECT_EQ(fs.FindObject("ann", lan::kObjectUser)->groups,
              (std::vector<uint32_t>{kuvtest::Lan::kEveryone, kuvtest::Lan::kStaff, kuvtest::Lan::kAdmin}));
    EXPECT_EQ(fs.FindObject("PS1", 0xFFFF)->type, 7);
    EXPECT_EQ(fs.Supervisor()->id, kuvtest::Lan::kSupervisor);
    ASSERT_EQ(fs.trustees.size(), 2u);
    EXPECT_EQ(fs.trustees[1].path, std::vector<std::string>{"SYSTEM"});
    EXPECT_EQ(fs.trustees[1].rights, lan::kRightRead | lan::kRightWrite | lan::kRightCreate | lan::kRightErase |
                                         lan::kRightModify | lan::kRightFileScan);
    EXPECT_EQ(d.servers[2].volumes[0].sectorsPerBlock, 2);
    EXPECT_TRUE(d.servers[2].volumes[0].removable);
    EXPECT_FALSE(d.servers[2].volumes[0].cached);
}

TEST_F(Description, OtherForms) {
    fs1()["objects"][1]["id"] = "0x0100000A";
    fs1()["objects"][2]["id"] = "0100000b";
    fs1()["revision"] = 2;
    fs1()["volumeSlots"] = 2;
    fs1()["volumes"][0]["directory"] = lan.Volume("fs1/sys");  // absolute
    fs1()["trustees"].push_back({{"path", "VOL1:"}, {"object", "JOE"}, {"rights", "all"}});
    fs1()["owners"] = {{"root", "JOE"}};
    lan::Description d;
    std::string error;
    ASSERT_TRUE(lan::LoadDescription(lan.Write(), d, error)) << error;
    const lan::FileServer& fs = d.servers[0];
    EXPECT_EQ(fs.FindObject("JOE", lan::kObjectUser)->id, 0x0100000Au);
    EXPECT_EQ(fs.FindObject("ANN", lan::kObjectUser)->id, 0x0100000Bu);
    EXPECT_EQ(fs.revision, 2);
    EXPECT_EQ(fs.volumeSlots, 2);
    EXPECT_EQ(fs.trustees[2].rights, lan::kAllRights);
    EXPECT_TRUE(fs.trustees[2].path.empty());
    EXPECT_EQ(fs.owners.at("root"), 0x0100000Au);
}

TEST_F(Description, FaultsGiveOneLineNamingTheFileAndTheFault) {
    struct Case {
        const char* what;
        std::function<void(kuvtest::Lan&)> change;  // makes the mistake
        std::string says;                          // what the line holds after the file's name
    } cases[] = {
        {"not JSON", [](kuvtest::Lan& l) { std::ofstream(l.Path()) << "{\"servers\": [ {\"name\": \"FS1\",,}"; },
         "is not valid JSON: parse error at line 1, column 30: syntax error while parsing object key"},
        {"empty file", [](kuvtest::Lan& l) { std::ofstream(l.Path()) << ""; }, "is not valid JSON"},
        {"a list", [](kuvtest::Lan& l) { std::ofstream(l.Path()) << "[1]"; },
         "the description is an object, not a list"},
        {"no servers", [](kuvtest::Lan& l) { l.doc = json::object(); l.Write(); }, "\"servers\" is missing"},
        {"no server in the list", [](kuvtest::Lan& l) { l.doc["servers"] = json::array(); l.Write(); },
         "servers: a list of at least one file server is needed"},
        {"misspelt key", [](kuvtest::Lan& l) { Fs1(l)["volume"] = json::array(); l.Write(); },
         "servers[0]: unknown key \"volume\""},
        {"repeated object id", [](kuvtest::Lan& l) { Obj(l, 2)["id"] = kuvtest::Lan::kJoe; l.Write(); },
         "server FS1: object ANN: object id 01000002 is JOE's already (ids must differ)"},
        {"id as a bad text", [](kuvtest::Lan& l) { Obj(l, 2)["id"] = "12G"; l.Write(); },
         "object ANN: id: \"12G\" is not an object id"},
        {"id 0", [](kuvtest::Lan& l) { Obj(l, 2)["id"] = 0; l.Write(); }, "object ANN: id: 0 is outside 1 to"},
        {"missing volume directory",
         [](kuvtest::Lan& l) { Fs1(l)["volumes"][1]["directory"] = "fs1/nope"; l.Write(); },
         "server FS1: volume VOL1: directory " + lan.Dir() + "/fs1/nope does not exist"},
        {"volume directory is a file",
         [](kuvtest::Lan& l) {
             std::ofstream(l.Dir() + "/afile") << "x";
             Fs1(l)["volumes"][1]["directory"] = "afile";
             l.Write();
         },
         "volume VOL1: " + lan.Dir() + "/afile is not a directory"},
        {"blocks of 64 KB", [](kuvtest::Lan& l) { Fs1(l)["volumes"][1]["sectorsPerBlock"] = 128; l.Write(); },
         "volume VOL1: sectorsPerBlock: 128 is more than 64 (a block of more than 32 KB does not fit the 16-bit "
         "bytes-per-block field)"},
        {"no sectors", [](kuvtest::Lan& l) { Fs1(l)["volumes"][1]["sectorsPerBlock"] = 0; l.Write(); },
         "volume VOL1: sectorsPerBlock: 0 is outside 1 to"},
        {"password in clear", [](kuvtest::Lan& l) { Obj(l, 1)["password"] = "secret"; l.Write(); },
         "object JOE: password: it is not a crypt(3) password hash (make one with: openssl passwd -6 PASSWORD)"},
        {"password of a bad method", [](kuvtest::Lan& l) { Obj(l, 1)["password"] = "$9$xx$yyyy"; l.Write(); },
         "object JOE: password: it is not a crypt(3) password hash"},
        {"a group's password", [](kuvtest::Lan& l) { Obj(l, 4)["password"] = kuvtest::Lan::Hash("X"); l.Write(); },
         "object EVERYONE: only a user has a password"},
        {"unknown group", [](kuvtest::Lan& l) { Obj(l, 1)["groups"] = {"STAFFF"}; l.Write(); },
         "object JOE: groups: \"STAFFF\" is not a group of this server"},
        {"a group twice", [](kuvtest::Lan& l) { Obj(l, 1)["groups"] = {"STAFF", "staff"}; l.Write(); },
         "object JOE: groups: \"staff\" is given twice"},
        {"unknown type", [](kuvtest::Lan& l) { Obj(l, 1)["type"] = "printer"; l.Write(); },
         "object JOE: type: \"printer\" is not a type"},
        {"name twice", [](kuvtest::Lan& l) { Obj(l, 2)["name"] = "joe"; l.Write(); },
         "object joe: the name is given twice for one type"},
        {"name too long", [](kuvtest::Lan& l) { Obj(l, 2)["name"] = std::string(48, 'A'); l.Write(); },
         "objects[2]: name: \"" + std::string(48, 'A') + "\" is longer than 47 characters"},
        {"name with a blank", [](kuvtest::Lan& l) { Obj(l, 2)["name"] = "ANN B"; l.Write(); },
         "objects[2]: name: \"ANN B\" holds a character a name may not hold (' ')"},
        {"missing name", [](kuvtest::Lan& l) { Obj(l, 2).erase("name"); l.Write(); },
         "server FS1: objects[2]: \"name\" is missing"},
        {"text for a number", [](kuvtest::Lan& l) { Fs1(l)["maxConnections"] = "100"; l.Write(); },
         "server FS1: maxConnections: a whole number is needed, not a text"},
        {"too many connections", [](kuvtest::Lan& l) { Fs1(l)["maxConnections"] = 1000; l.Write(); },
         "server FS1: maxConnections: 1000 is outside 1 to 255"},
        {"bad version", [](kuvtest::Lan& l) { Fs1(l)["version"] = "three"; l.Write(); },
         "server FS1: version: \"three\" is not a NetWare version such as 3.11 or 2.15"},
        {"bad node", [](kuvtest::Lan& l) { Fs1(l)["node"] = "0001"; l.Write(); },
         "server FS1: node: \"0001\" is not 12 hexadecimal digits"},
        {"two servers of one name", [](kuvtest::Lan& l) { l.doc["servers"][1]["name"] = "fs1"; l.Write(); },
         "server fs1: the server name is given twice"},
        {"volume number twice", [](kuvtest::Lan& l) { Fs1(l)["volumes"][1]["number"] = 0; l.Write(); },
         "volume VOL1: volume number 0 is SYS's already"},
        {"too few volume slots", [](kuvtest::Lan& l) { Fs1(l)["volumeSlots"] = 1; l.Write(); },
         "server FS1: volumeSlots: 1 slots do not hold volume number 1"},
        {"trustee of no volume", [](kuvtest::Lan& l) { Fs1(l)["trustees"][0]["path"] = "PUBLIC"; l.Write(); },
         "trustees[0]: path: \"PUBLIC\" is not a volume path such as SYS:PUBLIC"},
        {"trustee of an unknown volume", [](kuvtest::Lan& l) { Fs1(l)["trustees"][0]["path"] = "DATA:X"; l.Write(); },
         "trustees[0]: path: \"DATA\" is not a volume of this server"},
        {"unknown trustee", [](kuvtest::Lan& l) { Fs1(l)["trustees"][0]["object"] = "NOBODY"; l.Write(); },
         "trustees[0]: object: \"NOBODY\" is neither a user nor a group of this server"},
        {"bad rights", [](kuvtest::Lan& l) { Fs1(l)["trustees"][0]["rights"] = "RX"; l.Write(); },
         "trustees[0]: rights: \"RX\" is not a set of rights (letters of RWCEMFAS, or ALL)"},
        {"owner of no user", [](kuvtest::Lan& l) { Fs1(l)["owners"] = {{"alice", "STAFF"}}; l.Write(); },
         "server FS1: owners: alice: \"STAFF\" is not a user of this server"},
        {"a flag that is no flag", [](kuvtest::Lan& l) { Fs1(l)["volumes"][0]["removable"] = 1; l.Write(); },
         "volume SYS: removable: true or false is needed, not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lan = kuvtest::Lan(dir + "/lan");
        c.change(lan);
        lan::Description d;
        d.servers.resize(1);
        std::string error;
        EXPECT_FALSE(lan::LoadDescription(lan.Path(), d, error));
        EXPECT_EQ(error.rfind("LAN description " + lan.Path() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_TRUE(d.servers.empty()) << "nothing of it is used";
    }
}

TEST_F(Description, UnreadableFile) {
    lan::Description d;
    std::string error;
    EXPECT_FALSE(lan::LoadDescription(dir + "/none.json", d, error));
    EXPECT_EQ(error, "LAN description " + dir + "/none.json: cannot be read: No such file or directory");
}

TEST_F(Description, TheProfileNamesIt) {
    lan.Write();
    std::string error = "x";
    ws::LoadProfileText("[network]\nipx=1\n");
    EXPECT_EQ(lan::CurrentLan(&error), nullptr);
    EXPECT_EQ(error, "") << "no LAN is no fault";
    ws::LoadProfileText("[network]\nlan=" + lan.Path() + "\n");
    const lan::Description* d = lan::CurrentLan(&error);
    ASSERT_NE(d, nullptr) << error;
    EXPECT_EQ(d->stateDir, lan.Dir() + "/state") << "beside the description";
    ws::LoadProfileText("[network]\nlan=" + lan.Path() + "\nlan_state=" + dir + "/elsewhere\n");
    EXPECT_EQ(lan::CurrentLan()->stateDir, dir + "/elsewhere");
    // Relative to the profile's own directory.
    std::ofstream(lan.Dir() + "/host.ini") << "[network]\nlan=lan.json\nlan_state=st\n";
    ::setenv("KUV_HOST", (lan.Dir() + "/host.ini").c_str(), 1);
    ws::ResetProfile();
    EXPECT_EQ(ws::LanDescriptionPath(), lan.Path());
    EXPECT_EQ(ws::LanStatePath(), lan.Dir() + "/st");
    ::unsetenv("KUV_HOST");
    ws::LoadProfileText("[network]\nlan=" + dir + "/none.json\n");
    EXPECT_EQ(lan::CurrentLan(&error), nullptr);
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

}  // namespace
