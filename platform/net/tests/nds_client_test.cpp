// The directory client over the simulated LAN: authentication from the
// profile, contexts and names, object information, passwords, bindery
// contexts, the connection list, and the locale calls.
#include <cstring>

#include "platform/net/tests/nds_fixture.h"

namespace {

class NdsClient : public NdsTest {
protected:
    std::string Shown(uint16_t conn, uint16_t number, uint32_t* id = nullptr) {
        char name[kNwConnectionNameSize] = "#";
        uint16_t type = 7;
        uint32_t got = 7;
        if (NwConnectionInfo(conn, number, name, &type, &got, nullptr) != 0) return "(fails)";
        if (id) *id = got;
        if (name[0]) EXPECT_EQ(type, kNwUser) << name;
        return name;
    }
    uint16_t Number(uint16_t conn) {
        uint16_t n = 0;
        EXPECT_EQ(NwConnectionNumber(conn, &n), 0);
        return n;
    }
    std::string Who(NdsContext ctx) {
        char name[kNdsNameSize] = "#";
        int32_t rc = NWDSWhoAmI(ctx, name);
        return rc ? "(" + std::to_string(rc) + ")" : name;
    }
    std::string Canonical(NdsContext ctx, const char* name) {
        char out[kNdsNameSize] = "#";
        int32_t rc = NWDSCanonicalizeName(ctx, name, out);
        return rc ? "(" + std::to_string(rc) + ")" : out;
    }
    uint32_t Flags(NdsContext ctx) {
        uint32_t flags = 0;
        EXPECT_EQ(NWDSGetContext(ctx, kNdsKeyFlags, &flags), 0);
        return flags;
    }
    void SetFlags(NdsContext ctx, uint32_t flags) { ASSERT_EQ(NWDSSetContext(ctx, kNdsKeyFlags, &flags), 0); }
};

TEST_F(NdsClient, TheProfileAuthenticatesTheStationAndLogsItsUserIn) {
    struct Case {
        const char* user;
        const char* server;
        const char* shown;  // at the station's connection
        uint32_t id;
    } cases[] = {
        {kuvtest::kJohnDoe, "FS1", "JOHN_DOE", kuvtest::kJohnDoeBindery},  // the bindery user it stands for
        {kuvtest::kMary, "FS1", "Mary_Major", 0},                         // in the bindery context, no bindery user
        {kuvtest::kEve, "FS1", "CN=Eve.OU=East.OU=Sales.O=Acme", 0},       // below it: its full name
        {kuvtest::kJane, "FS1", "CN=Jane Roe.OU=Other.O=Acme", 0},
        {kuvtest::kJane, "FS2", "Jane_Roe", 0},
        {"Jane_Roe.Other.Acme", "FS3", "CN=Jane Roe.OU=Other.O=Acme", 0},  // a server without an NCP Server object
    };
    for (const Case& c : cases) {
        ASSERT_EQ(DirectoryStation(kNodeA, c.user, c.server), 0) << c.user;
        EXPECT_EQ(NWIsDSAuthenticated(), 1);
        uint32_t id = 7;
        EXPECT_EQ(Shown(Default(), Number(Default()), &id), c.shown) << c.user << " on " << c.server;
        EXPECT_EQ(id, c.id) << c.user;
    }
    // Another station sees the login; a logout ends it.
    ASSERT_EQ(DirectoryStation(kNodeA, kuvtest::kMary), 0);
    uint16_t number = Number(Default());
    ASSERT_EQ(Workstation(kNodeB, "JOE"), 0);
    EXPECT_EQ(Shown(Default(), number), "Mary_Major");
    EXPECT_EQ(NWIsDSAuthenticated(), 0) << "no directory client here";
    ASSERT_EQ(DirectoryStation(kNodeA, kuvtest::kMary), 0);
    ASSERT_EQ(NwLogoutServer(Default()), 0);
    EXPECT_EQ(Shown(Default(), number), "");
    // The directory client loaded, no user: attached, not authenticated.
    ASSERT_EQ(DirectoryStation(kNodeA, ""), 0);
    EXPECT_EQ(NWIsDSAuthenticated(), 0);
    EXPECT_EQ(Shown(Default(), Number(Default())), "");
    lan::ResetCounters();
    NdsContext ctx = NwDsOpenContext();
    ASSERT_LT(int32_t(ctx), 0x10000) << "a context";
    EXPECT_EQ(Who(ctx), "(" + std::to_string(kNdsNotAuthenticated) + ")");
    EXPECT_EQ(NWDSFreeContext(ctx), 0);
    EXPECT_EQ(NWDSFreeContext(ctx), kNdsInvalidHandle);
    // Without the directory client no context is made.
    ASSERT_EQ(Workstation(kNodeA, "JOE"), 0);
    EXPECT_EQ(int32_t(NwDsOpenContext()), kNdsContextCreation);
    EXPECT_EQ(Open(), (std::vector<long>{0, 0, 0}));
}

TEST_F(NdsClient, ProfileFaultsAreNamedOnOneLine) {
    lan.Write();
    const std::string base = lan.Profile(kNodeA, "", "FS1");
    struct Case {
        const char* what;
        std::string keys;
        std::string says;
    } cases[] = {
        {"not a flag", "directory=yes\n", "[netware] directory: \"yes\" is neither 0 nor 1"},
        {"a user without the client", "directory_user=CN=Mary Major.OU=Sales.O=Acme\n",
         "[netware] directory_user: the directory client is not loaded (directory=1)"},
        {"an unknown user", "directory=1\ndirectory_user=CN=Mary.OU=Sales.O=Acme\n",
         "[netware] directory_user CN=Mary.OU=Sales.O=Acme is not a user of the directory of " + lan.Path()},
        {"a group", "directory=1\ndirectory_user=STAFF.Sales.Acme\n", "[netware] directory_user STAFF.Sales.Acme is not a user"},
        {"two users", "user=JOE\ndirectory=1\ndirectory_user=Mary_Major.Sales.Acme\n",
         "[netware] user and directory_user both name the user logged in at start: give one"},
    };
    for (const Case& c : cases) {
        ws::LoadProfileText(base + c.keys);
        auto [code, said] = StartupSays();
        EXPECT_EQ(code, kNwNoNetwork) << c.what;
        EXPECT_EQ(said.rfind("kuv: workstation profile ", 0), 0u) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    }
    lan.doc.erase("directory");
    lan.Write();
    lan::ForgetLan();
    ws::LoadProfileText(base + "directory=1\ndirectory_user=Mary_Major.Sales.Acme\n");
    auto [code, said] = StartupSays();
    EXPECT_EQ(code, kNwNoNetwork);
    EXPECT_NE(said.find("[netware] directory_user: the LAN description " + lan.Path() + " has no directory"), std::string::npos)
        << said;
}

TEST_F(NdsClient, NamesGoOutByTheFlagsAndComeInFromTheNameContext) {
    ASSERT_EQ(DirectoryStation(kNodeA, kuvtest::kJohnDoe), 0);
    lan::ResetCounters();
    NdsContext ctx = NwDsOpenContext();
    EXPECT_EQ(Flags(ctx), kNdsDefaultFlags);
    char text[kNdsNameSize];
    ASSERT_EQ(NWDSGetContext(ctx, kNdsKeyNameContext, text), 0);
    EXPECT_STREQ(text, "OU=Sales.O=Acme") << "the user's container";
    EXPECT_EQ(Who(ctx), "CN=John Doe") << "abbreviated";
    struct Case {
        const char* name;
        std::string canonical;
    } cases[] = {
        {".CN=John Doe.OU=Sales.O=Acme", "CN=John Doe.OU=Sales.O=Acme"},
        {".john_doe.sales.acme", "CN=John Doe.OU=Sales.O=Acme"},   // typeless, "_" for the blank
        {"John_Doe", "CN=John Doe.OU=Sales.O=Acme"},               // from the name context
        {"CN=Eve.OU=East", "CN=Eve.OU=East.OU=Sales.O=Acme"},
        {"STAFF.Other.Acme", "CN=STAFF.OU=Other.OU=Acme.OU=Sales.O=Acme"},  // no such object: typed by the rules
        {".STAFF.Other.Acme", "CN=STAFF.OU=Other.O=Acme"},
        {".Bob.Sales.Acme", "CN=Bob.OU=Sales.O=Acme"},
        {".Bob", "CN=Bob"},
        {"[Root]", "[Root]"},
        {"", "OU=Sales.O=Acme"},
        {"a..b", "(" + std::to_string(kNdsInvalidName) + ")"},
    };
    for (const Case& c : cases) EXPECT_EQ(Canonical(ctx, c.name), c.canonical) << c.name;
    // Typeless names out; a name passed in stays as it is without the canonicalize flag.
    SetFlags(ctx, kNdsTypelessNames);
    EXPECT_EQ(Who(ctx), "John Doe.Sales.Acme");
    EXPECT_EQ(Canonical(ctx, "John_Doe"), "CN=John_Doe") << "taken from the root";
    EXPECT_EQ(Canonical(ctx, "John_Doe.Sales.Acme"), "CN=John Doe.OU=Sales.O=Acme") << "canonical names are typed";
    // Another name context.
    const char* other = "Other.Acme";
    ASSERT_EQ(NWDSSetContext(ctx, kNdsKeyNameContext, other), 0);
    SetFlags(ctx, kNdsDefaultFlags);
    EXPECT_EQ(Canonical(ctx, "Jane_Roe"), "CN=Jane Roe.OU=Other.O=Acme");
    EXPECT_EQ(NWDSSetContext(ctx, kNdsKeyNameContext, "Nowhere.Acme"), kNdsNoSuchEntry);
    EXPECT_EQ(NWDSSetContext(ctx, kNdsKeyNameContext, "EVERYONE.Acme"), kNdsInvalidName);
    EXPECT_EQ(NWDSSetContext(ctx, kNdsKeyNameContext, "[Root]"), 0);
    ASSERT_EQ(NWDSGetContext(ctx, kNdsKeyNameContext, text), 0);
    EXPECT_STREQ(text, "[Root]");
    EXPECT_EQ(Canonical(ctx, "Acme"), "O=Acme");
    EXPECT_EQ(NWDSGetContext(ctx, 99, text), kNdsBadKey);
    EXPECT_EQ(NWDSFreeContext(ctx), 0);
    EXPECT_EQ(Who(ctx), "(" + std::to_string(kNdsInvalidHandle) + ")") << "freed";
    EXPECT_EQ(Open(), (std::vector<long>{0, 0, 0}));
}

TEST_F(NdsClient, ObjectInformationPasswordsAndBinderyContexts) {
    ASSERT_EQ(DirectoryStation(kNodeA, kuvtest::kJohnDoe), 0);
    lan::ResetCounters();
    NdsContext ctx = NwDsOpenContext();
    struct Info {
        const char* name;
        int32_t rc;
        const char* distName;
        const char* baseClass;
        uint32_t subordinates;
    } infos[] = {
        {"Mary_Major", 0, "CN=Mary Major", "User", 0},
        {".Sales.Acme", 0, ".OU=Sales.O=Acme", "Organizational Unit", 7},
        {".Acme", 0, ".O=Acme", "Organization", 6},
        {".US", 0, ".C=US", "Country", 1},
        {"Print_Queue_1", 0, "CN=Print Queue 1", "Print Queue", 0},
        {".FS1.Acme", 0, ".CN=FS1.O=Acme", "NCP Server", 0},
        {"CN=Eve.OU=East", 0, "CN=Eve.OU=East", "User", 0},
        {"Nobody", kNdsNoSuchEntry, "", "", 0},
        {"[Root]", kNdsNoSuchEntry, "", "", 0},
    };
    // Names out are abbreviated: below the name context without it, others from the root.
    for (const Info& i : infos) {
        char dn[kNdsNameSize] = "";
        NdsObjectInfo info{};
        EXPECT_EQ(NWDSReadObjectInfo(ctx, i.name, dn, &info), i.rc) << i.name;
        EXPECT_STREQ(dn, i.distName) << i.name;
        EXPECT_STREQ(info.baseClass, i.baseClass) << i.name;
        EXPECT_EQ(info.subordinates, i.subordinates) << i.name;
    }
    struct Out {
        uint32_t flags;
        const char* name;
        const char* distName;
    } outs[] = {
        {kNdsDefaultFlags | kNdsTypelessNames, "CN=Eve.OU=East", "Eve.East"},
        {kNdsDefaultFlags | kNdsTypelessNames, ".FS1.Acme", ".FS1.Acme"},
        {kNdsDerefAliases, ".CN=Eve.OU=East.OU=Sales.O=Acme", "CN=Eve.OU=East.OU=Sales.O=Acme"},  // full names
        {kNdsTypelessNames, ".FS1.Acme", "FS1.Acme"},
    };
    for (const Out& o : outs) {
        char dn[kNdsNameSize] = "";
        ASSERT_EQ(NWDSSetContext(ctx, kNdsKeyFlags, &o.flags), 0);
        EXPECT_EQ(NWDSReadObjectInfo(ctx, o.name, dn, nullptr), 0) << o.name;
        EXPECT_STREQ(dn, o.distName) << o.flags << " " << o.name;
    }
    uint32_t flags = kNdsDefaultFlags;
    ASSERT_EQ(NWDSSetContext(ctx, kNdsKeyFlags, &flags), 0);
    struct Password {
        const char* name;
        const char* password;
        int32_t rc;
    } passwords[] = {
        {"John_Doe", "Secret", 0},
        {"John_Doe", "SECRET", kNdsFailedAuthentication},  // compared as given
        {".CN=Mary Major.OU=Sales.O=Acme", "Mary", 0},
        {"Mary_Major", "", kNdsFailedAuthentication},
        {"Nomad", "", 0},  // no password: only the empty one
        {"Nomad", "x", kNdsFailedAuthentication},
        {"STAFF", "", kNdsNoSuchEntry},
        {"Nobody", "", kNdsNoSuchEntry},
    };
    for (const Password& p : passwords)
        EXPECT_EQ(NwDsCheckPassword(ctx, 0, p.name, p.password), p.rc) << p.name << "/" << p.password;
    // The bindery contexts of the servers attached.
    uint16_t fs2 = 0, fs3 = 0;
    ASSERT_EQ(NWAttachToFileServer("FS2", 0, &fs2), 0);
    ASSERT_EQ(NWAttachToFileServer("FS3", 0, &fs3), 0);
    char text[kNdsNameSize] = "";
    ASSERT_EQ(NWDSGetBinderyContext(ctx, Default(), text), 0);
    EXPECT_STREQ(text, "OU=Sales.O=Acme");
    uint32_t typeless = kNdsTypelessNames;
    ASSERT_EQ(NWDSSetContext(ctx, kNdsKeyFlags, &typeless), 0);
    ASSERT_EQ(NWDSGetBinderyContext(ctx, fs2, text), 0);
    EXPECT_STREQ(text, "Other.Acme");
    EXPECT_EQ(NWDSGetBinderyContext(ctx, fs3, text), kNdsNoSuchEntry) << "no NCP Server object";
    EXPECT_EQ(NWDSGetBinderyContext(ctx, 7, text), kNdsInvalidHandle);
    // Syntaxes.
    uint32_t syntax = 0;
    EXPECT_EQ(NWDSGetSyntaxID(ctx, "object class", &syntax), 0);
    EXPECT_EQ(syntax, kNdsSyntaxClassName);
    EXPECT_EQ(NWDSGetSyntaxID(ctx, "CN", &syntax), 0);
    EXPECT_EQ(syntax, kNdsSyntaxCaseIgnore);
    EXPECT_EQ(NWDSGetSyntaxID(ctx, "Group Membership", &syntax), 0);
    EXPECT_EQ(syntax, kNdsSyntaxDistName);
    EXPECT_EQ(NWDSGetSyntaxID(ctx, "Colour", &syntax), kNdsNoSuchAttribute);
    ASSERT_EQ(NwDetachServer(fs2), 0);
    ASSERT_EQ(NwDetachServer(fs3), 0);
    ASSERT_EQ(NWDSFreeContext(ctx), 0);
    EXPECT_EQ(Open(), (std::vector<long>{0, 0, 0}));
}

TEST_F(NdsClient, TheConnectionListAndTheLocale) {
    ASSERT_EQ(DirectoryStation(kNodeA, kuvtest::kJohnDoe), 0);
    uint16_t limit = 0;
    ASSERT_EQ(NwConnectionLimit(&limit), 0);
    EXPECT_EQ(limit, 8);
    uint16_t fs2 = 0, fs3 = 0;
    ASSERT_EQ(NWAttachToFileServer("FS2", 0, &fs2), 0);
    ASSERT_EQ(NWAttachToFileServer("FS3", 0, &fs3), 0);
    ASSERT_EQ(NwDetachServer(fs2), 0);
    uint16_t list[8] = {}, count = 0;
    ASSERT_EQ(NWGetConnectionList(0, list, 8, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], fs3);
    ASSERT_EQ(NWGetConnectionList(0, list, 1, &count), 0);
    EXPECT_EQ(count, 1) << "as many as the list holds";
    EXPECT_EQ(NWGetConnectionList(1, list, 8, &count), kNwInvalidParameter);
    uint16_t country = 0, codePage = 0;
    EXPECT_EQ(NwSelectLocale(), 0);
    ASSERT_EQ(NwLocaleConventions(&country, &codePage), 0);
    EXPECT_EQ(country, 1);
    EXPECT_EQ(codePage, 437);
    uint16_t first = NwLoadUnicodeTables(country, codePage);
    EXPECT_TRUE(first == 0 || first == kNdsUnicodeLoaded);
    EXPECT_EQ(NwLoadUnicodeTables(country, codePage), kNdsUnicodeLoaded);
    EXPECT_EQ(NwLoadUnicodeTables(49, 850), kNwFailure);
    lan::FailCall("NwLoadUnicodeTables", 0x8801);
    EXPECT_EQ(NwLoadUnicodeTables(country, codePage), 0x8801);
}

}  // namespace
