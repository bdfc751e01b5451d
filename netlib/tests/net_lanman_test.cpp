// The LAN Manager back-end against the simulated domain: its binding, the
// workstation's identity, enumerations and their order, object existence,
// passwords, the members list, server names and failing client calls.
#include <cstring>
#include <string>
#include <vector>

#include "netlib/tests/net_lanman_fixture.h"

namespace {

using Names = std::vector<std::string>;

struct Seen {
    Names names;
    int stopAfter = -1;  // answer 0 from this many on
};

int16_t Note(const char* name, const char* className, int16_t, void* userData) {
    auto* s = static_cast<Seen*>(userData);
    EXPECT_EQ(className, nullptr);
    s->names.push_back(name);
    return s->stopAfter >= 0 && int(s->names.size()) >= s->stopAfter ? 0 : 1;
}

class LanManBackEnd : public LanManTest {
protected:
    // The names an enumeration reported, each checked for its kind; "(0)" in front when it answered 0.
    Names Enum(int16_t kind, int16_t options, const char* server, const char* user = nullptr,
               const char* group = nullptr, int stopAfter = -1) {
        ObjectScope scope{server, user, group, nullptr};
        Seen s;
        s.stopAfter = stopAfter;
        kind_ = kind;
        int16_t rc = NetEnumObjects(kind, options, &scope, KindNote, &s);
        if (rc != 1) s.names.insert(s.names.begin(), "(0)");
        return s.names;
    }
    static int16_t kind_;
    static int16_t KindNote(const char* name, const char* className, int16_t kind, void* userData) {
        EXPECT_EQ(kind, kind_) << name;
        return Note(name, className, kind, userData);
    }
    Names Members(const char* server, int16_t filter, int16_t size = 512, int16_t* result = nullptr) {
        std::vector<char> out(size_t(size > 0 ? size : 1), '#');
        int16_t rc = NetListGroupMembers(server, filter, out.data(), size);
        if (result) *result = rc;
        Names names = Split(out.data(), out.size());
        if (rc != 1) names.insert(names.begin(), "(0)");
        return names;
    }
};
int16_t LanManBackEnd::kind_ = 0;

TEST_F(LanManBackEnd, WorkstationsOfTheFamilyBindIt) {
    struct Case {
        const char* network;  // V_NETWORK, or nullptr to probe the profile
    } cases[] = {{"LANMan"}, {"3Com 3+Open"}, {"LANServer"}, {"Lan Manager 2.2"}, {"Microsoft LAN Manager"},
                 {"IBM OS/2 Lan Server"}, {"PathWORKS"}, {nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.network ? c.network : "probed");
        Master("V_NETWORK", c.network);
        lan::ResetCounters();
        ASSERT_EQ(Station("WS1", "JOE"), 1);
        EXPECT_EQ(NetGetType(), NET_LANMAN);
        EXPECT_EQ(lan::CallCount("LanManCountryInit"), 1) << "once, when the table is filled";
        char name[32];
        NetGetNetworkName(name, sizeof name);
        EXPECT_STREQ(name, "LAN Manager");
        NetOps& ops = NetOpsTable();
        EXPECT_EQ(ops.GetVolumeInfo, lanman::GetVolumeInfo);
        EXPECT_EQ(ops.EnumNetObjects, lanman::EnumNetObjects);
        EXPECT_EQ(ops.EnumUserGroups, lanman::EnumUserGroups);
        EXPECT_EQ(ops.InGroupList, generic::InGroupList);
        EXPECT_EQ(ops.VerifyPassword, lanman::VerifyPassword);
        EXPECT_EQ(ops.InUserList, generic::InUserList);
        EXPECT_EQ(ops.MapDrive, lanman::MapDrive);
        EXPECT_EQ(ops.ShutdownNetwork, lanman::ShutdownNetwork);
        EXPECT_EQ(ops.GetNetworkName, lanman::GetNetworkName);
        EXPECT_EQ(ops.GetDriveMapping, lanman::GetDriveMapping);
        EXPECT_EQ(ops.GetUserShortName, lanman::GetUserShortName);
        EXPECT_EQ(ops.GetServerName, lanman::GetServerName);
        EXPECT_EQ(ops.GetStationName, lanman::GetStationName);
        EXPECT_EQ(ops.GetUserId, lanman::GetUserId);
        EXPECT_EQ(ops.SendNetMessage, lanman::SendNetMessage);
        EXPECT_EQ(ops.UnmapDrive, redirector::UnmapDrive);
        EXPECT_EQ(ops.ObjectExists, lanman::ObjectExists);
        EXPECT_EQ(ops.ListGroupMembers, lanman::ListGroupMembers);
        // The slots it leaves empty.
        EXPECT_EQ(ops.CheckAccess, nullptr);
        EXPECT_EQ(ops.GetFileOwner, nullptr);
        EXPECT_EQ(ops.InContextList, nullptr);
        EXPECT_EQ(ops.GetBroadcastMessage, nullptr);
        EXPECT_EQ(ops.ServerLogin, nullptr);
        EXPECT_EQ(ops.ServerLogout, nullptr);
        EXPECT_EQ(NetEnd(), 1);
    }
}

TEST_F(LanManBackEnd, TheIdentityIsTheWorkstations) {
    Master("V_NETWORK", "LANMan");
    Master("V_USER", "vuser");
    Master("V_SERVER", "VSERVER");
    Master("V_STATION", "VSTATION");
    Master("V_GROUPS", "LOCAL");
    struct Case {
        const char* what;
        std::string computer, user, server;
        const char *userId, *shortName, *serverName, *station, *groups;
    } cases[] = {
        {"logged on", "WS1", "JOE", "SRV1", "JOE", "JOE", "SRV1", "WS1", "USERS,STAFF,LOCAL"},
        {"through SRV2", "WS2", "ann", "SRV2", "ann", "ann", "SRV2", "WS2", "USERS,STAFF,SALES,LOCAL"},
        // No user: the variables stand in; the groups of "vuser" cannot be read, so there are none.
        {"nobody logged on", "WS3", "", "SRV1", "vuser", "vuser", "SRV1", "WS3", ""},
        {"no logon server", "WS4", "JOE", "", "JOE", "JOE", "VSERVER", "WS4", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Station(c.computer, c.user, c.server), 1);
        EXPECT_STREQ(NetGetUserId(), c.userId);
        EXPECT_STREQ(NetGetUserShortName(), c.shortName);
        EXPECT_STREQ(NetGetServerName(), c.serverName);
        EXPECT_STREQ(NetGetStationName(), c.station);
        EXPECT_STREQ(NetGetUserGroups(), c.groups);
    }
    // The identity operations ask anew each time, cut to the caller's size, and fail with the client.
    ASSERT_EQ(Station("WS1", "JOE"), 1);
    char out[8] = "#######";
    EXPECT_EQ(lanman::GetStationName(out, 3), 1);
    EXPECT_STREQ(out, "WS");
    lan::FailCall("LanManGetWkstaInfo", kLanManNotStarted, 0);
    std::strcpy(out, "kept");
    for (auto slot : {lanman::GetUserId, lanman::GetUserShortName, lanman::GetServerName, lanman::GetStationName}) {
        EXPECT_EQ(slot(out, sizeof out), 0);
        EXPECT_STREQ(out, "kept");
    }
    ASSERT_EQ(NetInit(), 1);
    EXPECT_STREQ(NetGetUserId(), "vuser") << "a failing client: the variables";
    EXPECT_STREQ(NetGetStationName(), "VSTATION");
}

TEST_F(LanManBackEnd, AWorkstationWithoutALan) {
    // The workstation answers from the profile alone: no server answers, so
    // the group list cannot be read and every list of groups is false.
    Master("V_USER", "ann");
    Master("V_GROUPS", "STAFF,SALES");
    for (const char* profile : {"[network]\nlanman=1\n", "[network]\nlanman=1\n[lanman]\ncomputer=WS9\n"}) {
        SCOPED_TRACE(profile);
        Profile(profile);
        ASSERT_EQ(NetInit(), 1);
        ASSERT_EQ(NetGetType(), NET_LANMAN);
        EXPECT_STREQ(NetGetUserId(), "ann");
        EXPECT_STREQ(NetGetUserGroups(), "");
        EXPECT_EQ(NetInGroupList("sales"), 0);
        EXPECT_EQ(NetInGroupList("!NOBODY"), 1);
        EXPECT_EQ(NetInUserList("bob,ANN"), 1);
        EXPECT_EQ(Enum(NET_OBJ_SERVER, 0, nullptr), Names{"(0)"});
        EXPECT_EQ(NetMapDrive("G:", "\\\\SRV1\\APPS", ""), 0);
    }
}

TEST_F(LanManBackEnd, InvalidRequestsAreRefusedWithoutCallingTheClient) {
    Master("V_NETWORK", "LANMan");
    ASSERT_EQ(Station("WS1", "JOE"), 1);
    struct Case {
        int16_t kind, options;
        const char *server, *user, *group;
    } cases[] = {
        {NET_OBJ_SERVER, NET_OPT_ATTACHED, nullptr, nullptr, nullptr},
        {NET_OBJ_SERVER, NET_OPT_LOGGED_IN, nullptr, nullptr, nullptr},
        {NET_OBJ_GROUP, NET_OPT_LOGGED_IN, "SRV1", nullptr, nullptr},
        {NET_OBJ_GROUP, 0, nullptr, nullptr, nullptr},
        {NET_OBJ_GROUP, 0, "", nullptr, nullptr},
        {NET_OBJ_GROUP, 0, "SRV1", "", nullptr},
        {NET_OBJ_GROUP, 0, nullptr, "JOE", nullptr},
        {NET_OBJ_USER, NET_OPT_ATTACHED, "SRV1", nullptr, nullptr},
        {NET_OBJ_USER, NET_OPT_LOGGED_IN | NET_OPT_ATTACHED, "SRV1", nullptr, nullptr},
        {NET_OBJ_USER, 0, nullptr, nullptr, nullptr},
        {NET_OBJ_USER, 0, "", nullptr, nullptr},
        {NET_OBJ_USER, 0, "SRV1", nullptr, ""},
        {NET_OBJ_USER, NET_OPT_LOGGED_IN, "SRV1", nullptr, ""},
        {NET_OBJ_VOLUME, NET_OPT_ATTACHED, "SRV1", nullptr, nullptr},
        {NET_OBJ_VOLUME, 0, nullptr, nullptr, nullptr},
        {NET_OBJ_VOLUME, 0, "", nullptr, nullptr},
        {NET_OBJ_ORGANIZATION, 0, "SRV1", nullptr, nullptr},
        {NET_OBJ_ORG_UNIT, 0, "SRV1", nullptr, nullptr},
        {NET_OBJ_COUNTRY, 0, "SRV1", nullptr, nullptr},
        {NET_OBJ_DIR_VOLUME, 0, "SRV1", nullptr, nullptr},
        {NET_OBJ_SERVER | NET_OBJ_GROUP, 0, "SRV1", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        long before = ClientCalls();
        EXPECT_EQ(Enum(c.kind, c.options, c.server, c.user, c.group), Names{"(0)"}) << c.kind << " " << c.options;
        EXPECT_EQ(ClientCalls(), before) << c.kind << " " << c.options;
    }
    Seen s;
    EXPECT_EQ(NetEnumObjects(NET_OBJ_GROUP, 0, nullptr, Note, &s), 0) << "no scope";
}

TEST_F(LanManBackEnd, ReportsComeFromTheLastToTheFirstExceptAUsersGroups) {
    lan->doc["lanman"]["groups"].push_back({{"name", "EMPTY"}});
    lan->doc["lanman"]["users"].push_back({{"name", "LONER"}});
    Master("V_NETWORK", "LANMan");
    ASSERT_EQ(Station("WS2", "ANN"), 1);
    ASSERT_EQ(Station("WS3", "BOB"), 1);
    ASSERT_EQ(Station("WS1", "JOE"), 1);
    struct Case {
        const char* what;
        int16_t kind, options;
        const char *server, *user, *group;
        int stopAfter;
        Names want;
    } cases[] = {
        {"servers", NET_OBJ_SERVER, 0, nullptr, nullptr, nullptr, -1, {"SRV2", "SRV1"}},
        {"groups", NET_OBJ_GROUP, 0, "SRV1", nullptr, nullptr, -1,
         {"EMPTY", "SALES", "STAFF", "GUESTS", "USERS", "ADMINS"}},
        {"a callback's 0 is not looked at", NET_OBJ_GROUP, 0, "SRV2", nullptr, nullptr, 1,
         {"EMPTY", "SALES", "STAFF", "GUESTS", "USERS", "ADMINS"}},
        {"a user's groups, in order", NET_OBJ_GROUP, 0, "SRV1", "ANN", nullptr, -1, {"USERS", "STAFF", "SALES"}},
        {"a user's groups stop at a 0", NET_OBJ_GROUP, 0, "SRV1", "ANN", nullptr, 2, {"(0)", "USERS", "STAFF"}},
        {"a user of no group", NET_OBJ_GROUP, 0, "SRV1", "LONER", nullptr, -1, {}},
        {"an unknown user's groups", NET_OBJ_GROUP, 0, "SRV1", "NOBODY", nullptr, -1, {"(0)"}},
        {"users", NET_OBJ_USER, 0, "SRV1", nullptr, nullptr, -1, {"LONER", "GUEST", "BOB", "ANN", "JOE", "ADMIN"}},
        {"users logged on", NET_OBJ_USER, NET_OPT_LOGGED_IN, "SRV1", nullptr, nullptr, -1, {"BOB", "ANN", "JOE"}},
        {"a group's members", NET_OBJ_USER, 0, "SRV1", nullptr, "STAFF", -1, {"ANN", "JOE"}},
        {"a special group's members logged on", NET_OBJ_USER, NET_OPT_LOGGED_IN, "SRV1", nullptr, "users", 1,
         {"BOB", "ANN", "JOE"}},
        {"a group nobody is in", NET_OBJ_USER, 0, "SRV1", nullptr, "EMPTY", -1, {"(0)"}},
        {"no member logged on", NET_OBJ_USER, NET_OPT_LOGGED_IN, "SRV1", nullptr, "ADMINS", -1, {"(0)"}},
        {"an unknown group", NET_OBJ_USER, 0, "SRV1", nullptr, "NOGROUP", -1, {"(0)"}},
        // Disk shares without IPC$, ADMIN$ and C$; AB$ and the printer's LASER are not administrative, LASER no disk.
        {"shares", NET_OBJ_VOLUME, 0, "SRV1", nullptr, nullptr, -1, {"AB$", "DATA", "APPS"}},
        {"shares of SRV2", NET_OBJ_VOLUME, 0, "SRV2", nullptr, nullptr, 1, {"PUB"}},
        {"an unknown server", NET_OBJ_VOLUME, 0, "SRV9", nullptr, nullptr, -1, {"(0)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Enum(c.kind, c.options, c.server, c.user, c.group, c.stopAfter), c.want) << c.what;
    // Slot 4 and the group list it builds.
    Seen s;
    EXPECT_EQ(lanman::EnumUserGroups("SRV1", "ann", Note, &s), 1);
    EXPECT_EQ(s.names, (Names{"USERS", "STAFF", "SALES"}));
    s = Seen{{}, 1};
    EXPECT_EQ(lanman::EnumUserGroups("SRV1", "ann", Note, &s), 0) << "a callback's 0 stops it";
    EXPECT_EQ(s.names, Names{"USERS"});
    EXPECT_EQ(lanman::EnumUserGroups("SRV1", "LONER", Note, &s), 1);
    EXPECT_EQ(lanman::EnumUserGroups("SRV1", "nobody", Note, &s), 0);
    EXPECT_STREQ(NetGetUserGroups(), "USERS,STAFF");
    EXPECT_EQ(NetInGroupList("staff"), 1);
    EXPECT_EQ(NetInGroupList("SALES"), 0);
}

TEST_F(LanManBackEnd, EnumerationsHaveOneBufferOf16384Bytes) {
    // 780 entries of 21 bytes fit 16384 bytes; with one more the client answers "more data" and the
    // enumeration fails.
    auto& users = lan->doc["lanman"]["users"];
    users = nlohmann::json::array();
    for (int i = 0; i < 780; ++i) users.push_back({{"name", "U" + std::to_string(i)}, {"groups", {"STAFF"}}});
    Master("V_NETWORK", "LANMan");
    ASSERT_EQ(Station("WS1", "U0"), 1);
    Names all = Enum(NET_OBJ_USER, 0, "SRV1");
    ASSERT_EQ(all.size(), 780u);
    EXPECT_EQ(all.front(), "U779");
    EXPECT_EQ(Enum(NET_OBJ_USER, 0, "SRV1", nullptr, "STAFF").size(), 780u);
    users.push_back({{"name", "U780"}, {"groups", {"STAFF"}}});
    ASSERT_EQ(Station("WS1", "U0"), 1);
    EXPECT_EQ(Enum(NET_OBJ_USER, 0, "SRV1"), Names{"(0)"});
    EXPECT_EQ(Enum(NET_OBJ_USER, 0, "SRV1", nullptr, "STAFF"), Names{"(0)"});
    EXPECT_EQ(Members("SRV1", 0, 32000), Names{"(0)"});
}

TEST_F(LanManBackEnd, ShareFilter) {
    // Administrative shares are IPC$, ADMIN$ and a letter with '$'; other names ending in '$' are reported.
    auto& shares = lan->doc["lanman"]["servers"][1]["shares"];
    for (const char* name : {"ipc$", "Admin$", "z$", "1$", "$", "ZZ$", "X$Y", "ADMIN$$"}) {
        ::mkdir((lan->Dir() + "/lm/srv2/" + std::to_string(shares.size())).c_str(), 0755);
        shares.push_back({{"name", name}, {"type", "disk"}, {"directory", "lm/srv2/" + std::to_string(shares.size())}});
    }
    Master("V_NETWORK", "LANMan");
    ASSERT_EQ(Station("WS1", "JOE"), 1);
    EXPECT_EQ(Enum(NET_OBJ_VOLUME, 0, "SRV2"), (Names{"ADMIN$$", "X$Y", "ZZ$", "$", "1$", "PUB"}));
}

TEST_F(LanManBackEnd, ObjectsThatExist) {
    Master("V_NETWORK", "LANMan");
    ASSERT_EQ(Station("WS1", "JOE"), 1);
    struct Case {
        int16_t kind;
        const char *server, *name;
        int16_t want;
    } cases[] = {
        {NET_OBJ_SERVER, "SRV1", nullptr, 1},  {NET_OBJ_SERVER, "srv2", "ignored", 1},
        {NET_OBJ_SERVER, "SRV9", nullptr, 0},  {NET_OBJ_GROUP, "SRV1", "STAFF", 1},
        {NET_OBJ_GROUP, "SRV1", "users", 1},   // a special group answers 2234
        {NET_OBJ_GROUP, "SRV2", "ADMINS", 1},  {NET_OBJ_GROUP, "SRV1", "JOE", 0},
        {NET_OBJ_USER, "SRV1", "joe", 1},      {NET_OBJ_USER, "SRV1", "STAFF", 0},
        {NET_OBJ_USER, "SRV9", "JOE", 0},      {NET_OBJ_USER, nullptr, "JOE", 0},
        {NET_OBJ_ORGANIZATION, "SRV1", "JOE", 0}, {NET_OBJ_USER | NET_OBJ_GROUP, "SRV1", "JOE", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetObjectExists(c.kind, c.server, c.name), c.want)
            << c.kind << " " << (c.server ? c.server : "-") << " " << (c.name ? c.name : "-");
    long before = lan::CallCount("LanManGetUserInfo") + lan::CallCount("LanManGetGroupInfo");
    EXPECT_EQ(NetObjectExists(NET_OBJ_ORGANIZATION, "SRV1", "JOE"), 0);
    EXPECT_EQ(lan::CallCount("LanManGetUserInfo") + lan::CallCount("LanManGetGroupInfo"), before);
}

TEST_F(LanManBackEnd, ServerNamesGetTheirBackslashes) {
    // A name that does not begin with '\' gets "\\" in front; one that does is handed on as it is.
    Master("V_NETWORK", "LANMan");
    ASSERT_EQ(Station("WS1", "JOE"), 1);
    const std::string tooLong(200, 'S');
    struct Case {
        const char* server;
        int16_t want;
    } cases[] = {
        {"SRV1", 1},
        {"\\\\SRV1", 1},
        {"\\SRV1", 0},           // one backslash: not a server name for the client
        {"\\\\\\\\SRV1", 0},     // four: \\ and a name that begins with two more
        {"", 0},                 // "\\": no name
        {nullptr, 0},
        {tooLong.c_str(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server ? c.server : "(none)");
        Seen s;
        EXPECT_EQ(lanman::EnumUserGroups(c.server, "JOE", Note, &s), c.want);
        EXPECT_EQ(NetObjectExists(NET_OBJ_USER, c.server, "JOE"), c.want);
        EXPECT_EQ(NetObjectExists(NET_OBJ_SERVER, c.server, nullptr), c.want);
        EXPECT_EQ(Enum(NET_OBJ_GROUP, 0, c.server, "JOE"), c.want ? (Names{"USERS", "STAFF"}) : Names{"(0)"});
        EXPECT_EQ(Enum(NET_OBJ_USER, 0, c.server, nullptr, "STAFF") == Names{"(0)"}, c.want == 0);
        EXPECT_EQ(Enum(NET_OBJ_VOLUME, 0, c.server) == Names{"(0)"}, c.want == 0);
        int16_t rc = 0;
        Members(c.server, 1, 512, &rc);
        EXPECT_EQ(rc, c.want);
    }
}

TEST_F(LanManBackEnd, VerifyPassword) {
    lan->doc["lanman"]["users"].push_back(
        {{"name", "LONGPW"}, {"password", kuvtest::Lan::Hash("ABCDEFGHIJKLMN")}});  // 14 characters
    Master("V_NETWORK", "LANMan");
    struct Case {
        const char* user;
        const char* password;
        int16_t want;
    } cases[] = {
        {"JOE", "SECRET", 1},
        {"JOE", "secret", 1},
        {"JOE", "SECRE", 0},
        {"JOE", "SECRET1", 0},
        {"JOE", "", 0},
        {"BOB", "", 1},  // no password
        {"LONGPW", "ABCDEFGHIJKLMN", 1},
        {"LONGPW", "ABCDEFGHIJKLM", 0},
        // Longer than the field: refused, not cut to its first 14 characters.
        {"LONGPW", "ABCDEFGHIJKLMNO", 0},
        {"LONGPW", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0},
        {"JOE", "SECRET         ", 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Station("WS1", c.user), 1);
        EXPECT_EQ(NetVerifyPassword(c.password), c.want) << c.user << " " << c.password;
    }
    long before = lan::CallCount("LanManCheckPassword");
    EXPECT_EQ(NetVerifyPassword("ABCDEFGHIJKLMNO"), 0);
    EXPECT_EQ(NetVerifyPassword(nullptr), 0);
    EXPECT_EQ(lan::CallCount("LanManCheckPassword"), before) << "refused without asking the client";
    // Nobody logged on: the empty user name is no user.
    ASSERT_EQ(Station("WS1", ""), 1);
    EXPECT_EQ(NetVerifyPassword("SECRET"), 0);
}

TEST_F(LanManBackEnd, GroupMembersByFilter) {
    Master("V_NETWORK", "LANMan");
    ASSERT_EQ(Station("WS2", "ANN"), 1);
    ASSERT_EQ(Station("WS1", "JOE"), 1);
    struct Case {
        const char* what;
        int16_t filter;
        int16_t size;
        Names want;
    } cases[] = {
        // Every member of every group, a name once per group it is in.
        {"all", 0, 512, {"ADMIN", "ADMIN", "JOE", "ANN", "BOB", "GUEST", "JOE", "ANN", "ANN"}},
        {"logged on", 1, 512, {"ANN", "JOE"}},
        {"not logged on", 2, 512, {"ADMIN", "ADMIN", "BOB", "GUEST"}},
        // "ANN\0JOE\0" is 8 bytes: it fits only when the output stays below the size.
        {"exactly below the size", 1, 9, {"ANN", "JOE"}},
        {"one byte short", 1, 8, {"(0)", "ANN"}},
        {"nothing fits", 1, 4, {"(0)"}},
        {"size 1", 2, 1, {"(0)"}},
        // Filters that are not known: an empty result.
        {"filter 3", 3, 512, {"(0)"}},
        {"filter -1", -1, 512, {"(0)"}},
        {"filter 20h", NET_OPT_LOGGED_IN, 512, {"(0)"}},
    };
    for (const Case& c : cases) {
        long before = ClientCalls();
        std::vector<char> out(size_t(c.size), '#');
        int16_t rc = NetListGroupMembers("SRV1", c.filter, out.data(), c.size);
        Names names = Split(out.data(), out.size());
        if (rc != 1) names.insert(names.begin(), "(0)");
        EXPECT_EQ(names, c.want) << c.what;
        EXPECT_EQ(out[0] == '\0', c.want.size() <= 1) << c.what << ": an empty result starts with its NUL";
        size_t used = 0;
        for (const std::string& n : names) used += n == "(0)" ? 0 : n.size() + 1;
        if (used < out.size()) {
            EXPECT_EQ(out[used], '\0') << c.what << ": an empty name after the last";
        }
        if (c.filter < 0 || c.filter > 2) {
            EXPECT_EQ(ClientCalls(), before) << c.what << ": nothing is asked";
        }
    }
    char out[4] = "###";
    EXPECT_EQ(NetListGroupMembers("SRV1", 0, out, 0), 0);
    EXPECT_STREQ(out, "###") << "no room: nothing written";
    EXPECT_EQ(NetListGroupMembers("SRV1", 0, nullptr, 64), 0);
}

TEST_F(LanManBackEnd, FailingClientCallsAndAnExhaustedHeap) {
    Master("V_NETWORK", "LANMan");
    ASSERT_EQ(Station("WS2", "ANN"), 1);
    ASSERT_EQ(Station("WS1", "JOE"), 1);
    struct Case {
        const char* call;  // fails with 2140 (or, for the heap, answers nothing)
        int count;         // its count-th call from now
        std::function<Names()> run;
        Names want;
    } cases[] = {
        {"LanManEnumServers", 1, [&] { return Enum(NET_OBJ_SERVER, 0, nullptr); }, {"(0)"}},
        {"LanManEnumGroups", 1, [&] { return Enum(NET_OBJ_GROUP, 0, "SRV1"); }, {"(0)"}},
        {"LanManGetUserGroups", 1, [&] { return Enum(NET_OBJ_GROUP, 0, "SRV1", "JOE"); }, {"(0)"}},
        {"LanManEnumUsers", 1, [&] { return Enum(NET_OBJ_USER, 0, "SRV1"); }, {"(0)"}},
        {"LanManEnumLogons", 1, [&] { return Enum(NET_OBJ_USER, NET_OPT_LOGGED_IN, "SRV1"); }, {"(0)"}},
        {"LanManGetGroupUsers", 1, [&] { return Enum(NET_OBJ_USER, 0, "SRV1", nullptr, "STAFF"); }, {"(0)"}},
        {"LanManEnumShares", 1, [&] { return Enum(NET_OBJ_VOLUME, 0, "SRV1"); }, {"(0)"}},
        {"LanManBufferAlloc", 1, [&] { return Enum(NET_OBJ_SERVER, 0, nullptr); }, {"(0)"}},
        // The logons' buffer, after the users': nothing is reported.
        {"LanManBufferAlloc", 2, [&] { return Enum(NET_OBJ_USER, NET_OPT_LOGGED_IN, "SRV1"); }, {"(0)"}},
        {"LanManEnumLogons", 1, [&] { return Members("SRV1", 1); }, {"(0)"}},
        {"LanManEnumLogons", 1, [&] { return Members("SRV1", 2); }, {"(0)"}},
        {"LanManEnumGroups", 1, [&] { return Members("SRV1", 0); }, {"(0)"}},
        // The third group's members (GUESTS), and the buffer for the second's (USERS): the names before stay.
        {"LanManGetGroupUsers", 3, [&] { return Members("SRV1", 0); }, {"(0)", "ADMIN", "ADMIN", "JOE", "ANN", "BOB"}},
        {"LanManBufferAlloc", 3, [&] { return Members("SRV1", 0); }, {"(0)", "ADMIN"}},
    };
    for (const Case& c : cases) {
        lan::FailCall(c.call, kLanManInternalError, c.count);
        EXPECT_EQ(c.run(), c.want) << c.call << " " << c.count;
        lan::ClearFaults();
    }
    lan::FailCall("LanManGetUserGroups", kLanManInternalError);
    Seen s;
    EXPECT_EQ(lanman::EnumUserGroups("SRV1", "JOE", Note, &s), 0);
    EXPECT_TRUE(s.names.empty());
    lan::FailCall("LanManGetServerInfo", kLanManInternalError);
    EXPECT_EQ(NetObjectExists(NET_OBJ_SERVER, "SRV1", nullptr), 0);
    lan::FailCall("LanManGetGroupInfo", kLanManGroupNotFound);
    EXPECT_EQ(NetObjectExists(NET_OBJ_GROUP, "SRV1", "STAFF"), 0);
    lan::FailCall("LanManCheckPassword", kLanManNotSupported);
    EXPECT_EQ(NetVerifyPassword("SECRET"), 0) << "a client without the check: never verified";
    // The group list cannot be built when the client fails at NetInit.
    Master("V_GROUPS", "LOCAL");
    lan::FailCall("LanManGetUserGroups", kLanManInternalError);
    ASSERT_EQ(NetInit(), 1);
    EXPECT_STREQ(NetGetUserGroups(), "USERS,STAFF,LOCAL") << "built again at the next use";
}

}  // namespace
