// The operation table, NetInit, the identity caches, the group list and the
// defaults of the public functions.
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "netlib/tests/net_fixture.h"
#include "platform/workstation/workstation.h"

namespace {

// A scripted back-end: what each slot answers, and how often it was asked.
struct Fake {
    std::string userId, shortName, server, station, networkName;
    int16_t userIdResult = 1, shortNameResult = 1;
    std::vector<std::string> groups;
    int16_t groupsResult = 1;
    int groupCalls = 0, userIdCalls = 0, serverCalls = 0, unmapCalls = 0;
    int16_t fillResult = 1;
    std::string lastLogout, lastText, lastRecipients;
    // Groups answered by the first build only, before it fails.
    bool failFirstBuild = false;
};
Fake g_fake;

void Put(char* out, int16_t size, const std::string& v) { std::snprintf(out, size_t(size), "%s", v.c_str()); }

int16_t FakeUserId(char* out, int16_t size) {
    ++g_fake.userIdCalls;
    Put(out, size, g_fake.userId);
    return g_fake.userIdResult;
}
int16_t FakeShortName(char* out, int16_t size) {
    Put(out, size, g_fake.shortName);
    return g_fake.shortNameResult;
}
int16_t FakeServer(char* out, int16_t size) {
    ++g_fake.serverCalls;
    Put(out, size, g_fake.server);
    return 1;
}
int16_t FakeStation(char* out, int16_t size) {
    Put(out, size, g_fake.station);
    return 1;
}
int16_t FakeNetworkName(char* out, int16_t size) {
    Put(out, size, g_fake.networkName);
    return 1;
}
int16_t FakeGroups(const char*, const char*, NetObjectCallback cb, void* ud) {
    ++g_fake.groupCalls;
    if (g_fake.failFirstBuild && g_fake.groupCalls == 1) {
        cb(g_fake.groups.front().c_str(), nullptr, 2, ud);
        return 0;
    }
    for (const auto& g : g_fake.groups)
        if (cb(g.c_str(), nullptr, 2, ud) != 1) return 0;
    return g_fake.groupsResult;
}
int16_t FakeMapping(const char* device, char* out, int16_t) {
    if (std::strcmp(device, "H:") != 0) return 0;
    std::strcpy(out, "fs/vol");
    return 1;
}
int16_t FakeUnmap(const char*) {
    ++g_fake.unmapCalls;
    return 1;
}
int16_t FakeLogout(const char* server) {
    g_fake.lastLogout = server;
    return 1;
}
int16_t FakeSend(const char* text, const char* recipients, const char*) {
    g_fake.lastText = text;
    g_fake.lastRecipients = recipients;
    return 1;
}
int16_t FakeCheckAccess(const char*, int16_t) { return 7; }

int16_t FakeFill(NetOps& ops) {
    ops.GetUserId = FakeUserId;
    ops.GetUserShortName = FakeShortName;
    ops.GetServerName = FakeServer;
    ops.GetStationName = FakeStation;
    ops.GetNetworkName = FakeNetworkName;
    ops.EnumUserGroups = FakeGroups;
    ops.GetDriveMapping = FakeMapping;
    ops.UnmapDrive = FakeUnmap;
    ops.ServerLogout = FakeLogout;
    ops.SendNetMessage = FakeSend;
    return g_fake.fillResult;
}

class Identity : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        g_fake = Fake{};
    }
    // Binds the fake back-end to the LAN Manager type and selects it.
    void BindFake() {
        NetSetFill(NET_LANMAN, FakeFill);
        Master("V_NETWORK", "LANMan");
    }
};

TEST_F(Identity, FallbackChains) {
    struct Case {
        const char* name;
        std::string profile;
        std::map<std::string, std::string> vars;
        const char *user, *shortName, *server, *station;
    } cases[] = {
        {"defaults", "", {}, "userid", "userid", "server", "station"},
        {"variables", "", {{"V_USER", "bob"}, {"V_SERVER", "FS1"}, {"V_STATION", "ST7"}}, "bob", "bob", "FS1", "ST7"},
        {"netbios", "[network]\nnetbios=1\nadapter=02608C1A2B3C\n", {}, "userid", "userid", "server",
         "02608c1a2b3c"},
        {"station variable before netbios", "[network]\nnetbios=1\n", {{"V_STATION", "ST7"}}, "userid", "userid",
         "server", "ST7"},
    };
    for (const Case& c : cases) {
        master.clear();
        for (const auto& [k, v] : c.vars) master[k] = v;
        WriteStore();
        Profile(c.profile);
        dos::ResetVectors();
        ASSERT_EQ(NetInit(), 1) << c.name;
        EXPECT_EQ(NetGetType(), NET_NONE) << c.name;
        EXPECT_STREQ(NetGetUserId(), c.user) << c.name;
        EXPECT_STREQ(NetGetUserShortName(), c.shortName) << c.name;
        EXPECT_STREQ(NetGetServerName(), c.server) << c.name;
        EXPECT_STREQ(NetGetStationName(), c.station) << c.name;
    }
}

TEST_F(Identity, NetBiosAnswersThatAreNotTaken) {
    // A set vector whose handler does not answer the invalid command with 03h,
    // and one that fails the adapter status: neither gives a station name.
    struct Case {
        uint8_t probeAnswer, statusAnswer;
    } cases[] = {{0x00, 0x00}, {0xFF, 0x00}, {0x03, 0x05}};
    for (const Case& c : cases) {
        dos::SetVector(0x5C, {0xD000, 0x10, [c](dos::Regs& r) {
                                  auto* ncb = static_cast<netbios::Ncb*>(r.ptr);
                                  ncb->cmdCplt = ncb->command == 0x7F ? c.probeAnswer : c.statusAnswer;
                                  if (ncb->command == 0x33) std::memset(r.ptr2, 0xAB, 6);
                              }});
        ASSERT_EQ(NetInit(), 1);
        EXPECT_STREQ(NetGetStationName(), "station") << int(c.probeAnswer) << " " << int(c.statusAnswer);
    }
    // A NetBIOS whose vector is 0:0 is not asked at all.
    bool asked = false;
    dos::SetVector(0x5C, {0, 0, [&](dos::Regs&) { asked = true; }});
    ASSERT_EQ(NetInit(), 1);
    EXPECT_STREQ(NetGetStationName(), "station");
    EXPECT_FALSE(asked);
}

TEST_F(Identity, BackEndValuesAndTheirFallbacks) {
    BindFake();
    Master("V_USER", "vuser");
    Master("V_SERVER", "vserver");
    Master("V_STATION", "vstation");
    struct Case {
        std::string userId, shortName, server, station;
        int16_t userIdResult, shortNameResult;
        const char *wantUser, *wantShort, *wantServer, *wantStation;
    } cases[] = {
        {"ann", "a", "FS2", "WS9", 1, 1, "ann", "a", "FS2", "WS9"},
        // A slot that answers 0 counts as no answer, whatever it wrote.
        {"ann", "a", "FS2", "WS9", 0, 0, "vuser", "vuser", "FS2", "WS9"},
        // Empty texts fall through to the variables.
        {"", "", "", "", 1, 1, "vuser", "vuser", "vserver", "vstation"},
        {"ann", "", "", "", 1, 1, "ann", "ann", "vserver", "vstation"},
    };
    for (const Case& c : cases) {
        g_fake.userId = c.userId;
        g_fake.shortName = c.shortName;
        g_fake.server = c.server;
        g_fake.station = c.station;
        g_fake.userIdResult = c.userIdResult;
        g_fake.shortNameResult = c.shortNameResult;
        ASSERT_EQ(NetInit(), 1);
        EXPECT_EQ(NetGetType(), NET_LANMAN);
        EXPECT_STREQ(NetGetUserId(), c.wantUser);
        EXPECT_STREQ(NetGetUserShortName(), c.wantShort);
        EXPECT_STREQ(NetGetServerName(), c.wantServer);
        EXPECT_STREQ(NetGetStationName(), c.wantStation);
    }
}

TEST_F(Identity, CachedUntilTheNextNetInit) {
    BindFake();
    g_fake.userId = "ann";
    g_fake.groups = {"STAFF"};
    Master("V_SERVER", "FS1");
    Master("V_GROUPS", "LOCAL");
    ASSERT_EQ(NetInit(), 1);
    // Types 1, 2 and 3 read the group text inside NetInit.
    EXPECT_EQ(g_fake.groupCalls, 1);
    int userCalls = g_fake.userIdCalls;
    EXPECT_STREQ(NetGetUserId(), "ann");
    EXPECT_STREQ(NetGetServerName(), "FS1");
    EXPECT_STREQ(NetGetUserGroups(), "STAFF,LOCAL");

    g_fake.userId = "bob";
    g_fake.groups = {"OTHER"};
    Master("V_SERVER", "FS2");
    Master("V_GROUPS", "NEW");
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(NetGetUserId(), "ann");
        EXPECT_STREQ(NetGetServerName(), "FS1");
        EXPECT_STREQ(NetGetUserGroups(), "STAFF,LOCAL");
    }
    EXPECT_EQ(g_fake.userIdCalls, userCalls);
    EXPECT_EQ(g_fake.groupCalls, 1);

    ASSERT_EQ(NetInit(), 1);
    EXPECT_STREQ(NetGetUserId(), "bob");
    EXPECT_STREQ(NetGetServerName(), "FS2");
    EXPECT_STREQ(NetGetUserGroups(), "OTHER,NEW");
}

TEST_F(Identity, GroupTextJoinsNetworkGroupsThenLocalOnes) {
    struct Case {
        bool network;
        std::vector<std::string> groups;
        const char* vGroups;
        std::string want;
    } cases[] = {
        {false, {}, "G1,G2", "G1,G2"},
        {false, {}, nullptr, ""},
        {false, {}, ",,G1,,", "G1"},
        {true, {"NETA", "NETB"}, "G1,G2", "NETA,NETB,G1,G2"},
        {true, {"A", "A"}, "A", "A,A,A"},  // duplicates are kept
        {true, {"A"}, nullptr, "A"},
    };
    for (const Case& c : cases) {
        if (c.network) BindFake();
        else Master("V_NETWORK", nullptr);
        g_fake.groups = c.groups;
        Master("V_GROUPS", c.vGroups);
        ASSERT_EQ(NetInit(), 1);
        EXPECT_EQ(NetGetUserGroups(), c.want);
    }
}

TEST_F(Identity, GroupTextStopsAtTheFirstNameThatDoesNotFit) {
    BindFake();
    std::string a(200, 'A'), b(53, 'B'), c(40, 'C');
    struct Case {
        std::vector<std::string> groups;
        std::string want;
    } cases[] = {
        {{a, b, "X", "Y"}, a + "," + b},  // 254 characters exactly; "X" and what follows are left out
        {{a, b + "B"}, a},                 // 255 would not fit
        {{std::string(254, 'L')}, std::string(254, 'L')},
        {{std::string(255, 'L'), "S"}, ""},
        {{c, c, c, c, c, c, c}, c + "," + c + "," + c + "," + c + "," + c + "," + c},  // 6 x 41 - 1 = 245
    };
    for (const Case& k : cases) {
        g_fake.groups = k.groups;
        ASSERT_EQ(NetInit(), 1);
        EXPECT_EQ(NetGetUserGroups(), k.want);
        EXPECT_LE(std::strlen(NetGetUserGroups()), 254u);
    }
}

TEST_F(Identity, AFailedGroupBuildIsBuiltAgain) {
    BindFake();
    g_fake.groups = {"A", "B"};
    g_fake.failFirstBuild = true;
    ASSERT_EQ(NetInit(), 1);  // the group read inside NetInit fails
    EXPECT_EQ(g_fake.groupCalls, 1);
    // The next call builds the whole list anew instead of keeping "A".
    EXPECT_STREQ(NetGetUserGroups(), "A,B");
    EXPECT_EQ(g_fake.groupCalls, 2);
    std::vector<std::string> seen;
    EXPECT_EQ(NetEnumUserGroups("ann",
                                [](const char* name, const char* cls, int16_t kind, void* ud) -> int16_t {
                                    EXPECT_EQ(cls, nullptr);
                                    EXPECT_EQ(kind, 2);
                                    static_cast<std::vector<std::string>*>(ud)->push_back(name);
                                    return 1;
                                },
                                &seen),
              1);
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(g_fake.groupCalls, 2);  // the list is kept now
    // A callback that stops the walk makes the result 0.
    EXPECT_EQ(NetEnumUserGroups("ann", [](const char*, const char*, int16_t, void*) -> int16_t { return 2; },
                                nullptr),
              0);
}

TEST_F(Identity, AFillThatFailsLeavesTypeZeroAndAnEmptyTable) {
    BindFake();
    g_fake.fillResult = 0;
    g_fake.userId = "ann";
    EXPECT_EQ(NetInit(), 0);
    EXPECT_EQ(NetGetType(), NET_NONE);
    EXPECT_STREQ(NetGetUserId(), "userid");
    EXPECT_EQ(NetMapDrive("G:", "srv/share", ""), 0);
    EXPECT_EQ(NetInGroupList("ANY"), 1);
    EXPECT_EQ(NetEnd(), 0);
    EXPECT_EQ(g_fake.groupCalls, 0);
}

TEST_F(Identity, EveryPublicFunctionsDefaultOnAnEmptyTable) {
    NetSetFill(NET_NONE, nullptr);
    ASSERT_EQ(NetInit(), 1);
    char out[300] = "unchanged";
    VolumeInfo vi{};
    ObjectScope scope{};
    auto cb = [](const char*, const char*, int16_t, void*) -> int16_t { return 1; };
    struct Case {
        const char* name;
        std::function<int16_t()> call;
        int16_t want;
    } cases[] = {
        {"NetGetVolumeInfo", [&] { return NetGetVolumeInfo("F:", &vi); }, 0},
        {"NetEnumObjects", [&] { return NetEnumObjects(1, 0, &scope, cb, nullptr); }, 0},
        {"NetGetFileOwner", [&] { return NetGetFileOwner("F:\\X", out); }, 0},
        {"NetInContextList", [&] { return NetInContextList("ACME"); }, 0},
        {"NetInGroupList", [&] { return NetInGroupList("STAFF"); }, 1},
        {"NetInGroupList !", [&] { return NetInGroupList("!STAFF"); }, 1},
        {"NetVerifyPassword", [&] { return NetVerifyPassword("pw"); }, 0},
        {"NetInUserList", [&] { return NetInUserList("nobody"); }, 1},
        {"NetMapDrive", [&] { return NetMapDrive("G:", "srv/share", ""); }, 0},
        {"NetEnd", [&] { return NetEnd(); }, 0},
        {"NetGetDriveMapping", [&] { return NetGetDriveMapping("G:", out); }, 0},
        {"NetGetBroadcastMessage", [&] { return NetGetBroadcastMessage("FS", out); }, 0},
        {"NetSendMessage", [&] { return NetSendMessage("ann", "hi", ""); }, 0},
        {"NetUnmapDrive", [&] { return NetUnmapDrive("G:"); }, 0},
        {"NetObjectExists", [&] { return NetObjectExists(4, "FS", "ann"); }, 0},
        {"NetServerLogin", [&] { return NetServerLogin("FS", "ann", "pw"); }, 0},
        {"NetServerLogout", [&] { return NetServerLogout("fs"); }, 0},
        {"NetListGroupMembers", [&] { return NetListGroupMembers("FS", 0, out, sizeof out); }, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.want) << c.name;
    EXPECT_STREQ(out, "unchanged");
    EXPECT_EQ(NetEnumUserGroups("ann", cb, nullptr), 1);
    EXPECT_STREQ(NetGetUserGroups(), "");
    char name[128];
    EXPECT_EQ(NetGetNetworkName(name, sizeof name), 1);
    EXPECT_STREQ(name, "None");
}

TEST_F(Identity, SlotResultsOfOneMeanOne) {
    // Functions whose result is 1 only when the slot answers exactly 1.
    static int16_t answer;
    NetSetFill(NET_NONE, [](NetOps& ops) -> int16_t {
        ops.GetVolumeInfo = [](const char*, VolumeInfo*) -> int16_t { return answer; };
        ops.EnumNetObjects = [](int16_t, int16_t, const ObjectScope*, NetObjectCallback, void*) -> int16_t {
            return answer;
        };
        ops.GetFileOwner = [](const char*, char*) -> int16_t { return answer; };
        ops.ObjectExists = [](int16_t, const char*, const char*) -> int16_t { return answer; };
        ops.VerifyPassword = [](const char*) -> int16_t { return answer; };
        return 1;
    });
    ASSERT_EQ(NetInit(), 1);
    VolumeInfo vi{};
    ObjectScope scope{};
    char owner[64];
    for (int16_t a : {int16_t(1), int16_t(2), int16_t(-1)}) {
        answer = a;
        int16_t want = a == 1 ? 1 : 0;
        EXPECT_EQ(NetGetVolumeInfo("F:", &vi), want);
        EXPECT_EQ(NetEnumObjects(1, 0, &scope, nullptr, nullptr), want);
        EXPECT_EQ(NetEnumObjects(1, 0, nullptr, nullptr, nullptr), 0);  // no scope
        EXPECT_EQ(NetGetFileOwner("F:\\X", owner), want);
        EXPECT_EQ(NetObjectExists(4, "FS", "ann"), want);
        EXPECT_EQ(NetVerifyPassword("pw"), a);  // passed on unchanged
    }
}

TEST_F(Identity, PassThroughsOfTheTable) {
    BindFake();
    ASSERT_EQ(NetInit(), 1);
    // NetSendMessage takes the recipients first and hands the slot the text first.
    EXPECT_EQ(NetSendMessage("ann,bob", "lunch", ""), 1);
    EXPECT_EQ(g_fake.lastText, "lunch");
    EXPECT_EQ(g_fake.lastRecipients, "ann,bob");

    // The back-end sees the server upper-cased; the caller's text stays as written.
    char server[] = "fs-east";
    EXPECT_EQ(NetServerLogout(server), 1);
    EXPECT_STREQ(server, "fs-east");
    EXPECT_EQ(g_fake.lastLogout, "FS-EAST");

    // NetUnmapDrive asks the back-end only for a redirected device.
    EXPECT_EQ(NetUnmapDrive("G:"), 0);
    EXPECT_EQ(g_fake.unmapCalls, 0);
    EXPECT_EQ(NetUnmapDrive("H:"), 1);
    EXPECT_EQ(g_fake.unmapCalls, 1);
}

TEST_F(Identity, NetworkName) {
    struct Case {
        bool network;
        const char* backEnd;
        const char* ownEnv;
        const char* want;
    } cases[] = {
        {true, "LAN Manager", "DOS", "LAN Manager"},
        {true, "", "PathWorks 5", "PathWorks 5"},
        {false, "", "PathWorks 5", "PathWorks 5"},
        {false, "", nullptr, "None"},
    };
    for (const Case& c : cases) {
        if (c.network) BindFake();
        else Master("V_NETWORK", nullptr);
        g_fake.networkName = c.backEnd;
        if (c.ownEnv) ::setenv("V_NETWORK", c.ownEnv, 1);
        else ::unsetenv("V_NETWORK");
        ASSERT_EQ(NetInit(), 1);
        char out[128];
        EXPECT_EQ(NetGetNetworkName(out, sizeof out), 1);
        EXPECT_STREQ(out, c.want);
        char small[5];
        NetGetNetworkName(small, sizeof small);
        EXPECT_EQ(std::string(small), std::string(c.want).substr(0, 4));
    }
}

TEST_F(Identity, NetworkNameTable) {
    char out[32] = "same";
    EXPECT_EQ(NetNameToKeyword("novell netware", out, sizeof out), 1);
    EXPECT_STREQ(out, "NOVELL");
    EXPECT_EQ(NetKeywordToName("NETWARE", out, sizeof out), 1);
    EXPECT_STREQ(out, "NOVELL NETWARE");
    EXPECT_EQ(NetKeywordToName("vines", out, sizeof out), 1);
    EXPECT_STREQ(out, "BANYAN VINES");
    std::strcpy(out, "same");
    EXPECT_EQ(NetNameToKeyword("NOVELL", out, sizeof out), 0);
    EXPECT_EQ(NetKeywordToName("NOVELL NETWARE", out, sizeof out), 0);
    EXPECT_STREQ(out, "same");
    EXPECT_EQ(NetNameToKeyword("novell netware", nullptr, 0), 1);
    // A buffer smaller than the text gets as much as fits, and its NUL; nothing past it.
    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(NetKeywordToName("LANMAN", small, 6), 1);
    EXPECT_STREQ(small, "MICRO");
    EXPECT_EQ(small[6], 'x');
    EXPECT_EQ(NetNameToKeyword("microsoft lan server", small, 6), 1);
    EXPECT_STREQ(small, "LANSE");
    EXPECT_EQ(NetNameToKeyword("microsoft lan server", small, 1), 1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(small[1], 'A');
    for (const char* k : {"3COM", "banyan", "LANMAN", "LANSERVER", "NOVELL", "PATHWORKS", "NETWARE", "VINES"})
        EXPECT_EQ(NetIsNetworkKeyword(k), 1) << k;
    EXPECT_EQ(NetIsNetworkKeyword("DEC"), 0);
    std::vector<std::string> names;
    EXPECT_EQ(NetEnumNetworkNames(
                  [](const char* n, void* ud) -> int16_t {
                      static_cast<std::vector<std::string>*>(ud)->push_back(n);
                      return 1;
                  },
                  &names),
              1);
    EXPECT_EQ(names, (std::vector<std::string>{"3COM", "BANYAN VINES", "MICROSOFT LAN MANAGER",
                                               "MICROSOFT LAN SERVER", "NOVELL NETWARE", "DEC PATHWORKS"}));
}

TEST_F(Identity, LibraryVersion) {
    char name[8], build[32];
    EXPECT_EQ(GetLibraryVersion(name, sizeof name, build, sizeof build), 1);
    EXPECT_STREQ(name, "KRTL");
    // "Www Mmm dd hh:mm:ss yyyy", as the standard date text.
    std::string b = build;
    ASSERT_EQ(b.size(), 24u) << b;
    EXPECT_NE(std::string("SunMonTueWedThuFriSat").find(b.substr(0, 3)), std::string::npos) << b;
    EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(b.substr(4, 3)), std::string::npos) << b;
    int day = std::atoi(b.substr(7, 3).c_str());
    EXPECT_TRUE(day >= 1 && day <= 31 && b[7] == ' ') << b;
    EXPECT_EQ(b[13], ':');
    EXPECT_EQ(b[16], ':');
    EXPECT_GE(std::atoi(b.substr(20).c_str()), 2024) << b;
}

class CheckAccess : public NetTest {};

TEST_F(CheckAccess, DosTestWithoutABackEnd) {
    ASSERT_EQ(NetInit(), 1);
    std::string rw = dir + "/RW.DAT", ro = dir + "/RO.DAT";
    WriteFile(rw, "contents");
    WriteFile(ro, "x");
    ::chmod(ro.c_str(), 0444);
    ::mkdir((dir + "/SUB").c_str(), 0755);
    // 129 characters; its first 128 name another file, which must not be what is tested.
    std::string longPath = dir + "/" + std::string(128 - dir.size(), 'L');
    WriteFile(longPath, "x");
    WriteFile(longPath.substr(0, 128), "x");
    struct Case {
        std::string path;
        int16_t mode, want;
    } cases[] = {
        {rw, 0, 1}, {rw, 2, 1}, {rw, 4, 1}, {rw, 6, 1},
        {ro, 0, 1}, {ro, 4, 1}, {ro, 2, 0}, {ro, 6, 0},
        {dir + "/MISSING.DAT", 0, 0}, {dir + "/MISSING.DAT", 6, 0},
        {dir + "/SUB", 0, 1}, {dir + "/SUB", 6, 0},
        {"rw.dat", 6, 1},  // relative, matched without regard to case
        {"", 0, 0},
        {longPath, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(NetCheckAccess(c.path.c_str(), c.mode), c.want) << c.path << " " << c.mode;
    EXPECT_EQ(NetCheckAccess(nullptr, 0), 0);
    // Nothing was created or truncated.
    struct stat st;
    EXPECT_NE(::stat((dir + "/MISSING.DAT").c_str(), &st), 0);
    std::ifstream in(rw);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "contents");
}

TEST_F(CheckAccess, PathOfExactly128CharactersIsTested) {
    std::string path = dir + "/" + std::string(127 - dir.size(), 'F');
    ASSERT_EQ(path.size(), 128u);
    WriteFile(path, "x");
    ASSERT_EQ(NetInit(), 1);
    EXPECT_EQ(NetCheckAccess(path.c_str(), 6), 1);
}

TEST_F(CheckAccess, ABackEndsTestReplacesTheDosTest) {
    NetSetFill(NET_NONE, [](NetOps& ops) -> int16_t {
        ops.CheckAccess = FakeCheckAccess;
        return 1;
    });
    ASSERT_EQ(NetInit(), 1);
    EXPECT_EQ(NetCheckAccess("/nonexistent", 0), 7);
}

}  // namespace
