// The network layer linked with null calls for every client: detection is
// unchanged, the NetWare fill never binds, a back-end bound over a null
// client fails every operation instead of delivering what was never filled,
// and the identity comes from the variables and the defaults.
#include <cstring>
#include <string>
#include <vector>

#include "netlib/tests/net_fixture.h"

namespace {

class NullNetInit : public NetTest {
protected:
    static int16_t Collect(const char* name, const char*, int16_t, void* userData) {
        static_cast<std::vector<std::string>*>(userData)->push_back(name);
        return 1;
    }
};

TEST_F(NullNetInit, NetWareNeverBinds) {
    Master("V_USER", "vuser");
    struct Case {
        const char* what;
        const char* network;
        const char* profile;
    } cases[] = {
        {"named, no IPX", "NetWare", ""},
        {"named, IPX", "Novell", "[network]\nipx=1\n[netware]\nshell=1\nnode=00001B1234AB\n"},
        {"probed IPX", nullptr, "[network]\nipx=1\n"},
    };
    for (const Case& c : cases) {
        Master("V_NETWORK", c.network);
        Profile(c.profile);
        EXPECT_EQ(NetInit(), 0) << c.what;
        EXPECT_EQ(NetGetType(), NET_NONE) << c.what;
        EXPECT_EQ(NetOpsTable().CheckAccess, nullptr) << c.what;
        EXPECT_STREQ(NetGetUserId(), "vuser") << c.what;
    }
}

TEST_F(NullNetInit, APlainWorkstationRunsWithTypeZero) {
    Master("V_USER", "vuser");
    Master("V_STATION", "VSTATION");
    struct Case {
        const char* what;
        const char* profile;
    } cases[] = {
        {"no network software", ""},
        // The null workstation call says no LAN Manager workstation is there.
        {"a LAN Manager workstation", "[network]\nlanman=1\n"},
    };
    for (const Case& c : cases) {
        Profile(c.profile);
        ASSERT_EQ(NetInit(), 1) << c.what;
        EXPECT_EQ(NetGetType(), NET_NONE) << c.what;
        EXPECT_STREQ(NetGetUserId(), "vuser") << c.what;
        EXPECT_STREQ(NetGetServerName(), "server") << c.what;
        EXPECT_STREQ(NetGetStationName(), "VSTATION") << c.what;
    }
}

TEST_F(NullNetInit, VinesBindsOverNullCallsThatFail) {
    Master("V_USER", "vuser");
    Master("V_SERVER", "VSERVER");
    Master("V_GROUPS", "LOCAL");
    Profile("[network]\nvines=62\n");
    ASSERT_EQ(NetInit(), 1);
    ASSERT_EQ(NetGetType(), NET_VINES);
    EXPECT_STREQ(NetGetUserId(), "vuser");
    EXPECT_STREQ(NetGetUserShortName(), "vuser");
    EXPECT_STREQ(NetGetServerName(), "VSERVER");
    EXPECT_STREQ(NetGetStationName(), "station");
    EXPECT_STREQ(NetGetUserGroups(), "") << "the user's group cannot be had";
    EXPECT_EQ(NetVerifyPassword("anything"), 0) << "a null password check fails";
    EXPECT_EQ(NetInGroupList("LOCAL"), 0);
    std::vector<std::string> names;
    ObjectScope acme{"ACME", nullptr, nullptr, nullptr};
    // The pattern enumeration ends at the first failing call.
    for (int16_t kind : {1, 2, 4, 8, 0x80}) {
        EXPECT_EQ(NetEnumObjects(kind, 0, &acme, Collect, &names), 0) << kind;
    }
    EXPECT_TRUE(names.empty());
    char members[64];
    std::memset(members, 'x', sizeof members);
    EXPECT_EQ(NetListGroupMembers("SALES@ACME", 0, members, sizeof members), 0);
    EXPECT_EQ(members[0], '\0');
    EXPECT_EQ(NetObjectExists(2, nullptr, "SALES@ACME"), 0);
    EXPECT_EQ(NetObjectExists(4, nullptr, "ANN@SALES@ACME"), 0);
    EXPECT_EQ(NetSendMessage("ANN@SALES@ACME", "hi", nullptr), 0);
}

}  // namespace
