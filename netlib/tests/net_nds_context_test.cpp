// The directory back-end's shared context, its error record, the name
// formatting, and a user's message server, against the simulated directory.
#include <functional>

#include "netlib/tests/net_nds_fixture.h"

namespace {

using nds::NdsAcquireContext;
using nds::NdsReleaseContext;

class NdsContextTest : public NdsBackendTest {
protected:
    void SetUp() override {
        NdsBackendTest::SetUp();
        ASSERT_EQ(DirectoryStation(kNodeA, kuvtest::kJohnDoe), 1);
        ASSERT_EQ(NetGetType(), NET_NDS);
        lan::ResetCounters();
        ClearLastError();
    }
};

TEST(NdsNames, FormatNdsName) {
    struct Case {
        const char* name;
        int16_t options;
        const char* want;
    } cases[] = {
        {".CN=John Doe.OU=Sales.O=Acme", 1, "John_Doe.Sales.Acme"},
        {".CN=John Doe.OU=Sales.O=Acme", 1 | 2, "Sales.Acme"},
        {".CN=John Doe.OU=Sales.O=Acme", 1 | 4, "John_Doe"},
        {".CN=John Doe.OU=Sales.O=Acme", 4, "CN=John_Doe"},
        {".CN=John Doe.OU=Sales.O=Acme", 0, "CN=John_Doe.OU=Sales.O=Acme"},
        {".CN=John Doe.OU=Sales.O=Acme", 2, "OU=Sales.O=Acme"},
        {".CN=John Doe.OU=Sales.O=Acme", 1 | 2 | 4, "Sales"},  // in the order 1, 2, 4
        {"JOE", 2, ""},                                            // no "." and option 2: empty
        {"JOE", 4, "JOE"},
        {"...CN=JOE.O=ACME", 1, "JOE.ACME"},                       // every leading "." goes
        {"CN=A=B.O=X", 1, "B.X"},                                  // the text after the last "="
        {"JOE.O=SALES.ACME", 1, "JOE.SALES.ACME"},                 // a component without "=" stays whole
        {"a b  c", 0, "a_b__c"},
        {"", 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(nds::FormatNdsName(c.name, c.options), c.want) << c.name << " " << c.options;
    EXPECT_EQ(nds::FormatNdsName(nullptr, 1), "");
    std::string longName(400, 'x');
    EXPECT_EQ(nds::FormatNdsName(longName.c_str(), 0).size(), 255u) << "at most 255 characters";
}

TEST(NdsNames, FirstComponentAndContainer) {
    struct Case {
        const char* name;
        const char* first;
        const char* container;
    } cases[] = {
        {"CN=FS1.O=ACME", "FS1", "O=ACME"},
        {"fs1.acme", "FS1", "acme"},
        {".CN=FS1.O=Acme", "FS1", "CN=FS1.O=Acme"},  // one leading "." skipped; the container is after the first "."
        {"CN=JOE.OU=SALES.O=ACME", "JOE", "OU=SALES.O=ACME"},
        {"JOE", "JOE", "JOE"},
        {"CN=A=B", "A=B", "CN=A=B"},  // the value after the first "="
        {"", "", ""},
    };
    for (const Case& c : cases) {
        char first[256] = "#", container[256] = "#";
        nds::NdsFirstComponent(c.name, first);
        nds::NdsContainerOf(c.name, container);
        EXPECT_STREQ(first, c.first) << c.name;
        EXPECT_STREQ(container, c.container) << c.name;
    }
    char small[4];
    nds::NdsFirstComponent("CN=LONGNAME", small, sizeof small);
    EXPECT_STREQ(small, "LON");
}

TEST(NdsNames, TheErrorRecord) {
    nds::NdsSetLastError("DOSWIN_NWGetFileServerInformation", 0x8801);
    EXPECT_EQ(std::string(nds::NdsGetLastError().name), "DOSWIN_NWGetFileServerInformatio") << "33 characters kept as 32";
    EXPECT_EQ(nds::NdsGetLastErrorCode(), 34817);
    nds::NdsSetLastError("NWDSReadObjectInfo", -601);
    EXPECT_STREQ(nds::NdsGetLastError().name, "NWDSReadObjectInfo");
    EXPECT_EQ(nds::NdsGetLastError().code, -601);
}

TEST_F(NdsContextTest, TheReferenceCount) {
    EXPECT_EQ(NdsAcquireContext(), 1);
    NdsContext first = nds::NdsGetContext();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(NdsAcquireContext(), 1);
    EXPECT_EQ(nds::NdsGetContext(), first);
    EXPECT_EQ(nds::NdsGetReferenceCount(), 2);
    EXPECT_STREQ(nds::NdsGetUserContainer(), "OU=Sales.O=Acme");
    uint16_t conn = 0;
    ASSERT_EQ(NWGetDefaultConnectionID(&conn), 0);
    EXPECT_EQ(nds::NdsGetConnection(), conn);
    EXPECT_EQ(NdsReleaseContext(), 1);
    EXPECT_EQ(lan::Counter("nds-contexts"), 1);
    EXPECT_EQ(NdsReleaseContext(), 1);
    EXPECT_EQ(nds::NdsGetContext(), 0u);
    EXPECT_EQ(lan::CallCount("NwDsOpenContext"), 1) << "made once";
    EXPECT_EQ(lan::CallCount("NWDSFreeContext"), 1) << "freed once";
    EXPECT_EQ(LastName(), "") << "success records nothing";
    EXPECT_EQ(NdsReleaseContext(), 0);
    EXPECT_EQ(LastName(), "NotInitialized");
    EXPECT_EQ(LastCode(), 0);
    // A fresh context and container after the last release.
    EXPECT_EQ(NdsAcquireContext(), 1);
    EXPECT_EQ(lan::CallCount("NwDsOpenContext"), 2);
    EXPECT_EQ(NdsReleaseContext(), 1);
    EXPECT_EQ(Held(), None());
    EXPECT_EQ(LastName(), "NotInitialized") << "the record keeps the last failure";
}

TEST_F(NdsContextTest, AFailedFreeKeepsTheContextHeld) {
    ASSERT_EQ(NdsAcquireContext(), 1);
    NdsContext held = nds::NdsGetContext();
    lan::FailCall("NWDSFreeContext", kNdsInvalidHandle);
    EXPECT_EQ(NdsReleaseContext(), 0);
    EXPECT_EQ(LastName(), "DOSWIN_NWDSFreeContext");
    EXPECT_EQ(LastCode(), kNdsInvalidHandle);
    EXPECT_EQ(nds::NdsGetContext(), held) << "the handle stays";
    EXPECT_EQ(nds::NdsGetReferenceCount(), 1) << "and so does its reference";
    // The next acquire uses it rather than making another over it.
    ASSERT_EQ(NdsAcquireContext(), 1);
    EXPECT_EQ(nds::NdsGetContext(), held);
    EXPECT_EQ(lan::CallCount("NwDsOpenContext"), 1);
    EXPECT_EQ(NdsReleaseContext(), 1);
    EXPECT_EQ(NdsReleaseContext(), 1) << "freed now";
    EXPECT_EQ(Held(), None()) << "nothing left open";
}

TEST_F(NdsContextTest, AFailedCreationIsRecordedAndLeavesNothing) {
    struct Case {
        const char* call;
        int32_t code;
        const char* recorded;
        int32_t kept;  // the code as recorded
    } cases[] = {
        {"NWIsDSAuthenticated", 0x8801, "DOSWIN_NWIsDSAuthenticated", 34817},  // without sign
        {"NWGetDefaultConnectionID", 0x8801, "DOSWIN_NWGetDefaultConnectionID", 34817},
        {"NwDsOpenContext", kNdsContextCreation, "DOSWIN_NwDsOpenContext", kNdsContextCreation},
        {"NWDSWhoAmI", -601, "DOSWIN_NWDSWhoAmI", -601},  // with its sign
        {"NWDSCanonicalizeName", kNdsInvalidName, "DOSWIN_NWDSCanonicalizeName", kNdsInvalidName},
    };
    for (const Case& c : cases) {
        ClearLastError();
        lan::FailCall(c.call, c.code);
        EXPECT_EQ(NdsAcquireContext(), 0) << c.call;
        EXPECT_EQ(LastName(), c.recorded) << c.call;
        EXPECT_EQ(LastCode(), c.kept) << c.call;
        EXPECT_EQ(nds::NdsGetContext(), 0u) << c.call;
        EXPECT_EQ(Held(), None()) << c.call << ": a context made halfway is freed again";
    }
    // An open that gives back no usable handle.
    lan::FailCall("NwDsOpenContext", int32_t(0x80000001));
    EXPECT_EQ(NdsAcquireContext(), 0);
    EXPECT_EQ(LastName(), "DOSWIN_NwDsOpenContext");
    EXPECT_EQ(NdsReleaseContext(), 0);
    EXPECT_EQ(LastName(), "NotInitialized");
}

class NdsNoUser : public NdsBackendTest {};

TEST_F(NdsNoUser, AttachedButNotAuthenticated) {
    // The directory client loaded, no user authenticated: the bindery serves.
    ASSERT_EQ(DirectoryStation(kNodeA, ""), 1);
    EXPECT_EQ(NetGetType(), NET_NETWARE);
    ClearLastError();
    EXPECT_EQ(NdsAcquireContext(), 0);
    EXPECT_EQ(LastName(), "DOSWIN_NWIsDSAuthenticated");
    EXPECT_EQ(LastCode(), 0);
    EXPECT_EQ(Held(), None());
}

TEST_F(NdsContextTest, TheMessageServer) {
    ASSERT_EQ(NdsAcquireContext(), 1);
    struct Case {
        const char* object;
        int16_t result;
        const char* server;
    } cases[] = {
        {".John_Doe.Sales.Acme", 1, "FS1"},
        {".CN=Jane Roe.OU=Other.O=Acme", 1, "FS2"},
        {"Mary_Major", 1, "FS1"},  // from the name context
        {".Nomad.Sales.Acme", 0, ""},
        {".Nobody.Sales.Acme", 0, ""},
    };
    for (const Case& c : cases) {
        char out[256] = "";
        EXPECT_EQ(nds::NdsReadMessageServer(c.object, out), c.result) << c.object;
        EXPECT_STREQ(out, c.server) << c.object;
    }
    EXPECT_EQ(LastName(), "DOSWIN_NWDSRead");
    EXPECT_EQ(LastCode(), kNdsNoSuchEntry);
    char out[256];
    ASSERT_EQ(nds::NdsReadMessageServer(".Nomad.Sales.Acme", out), 0);
    EXPECT_EQ(LastCode(), kNdsNoSuchAttribute) << "an object without a message server makes the read fail";
    // Each call's failure is recorded under its name; the buffers go again.
    for (const char* call : {"NWDSAllocBuf", "NWDSInitBuf", "NWDSPutAttrName", "NWDSRead", "NWDSGetAttrCount",
                             "NWDSGetAttrName", "NWDSComputeAttrValSize", "NWDSGetAttrVal"}) {
        lan::FailCall(call, kNdsBufferEmpty);
        EXPECT_EQ(nds::NdsReadMessageServer(".John_Doe.Sales.Acme", out), 0) << call;
        EXPECT_EQ(LastName(), std::string("DOSWIN_") + call);
        EXPECT_EQ(LastCode(), kNdsBufferEmpty) << call;
        EXPECT_EQ(lan::Counter("nds-buffers"), 0) << call;
    }
    lan::FailCall("NWDSAllocBuf", kNdsNotEnoughMemory, 2);  // the second buffer
    EXPECT_EQ(nds::NdsReadMessageServer(".John_Doe.Sales.Acme", out), 0);
    EXPECT_EQ(lan::Counter("nds-buffers"), 0);
    ASSERT_EQ(NdsReleaseContext(), 1);
    EXPECT_EQ(Held(), None());
}

}  // namespace
