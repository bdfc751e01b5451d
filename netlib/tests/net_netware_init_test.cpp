// NetInit on a NetWare workstation: the bindery set is bound when detection
// finds NetWare and its client starts; otherwise NetInit fails, with one line
// saying why, and every public function gives its default.
#include <string>

#include "netlib/tests/net_netware_fixture.h"

namespace {

class NetWareInit : public NetWareTest {
protected:
    std::pair<int16_t, std::string> InitSays() {
        testing::internal::CaptureStderr();
        int16_t rc = NetInit();
        return {rc, testing::internal::GetCapturedStderr()};
    }
};

TEST_F(NetWareInit, TheBinderySetIsBound) {
    Master("V_GROUPS", "LOCAL");
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    EXPECT_EQ(NetGetType(), NET_NETWARE);
    NetOps& ops = NetOpsTable();
    // The common set, the bindery's, the shared list tests, the redirector's cancel.
    EXPECT_EQ(ops.CheckAccess, netware::CheckAccess);
    EXPECT_EQ(ops.GetVolumeInfo, netware::GetVolumeInfo);
    EXPECT_EQ(ops.GetFileOwner, netware::GetFileOwner);
    EXPECT_EQ(ops.MapDrive, netware::MapDrive);
    EXPECT_EQ(ops.GetNetworkName, netware::GetNetworkName);
    EXPECT_EQ(ops.GetDriveMapping, netware::GetDriveMapping);
    EXPECT_EQ(ops.GetBroadcastMessage, netware::GetBroadcastMessage);
    EXPECT_EQ(ops.GetServerName, netware::GetServerName);
    EXPECT_EQ(ops.GetStationName, netware::GetStationName);
    EXPECT_EQ(ops.UnmapDrive, redirector::UnmapDrive);
    EXPECT_EQ(ops.ServerLogin, netware::ServerLogin);
    EXPECT_EQ(ops.ServerLogout, netware::ServerLogout);
    EXPECT_EQ(ops.EnumNetObjects, bindery::EnumNetObjects);
    EXPECT_EQ(ops.EnumUserGroups, bindery::EnumUserGroups);
    EXPECT_EQ(ops.VerifyPassword, bindery::VerifyPassword);
    EXPECT_EQ(ops.GetUserShortName, bindery::GetUserShortName);
    EXPECT_EQ(ops.GetUserId, bindery::GetUserId);
    EXPECT_EQ(ops.SendNetMessage, bindery::SendNetMessage);
    EXPECT_EQ(ops.ObjectExists, bindery::ObjectExists);
    EXPECT_EQ(ops.ListGroupMembers, bindery::ListGroupMembers);
    EXPECT_EQ(ops.InGroupList, generic::InGroupList);
    EXPECT_EQ(ops.InUserList, generic::InUserList);
    EXPECT_EQ(ops.InContextList, nullptr);
    EXPECT_EQ(NetEnd(), 1);
    // The group text was read inside NetInit.
    EXPECT_STREQ(NetGetUserGroups(), "EVERYONE,STAFF,LOCAL");
    // Named by V_NETWORK as well.
    Master("V_NETWORK", "NetWare 3.12");
    ASSERT_EQ(NetInit(), 1);
    EXPECT_EQ(NetGetType(), NET_NETWARE);
}

TEST_F(NetWareInit, WithoutIpxOrAClientNetInitFails) {
    Master("V_USER", "vuser");
    lan->Write();
    struct Case {
        const char* what;
        const char* network;  // V_NETWORK
        std::string profile;
        std::string says;     // "" for nothing on the error stream
    } cases[] = {
        {"named, no IPX", "Novell", "", ""},
        {"named, no IPX, a shell", "NetWare", lan->Profile(kNodeA, "JOE").substr(std::string("[network]\nipx=1\n").size()), ""},
        {"IPX, no LAN", nullptr, "[network]\nipx=1\n[netware]\nshell=1\nnode=00001B1234AB\n",
         "[network] lan names no LAN description"},
        {"IPX, no shell", nullptr, "[network]\nipx=1\nlan=" + lan->Path() + "\n", "[netware] shell is not 1"},
        {"a bad description", nullptr,
         "[network]\nipx=1\nlan=" + dir + "/lan/none.json\n[netware]\nshell=1\nnode=00001B1234AB\n",
         "kuv: LAN description " + dir + "/lan/none.json: cannot be read"},
    };
    for (const Case& c : cases) {
        Master("V_NETWORK", c.network);
        lan::ForgetLan();
        Profile(c.profile);
        auto [rc, said] = InitSays();
        EXPECT_EQ(rc, 0) << c.what;
        EXPECT_EQ(NetGetType(), NET_NONE) << c.what;
        if (c.says.empty()) EXPECT_EQ(said, "") << c.what;
        else EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        // The table stays empty: every public function gives its default.
        EXPECT_EQ(NetOpsTable().CheckAccess, nullptr) << c.what;
        EXPECT_EQ(NetMapDrive("G:", "FS1/SYS", ""), 0) << c.what;
        EXPECT_EQ(NetInGroupList("ANY"), 1) << c.what;
        EXPECT_STREQ(NetGetUserId(), "vuser") << c.what;
        EXPECT_EQ(NetEnd(), 0) << c.what;
    }
}

}  // namespace
