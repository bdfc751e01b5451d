// The directory back-end's slots against the simulated directory: NetInit's
// choice of it, the user's identity and groups, the list tests, the object
// and password tests, and what a failing directory call leaves.
#include <functional>

#include "netlib/tests/net_nds_fixture.h"

namespace {

class NdsSlots : public NdsBackendTest {
protected:
    // The station authenticated as user, its network layer started.
    void As(const char* user, const char* groups = nullptr) {
        Master("V_GROUPS", groups);
        ASSERT_EQ(DirectoryStation(kNodeA, user), 1);
        ASSERT_EQ(NetGetType(), NET_NDS) << user;
        lan::ResetCounters();
        ClearLastError();
    }
    void TearDown() override {
        EXPECT_EQ(Held(), None()) << "contexts, buffers, filters, references";
        NdsBackendTest::TearDown();
    }
};

TEST_F(NdsSlots, NetInitBindsTheDirectorySet) {
    Master("V_USER", "vuser");
    As(kuvtest::kJohnDoe, "LOCAL");
    NetOps& ops = NetOpsTable();
    EXPECT_EQ(ops.CheckAccess, netware::CheckAccess);
    EXPECT_EQ(ops.MapDrive, netware::MapDrive);
    EXPECT_EQ(ops.GetServerName, netware::GetServerName);
    EXPECT_EQ(ops.UnmapDrive, redirector::UnmapDrive);
    EXPECT_EQ(ops.ServerLogin, netware::ServerLogin);
    EXPECT_EQ(ops.GetBroadcastMessage, netware::GetBroadcastMessage);
    EXPECT_EQ(ops.EnumNetObjects, nds::EnumNetObjects);
    EXPECT_EQ(ops.EnumUserGroups, nds::EnumUserGroups);
    EXPECT_EQ(ops.InContextList, nds::InContextList);
    EXPECT_EQ(ops.InGroupList, nds::InGroupList);
    EXPECT_EQ(ops.VerifyPassword, nds::VerifyPassword);
    EXPECT_EQ(ops.InUserList, nds::InUserList);
    EXPECT_EQ(ops.GetUserShortName, nds::GetUserShortName);
    EXPECT_EQ(ops.GetUserId, nds::GetUserId);
    EXPECT_EQ(ops.SendNetMessage, nds::SendNetMessage);
    EXPECT_EQ(ops.ObjectExists, nds::ObjectExists);
    EXPECT_EQ(ops.ListGroupMembers, nullptr);
    EXPECT_EQ(NetListGroupMembers("FS1", 0, nullptr, 0), 0);
    EXPECT_EQ(NetEnd(), 1);
    // The identity, and the groups read inside NetInit: the directory's, then V_GROUPS.
    EXPECT_STREQ(NetGetUserId(), "John_Doe.Sales.Acme");
    EXPECT_STREQ(NetGetUserShortName(), "John_Doe");
    EXPECT_STREQ(NetGetServerName(), "FS1");
    EXPECT_STREQ(NetGetStationName(), kNodeA);
    EXPECT_STREQ(NetGetUserGroups(), "STAFF.Sales.Acme,EVERYONE.Acme,LOCAL");
    char name[64];
    NetGetNetworkName(name, sizeof name);
    EXPECT_STREQ(name, "NetWare Shell v3.26");
    EXPECT_EQ(NetInNetworkList("NETWARE"), 1);
}

TEST_F(NdsSlots, TheBinderyServesWhenTheDirectoryCannot) {
    struct Case {
        const char* call;
        int32_t code;
    } cases[] = {
        {"NWIsDSAuthenticated", 0x8801}, {"NwSelectLocale", 0x8801}, {"NwLocaleConventions", 0x8801},
        {"NwLoadUnicodeTables", 0xFE16},
    };
    for (const Case& c : cases) {
        lan::FailCall(c.call, c.code);
        ASSERT_EQ(DirectoryStation(kNodeA, kuvtest::kJohnDoe), 1) << c.call;
        EXPECT_EQ(NetGetType(), NET_NETWARE) << c.call;
        EXPECT_EQ(NetOpsTable().GetUserId, bindery::GetUserId) << c.call;
        EXPECT_STREQ(NetGetUserId(), "JOHN_DOE") << "the bindery user it stands for";
        lan::ClearFaults();
    }
    // Tables loaded before still do.
    lan::FailCall("NwLoadUnicodeTables", kNdsUnicodeLoaded);
    ASSERT_EQ(DirectoryStation(kNodeA, kuvtest::kJohnDoe), 1);
    EXPECT_EQ(NetGetType(), NET_NDS);
    // Not authenticated.
    ASSERT_EQ(DirectoryStation(kNodeA, ""), 1);
    EXPECT_EQ(NetGetType(), NET_NETWARE);
}

TEST_F(NdsSlots, TheIdentity) {
    struct Case {
        const char* user;
        const char* id;
        const char* shortName;
        const char* groups;
    } cases[] = {
        {kuvtest::kJohnDoe, "John_Doe.Sales.Acme", "John_Doe", "STAFF.Sales.Acme,EVERYONE.Acme"},
        {kuvtest::kMary, "Mary_Major.Sales.Acme", "Mary_Major", "STAFF.Sales.Acme,ADMIN.Sales.Acme,EVERYONE.Acme"},
        {kuvtest::kEve, "Eve.East.Sales.Acme", "Eve", "STAFF.Other.Acme"},
        {kuvtest::kJane, "Jane_Roe.Other.Acme", "Jane_Roe", "STAFF.Other.Acme"},
    };
    for (const Case& c : cases) {
        As(c.user);
        char out[128] = "#";
        EXPECT_EQ(nds::GetUserId(out, int16_t(sizeof out)), 1);
        EXPECT_STREQ(out, c.id);
        EXPECT_EQ(nds::GetUserShortName(out, int16_t(sizeof out)), 1);
        EXPECT_STREQ(out, c.shortName);
        EXPECT_STREQ(NetGetUserGroups(), c.groups) << c.user;
    }
    char small[5];
    EXPECT_EQ(nds::GetUserId(small, int16_t(sizeof small)), 1);
    EXPECT_STREQ(small, "Jane") << "cut, NUL-ended";
    // The groups of another user, on a context of the slot's own for the check.
    std::vector<Reported> got;
    lan::ResetCounters();
    EXPECT_EQ(nds::EnumUserGroups("FS1", "John_Doe.Sales.Acme", Collect, &got), 1);
    EXPECT_EQ(got, (std::vector<Reported>{{"STAFF.Sales.Acme", "(null)", 2}, {"EVERYONE.Acme", "(null)", 2}}));
    EXPECT_EQ(lan::CallCount("NwDsOpenContext"), 2);
    // A user without groups: the list cannot be read.
    EXPECT_EQ(nds::EnumUserGroups("FS1", "Nomad.Sales.Acme", Collect, &got), 0);
    EXPECT_EQ(LastName(), "DOSWIN_NWDSRead");
}

TEST_F(NdsSlots, InContextList) {
    struct Case {
        const char* user;
        const char* list;
        int16_t want;
    } cases[] = {
        {kuvtest::kJohnDoe, nullptr, 1},
        {kuvtest::kJohnDoe, "", 1},
        {kuvtest::kJohnDoe, "Acme", 1},
        {kuvtest::kJohnDoe, "Sales.Acme", 1},
        {kuvtest::kJohnDoe, "sales.ACME", 1},
        {kuvtest::kJohnDoe, "OU=Sales.O=Acme", 1},  // compared in its typeless form
        {kuvtest::kJohnDoe, "East.Acme", 0},
        {kuvtest::kJohnDoe, "East.Sales.Acme", 0},  // above it: no
        {kuvtest::kJohnDoe, "Sales", 0},
        {kuvtest::kJohnDoe, "cme", 0},              // only at a component boundary
        {kuvtest::kJohnDoe, "!Sales.Acme", 0},
        {kuvtest::kJohnDoe, "!Other.Acme", 1},
        {kuvtest::kJohnDoe, "!East.Acme,Sales.Acme", 0},  // the "!" entry was examined first
        {kuvtest::kJohnDoe, "Sales.Acme,!East.Acme", 1},
        {kuvtest::kEve, "Sales.Acme", 1},           // and below it
        {kuvtest::kEve, "Acme", 1},
        {kuvtest::kMax, "Acme", 0},                 // BigAcme does not end in .Acme
        {kuvtest::kMax, "BigAcme", 1},
        {kuvtest::kMax, "!Acme", 1},
    };
    const char* current = nullptr;
    for (const Case& c : cases) {
        if (current != c.user) As(c.user);
        current = c.user;
        EXPECT_EQ(nds::InContextList(c.list), c.want) << c.user << ": " << (c.list ? c.list : "(null)");
        EXPECT_EQ(NetInContextList(c.list), c.want);
    }
}

TEST_F(NdsSlots, InUserList) {
    Master("V_USER", "vuser");
    struct Case {
        const char* list;
        int16_t want;
    } cases[] = {
        {nullptr, 1},
        {"", 1},
        {"John_Doe", 1},
        {"JOHN_DOE.SALES.ACME", 1},
        {"CN=John Doe.OU=Sales.O=Acme", 1},
        {"John Doe", 1},
        {"Mary_Major", 0},
        {"vuser", 0},  // V_USER does not stand in for the directory's identity
        {"!John_Doe", 0},
        {"!Mary_Major", 1},
        {"Mary_Major,John_Doe", 1},
        {"!Mary_Major,John_Doe", 0},
        {"John_Doe,!Mary_Major", 1},
    };
    As(kuvtest::kJohnDoe);
    for (const Case& c : cases) {
        EXPECT_EQ(nds::InUserList(c.list), c.want) << (c.list ? c.list : "(null)");
        EXPECT_EQ(NetInUserList(c.list), c.want);
    }
}

TEST_F(NdsSlots, InGroupList) {
    struct Case {
        const char* user;
        const char* groups;  // V_GROUPS
        const char* list;
        int16_t want;
    } cases[] = {
        {kuvtest::kJohnDoe, nullptr, "STAFF", 1},
        {kuvtest::kJohnDoe, nullptr, "staff", 1},
        {kuvtest::kJohnDoe, nullptr, "STAFF.Sales.Acme", 1},
        {kuvtest::kJohnDoe, nullptr, "CN=STAFF.OU=Sales.O=Acme", 1},
        {kuvtest::kJohnDoe, nullptr, "STAFF.Other.Acme", 0},
        {kuvtest::kJohnDoe, nullptr, "EVERYONE", 0},  // a group of another container
        {kuvtest::kJohnDoe, nullptr, "EVERYONE.Acme", 1},
        {kuvtest::kJohnDoe, nullptr, "ADMIN,EVERYONE.Acme", 1},
        {kuvtest::kJohnDoe, nullptr, "ADMIN", 0},
        {kuvtest::kJohnDoe, nullptr, "", 0},  // no entry can match
        {kuvtest::kJohnDoe, nullptr, nullptr, 0},
        {kuvtest::kJohnDoe, nullptr, "!ADMIN", 1},
        {kuvtest::kJohnDoe, nullptr, "!STAFF", 0},
        {kuvtest::kJohnDoe, "LOCAL", "LOCAL", 0},  // a V_GROUPS name without "." never matches
        {kuvtest::kJohnDoe, "LOCAL,Lab.Other.Acme", "Lab.Other.Acme", 1},  // one written in full does
        {kuvtest::kMary, nullptr, "ADMIN", 1},
        {kuvtest::kEve, nullptr, "STAFF", 0},  // STAFF of another container only
        {kuvtest::kEve, nullptr, "STAFF.Other.Acme", 1},
        {kuvtest::kNomad, nullptr, "STAFF", 0},
        {kuvtest::kNomad, nullptr, "!STAFF", 1},  // no groups at all: outside STAFF
        {kuvtest::kNomad, "LOCAL", "!STAFF", 1},
        {kuvtest::kNomad, "STAFF.Sales.Acme", "!STAFF", 0},
    };
    for (const Case& c : cases) {
        As(c.user, c.groups);
        EXPECT_EQ(nds::InGroupList(c.list), c.want) << c.user << " " << (c.groups ? c.groups : "") << ": "
                                                    << (c.list ? c.list : "(null)");
        EXPECT_EQ(NetInGroupList(c.list), c.want);
    }
}

TEST_F(NdsSlots, ObjectExistsByMask) {
    As(kuvtest::kJohnDoe);
    struct Case {
        int16_t mask;
        const char* name;
        int16_t want;
    } cases[] = {
        {6, ".John_Doe.Sales.Acme", 1},
        {6, ".STAFF.Sales.Acme", 1},
        {6, ".Sales.Acme", 0},   // an organizational unit
        {0x10, ".Sales.Acme", 1},
        {4, "Mary_Major", 1},    // from the name context
        {2, "Mary_Major", 0},
        {1, ".FS1.Acme", 1},
        {0x40, ".FS1_SYS.Acme", 1},
        {0x20, ".US", 1},
        {0x08, ".Globex.US", 1},
        {0xFF, "Print_Queue_1", 0},  // a class of no kind
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nds::ObjectExists(c.mask, "unused", c.name), c.want) << c.mask << " " << c.name;
        EXPECT_EQ(NetObjectExists(c.mask, nullptr, c.name), c.want);
    }
    EXPECT_EQ(nds::ObjectExists(6, nullptr, ".Nobody.Acme"), 0);
    EXPECT_EQ(LastName(), "NWDSReadObjectInfo") << "without the prefix";
    EXPECT_EQ(LastCode(), -601) << "kept with its sign";
}

TEST_F(NdsSlots, PasswordsAreCheckedAsGiven) {
    As(kuvtest::kJohnDoe);
    struct Case {
        const char* password;
        int16_t want;
    } cases[] = {{"Secret", 1}, {"SECRET", 0}, {"secret", 0}, {"", 0}, {nullptr, 0}};
    for (const Case& c : cases) EXPECT_EQ(NetVerifyPassword(c.password), c.want) << (c.password ? c.password : "(null)");
    As(kuvtest::kNomad);
    EXPECT_EQ(nds::VerifyPassword(""), 1) << "no password: the empty one";
    EXPECT_EQ(nds::VerifyPassword("x"), 0);
    lan::FailCall("NWDSWhoAmI", kNdsNotAuthenticated);
    EXPECT_EQ(nds::VerifyPassword(""), 0);
    EXPECT_EQ(LastName(), "") << "nothing recorded";
    lan::FailCall("NwDsOpenContext", kNdsContextCreation);
    EXPECT_EQ(nds::VerifyPassword(""), 0);
}

TEST_F(NdsSlots, AFailingDirectoryLetsNothingIn) {
    As(kuvtest::kJohnDoe);
    struct Case {
        const char* call;
        int32_t code;
        std::function<int16_t()> op;
        const char* recorded;
    } cases[] = {
        {"NWDSWhoAmI", -601, [] { char o[64]; return nds::GetUserId(o, 64); }, "DOSWIN_NWDSWhoAmI"},
        {"NWDSCanonicalizeName", kNdsInvalidName, [] { char o[64]; return nds::GetUserShortName(o, 64); },
         "DOSWIN_NWDSCanonicalizeName"},
        {"NWIsDSAuthenticated", 0x8801, [] { return nds::InContextList("Acme"); }, "DOSWIN_NWIsDSAuthenticated"},
        {"NWDSWhoAmI", -601, [] { return nds::InContextList("!East.Acme"); }, "DOSWIN_NWDSWhoAmI"},
        {"NWDSWhoAmI", -601, [] { return nds::InUserList("!Mary_Major"); }, "DOSWIN_NWDSWhoAmI"},
        {"NWDSWhoAmI", -601, [] { return nds::InGroupList("!ADMIN"); }, "DOSWIN_NWDSWhoAmI"},
        {"NwDsOpenContext", kNdsContextCreation, [] { return nds::ObjectExists(4, nullptr, ".John_Doe.Sales.Acme"); },
         "DOSWIN_NwDsOpenContext"},
        {"NwDsOpenContext", kNdsContextCreation, [] { return nds::EnumUserGroups("FS1", "John_Doe.Sales.Acme", nullptr, nullptr); },
         "DOSWIN_NwDsOpenContext"},
        {"NWDSWhoAmI", -601, [] { return nds::EnumUserGroups("FS1", "John_Doe.Sales.Acme", nullptr, nullptr); },
         "DOSWIN_NWDSWhoAmI"},
        {"NWDSReadObjectInfo", kNdsBufferEmpty, [] { return nds::ObjectExists(4, nullptr, ".John_Doe.Sales.Acme"); },
         "NWDSReadObjectInfo"},
    };
    for (const Case& c : cases) {
        ClearLastError();
        lan::FailCall(c.call, c.code);
        EXPECT_EQ(c.op(), 0) << c.call << " " << c.recorded;
        EXPECT_EQ(LastName(), c.recorded) << c.call;
        EXPECT_EQ(Held(), None()) << c.call;
        lan::ClearFaults();
    }
}

}  // namespace
