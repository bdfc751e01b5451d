// The VINES back-end on a VINES workstation of the test LAN: NetInit binds
// it, identity and groups come from StreetTalk, enumerations send the
// patterns of their kinds, group members, object existence, passwords,
// messages, printer and disk mappings through the redirector, and every
// operation closes the sessions it opens.
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "netlib/tests/net_vines_fixture.h"
#include "netlib/vines/vines.h"

namespace {

using lan::vines::Trouble;
using Bytes = std::vector<uint8_t>;

class VinesBackEnd : public VinesClientTest {
protected:
    std::string data;
    void SetUp() override {
        VinesClientTest::SetUp();
        Master("V_GROUPS", "LOCAL");
        Master("V_SERVER", "VSERVER");
        data = dir + "/data";
    }
    int16_t Init(const std::string& user = "ANN@SALES@ACME", const std::string& extra = "") {
        Station(user, "8001", "[shares]\nSRV1\\DATA=" + data + "\n" + extra);
        return NetInit();
    }
    // Names reported by an enumeration.
    static int16_t Collect(const char* name, const char* className, int16_t kind, void* userData) {
        auto* out = static_cast<std::vector<std::string>*>(userData);
        out->push_back(std::string(name) + (className ? "?" : "") + "/" + std::to_string(kind));
        return 1;
    }
    // The sessions StreetTalk has open for this workstation.
    static long Open() { return lan::Counter("streettalk session open") - lan::Counter("streettalk session close"); }
};

TEST_F(VinesBackEnd, NetInitBindsTheVinesSet) {
    ASSERT_EQ(Init(), 1);
    EXPECT_EQ(NetGetType(), NET_VINES);
    NetOps& ops = NetOpsTable();
    EXPECT_EQ(ops.GetVolumeInfo, vines::VinesGetVolumeInfo);
    EXPECT_EQ(ops.EnumNetObjects, vines::VinesEnumNetObjects);
    EXPECT_EQ(ops.EnumUserGroups, vines::VinesEnumUserGroups);
    EXPECT_EQ(ops.InGroupList, vines::VinesInGroupList);
    EXPECT_EQ(ops.VerifyPassword, vines::VinesCheckPassword);
    EXPECT_EQ(ops.InUserList, generic::InUserList);
    EXPECT_EQ(ops.MapDrive, vines::VinesMapDrive);
    EXPECT_EQ(ops.ShutdownNetwork, redirector::ShutdownNetwork);
    EXPECT_EQ(ops.GetNetworkName, vines::VinesGetNetworkName);
    EXPECT_EQ(ops.GetDriveMapping, vines::VinesGetDriveMapping);
    EXPECT_EQ(ops.GetUserShortName, vines::VinesGetUserShortName);
    EXPECT_EQ(ops.GetServerName, vines::VinesGetServerName);
    EXPECT_EQ(ops.GetStationName, vines::VinesGetStationName);
    EXPECT_EQ(ops.GetUserId, vines::VinesGetUserId);
    EXPECT_EQ(ops.SendNetMessage, vines::VinesSendNetMessage);
    EXPECT_EQ(ops.UnmapDrive, redirector::UnmapDrive);
    EXPECT_EQ(ops.ObjectExists, vines::VinesObjectExists);
    EXPECT_EQ(ops.ListGroupMembers, vines::VinesListGroupMembers);
    // Slots 0, 5, 6, 15, 23 and 24 stay empty: their defaults hold.
    EXPECT_EQ(ops.CheckAccess, nullptr);
    EXPECT_EQ(ops.GetFileOwner, nullptr);
    EXPECT_EQ(ops.InContextList, nullptr);
    EXPECT_EQ(ops.GetBroadcastMessage, nullptr);
    EXPECT_EQ(ops.ServerLogin, nullptr);
    EXPECT_EQ(ops.ServerLogout, nullptr);
    EXPECT_EQ(NetEnd(), 1);
}

TEST_F(VinesBackEnd, TheIdentityOfAnnAtSalesAtAcme) {
    ASSERT_EQ(Init(), 1);
    EXPECT_STREQ(NetGetUserId(), "ANN@SALES@ACME");
    EXPECT_STREQ(NetGetUserShortName(), "ANN");
    EXPECT_STREQ(NetGetServerName(), "SRV1");
    EXPECT_STREQ(NetGetStationName(), "0027A1B08001");
    EXPECT_STREQ(NetGetUserGroups(), "SALES,LOCAL") << "the middle part, then V_GROUPS";
    char name[32];
    NetGetNetworkName(name, sizeof name);
    EXPECT_STREQ(name, "Banyan Vines");
    // Cut to the caller's size.
    char four[4];
    EXPECT_EQ(vines::VinesGetUserId(four, sizeof four), 1);
    EXPECT_STREQ(four, "ANN");
    EXPECT_EQ(vines::VinesGetNetworkName(four, sizeof four), 1);
    EXPECT_STREQ(four, "Ban");
    // No volume figures: 0, the record as the caller left it.
    VolumeInfo info;
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(NetGetVolumeInfo("G:", &info), 0);
    EXPECT_EQ(vines::VinesGetVolumeInfo("G:", &info), 0);
    for (size_t i = 0; i < sizeof info; ++i) EXPECT_EQ(reinterpret_cast<uint8_t*>(&info)[i], 0x5A);
    EXPECT_EQ(Open(), 1) << "only the shared session stays open";
}

TEST_F(VinesBackEnd, WithoutDriveZTheServerIsTheVariables) {
    Profile(kuvtest::VinesProfile(*lan, "ANN@SALES@ACME"));
    lan->Write();
    lan::ForgetLan();
    VinesResetClient();
    ASSERT_EQ(NetInit(), 1);
    EXPECT_STREQ(NetGetServerName(), "VSERVER");
    EXPECT_STREQ(NetGetUserId(), "ANN@SALES@ACME");
}

// A [vines] section that cannot be used gives the station no address: the
// station name comes from V_STATION, as on a workstation without the network.
TEST_F(VinesBackEnd, AnUnusableSectionLeavesTheStationToTheVariables) {
    Master("V_STATION", "VSTATION");
    Master("V_USER", "VUSER");
    const struct {
        const char* what;
        std::string user, station, server;
    } cases[] = {
        {"an unknown user", "NOBODY@SALES@ACME", "8001", "SRV1"},
        {"a station that is no subnetwork", "ANN@SALES@ACME", "ZZZZ", "SRV1"},
        {"an unknown server", "ANN@SALES@ACME", "8001", "SRV9"},
    };
    for (const auto& c : cases) {
        lan->Write();
        lan::ForgetLan();
        Profile(kuvtest::VinesProfile(*lan, c.user, c.station, c.server, "[drives]\nZ=" + z + "\n"));
        VinesResetClient();
        testing::internal::CaptureStderr();
        ASSERT_EQ(NetInit(), 1) << c.what;
        EXPECT_EQ(NetGetType(), NET_VINES) << c.what;
        EXPECT_STREQ(NetGetStationName(), "VSTATION") << c.what;
        EXPECT_STREQ(NetGetUserId(), "VUSER") << c.what;
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(VinesBackEnd, GroupLists) {
    ASSERT_EQ(Init(), 1);
    struct Case {
        const char* list;
        int16_t want;
    } cases[] = {
        {"sales", 1},      {"SALES@ACME", 1}, {"sales@acme", 1}, {"local", 1},   {"ACME", 0},
        {"!SALES", 0},     {"", 0},           {"!ACME", 1},      {"X,SALES", 1}, {"SALES@BETA", 0},
        {"ANN@SALES@ACME", 0}, {",,", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(NetInGroupList(c.list), c.want) << c.list;
    // A user id without two '@' has no VINES groups at all.
    Master("V_USER", "ann");
    ASSERT_EQ(Init(""), 1);
    EXPECT_STREQ(NetGetUserId(), "ann");
    EXPECT_EQ(NetInGroupList("LOCAL"), 0);
    EXPECT_EQ(NetInGroupList("!SALES"), 0);
}

TEST_F(VinesBackEnd, EnumerationsSendTheirKindsPatterns) {
    ASSERT_EQ(Init(), 1);
    // JOE logged in at a second station.
    Station("JOE@ADMIN@ACME", "8002", "[shares]\nSRV1\\DATA=" + data + "\n");
    char joe[64];
    ASSERT_EQ(VinesGetMyName(joe, sizeof joe), 0);
    Station("ANN@SALES@ACME", "8001", "[shares]\nSRV1\\DATA=" + data + "\n");
    ASSERT_EQ(NetInit(), 1);

    struct Case {
        const char* what;
        int16_t kind, options;
        ObjectScope scope;
        Bytes sent;  // the enumeration's request after the session id and the pattern's length
        std::vector<std::string> names;
    } cases[] = {
        {"servers", 1, 0, {}, {'*', '@', '*', '@', '*', 0x00, 0x01, 0x2C, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00},
         {"SRV1@SERVERS@ACME/1", "SRV2@SERVERS@ACME/1"}},
        {"volumes", 0x80, 0, {}, {'*', '@', '*', '@', '*', 0x00, 0x01, 0x2C, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00},
         {"SALESDATA@SALES@ACME/128", "ARCHIVE@SERVERS@ACME/128"}},
        {"organizations", 8, 0, {}, {'*', 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {"ACME/8", "BETA/8"}},
        {"groups", 2, 0, {"acme", nullptr, nullptr, nullptr},
         {'*', '@', 'a', 'c', 'm', 'e', 0x00, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         {"SALES@ACME/2", "SERVERS@ACME/2", "ADMIN@ACME/2"}},
        {"users of ACME", 4, 0, {"ACME", nullptr, nullptr, nullptr},
         {'*', '@', '*', '@', 'A', 'C', 'M', 'E', 0x01, 0x2C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         {"ANN@SALES@ACME/4", "BOB@SALES@ACME/4", "FIN@SALES@ACME/4", "JOE@ADMIN@ACME/4"}},
        {"users of a group", 4, 0, {"ACME", nullptr, "ADMIN", nullptr},
         {'*', '@', 'A', 'D', 'M', 'I', 'N', '@', 'A', 'C', 'M', 'E', 0x01, 0x2C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         {"JOE@ADMIN@ACME/4"}},
        {"users logged in", 4, 0x20, {"ACME", nullptr, nullptr, nullptr},
         {'*', '@', '*', '@', 'A', 'C', 'M', 'E', 0x01, 0x2C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         {"ANN@SALES@ACME/4", "JOE@ADMIN@ACME/4"}},
    };
    const long shared = Open();  // the shared sessions of the NetInits
    for (const Case& c : cases) {
        lan::vines::StartCapture();
        std::vector<std::string> names;
        EXPECT_EQ(NetEnumObjects(c.kind, c.options, &c.scope, Collect, &names), 1) << c.what;
        EXPECT_EQ(names, c.names) << c.what;
        auto sent = Requests(6);
        ASSERT_GE(sent.size(), 1u) << c.what;
        EXPECT_EQ(Bytes(sent[0].begin() + 18, sent[0].end()), c.sent) << c.what;
        EXPECT_EQ(Open(), shared) << c.what << ": its session closed";
    }
    // The logged-in test asks the login service for each name.
    lan::vines::StartCapture();
    std::vector<std::string> names;
    ObjectScope acme{"ACME", nullptr, nullptr, nullptr};
    NetEnumObjects(4, 0x20, &acme, Collect, &names);
    EXPECT_EQ(Requests(39).size(), 4u);

    // A user's groups: its group part, through a resolve.
    names.clear();
    ObjectScope ann{"ACME", "ann", nullptr, nullptr};
    EXPECT_EQ(NetEnumObjects(2, 0, &ann, Collect, &names), 1);
    EXPECT_EQ(names, std::vector<std::string>{"SALES/2"});
}

TEST_F(VinesBackEnd, RequestsTheScopeDoesNotAllowSendNothing) {
    ASSERT_EQ(Init(), 1);
    struct Case {
        const char* what;
        int16_t kind, options;
        ObjectScope scope;
    } cases[] = {
        {"servers with an option", 1, 1, {}},
        {"organizations with an option", 8, 0x20, {}},
        {"volumes with an option", 0x80, 4, {}},
        {"groups without an organization", 2, 0, {}},
        {"groups of an empty organization", 2, 0, {"", nullptr, nullptr, nullptr}},
        {"groups of an empty user", 2, 0, {"ACME", "", nullptr, nullptr}},
        {"users with option 1", 4, 1, {"ACME", nullptr, nullptr, nullptr}},
        {"users of an empty group", 4, 0, {"ACME", nullptr, "", nullptr}},
        {"users without an organization", 4, 0, {nullptr, nullptr, nullptr, nullptr}},
        {"organizational units", 0x10, 0, {"ACME", nullptr, nullptr, nullptr}},
        {"countries", 0x20, 0, {}},
    };
    for (const Case& c : cases) {
        lan::vines::StartCapture();
        std::vector<std::string> names;
        EXPECT_FALSE(vines::VinesScopeValid(c.kind, c.options, &c.scope)) << c.what;
        EXPECT_EQ(NetEnumObjects(c.kind, c.options, &c.scope, Collect, &names), 0) << c.what;
        EXPECT_TRUE(names.empty()) << c.what;
        EXPECT_TRUE(Sent().empty()) << c.what;
    }
    // Nothing matches: 0.
    ObjectScope none{"NOWHERE", nullptr, nullptr, nullptr};
    std::vector<std::string> names;
    EXPECT_EQ(NetEnumObjects(4, 0, &none, Collect, &names), 0);
    EXPECT_EQ(Open(), 1);
}

TEST_F(VinesBackEnd, GroupMembers) {
    ASSERT_EQ(Init(), 1);
    char out[64];
    struct Case {
        const char* what;
        const char* group;
        int16_t filter, size;
        int16_t want;
        Bytes listed;
    } cases[] = {
        {"all", "SALES@ACME", 0, 64, 1, {'A', 'N', 'N', 0, 'B', 'O', 'B', 0, 'F', 'I', 'N', 0, 0}},
        {"logged in", "sales@acme", 1, 64, 1, {'A', 'N', 'N', 0, 0}},
        {"not logged in", "SALES@ACME", 2, 64, 1, {'B', 'O', 'B', 0, 'F', 'I', 'N', 0, 0}},
        {"room for two names", "SALES@ACME", 0, 9, 0, {'A', 'N', 'N', 0, 'B', 'O', 'B', 0, 0}},
        {"room for none", "SALES@ACME", 0, 4, 0, {0}},
        {"no members", "SERVERS@ACME", 0, 64, 0, {0}},
        {"nobody logged in", "OPS@BETA", 1, 64, 0, {0}},
        {"no organization", "SALES", 0, 64, 0, {}},
        {"two at signs", "SALES@ACME@X", 0, 64, 0, {}},
        {"an at sign first", "@ACME", 0, 64, 0, {}},
    };
    for (const Case& c : cases) {
        lan::vines::StartCapture();
        std::memset(out, 0x5A, sizeof out);
        EXPECT_EQ(NetListGroupMembers(c.group, c.filter, out, c.size), c.want) << c.what;
        if (c.listed.empty()) {
            EXPECT_EQ(uint8_t(out[0]), 0x5A) << c.what << ": fails at once";
            EXPECT_TRUE(Sent().empty()) << c.what;
        } else {
            EXPECT_EQ(Bytes(out, out + c.listed.size()), c.listed) << c.what;
        }
        EXPECT_EQ(Open(), 1) << c.what;
    }
    // The enumeration's pattern.
    lan::vines::StartCapture();
    NetListGroupMembers("SALES@ACME", 0, out, sizeof out);
    auto sent = Requests(6);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(Bytes(sent[0].begin() + 16, sent[0].end()),
              (Bytes{0x00, 0x0C, '*', '@', 'S', 'A', 'L', 'E', 'S', '@', 'A', 'C', 'M', 'E', 0x01, 0x2C, 0x00, 0x01, 0x00, 0x00,
                     0x00, 0x00, 0x00, 0x00}));
}

TEST_F(VinesBackEnd, ObjectsPasswordsAndMessages) {
    ASSERT_EQ(Init(), 1);
    struct Exists {
        int16_t kind;
        const char* name;
        int16_t want;
    } exists[] = {
        {2, "SALES@ACME", 1}, {2, "sales", 1},        {2, "NOPE@ACME", 0}, {2, "ANN@SALES@ACME", 0},
        {4, "ANN@SALES@ACME", 1}, {4, "fin", 1},      {4, "nobody", 0},    {1, "SRV1@SERVERS@ACME", 1},
        {1, "ACME", 1},       {4, nullptr, 0},
    };
    for (const Exists& e : exists)
        EXPECT_EQ(NetObjectExists(e.kind, "ignored", e.name), e.want) << e.kind << " " << (e.name ? e.name : "(none)");
    EXPECT_EQ(Open(), 1);

    EXPECT_EQ(NetVerifyPassword("annpw"), 1);
    EXPECT_EQ(NetVerifyPassword("ANNPW"), 0);
    EXPECT_EQ(NetVerifyPassword("a password of twenty"), 0);
    EXPECT_EQ(NetVerifyPassword(nullptr), 0);
    EXPECT_EQ(Open(), 1);

    EXPECT_EQ(NetSendMessage("joe@admin,FIN", "hello", nullptr), 1);
    EXPECT_EQ(NetSendMessage("joe@admin,nobody", "second", nullptr), 0) << "nobody is not sent to";
    EXPECT_EQ(NetSendMessage("", "third", nullptr), 0) << "nobody to send to";
    EXPECT_EQ(NetSendMessage("fin", std::string(90, 'x').c_str(), nullptr), 1);
    lan::vines::SilenceLocates(19, 0);
    EXPECT_EQ(NetSendMessage("fin", "lost", nullptr), 0);
    nlohmann::json state;
    ASSERT_TRUE(lan::ReadState(*lan::CurrentLan(), "vines", state));
    EXPECT_EQ(state["messages"]["JOE@ADMIN@ACME"].size(), 2u) << "JOE got the second message all the same";
    ASSERT_EQ(state["messages"]["FIN@SALES@ACME"].size(), 2u);
    EXPECT_EQ(state["messages"]["FIN@SALES@ACME"][1]["text"], std::string(80, 'x'));
    EXPECT_EQ(Open(), 1);
}

TEST_F(VinesBackEnd, PrinterAndDiskMappingsThroughTheRedirector) {
    ::mkdir(data.c_str(), 0755);
    ASSERT_EQ(Init(), 1);
    struct Case {
        const char* device;
        const char* path;
        uint8_t type;
    } cases[] = {
        {"LPT1", "\\\\SRV1\\PRINTQ", 3},
        {"lpt2", "\\\\SRV1\\PRINTQ", 3},
        {"G:", "\\\\SRV1\\DATA", 4},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(NetMapDrive(c.device, c.path, "ignored"), 1) << c.device;
        char mapping[130] = "#";
        EXPECT_EQ(NetGetDriveMapping(c.device, mapping, sizeof mapping), 1) << c.device;
        EXPECT_STREQ(mapping, c.path) << c.device << ": as the redirector gives it";
    }
    // The device types the redirector keeps.
    for (uint16_t index = 0; index < 3; ++index) {
        char local[16], network[128];
        dos::Regs r;
        r.ax = 0x5F02;
        r.bx = index;
        r.ptr = local;
        r.ptr2 = network;
        dos::Int86(0x21, r);
        ASSERT_FALSE(r.carry);
        EXPECT_EQ(r.bl(), cases[index].type) << local;
    }
    EXPECT_EQ(NetMapDrive("H:", "\\\\SRV1\\NOSHARE", ""), 0);
    char mapping[8] = "#";
    EXPECT_EQ(NetGetDriveMapping("G:", mapping, sizeof mapping), 1);
    EXPECT_STREQ(mapping, "\\\\SRV1\\") << "cut to its buffer";
    EXPECT_EQ(NetGetDriveMapping("H:", mapping, sizeof mapping), 0);
    EXPECT_STREQ(mapping, "") << "the end of the list empties it";
    EXPECT_EQ(NetUnmapDrive("g:"), 1);
    EXPECT_EQ(NetGetDriveMapping("G:", mapping, sizeof mapping), 0);
    EXPECT_EQ(NetUnmapDrive("G:"), 0);
}

TEST_F(VinesBackEnd, EveryOperationClosesTheSessionsItOpens) {
    ASSERT_EQ(Init(), 1);
    NetGetServerName();  // opens the shared session
    const long shared = Open();
    ASSERT_EQ(shared, 1);
    char out[64];
    ObjectScope acme{"ACME", nullptr, nullptr, nullptr};
    ObjectScope ann{"ACME", "ann", nullptr, nullptr};
    ObjectScope nobody{"ACME", "nobody", nullptr, nullptr};
    std::vector<std::string> names;
    struct Case {
        const char* what;
        std::function<void()> op;
    } cases[] = {
        {"enumerate", [&] { NetEnumObjects(4, 0x20, &acme, Collect, &names); }},
        {"a user's groups", [&] { NetEnumObjects(2, 0, &ann, Collect, &names); }},
        {"an unknown user's groups", [&] { NetEnumObjects(2, 0, &nobody, Collect, &names); }},
        {"members", [&] { NetListGroupMembers("SALES@ACME", 1, out, sizeof out); }},
        {"members that do not fit", [&] { NetListGroupMembers("SALES@ACME", 0, out, 5); }},
        {"exists", [&] { NetObjectExists(4, nullptr, "ANN@SALES@ACME"); }},
        {"not exists", [&] { NetObjectExists(2, nullptr, "NOPE@ACME"); }},
        {"password", [&] { NetVerifyPassword("annpw"); }},
        {"wrong password", [&] { NetVerifyPassword("nope"); }},
        {"a refused enumeration", [&] {
             lan::vines::MakeTrouble(6, Trouble::ErrorReply, 1050);
             NetEnumObjects(8, 0, &acme, Collect, &names);
         }},
        {"a broken enumeration", [&] {
             lan::vines::MakeTrouble(6, Trouble::ReceiveFails, 157, 0);
             NetEnumObjects(8, 0, &acme, Collect, &names);
             lan::vines::ClearTrouble();
         }},
        {"a broken password check", [&] {
             lan::vines::MakeTrouble(12, Trouble::ReceiveFails, 163);
             NetVerifyPassword("annpw");
         }},
    };
    for (const Case& c : cases) {
        c.op();
        EXPECT_EQ(Open(), shared) << c.what;
    }
}

}  // namespace
