// The assignment list tests: users, groups, stations, networks, contexts.
#include <string>
#include <vector>

#include "netlib/tests/net_fixture.h"

namespace {

struct Names {
    const char *userId, *shortName, *station;
};
Names g_names;

int16_t NamesFill(NetOps& ops) {
    ops.GetUserId = [](char* out, int16_t size) -> int16_t {
        std::snprintf(out, size_t(size), "%s", g_names.userId);
        return 1;
    };
    ops.GetUserShortName = [](char* out, int16_t size) -> int16_t {
        std::snprintf(out, size_t(size), "%s", g_names.shortName);
        return 1;
    };
    ops.GetStationName = [](char* out, int16_t size) -> int16_t {
        std::snprintf(out, size_t(size), "%s", g_names.station);
        return 1;
    };
    ops.EnumUserGroups = [](const char*, const char*, NetObjectCallback cb, void* ud) -> int16_t {
        cb("NETGROUP", nullptr, 2, ud);
        return 1;
    };
    ops.InUserList = generic::InUserList;
    ops.InGroupList = generic::InGroupList;
    return 1;
}

class Lists : public NetTest {};

TEST_F(Lists, Users) {
    Master("V_USER", "John Smith");
    ASSERT_EQ(NetInit(), 1);
    struct Case {
        const char* list;
        int16_t want;
    } cases[] = {
        {"", 1},
        {nullptr, 1},
        {",,,", 0},
        {"ann,John~Smith", 1},
        {"ann,john smith", 1},
        {"ann, John Smith", 0},  // the blank after the comma belongs to the entry
        {"!ann", 1},
        {"!John~Smith", 0},
        {"!ann,John~Smith", 0},  // a '!' read before the match inverts the whole list
        {"John~Smith,!ann", 1},  // entries after the match are not read
        {"ann,!bob", 1},
        {",,ann,,john~smith,,", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(NetInUserList(c.list), c.want) << (c.list ? c.list : "(null)");
}

TEST_F(Lists, UserIdShortNameAndVariableEachMatch) {
    NetSetFill(NET_LANMAN, NamesFill);
    Master("V_NETWORK", "LANMAN");
    Master("V_USER", "annie");
    g_names = {"CN=ann.O=acme", "ann", "WS1"};
    ASSERT_EQ(NetInit(), 1);
    for (const char* list : {"cn=ann.o=acme", "ANN", "annie", "x,annie"}) EXPECT_EQ(NetInUserList(list), 1) << list;
    EXPECT_EQ(NetInUserList("anne"), 0);
}

TEST_F(Lists, Groups) {
    struct Case {
        const char* groups;  // V_GROUPS
        const char* list;
        int16_t want;
    } cases[] = {
        {"STAFF,SALES", "staff", 1},
        {"STAFF,SALES", "ADMIN,Sales", 1},
        {"STAFF,SALES", "ADMIN, SALES", 0},
        {"STAFF,SALES", "!STAFF", 0},
        {"SALES", "!STAFF", 1},
        {"SALES", "!STAFF,SALES", 0},  // member of the second group only
        {"OTHER", "!STAFF,SALES", 1},  // in neither group
        {nullptr, "!STAFF", 1},
        {nullptr, "STAFF", 0},
        {nullptr, "", 1},
        {"STAFF", ",,,", 0},
    };
    for (const Case& c : cases) {
        Master("V_GROUPS", c.groups);
        ASSERT_EQ(NetInit(), 1);
        EXPECT_EQ(NetInGroupList(c.list), c.want) << (c.groups ? c.groups : "-") << " / " << c.list;
    }
}

TEST_F(Lists, GroupsOfTheNetworkAndOfTheVariable) {
    NetSetFill(NET_LANMAN, NamesFill);
    Master("V_NETWORK", "LANMAN");
    Master("V_GROUPS", "LOCAL");
    g_names = {"ann", "ann", "WS1"};
    ASSERT_EQ(NetInit(), 1);
    EXPECT_EQ(NetInGroupList("netgroup"), 1);
    EXPECT_EQ(NetInGroupList("local"), 1);
    EXPECT_EQ(NetInGroupList("!LOCAL"), 0);
    EXPECT_EQ(NetInGroupList("OTHER"), 0);
}

TEST_F(Lists, Stations) {
    NetSetFill(NET_LANMAN, NamesFill);
    Master("V_NETWORK", "LANMAN");
    Master("V_STATION", "ST7");
    g_names = {"ann", "ann", "WS9"};
    ASSERT_EQ(NetInit(), 1);
    EXPECT_STREQ(NetGetStationName(), "WS9");
    struct Case {
        const char* list;
        int16_t want;
    } cases[] = {{"st7", 1}, {"WS9", 1}, {"XX,ST7", 1}, {"XX", 0}, {"!ST7", 0}, {"!XX", 1}, {"", 1}, {",", 0}};
    for (const Case& c : cases) EXPECT_EQ(NetInStationList(c.list), c.want) << c.list;
}

TEST_F(Lists, NetworksByType) {
    static int16_t (*const kNds)(NetOps&) = [](NetOps&) -> int16_t {
        NetSetType(NET_NDS);
        return 1;
    };
    // A NetWare client that starts without IPX or a LAN.
    static int16_t (*const kBindery)(NetOps&) = [](NetOps&) -> int16_t { return 1; };
    struct Case {
        const char* network;  // V_NETWORK
        NetFill netwareFill;  // bound for NetWare, when not the build's
        NetType type;
        std::vector<std::string> matching, other;
    } cases[] = {
        {nullptr, nullptr, NET_NONE, {}, {"NOVELL", "VINES", "LANMAN", "3COM"}},
        {"Novell", kBindery, NET_NETWARE, {"novell", "NETWARE"}, {"VINES", "LANMAN"}},
        {"NetWare 4", kNds, NET_NDS, {"NOVELL", "netware"}, {"BANYAN"}},
        {"Banyan", nullptr, NET_VINES, {"BANYAN", "vines"}, {"NOVELL", "LANSERVER"}},
        {"3Com", nullptr, NET_LANMAN, {"LANMAN", "3com", "LANSERVER", "PathWorks"}, {"NOVELL", "DEC"}},
    };
    for (const Case& c : cases) {
        Master("V_NETWORK", c.network);
        NetSetFill(NET_NETWARE, c.netwareFill ? c.netwareFill : savedFills[NET_NETWARE]);
        ASSERT_EQ(NetInit(), 1);
        ASSERT_EQ(NetGetType(), c.type);
        std::string others;
        for (const std::string& e : c.other) {
            EXPECT_EQ(NetInNetworkList(e.c_str()), 0) << c.type << " " << e;
            others += e + ",";
        }
        for (const std::string& e : c.matching) {
            EXPECT_EQ(NetInNetworkList(e.c_str()), 1) << c.type << " " << e;
            EXPECT_EQ(NetInNetworkList((others + e).c_str()), 1) << c.type << " " << others + e;
        }
        EXPECT_EQ(NetInNetworkList(("!" + others).c_str()), 1) << c.type;
        EXPECT_EQ(NetInNetworkList(""), 1);
    }
}

TEST_F(Lists, WorkgroupsAnswersOneToEveryGroupList) {
    WriteFile(dir + "/system.ini",
              "[boot.description]\nnetwork.drv=Microsoft Windows Network\n[network]\nWorkgroup=SALES\n"
              "Username=ann\nComputerName=WS42\n");
    ASSERT_EQ(NetInit(), 1);
    ASSERT_EQ(NetGetType(), NET_WORKGROUP);
    for (const char* list : {"SALES", "!SALES", "OTHER", "!OTHER", ",,"}) EXPECT_EQ(NetInGroupList(list), 1) << list;
    EXPECT_EQ(NetInNetworkList("NOVELL"), 0);
    EXPECT_EQ(NetInNetworkList("!NOVELL"), 1);
    EXPECT_EQ(NetInUserList("ANN"), 1);
    EXPECT_EQ(NetInUserList("bob"), 0);
    EXPECT_EQ(NetInStationList("ws42"), 1);
}

TEST_F(Lists, NetworksWithoutTheirBackEndsUseTheSharedTests) {
    // VINES named by V_NETWORK or found by the probes: the shared list tests
    // and the shutdown are bound, over the identity of the V_ variables; VINES
    // brings its own group test, so its group lists stay 1.
    struct Case {
        const char* network;  // V_NETWORK, or nullptr to probe the profile
        const char* profile;
        NetType type;
        int16_t foreignGroup;  // NetInGroupList("NOBODY")
    } cases[] = {
        {"Banyan", "", NET_VINES, 1},
        {nullptr, "[network]\nvines=62\n", NET_VINES, 1},
    };
    Master("V_USER", "ann");
    Master("V_GROUPS", "STAFF,SALES");
    for (const Case& c : cases) {
        std::string name = std::string(c.network ? c.network : "probed") + " " + c.profile;
        Master("V_NETWORK", c.network);
        Profile(c.profile);
        dos::ResetVectors();
        ASSERT_EQ(NetInit(), 1) << name;
        ASSERT_EQ(NetGetType(), c.type) << name;
        EXPECT_EQ(NetInGroupList("NOBODY"), c.foreignGroup) << name;
        EXPECT_EQ(NetInGroupList("!STAFF"), c.foreignGroup ? 1 : 0) << name;
        EXPECT_EQ(NetInGroupList("sales"), 1) << name;
        EXPECT_EQ(NetInGroupList("!NOBODY"), 1) << name;
        EXPECT_EQ(NetInUserList("bob"), 0) << name;
        EXPECT_EQ(NetInUserList("bob,ANN"), 1) << name;
        EXPECT_EQ(NetInUserList("!ann"), 0) << name;
        EXPECT_EQ(NetEnd(), 1) << name;
        // The back-ends' own operations are not there yet.
        EXPECT_EQ(NetMapDrive("G:", "FS1/SYS", ""), 0) << name;
        EXPECT_EQ(NetInContextList("ACME"), 0) << name;
        EXPECT_STREQ(NetGetUserId(), "ann") << name;
        EXPECT_STREQ(NetGetUserGroups(), "STAFF,SALES") << name;
    }
}

TEST_F(Lists, ContextsNeedABackEnd) {
    ASSERT_EQ(NetInit(), 1);
    EXPECT_EQ(NetInContextList("ACME"), 0);
    EXPECT_EQ(NetInContextList(""), 0);
    NetSetFill(NET_NONE, [](NetOps& ops) -> int16_t {
        ops.InContextList = [](const char*) -> int16_t { return 1; };
        return 1;
    });
    ASSERT_EQ(NetInit(), 1);
    EXPECT_EQ(NetInContextList("ACME"), 1);
}

}  // namespace
