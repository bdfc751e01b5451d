// The profile's [netware] section, read by one reader for every program, and
// where the profile puts the simulated LAN.
#include <gtest/gtest.h>

#include <string>

#include "platform/workstation/workstation.h"

namespace {

class NetWareSection : public ::testing::Test {
protected:
    void TearDown() override { ws::ResetProfile(); }
};

TEST_F(NetWareSection, Keys) {
    ws::LoadProfileText(
        "[netware]\nshell=1\nversion=3.32A\nnode=00001b2C3D4E\nconnection=7\nserver=FS1\nuser=JSMITH\n"
        "F=FS1/SYS:PUBLIC\nG=/SYS\nH=FS2/\nz=FS2/VOL1:\n");
    ws::NetWareSection n = ws::ReadNetWareSection();
    EXPECT_TRUE(n.problems.empty());
    EXPECT_TRUE(n.shell);
    EXPECT_EQ(n.major, 3);
    EXPECT_EQ(n.minor, 32);
    EXPECT_EQ(n.revision, 'A');
    ASSERT_TRUE(n.hasNode);
    const uint8_t node[6] = {0x00, 0x00, 0x1B, 0x2C, 0x3D, 0x4E};
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(n.node), 6), std::string(reinterpret_cast<const char*>(node), 6));
    EXPECT_EQ(n.connection, 7);
    EXPECT_EQ(n.server, "FS1");
    EXPECT_EQ(n.user, "JSMITH");
    EXPECT_EQ(n.drives['F' - 'A'].server, "FS1");
    EXPECT_EQ(n.drives['F' - 'A'].path, "SYS:PUBLIC");
    EXPECT_EQ(n.drives['G' - 'A'].server, "") << "no server before the '/'";
    EXPECT_EQ(n.drives['H' - 'A'].server, "") << "nothing after the '/'";
    EXPECT_EQ(n.drives['Z' - 'A'].path, "VOL1:");
}

TEST_F(NetWareSection, DefaultsWithoutTheSection) {
    ws::LoadProfileText("");
    ws::NetWareSection n = ws::ReadNetWareSection();
    EXPECT_FALSE(n.shell);
    EXPECT_EQ(n.major, 3);
    EXPECT_EQ(n.minor, 26);
    EXPECT_EQ(n.revision, 0);
    EXPECT_FALSE(n.hasNode);
    EXPECT_EQ(n.connection, 0);
    EXPECT_TRUE(n.problems.empty());
}

TEST_F(NetWareSection, ValuesThatCannotBeUsedAreNamedAndKeepTheirDefaults) {
    struct Case {
        std::string key;
        std::string problem;
    } cases[] = {
        {"shell=yes", "[netware] shell: \"yes\" is neither 0 nor 1"},
        {"version=3", "[netware] version: \"3\" is not a shell version such as 3.26 or 3.32A"},
        {"version=v4.00", "[netware] version: \"v4.00\" is not a shell version"},
        {"version=3.260", "[netware] version: \"3.260\" is not a shell version"},
        {"node=00001B2C3D4", "[netware] node: \"00001B2C3D4\" is not a node address of twelve hexadecimal digits"},
        {"node=00001B2C3D4G", "[netware] node: \"00001B2C3D4G\" is not a node address"},
        {"connection=0", "[netware] connection: \"0\" is not a connection number from 1 to 255"},
        {"connection=256", "[netware] connection: \"256\" is not a connection number"},
        {"connection=7x", "[netware] connection: \"7x\" is not a connection number"},
    };
    for (const Case& c : cases) {
        ws::LoadProfileText("[netware]\n" + c.key + "\n");
        ws::NetWareSection n = ws::ReadNetWareSection();
        ASSERT_EQ(n.problems.size(), 1u) << c.key;
        EXPECT_EQ(n.problems[0].rfind(c.problem, 0), 0u) << n.problems[0];
        EXPECT_FALSE(n.shell);
        EXPECT_EQ(n.minor, 26);
        EXPECT_FALSE(n.hasNode);
        EXPECT_EQ(n.connection, 0);
    }
}

TEST_F(NetWareSection, LanPaths) {
    ws::LoadProfileText("");
    EXPECT_EQ(ws::LanDescriptionPath(), "");
    EXPECT_EQ(ws::LanStatePath(), "");
    ws::LoadProfileText("[network]\nlan=/srv/lan/lan.json\n");
    EXPECT_EQ(ws::LanDescriptionPath(), "/srv/lan/lan.json");
    EXPECT_EQ(ws::LanStatePath(), "/srv/lan/state");
    ws::LoadProfileText("[network]\nlan=/srv/lan/lan.json\nlan_state=/var/lanstate\n");
    EXPECT_EQ(ws::LanStatePath(), "/var/lanstate");
}

}  // namespace
