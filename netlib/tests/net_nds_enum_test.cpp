// Directory object enumeration against the simulated directory: which branch
// a request takes, the context flags it sets and restores, the search with an
// object continued across replies, the membership lists, the attached servers
// and a server's volumes, and the search filter's tokens.
#include <map>

#include "netlib/tests/net_nds_fixture.h"

namespace {

using nlohmann::json;

class NdsEnum : public NdsBackendTest {
protected:
    void Start() {
        ASSERT_EQ(DirectoryStation(kNodeA, kuvtest::kJohnDoe), 1);
        ASSERT_EQ(NetGetType(), NET_NDS);
        lan::ResetCounters();
        ClearLastError();
    }
    void TearDown() override {
        EXPECT_EQ(Held(), None()) << "contexts, buffers, filters, references";
        NdsBackendTest::TearDown();
    }
    static ObjectScope Scope(const char* server, const char* user, const char* group, const char* base) {
        ObjectScope s{};
        s.server = server;
        s.user = user;
        s.group = group;
        s.base = base;
        return s;
    }
    void ManyUsers(int n) {
        json& objects = lan->doc["directory"]["objects"];
        objects.push_back({{"name", "OU=Many.O=Acme"}});
        for (int i = 0; i < n; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "CN=User %03d.OU=Many.O=Acme", i);
            objects.push_back({{"name", name}, {"class", "User"}});
        }
    }
};

TEST_F(NdsEnum, TheBranchByKindOptionsAndScope) {
    Start();
    const char* U = ".John_Doe.Sales.Acme";
    const char* G = ".STAFF.Sales.Acme";
    struct Case {
        int16_t kind, options;
        const char *server, *user, *group;
        const char* branch;
    } cases[] = {
        {0x02, 0, nullptr, U, nullptr, "membership"},
        {0x06, 0, nullptr, U, G, "membership"},   // a user first
        {0x04, 0, nullptr, nullptr, G, "members"},
        {0x02, 0, nullptr, nullptr, G, "members"}, // exactly 2
        {0x06, 0, nullptr, nullptr, G, "members"}, // bit 4
        {0x12, 0, nullptr, nullptr, G, "search"},  // bit 2, not exactly 2, no bit 4
        {0x04, 0x20, nullptr, nullptr, G, "members"},  // option 20h ignored
        {0x02, 0, nullptr, "", nullptr, "search"}, // an empty text is none
        {0x01, 0x01, nullptr, nullptr, nullptr, "attached"},
        {0x01, 0x11, nullptr, nullptr, nullptr, "attached"},
        {0x03, 0x01, nullptr, nullptr, nullptr, "search"},  // not exactly 1
        {0x01, 0, nullptr, nullptr, nullptr, "search"},
        {0x80, 0, "FS1", nullptr, nullptr, "volumes"},
        {0x40, 0, "FS1", nullptr, nullptr, "volumes"},
        {0x80, 0, nullptr, nullptr, nullptr, "search"},
        {0xC0, 0, "FS1", nullptr, nullptr, "search"},
        {0x04, 0, "FS1", U, nullptr, "search"},
    };
    for (const Case& c : cases) {
        lan::ResetCounters();
        std::vector<Reported> got = Enumerate(c.kind, c.options, Scope(c.server, c.user, c.group, nullptr));
        std::string branch = lan::CallCount("NWDSSearch")            ? "search"
                             : lan::CallCount("NWGetConnectionList") ? "attached"
                             : lan::CallCount("NwVolumeNameOf")      ? "volumes"
                             : lan::CallCount("NWDSRead") && !got.empty() && got[0].kind == 2 ? "membership"
                             : lan::CallCount("NWDSRead")            ? "members"
                                                                     : "none";
        EXPECT_EQ(branch, c.branch) << std::hex << c.kind << "/" << c.options;
    }
    lan::ResetCounters();
    std::vector<Reported> out;
    EXPECT_EQ(nds::EnumNetObjects(NET_OBJ_USER, 0, nullptr, Collect, &out), 1) << "no scope: a search";
    EXPECT_EQ(lan::CallCount("NWDSSearch"), 1);
}

// Reads the context's flags while an enumeration calls back.
uint32_t g_flagsSeen = 0;
int16_t SeeFlags(const char*, const char*, int16_t, void*) {
    NWDSGetContext(nds::NdsGetContext(), kNdsKeyFlags, &g_flagsSeen);
    return 1;
}

TEST_F(NdsEnum, TheContextFlagsAreSetForTheCallAndRestored) {
    Start();
    ASSERT_EQ(nds::NdsAcquireContext(), 1);
    const uint32_t mine = kNdsDerefAliases;
    ASSERT_EQ(NWDSSetContext(nds::NdsGetContext(), kNdsKeyFlags, &mine), 0);
    ObjectScope scope = Scope(nullptr, ".John_Doe.Sales.Acme", nullptr, nullptr);
    struct Case {
        int16_t options;
        uint32_t during;
    } cases[] = {
        {0, kNdsDerefAliases | kNdsTypelessNames | kNdsCanonicalizeNames},
        {4, kNdsDerefAliases | kNdsCanonicalizeNames},  // typed names
    };
    for (const Case& c : cases) {
        g_flagsSeen = 0;
        EXPECT_EQ(nds::EnumNetObjects(NET_OBJ_GROUP, c.options, &scope, SeeFlags, nullptr), 1);
        EXPECT_EQ(g_flagsSeen, c.during) << c.options;
        uint32_t after = 0;
        ASSERT_EQ(NWDSGetContext(nds::NdsGetContext(), kNdsKeyFlags, &after), 0);
        EXPECT_EQ(after, mine) << "restored";
    }
    // A failing restore fails the call; the flags then stay as set.
    lan::FailCall("NWDSSetContext", kNdsBadKey, 2);
    EXPECT_EQ(nds::EnumNetObjects(NET_OBJ_GROUP, 0, &scope, SeeFlags, nullptr), 0);
    EXPECT_EQ(LastName(), "DOSWIN_NWDSSetContext");
    uint32_t after = 0;
    ASSERT_EQ(NWDSGetContext(nds::NdsGetContext(), kNdsKeyFlags, &after), 0);
    EXPECT_EQ(after, kNdsDerefAliases | kNdsTypelessNames | kNdsCanonicalizeNames);
    lan::FailCall("NWDSGetContext", kNdsBadKey);
    EXPECT_EQ(nds::EnumNetObjects(NET_OBJ_GROUP, 0, &scope, SeeFlags, nullptr), 0);
    EXPECT_EQ(LastName(), "DOSWIN_NWDSGetContext");
    EXPECT_EQ(nds::NdsReleaseContext(), 1);
}

TEST_F(NdsEnum, SearchesByKindBaseAndSubtree) {
    Start();
    struct Case {
        const char* what;
        int16_t kind, options;
        const char* base;
        std::vector<Reported> want;
    } cases[] = {
        {"users and groups of the user's container", 6, 0, nullptr,
         {{"STAFF.Sales.Acme", "Group", 2}, {"ADMIN.Sales.Acme", "Group", 2}, {"John_Doe.Sales.Acme", "User", 4},
          {"Mary_Major.Sales.Acme", "User", 4}, {"Nomad.Sales.Acme", "User", 4}}},
        {"servers", 1, 0, ".Acme", {{"FS1.Acme", "NCP Server", 1}, {"FS2.Acme", "NCP Server", 1}}},
        {"volumes without a server", 0x80, 0, ".Acme", {{"FS1_SYS.Acme", "Volume", 0x40}}},
        {"users directly in Acme", 4, 0, ".Acme", {}},
        {"users below Acme", 4, 0x10, ".O=Acme",
         {{"John_Doe.Sales.Acme", "User", 4}, {"Mary_Major.Sales.Acme", "User", 4}, {"Eve.East.Sales.Acme", "User", 4},
          {"Jane_Roe.Other.Acme", "User", 4}, {"Nomad.Sales.Acme", "User", 4}}},
        {"containers and countries", 0x38, 0x10, "[Root]",
         {{"Acme", "Organization", 8}, {"Sales.Acme", "Organizational Unit", 0x10},
          {"East.Sales.Acme", "Organizational Unit", 0x10}, {"Other.Acme", "Organizational Unit", 0x10},
          {"BigAcme", "Organization", 8}, {"US", "Country", 0x20}, {"Globex.US", "Organization", 8}}},
        {"no kind: every class", 0, 0, ".East.Sales.Acme", {{"Eve.East.Sales.Acme", "User", 4}}},
        {"the first component", 4, 2, ".Other.Acme", {{"Jane_Roe", "User", 4}}},
        {"typed", 4, 4, ".Other.Acme", {{"CN=Jane_Roe.OU=Other.O=Acme", "User", 4}}},
        {"typed, the first component", 4, 6, ".Other.Acme", {{"CN=Jane_Roe", "User", 4}}},
        {"as returned, abbreviated", 4, 8, nullptr,
         {{"John_Doe", "User", 4}, {"Mary_Major", "User", 4}, {"Nomad", "User", 4}}},
        {"as returned, from the root", 4, 8, ".Other.Acme", {{"Jane_Roe.Other.Acme", "User", 4}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Enumerate(c.kind, c.options, Scope(nullptr, nullptr, nullptr, c.base)), c.want) << c.what;
    std::vector<Reported> all = Enumerate(0, 0, Scope(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(all.size(), 7u);
    EXPECT_EQ(all[0], (Reported{"East.Sales.Acme", "Organizational Unit", 0x10}));
    EXPECT_EQ(all[6], (Reported{"Print_Queue_1.Sales.Acme", "Print Queue", 0})) << "a class of no kind";
    Enumerate(4, 0, Scope(nullptr, nullptr, nullptr, ".Nowhere.Acme"), 0);
    EXPECT_EQ(LastName(), "DOSWIN_NWDSSearch");
    EXPECT_EQ(LastCode(), kNdsNoSuchEntry);
}

TEST_F(NdsEnum, AnObjectSplitOverTwoRepliesIsReportedOnceWithItsClass) {
    ManyUsers(150);
    Start();
    struct Case {
        int objects, values;  // where the first reply ends
    } cases[] = {{-1, 0}, {3, 0}, {3, 1}, {0, 2}};
    for (const Case& c : cases) {
        lan::ResetCounters();
        lan::nds::SplitNextReply(c.objects, c.values);
        std::vector<Reported> got = Enumerate(NET_OBJ_USER, 0, Scope(nullptr, nullptr, nullptr, ".Many.Acme"));
        ASSERT_EQ(got.size(), 150u) << c.objects << "/" << c.values;
        for (int i = 0; i < 150; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "User_%03d.Many.Acme", i);
            EXPECT_EQ(got[size_t(i)], (Reported{name, "User", 4})) << c.objects << "/" << c.values;
        }
        EXPECT_GT(lan::CallCount("NWDSSearch"), 15) << "many replies of 1024 bytes";
    }
    // Every user of the tree.
    EXPECT_EQ(Enumerate(NET_OBJ_USER, 0x10, Scope(nullptr, nullptr, nullptr, "[Root]")).size(), 156u);
}

TEST_F(NdsEnum, APendingObjectIsReportedByAnEmptyLastReply) {
    Start();
    lan::nds::SplitNextReply(2, 0);  // the first reply ends at the end, yet says more follows
    EXPECT_EQ(Enumerate(6, 0, Scope(nullptr, nullptr, nullptr, ".Other.Acme")),
              (std::vector<Reported>{{"STAFF.Other.Acme", "Group", 2}, {"Jane_Roe.Other.Acme", "User", 4}}));
    EXPECT_EQ(lan::CallCount("NWDSSearch"), 2);
}

TEST_F(NdsEnum, MembershipsMembersServersAndVolumes) {
    // FS1 with a volume number that holds no volume, and a count of 4.
    lan->doc["servers"][0]["volumes"].push_back({{"number", 3}, {"name", "DATA"}, {"directory", "fs1/vol1"}});
    lan->doc["servers"][0]["volumeSlots"] = 4;
    Start();
    EXPECT_EQ(Enumerate(2, 0, Scope(nullptr, ".John_Doe.Sales.Acme", nullptr, nullptr)),
              (std::vector<Reported>{{"STAFF.Sales.Acme", "(null)", 2}, {"EVERYONE.Acme", "(null)", 2}}));
    EXPECT_EQ(Enumerate(2, 4, Scope(nullptr, ".John_Doe.Sales.Acme", nullptr, nullptr)),
              (std::vector<Reported>{{"CN=STAFF.OU=Sales.O=Acme", "(null)", 2}, {"CN=EVERYONE.O=Acme", "(null)", 2}}));
    EXPECT_EQ(Enumerate(4, 0, Scope(nullptr, nullptr, "STAFF", nullptr)),
              (std::vector<Reported>{{"John_Doe.Sales.Acme", "(null)", 0}, {"Mary_Major.Sales.Acme", "(null)", 0}}))
        << "members with kind 0; the group from the name context";
    EXPECT_EQ(Enumerate(2, 0, Scope(nullptr, ".Nomad.Sales.Acme", nullptr, nullptr), 0), std::vector<Reported>{})
        << "a user without groups";
    EXPECT_EQ(LastName(), "DOSWIN_NWDSRead");
    // Many groups: read over several replies.
    json& objects = lan->doc["directory"]["objects"];
    for (int i = 0; i < 40; ++i) {
        std::string g = "CN=Group Number " + std::to_string(i) + " of the Sales Department.OU=Sales.O=Acme";
        objects.push_back({{"name", g}, {"class", "Group"}});
        objects[12]["groups"].push_back(g);
    }
    Start();
    std::vector<Reported> groups = Enumerate(2, 0, Scope(nullptr, ".Mary_Major.Sales.Acme", nullptr, nullptr));
    ASSERT_EQ(groups.size(), 43u);
    EXPECT_EQ(groups[42].name, "Group_Number_39_of_the_Sales_Department.Sales.Acme");
    EXPECT_GT(lan::CallCount("NWDSRead"), 1);
    // The attached servers, the last connection first.
    uint16_t conn = 0;
    ASSERT_EQ(NWAttachToFileServer("FS3", 0, &conn), 0);
    ASSERT_EQ(NWAttachToFileServer("FS2", 0, &conn), 0);
    EXPECT_EQ(Enumerate(1, 1, Scope(nullptr, nullptr, nullptr, nullptr)),
              (std::vector<Reported>{{"FS2", "(null)", 1}, {"FS3", "(null)", 1}, {"FS1", "(null)", 1}}));
    // A server's volumes: every number from 0 up to and including the count, with kind 1.
    lan::ResetCounters();
    EXPECT_EQ(Enumerate(0x80, 0, Scope("fs1", nullptr, nullptr, nullptr)),
              (std::vector<Reported>{{"SYS", "(null)", 1}, {"VOL1", "(null)", 1}, {"", "(null)", 1}, {"DATA", "(null)", 1}}));
    EXPECT_EQ(lan::CallCount("NwVolumeNameOf"), 5);
    Enumerate(0x80, 0, Scope("FS9", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(LastName(), "NWGetConnectionHandle");
    EXPECT_EQ(LastCode(), 34817) << "8801h without sign";
    ASSERT_EQ(NwDetachServer(conn), 0);
}

TEST_F(NdsEnum, FailuresAreRecordedAndReleaseWhatWasTaken) {
    Start();
    struct Case {
        const char* call;
        int16_t kind, options;
        ObjectScope scope;
        std::string recorded;
    } cases[] = {
        {"NWDSAllocBuf", 6, 0, {}, "DOSWIN_NWDSAllocBuf"},
        {"NWDSAllocFilter", 6, 0, {}, "DOSWIN_NWDSAllocFilter"},
        {"NWDSGetSyntaxID", 6, 0, {}, "DOSWIN_NWDSGetSyntaxID"},
        {"NWDSAddFilterToken", 6, 0, {}, "DOSWIN_NWDSAddFilterToken"},
        {"NWDSInitBuf", 6, 0, {}, "DOSWIN_NWDSInitBuf"},
        {"NWDSPutFilter", 6, 0, {}, "DOSWIN_NWDSPutFilter"},
        {"NWDSPutAttrName", 6, 0, {}, "DOSWIN_NWDSPutAttrName"},
        {"NWDSSearch", 6, 0, {}, "DOSWIN_NWDSSearch"},
        {"NWDSGetObjectCount", 6, 0, {}, "DOSWIN_NWDSGetObjectCount"},
        {"NWDSGetObjectName", 6, 0, {}, "DOSWIN_NWDSGetObjectName"},
        {"NWDSGetAttrName", 6, 0, {}, "DOSWIN_NWDSGetAttrName"},
        {"NWDSComputeAttrValSize", 6, 0, {}, "DOSWIN_NWDSComputeAttrValSize"},
        {"NWDSGetAttrVal", 6, 0, {}, "DOSWIN_NWDSGetAttrVal"},
        {"NWDSRead", 2, 0, Scope(nullptr, ".John_Doe.Sales.Acme", nullptr, nullptr), "DOSWIN_NWDSRead"},
        {"NWDSGetAttrCount", 4, 0, Scope(nullptr, nullptr, ".STAFF.Sales.Acme", nullptr), "DOSWIN_NWDSGetAttrCount"},
        {"NWDSInitBuf", 4, 0, Scope(nullptr, nullptr, ".STAFF.Sales.Acme", nullptr), "DOSWIN_NWDSInitBuf"},
        {"NWGetConnectionList", 1, 1, {}, "NWGetConnectionList"},
        {"NWGetFileServerInformation", 0x80, 0, Scope("FS1", nullptr, nullptr, nullptr), "NWGetFileServerInformation"},
        {"NwDsOpenContext", 6, 0, {}, "DOSWIN_NwDsOpenContext"},
    };
    for (const Case& c : cases) {
        ClearLastError();
        lan::FailCall(c.call, c.call[0] == 'N' && c.call[1] == 'W' && c.call[2] == 'G' ? 0x8801 : kNdsBufferEmpty);
        std::vector<Reported> got;
        EXPECT_EQ(nds::EnumNetObjects(c.kind, c.options, &c.scope, Collect, &got), 0) << c.call;
        EXPECT_EQ(LastName(), c.recorded) << c.call;
        EXPECT_EQ(Held(), None()) << c.call;
        lan::ClearFaults();
    }
    // A reply that fails halfway: what was read completely stays reported.
    lan::FailCall("NWDSGetObjectName", kNdsBufferEmpty, 3);
    std::vector<Reported> got;
    EXPECT_EQ(nds::EnumNetObjects(6, 0, nullptr, Collect, &got), 0);
    EXPECT_EQ(Names(got), (std::vector<std::string>{"STAFF.Sales.Acme", "ADMIN.Sales.Acme"}));
    // A server whose name cannot be read is skipped among the attached ones.
    lan::FailCall("NWGetFileServerInformation", 0x8801);
    got.clear();
    EXPECT_EQ(nds::EnumNetObjects(1, 1, nullptr, Collect, &got), 1);
    EXPECT_TRUE(got.empty());
}

TEST_F(NdsEnum, TheFilterTokens) {
    Start();
    ASSERT_EQ(nds::NdsAcquireContext(), 1);
    NdsContext ctx = nds::NdsGetContext();
    using Tokens = std::vector<std::pair<uint16_t, std::string>>;
    std::string longValue(100, 'v');
    struct Case {
        std::string expression;
        Tokens tokens;
    } cases[] = {
        {"(Object Class=User&CN=J*)",
         {{4, ""}, {14, "Object Class"}, {7, ""}, {6, "User"}, {2, ""}, {14, "CN"}, {7, ""}, {6, "J*"}, {5, ""}, {0, ""}}},
        {"Object Class=User|Object Class=Group",
         {{14, "Object Class"}, {7, ""}, {6, "User"}, {1, ""}, {14, "Object Class"}, {7, ""}, {6, "Group"}, {0, ""}}},
        {"", {}},  // not even the end token
        {"CN= J D ", {{14, "CN"}, {7, ""}, {6, " J D "}, {0, ""}}},  // texts as they are, blanks included
        {"CN=" + longValue, {{14, "CN"}, {7, ""}, {6, std::string(65, 'v')}, {0, ""}}},  // at most 65 characters
    };
    for (const Case& c : cases) {
        NdsFilter* f = nullptr;
        ASSERT_EQ(NWDSAllocFilter(&f), 0);
        EXPECT_EQ(nds::BuildNdsFilter(ctx, c.expression.c_str(), f), 1) << c.expression;
        EXPECT_EQ(lan::nds::FilterTokens(f), c.tokens) << c.expression;
        NwDsReleaseFilter(f, [](uint32_t, void* v) -> int16_t {
            std::free(v);
            return 0;
        });
    }
    // An attribute the directory does not know; a token the client refuses.
    NdsFilter* f = nullptr;
    ASSERT_EQ(NWDSAllocFilter(&f), 0);
    EXPECT_EQ(nds::BuildNdsFilter(ctx, "CN=J*|Colour=Red", f), 0);
    EXPECT_EQ(LastName(), "DOSWIN_NWDSGetSyntaxID");
    EXPECT_EQ(lan::nds::FilterTokens(f).size(), 4u) << "the tokens before it stay in the filter";
    lan::FailCall("NWDSAddFilterToken", kNdsBadToken, 3);
    EXPECT_EQ(nds::BuildNdsFilter(ctx, "CN=J", f), 0);
    EXPECT_EQ(LastName(), "DOSWIN_NWDSAddFilterToken");
    EXPECT_EQ(LastCode(), kNdsBadToken);
    NwDsReleaseFilter(f, [](uint32_t, void* v) -> int16_t {
        std::free(v);
        return 0;
    });
    EXPECT_EQ(nds::NdsReleaseContext(), 1);
}

}  // namespace
