// Network type detection: V_NETWORK, then the probes in their order.
#include <cstring>
#include <string>

#include "netlib/tests/net_fixture.h"

namespace {

class Detect : public NetTest {};

const char* kWorkgroupIni =
    "[boot.description]\nnetwork.drv=Microsoft Windows Network (version 3.11)\n[network]\nWorkgroup=SALES\n";

TEST_F(Detect, NetworkVariableKeywords) {
    // IPX answers throughout: a value that names a network is never probed.
    Profile("[network]\nipx=1\n");
    struct Case {
        const char* value;
        NetType want;
        int16_t parsed;  // ParseNetworkKeyword's result
    } cases[] = {
        {"novell 4.11", NET_NETWARE, 0}, {"NetWare", NET_NETWARE, 0},    {"DEC PathWorks", NET_NONE, 0},
        {"DECNET", NET_NONE, 0},         {"banyan", NET_VINES, 0},       {"VINES 5.5", NET_VINES, 0},
        {"lanman 2.1", NET_LANMAN, 0},   {"3com", NET_LANMAN, 0},        {"LANServer", NET_LANMAN, 0},
        {"Lan Manager", NET_LANMAN, 0},  {"microsoft lan", NET_LANMAN, 0}, {"IBM OS/2 LAN Server", NET_LANMAN, 0},
        {"PATHWORKS", NET_LANMAN, 0},
        // Another network, or a keyword that is cut short: type 0 without probing.
        {"LANtastic", NET_NONE, 1},      {"Net", NET_NONE, 1},           {"Lan", NET_NONE, 1},
        {" Novell", NET_NONE, 1},
    };
    for (const Case& c : cases) {
        NetType parsed = 77;
        EXPECT_EQ(ParseNetworkKeyword(c.value, &parsed), c.parsed) << c.value;
        EXPECT_EQ(parsed, c.parsed == 0 ? c.want : NetType(77)) << c.value;
        Master("V_NETWORK", c.value);
        EXPECT_EQ(DetectNetworkType(), c.want) << c.value;
    }
}

TEST_F(Detect, EmptyOrUnseenVariableLetsTheProbesRun) {
    Profile("[network]\nipx=1\n");
    // Set but empty: as if unset.
    WriteFile(store, "V_NETWORK=\n");
    EXPECT_EQ(DetectNetworkType(), NET_NETWARE);
    // Set in the program's own environment only: not seen.
    WriteFile(store, "");
    ::setenv("V_NETWORK", "Banyan", 1);
    EXPECT_EQ(DetectNetworkType(), NET_NETWARE);
}

TEST_F(Detect, ProbeOrder) {
    struct Case {
        const char* name;
        std::string profile;
        bool workgroupIni;
        NetType want;
        int16_t probed;
    } cases[] = {
        {"nothing", "", false, NET_NONE, 1},
        {"VINES before IPX", "[network]\nvines=61\nipx=1\nlanman=1\n", true, NET_VINES, 0},
        {"IPX before Workgroups", "[network]\nipx=1\nlanman=1\n", true, NET_NETWARE, 0},
        {"Workgroups before LAN Manager", "[network]\nlanman=1\n", true, NET_WORKGROUP, 0},
        {"LAN Manager", "[network]\nlanman=1\n", false, NET_LANMAN, 0},
    };
    // A NetWare client that starts without a LAN: detection alone is tested here.
    NetSetFill(NET_NETWARE, [](NetOps&) -> int16_t { return 1; });
    for (const Case& c : cases) {
        Profile(c.profile);
        dos::ResetVectors();
        if (c.workgroupIni) WriteFile(dir + "/system.ini", kWorkgroupIni);
        else std::remove((dir + "/system.ini").c_str());
        NetType type = 77;
        EXPECT_EQ(ProbeNetworkType(&type), c.probed) << c.name;
        EXPECT_EQ(type, c.probed ? NetType(77) : c.want) << c.name;
        ASSERT_EQ(NetInit(), 1) << c.name;
        EXPECT_EQ(NetGetType(), c.want) << c.name;
    }
}

TEST_F(Detect, VinesSignature) {
    auto vinesAt = [](uint8_t intno, uint16_t offset, const char* sig) {
        dos::Vector v{0xC600, offset, nullptr};
        std::memcpy(v.before, sig, 4);
        dos::SetVector(intno, v);
    };
    EXPECT_EQ(FindVinesInterrupt(), -1);
    struct Case {
        uint8_t intno;
        uint16_t offset;
        const char* sig;
        int16_t want;
    } cases[] = {
        {0x60, 0x0104, "BANV", 0x60}, {0x66, 0x0010, "BANV", 0x66},
        {0x63, 0x0000, "BANV", -1},   // offset 0 is no handler
        {0x63, 0x0104, "BANX", -1},   {0x63, 0x0104, "banv", -1},
        {0x5F, 0x0104, "BANV", -1},   {0x67, 0x0104, "BANV", -1},  // outside 60h-66h
    };
    for (const Case& c : cases) {
        dos::ResetVectors();
        vinesAt(c.intno, c.offset, c.sig);
        EXPECT_EQ(FindVinesInterrupt(), c.want) << std::hex << int(c.intno);
    }
    // The lowest signed vector wins.
    dos::ResetVectors();
    vinesAt(0x65, 0x10, "BANV");
    vinesAt(0x62, 0x10, "BANV");
    EXPECT_EQ(FindVinesInterrupt(), 0x62);
    // The profile's VINES client sits at its interrupt with the signature.
    dos::ResetVectors();
    Profile("[network]\nvines=64h\n");
    EXPECT_EQ(FindVinesInterrupt(), 0x64);
}

TEST_F(Detect, IpxAnswer) {
    EXPECT_EQ(IpxPresent(), 0);
    Profile("[network]\nipx=1\n");
    EXPECT_EQ(IpxPresent(), 1);
    // Only AL = FFh counts.
    dos::SetVector(0x2F, {0x10, 0x20, [](dos::Regs& r) { r.ax = 0x7AFE; }});
    EXPECT_EQ(IpxPresent(), 0);
}

TEST_F(Detect, WorkgroupsFromSystemIni) {
    struct Case {
        const char* driver;
        bool inPathOnly;
        NetType want;
    } cases[] = {
        {"Microsoft Windows Network (version 3.11)", false, NET_WORKGROUP},
        {"microsoft windows", false, NET_WORKGROUP},
        {"Microsoft Win", false, NET_NONE},
        {" Microsoft Windows", false, NET_NONE},
        {"", false, NET_NONE},
        {"Microsoft Windows Network", true, NET_WORKGROUP},  // found along PATH
    };
    std::string oldPath = dos::ProcessEnv("PATH");
    ::mkdir((dir + "/WIN").c_str(), 0755);
    for (const Case& c : cases) {
        std::string text = std::string("[boot.description]\nnetwork.drv=") + c.driver + "\n";
        std::remove((dir + "/system.ini").c_str());
        std::remove((dir + "/WIN/system.ini").c_str());
        WriteFile(c.inPathOnly ? dir + "/WIN/system.ini" : dir + "/system.ini", text);
        ::setenv("PATH", (oldPath + ":" + dir + "/WIN").c_str(), 1);
        EXPECT_EQ(DetectNetworkType(), c.want) << c.driver;
    }
    ::setenv("PATH", oldPath.c_str(), 1);
}

// Every NetInit looks for system.ini anew: one put along PATH after the first is
// found by the next, in any case of its name, and one taken away is missed.
TEST_F(Detect, RepeatedNetInitSeesSystemIniPutAlongPathMeanwhile) {
    std::string oldPath = dos::ProcessEnv("PATH");
    ::mkdir((dir + "/WIN").c_str(), 0755);
    ::setenv("PATH", (oldPath + ":" + dir + "/WIN").c_str(), 1);
    ASSERT_EQ(NetInit(), 1);
    EXPECT_EQ(NetGetType(), NET_NONE);
    for (const char* name : {"SYSTEM.INI", "System.Ini", "system.ini"}) {
        WriteFile(dir + "/WIN/" + name, kWorkgroupIni);
        ASSERT_EQ(NetInit(), 1);
        EXPECT_EQ(NetGetType(), NET_WORKGROUP) << name;
        std::remove((dir + "/WIN/" + name).c_str());
        ASSERT_EQ(NetInit(), 1);
        EXPECT_EQ(NetGetType(), NET_NONE) << name << " taken away";
    }
    ::setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(Detect, LanManagerAnswerGrowsUpTo64K) {
    // The buffer goes 92, 102, 122, 162, ... 41042 bytes; the next step would pass 64 KB.
    struct Case {
        const char* size;
        int16_t want;
    } cases[] = {{"92", 1}, {"93", 1}, {"500", 1}, {"41042", 1}, {"41043", 0}, {"65535", 0}, {"100000", 0}};
    for (const Case& c : cases) {
        Profile(std::string("[network]\nlanman=1\nlanman_info=") + c.size + "\n");
        EXPECT_EQ(LanManagerPresent(), c.want) << c.size;
    }
    Profile("[network]\nlanman=0\n");
    EXPECT_EQ(LanManagerPresent(), 0);
}

}  // namespace
