// The bindery back-end against the simulated LAN: enumerations, groups, the
// user's names, passwords, objects and the members list.
#include <cstring>
#include <string>
#include <vector>

#include "netlib/tests/net_netware_fixture.h"

namespace {

struct Seen {
    std::vector<std::string> names;
    std::vector<int16_t> kinds;
    int stopAfter = -1;  // answer 0 after this many
};

int16_t Note(const char* name, const char* className, int16_t kind, void* userData) {
    auto* s = static_cast<Seen*>(userData);
    EXPECT_EQ(className, nullptr);
    s->names.push_back(name);
    s->kinds.push_back(kind);
    return s->stopAfter >= 0 && int(s->names.size()) >= s->stopAfter ? 0 : 1;
}

using Names = std::vector<std::string>;

class Bindery : public NetWareTest {
protected:
    void SetUp() override {
        NetWareTest::SetUp();
        NetSetFill(NET_NETWARE, netware::Fill);
    }
    // The names an enumeration reported, or {"(0)"} when it answered 0.
    Names Enum(int16_t kind, int16_t options, const char* server, const char* user = nullptr,
               const char* group = nullptr, int stopAfter = -1) {
        ObjectScope scope{server, user, group, nullptr};
        Seen s;
        s.stopAfter = stopAfter;
        int16_t rc = NetEnumObjects(kind, options, &scope, Note, &s);
        for (int16_t k : s.kinds) EXPECT_EQ(k, kind == NET_OBJ_GROUP ? NET_OBJ_GROUP : kind);
        if (rc != 1) s.names.insert(s.names.begin(), "(0)");
        return s.names;
    }
    long ClientCalls() {
        long n = 0;
        for (const char* c : {"NWGetConnectionHandle", "NWGetDefaultConnectionID", "NwBinderyScanObjects",
                              "NwBinderyReadProperty", "NWGetFileServerInformation"})
            n += lan::CallCount(c);
        return n;
    }
    std::vector<std::string> Split(const char* out, size_t size) {
        std::vector<std::string> names;
        for (size_t i = 0; i < size && out[i];) {
            size_t len = ::strnlen(out + i, size - i);
            if (i + len >= size) break;  // no NUL within the buffer
            names.emplace_back(out + i, len);
            i += len + 1;
        }
        return names;
    }
};

TEST_F(Bindery, RequestsOutsideTheTableAreRefusedWithoutCallingTheClient) {
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    struct Case {
        int16_t kind, options;
        const char *server, *user, *group;
    } cases[] = {
        {NET_OBJ_ORGANIZATION, 0, "FS1", nullptr, nullptr}, {NET_OBJ_ORG_UNIT, 0, "FS1", nullptr, nullptr},
        {NET_OBJ_COUNTRY, 0, "FS1", nullptr, nullptr},      {NET_OBJ_DIR_VOLUME, 0, "FS1", nullptr, nullptr},
        {3, 0, "FS1", nullptr, nullptr},                    {NET_OBJ_SERVER, NET_OPT_TYPED, nullptr, nullptr, nullptr},
        {NET_OBJ_SERVER, NET_OPT_LOGGED_IN, nullptr, nullptr, nullptr},
        {NET_OBJ_GROUP, NET_OPT_ATTACHED, "FS1", nullptr, nullptr}, {NET_OBJ_GROUP, 0, nullptr, nullptr, nullptr},
        {NET_OBJ_GROUP, 0, "", nullptr, nullptr},           {NET_OBJ_GROUP, 0, "FS1", "", nullptr},
        {NET_OBJ_USER, NET_OPT_ATTACHED, "FS1", nullptr, nullptr}, {NET_OBJ_USER, 0, "", nullptr, nullptr},
        {NET_OBJ_USER, NET_OPT_LOGGED_IN, "FS1", nullptr, ""},
        {NET_OBJ_VOLUME, NET_OPT_ATTACHED, "FS1", nullptr, nullptr}, {NET_OBJ_VOLUME, 0, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        long before = ClientCalls();
        EXPECT_EQ(Enum(c.kind, c.options, c.server, c.user, c.group), Names{"(0)"}) << c.kind << " " << c.options;
        EXPECT_EQ(ClientCalls(), before) << c.kind << " " << c.options;
    }
    Seen s;
    EXPECT_EQ(NetEnumObjects(NET_OBJ_GROUP, 0, nullptr, Note, &s), 0) << "no scope";
}

TEST_F(Bindery, Enumerations) {
    ASSERT_EQ(Station(kNodeB, "BOB"), 1);
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    EXPECT_EQ(Enum(NET_OBJ_SERVER, 0, nullptr), (Names{"FS1", "FS2", "FS3"}));
    EXPECT_EQ(Enum(NET_OBJ_SERVER, NET_OPT_ATTACHED, nullptr), (Names{"FS1"})) << "accepted by this back-end";
    ASSERT_EQ(NetServerLogin("FS3", "JOE", ""), 1);
    EXPECT_EQ(Enum(NET_OBJ_SERVER, NET_OPT_ATTACHED, nullptr), (Names{"FS1", "FS3"}));
    EXPECT_EQ(Enum(NET_OBJ_GROUP, 0, "FS1"), (Names{"EVERYONE", "STAFF", "ADMIN"}));
    EXPECT_EQ(Enum(NET_OBJ_GROUP, 0, "FS1", "ANN"), (Names{"EVERYONE", "STAFF", "ADMIN"}));
    EXPECT_EQ(Enum(NET_OBJ_GROUP, 0, "FS1", "ANN", nullptr, 2), (Names{"EVERYONE", "STAFF"})) << "stopped: still 1";
    EXPECT_EQ(Enum(NET_OBJ_GROUP, 0, "FS2"), (Names{"(0)"})) << "no connection there";
    EXPECT_EQ(Enum(NET_OBJ_GROUP, 0, "FS3"), Names{}) << "a server without groups: 1";
    EXPECT_EQ(Enum(NET_OBJ_USER, 0, "FS1"), (Names{"SUPERVISOR", "JOE", "ANN", "BOB"}));
    EXPECT_EQ(Enum(NET_OBJ_USER, NET_OPT_LOGGED_IN, "FS1"), (Names{"JOE", "BOB"}));
    EXPECT_EQ(Enum(NET_OBJ_USER, 0, "FS1", nullptr, "STAFF"), (Names{"JOE", "ANN"}));
    EXPECT_EQ(Enum(NET_OBJ_USER, NET_OPT_LOGGED_IN, "FS1", nullptr, "STAFF"), (Names{"JOE"}));
    EXPECT_EQ(Enum(NET_OBJ_USER, 0, "FS1", nullptr, "EVERYONE", 1), (Names{"JOE"})) << "an answer of 0 stops the walk";
    EXPECT_EQ(Enum(NET_OBJ_USER, 0, "FS1", nullptr, "NOGROUP"), Names{}) << "the walk ends at once: still 1";
    EXPECT_EQ(Enum(NET_OBJ_VOLUME, 0, "FS1"), (Names{"SYS", "VOL1"}));
    EXPECT_EQ(Enum(NET_OBJ_VOLUME, 0, "FS2"), (Names{"(0)"}));
}

TEST_F(Bindery, Volumes) {
    auto& servers = lan->doc["servers"];
    servers[0]["volumes"][1]["number"] = 5;
    servers.push_back({{"name", "EMPTY"}, {"volumes", nlohmann::json::array()}});
    servers.push_back({{"name", "NOSLOTS"}, {"volumeSlots", 0}});
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    EXPECT_EQ(Enum(NET_OBJ_VOLUME, 0, "FS1"), (Names{"SYS", "VOL1"})) << "numbers between hold no volume";
    ASSERT_EQ(NetServerLogin("EMPTY", "X", ""), 0);
    uint16_t conn = 0;
    ASSERT_EQ(NWAttachToFileServer("EMPTY", 0, &conn), 0);
    EXPECT_EQ(Enum(NET_OBJ_VOLUME, 0, "EMPTY"), (Names{"(0)"})) << "the first answer is 89FFh";
    ASSERT_EQ(NWAttachToFileServer("NOSLOTS", 0, &conn), 0);
    EXPECT_EQ(Enum(NET_OBJ_VOLUME, 0, "NOSLOTS"), (Names{"(0)"})) << "no volume slots";
    lan::FailCall("NwVolumeNameOf", kNwFailure);
    EXPECT_EQ(Enum(NET_OBJ_VOLUME, 0, "FS1"), Names{"(0)"}) << "a first answer of 89FFh on FS1 too";
    lan::FailCall("NwVolumeNameOf", kNwFailure, 2);
    EXPECT_EQ(Enum(NET_OBJ_VOLUME, 0, "FS1"), Names{"SYS"});
    lan::FailCall("NWGetFileServerInformation", kNwFailure);
    EXPECT_EQ(Enum(NET_OBJ_VOLUME, 0, "FS1"), Names{"(0)"});
}

TEST_F(Bindery, UserGroupsOverTwoSegmentsAndUnreadableIds) {
    auto& objects = lan->doc["servers"][0]["objects"];
    std::vector<std::string> groups;
    for (int g = 0; g < 40; ++g) {
        groups.push_back("G" + std::to_string(g));
        objects.push_back({{"id", 0x03000000 + g}, {"name", groups.back()}, {"type", "group"}});
    }
    objects.push_back({{"id", 0x05000000}, {"name", "MANY"}, {"type", "user"}, {"groups", groups}});
    Master("V_GROUPS", "LOCAL");
    ASSERT_EQ(Station(kNodeA, "MANY"), 1);
    Seen s;
    ASSERT_EQ(bindery::EnumUserGroups("FS1", "MANY", Note, &s), 1);
    EXPECT_EQ(s.names.size(), 40u);
    EXPECT_EQ(s.names[31], "G31");
    EXPECT_EQ(s.names[32], "G32") << "the second segment follows in order";
    EXPECT_EQ(lan::CallCount("NwBinderyReadProperty") >= 2, true);
    // The group text: the network's groups, then V_GROUPS, within 254 characters.
    std::string text = NetGetUserGroups();
    EXPECT_EQ(text.rfind("G0,G1,G2,", 0), 0u) << text;
    EXPECT_LE(text.size(), 254u);
    // An id whose name cannot be read is skipped.
    lan::ResetCounters();
    lan::FailCall("NwBinderyObjectName", kNwNoSuchObject, 2);
    Seen skipped;
    ASSERT_EQ(bindery::EnumUserGroups("FS1", "MANY", Note, &skipped), 1);
    EXPECT_EQ(skipped.names.size(), 39u);
    EXPECT_EQ(skipped.names[1], "G2");
    // A segment read that fails gives 0, also after the first segment was delivered.
    lan::FailCall("NwBinderyReadProperty", kNwFailure, 2);
    Seen cut;
    EXPECT_EQ(bindery::EnumUserGroups("FS1", "MANY", Note, &cut), 0);
    EXPECT_EQ(cut.names.size(), 32u);
    Seen none;
    EXPECT_EQ(bindery::EnumUserGroups("FS1", "NOBODY", Note, &none), 0) << "no such user: no property";
    EXPECT_EQ(bindery::EnumUserGroups("FS2", "MANY", Note, &none), 0) << "no connection";
}

TEST_F(Bindery, IdentityFromTheDefaultConnection) {
    Master("V_USER", "vuser");
    Master("V_GROUPS", "LOCAL");
    ASSERT_EQ(Station(kNodeA, "ANN"), 1);
    EXPECT_STREQ(NetGetUserId(), "ANN");
    EXPECT_STREQ(NetGetUserShortName(), "ANN");
    EXPECT_STREQ(NetGetServerName(), "FS1");
    EXPECT_STREQ(NetGetStationName(), "00001B1234AB");
    EXPECT_STREQ(NetGetUserGroups(), "EVERYONE,STAFF,ADMIN,LOCAL");
    EXPECT_EQ(NetInGroupList("admin"), 1);
    EXPECT_EQ(NetInGroupList("SALES"), 0);
    EXPECT_EQ(NetInUserList("ann"), 1);
    char name[128];
    NetGetNetworkName(name, sizeof name);
    EXPECT_STREQ(name, "NetWare Shell v3.26");
    // Attached but not logged in: the variables and the defaults stand in.
    ASSERT_EQ(Station(kNodeA, ""), 1);
    EXPECT_STREQ(NetGetUserId(), "vuser");
    EXPECT_STREQ(NetGetUserGroups(), "") << "vuser is no user of the bindery: no group list";
}

TEST_F(Bindery, UserShortNames) {
    auto& objects = lan->doc["servers"][0]["objects"];
    struct Case {
        const char* object;
        const char* shortName;
    } cases[] = {
        {"CN=JOE.OU=SALES.O=ACME", "JOE"}, {"JOE", "JOE"}, {"cn=JOE.O=ACME", "cn=JOE.O=ACME"},
        {"CN=NODOT", "NODOT"},             {"CN=", ""},     {"C=US", "C=US"},
    };
    uint32_t id = 0x08000000;
    for (const Case& c : cases)
        if (std::string(c.object) != "JOE") objects.push_back({{"id", id++}, {"name", c.object}, {"type", "user"}});
    for (const Case& c : cases) {
        ASSERT_EQ(Station(kNodeA, c.object), 1) << c.object;
        char out[128];
        std::memset(out, '#', sizeof out);
        ASSERT_EQ(bindery::GetUserShortName(out, sizeof out), 1);
        EXPECT_STREQ(out, c.shortName) << c.object;
        ASSERT_EQ(bindery::GetUserId(out, sizeof out), 1);
        EXPECT_STREQ(out, c.object);
    }
    char cut[8];
    std::memset(cut, '#', sizeof cut);
    ASSERT_EQ(bindery::GetUserId(cut, 4), 1);
    EXPECT_STREQ(cut, "C=U") << "cut, ended by a NUL";
    lan::FailCall("NwConnectionInfo", kNwFailure);
    EXPECT_EQ(bindery::GetUserId(cut, sizeof cut), 0);
}

TEST_F(Bindery, VerifyPasswordLeavesTheCallersText) {
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    char typed[] = "secret";
    EXPECT_EQ(NetVerifyPassword(typed), 1);
    EXPECT_STREQ(typed, "secret") << "compared as a copy in capitals";
    EXPECT_EQ(NetVerifyPassword("SECRET"), 1);
    EXPECT_EQ(NetVerifyPassword("secrets"), 0);
    EXPECT_EQ(NetVerifyPassword(""), 0);
    EXPECT_EQ(NetVerifyPassword(std::string(200, 'S').c_str()), 0);
    const char fixed[] = "secret";  // a text the caller cannot have changed
    EXPECT_EQ(NetVerifyPassword(fixed), 1);
    ASSERT_EQ(Station(kNodeA, ""), 1);
    EXPECT_EQ(NetVerifyPassword("secret"), 0) << "nobody logged in";
}

TEST_F(Bindery, ObjectExists) {
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    struct Case {
        int16_t kind;
        const char *server, *name;
        int16_t want;
    } cases[] = {
        {NET_OBJ_SERVER, "FS1", "ANYTHING", 1}, {NET_OBJ_SERVER, "FS2", "FS2", 0},
        {NET_OBJ_GROUP, "FS1", "staff", 1},     {NET_OBJ_GROUP, "FS1", "JOE", 0},
        {NET_OBJ_USER, "FS1", "JOE", 1},        {NET_OBJ_USER, "FS1", "STAFF", 0},
        {NET_OBJ_USER, "fs1", "ann", 1},        {6, "FS1", "JOE", 0},  // a whole value, not a mask
        {NET_OBJ_USER, "FS2", "JOE", 0},        {NET_OBJ_VOLUME, "FS1", "SYS", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(NetObjectExists(c.kind, c.server, c.name), c.want) << c.kind << " " << c.name;
}

TEST_F(Bindery, ListGroupMembersAndItsSizes) {
    ASSERT_EQ(Station(kNodeB, "ANN"), 1);
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    char out[64];
    auto list = [&](int16_t filter, int16_t size, int16_t want) {
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(NetListGroupMembers("FS1", filter, out, size), want) << filter << " " << size;
        return Split(out, size_t(size));
    };
    EXPECT_EQ(list(0, 64, 1), (Names{"SUPERVISOR", "JOE", "ANN", "BOB"}));
    EXPECT_EQ(out[11 + 4 + 4 + 4], '\0') << "one more NUL after the last name";
    EXPECT_EQ(list(1, 64, 1), (Names{"JOE", "ANN"}));
    EXPECT_EQ(list(2, 64, 1), (Names{"SUPERVISOR", "BOB"}));
    EXPECT_EQ(list(3, 64, 0), Names{}) << "another filter takes none";
    // SUPERVISOR, BOB and their NULs take 15 bytes; the closing NUL a 16th.
    EXPECT_EQ(list(2, 16, 1), (Names{"SUPERVISOR", "BOB"}));
    EXPECT_EQ(list(2, 15, 0), (Names{"SUPERVISOR"})) << "the names that fitted stay";
    EXPECT_EQ(out[11], '#') << "without the closing NUL";
    EXPECT_EQ(list(2, 11, 0), Names{});
    EXPECT_EQ(out[0], '\0');
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(NetListGroupMembers("FS2", 0, out, 64), 0);
    EXPECT_EQ(out[0], '#') << "no connection: the output is not touched";
}

TEST_F(Bindery, SharedRoutines) {
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    uint16_t conn = 0;
    ASSERT_EQ(NWGetDefaultConnectionID(&conn), 0);
    char name[256];
    std::memset(name, '#', sizeof name);
    uint16_t type = 0;
    ASSERT_EQ(bindery::BinderyNameOfId(conn, kuvtest::Lan::kStaff, name, &type), 0);
    EXPECT_STREQ(name, "STAFF");
    EXPECT_EQ(name[255], '\0') << "the rest zero-filled";
    EXPECT_EQ(name[6], '\0');
    EXPECT_EQ(type, 0x0200);
    ASSERT_EQ(bindery::BinderyNameOfId(conn, kuvtest::Lan::kJoe, name, nullptr), 0);
    std::memset(name, '#', sizeof name);
    EXPECT_EQ(bindery::BinderyNameOfId(conn, 0x0BADBEEF, name, &type), 1);
    EXPECT_EQ(name[0], '#');
    EXPECT_EQ(type, 0x0200) << "left as it was";
    EXPECT_EQ(bindery::ServerAttached("FS1"), 1);
    EXPECT_EQ(bindery::ServerAttached("FS2"), 0);
    EXPECT_EQ(bindery::ObjectLoggedIn(conn, "JOE"), 1);
    EXPECT_EQ(bindery::ObjectLoggedIn(conn, "ANN"), 0);
    EXPECT_EQ(bindery::ObjectLoggedIn(conn, "NOBODY"), 0);
}

}  // namespace
