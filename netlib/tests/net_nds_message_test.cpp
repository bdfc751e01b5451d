// Directory message sending against the simulated LAN: messages to users and
// groups reach the connections of each recipient on its message server,
// where the other workstation reads them.
#include <string>
#include <vector>

#include "netlib/tests/net_nds_fixture.h"

namespace {

constexpr const char* kNodeC = "00001B0000CC";
constexpr const char* kNodeD = "00001B0000DD";

class NdsMessages : public NdsBackendTest {
protected:
    void SetUp() override {
        NdsBackendTest::SetUp();
        lan->doc["servers"][0]["maxConnections"] = 250;
    }
    void TearDown() override {
        EXPECT_EQ(Held(), None());
        EXPECT_EQ(lan::Counter("attach"), lan::Counter("detach")) << "a connection attached for a send goes again";
        NdsBackendTest::TearDown();
    }
    // Mary at two stations (connections 3 and 4 of FS1), Eve at one (6), Jane
    // on FS1 (7), then John's station (5) as this one.
    void Stations() {
        ASSERT_EQ(DirectoryStation(kNodeB, kuvtest::kMary, "FS1", "connection=3\n"), 1);
        ASSERT_EQ(DirectoryStation(kNodeC, kuvtest::kMary, "FS1", "connection=4\n"), 1);
        ASSERT_EQ(DirectoryStation(kNodeD, kuvtest::kEve, "FS1", "connection=6\n"), 1);
        ASSERT_EQ(DirectoryStation("00001B0000EE", kuvtest::kJane, "FS1", "connection=7\n"), 1);
        Mine();
    }
    void Mine() {
        ASSERT_EQ(DirectoryStation(kNodeA, kuvtest::kJohnDoe, "FS1", "connection=5\n"), 1);
        lan::ResetCounters();
        ClearLastError();
    }
    // The messages waiting at a station, taken from its queue; then this station again.
    std::vector<std::string> Inbox(const std::string& node, const char* user, const std::string& server,
                                   const std::string& extra) {
        std::vector<std::string> got;
        EXPECT_EQ(DirectoryStation(node, user, server, extra), 1);
        char text[256];
        while (NetGetBroadcastMessage(server.c_str(), text) == 1) got.push_back(text);
        Mine();
        return got;
    }
    std::vector<std::string> Mary(const char* extra = "connection=3\n") { return Inbox(kNodeB, kuvtest::kMary, "FS1", extra); }
    long Broadcasts() { return lan::CallCount("NwBroadcastToConnections"); }
};

using Messages = std::vector<std::string>;

TEST_F(NdsMessages, ToUsersThroughTheirMessageServer) {
    Stations();
    EXPECT_EQ(NetSendMessage("Mary_Major.Sales.Acme", "Backup at six", nullptr), 1);
    EXPECT_EQ(Broadcasts(), 1) << "one broadcast to both of Mary's connections";
    EXPECT_EQ(Mary(), Messages{"JOHN_DOE: Backup at six"});
    EXPECT_EQ(Inbox(kNodeC, kuvtest::kMary, "FS1", "connection=4\n"), Messages{"JOHN_DOE: Backup at six"});
    // A leading "." and the typed form name the same user; Eve lies outside
    // FS1's bindery context, so her connection shows her full name.
    EXPECT_EQ(NetSendMessage(".CN=Mary Major.OU=Sales.O=Acme,Eve.East.Sales.Acme", "two", nullptr), 1);
    EXPECT_EQ(Mary(), Messages{"JOHN_DOE: two"});
    EXPECT_EQ(Inbox(kNodeD, kuvtest::kEve, "FS1", "connection=6\n"), Messages{"JOHN_DOE: two"});
    // Jane's message server is FS2: attached for the send, detached again;
    // she is not logged in there, which counts as sent.
    EXPECT_EQ(NetSendMessage("Jane_Roe.Other.Acme", "three", nullptr), 1);
    EXPECT_EQ(lan::Counter("attach"), 1);
    EXPECT_EQ(Broadcasts(), 0);
    EXPECT_EQ(Inbox("00001B0000EE", kuvtest::kJane, "FS1", "connection=7\n"), Messages{}) << "not at FS1";
    // Once she is logged in on FS2, it reaches her there.
    ASSERT_EQ(DirectoryStation("00001B0000FF", kuvtest::kJane, "FS2"), 1);
    Mine();
    EXPECT_EQ(NetSendMessage("Jane_Roe.Other.Acme", "four", nullptr), 1);
    EXPECT_EQ(Inbox("00001B0000FF", kuvtest::kJane, "FS2", ""), Messages{"JOHN_DOE: four"});
    // Recipients that are no user or group of the directory are skipped.
    EXPECT_EQ(NetSendMessage("Nobody.Acme,Sales.Acme,FS1.Acme", "five", nullptr), 1);
    EXPECT_EQ(LastName(), "DOSWIN_NWDSReadObjectInfo");
    EXPECT_EQ(LastCode(), kNdsNoSuchEntry);
    EXPECT_EQ(Broadcasts(), 0);
}

TEST_F(NdsMessages, ToTheMembersOfAGroup) {
    // Nomad, without a message server, in ADMIN after Mary.
    lan->doc["directory"]["objects"][15]["groups"] = {"ADMIN.Sales.Acme"};
    Stations();
    EXPECT_EQ(NetSendMessage("STAFF.Sales.Acme", "Lunch", nullptr), 1);
    EXPECT_EQ(Mary(), Messages{"JOHN_DOE: Lunch"});
    char text[256];
    ASSERT_EQ(NetGetBroadcastMessage("FS1", text), 1) << "John is a member too";
    EXPECT_STREQ(text, "JOHN_DOE: Lunch");
    EXPECT_EQ(Inbox(kNodeD, kuvtest::kEve, "FS1", "connection=6\n"), Messages{}) << "Eve is in another STAFF";
    // A member that cannot be sent to does not stop the others, nor fail the send.
    EXPECT_EQ(NetSendMessage(".CN=ADMIN.OU=Sales.O=Acme", "Meeting", nullptr), 1);
    EXPECT_EQ(LastName(), "DOSWIN_NWDSRead") << "Nomad has no message server";
    EXPECT_EQ(Mary(), Messages{"JOHN_DOE: Meeting"});
}

TEST_F(NdsMessages, TheMessageAndTheFailures) {
    Stations();
    std::string longText(300, 'x');
    EXPECT_EQ(NetSendMessage("Mary_Major.Sales.Acme", longText.c_str(), nullptr), 1);
    Messages got = Mary();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "JOHN_DOE: " + std::string(245, 'x')) << "within 255 characters";
    // A user recipient that fails stops the send: the recipients after it get nothing.
    EXPECT_EQ(NetSendMessage("Nomad.Sales.Acme,Mary_Major.Sales.Acme", "x", nullptr), 0);
    EXPECT_EQ(Mary(), Messages{});
    struct Case {
        const char* call;
        int32_t code;
        int16_t result;      // of NdsSendToUser
        const char* recorded;
        int32_t kept;
    } cases[] = {
        {"NWDSRead", kNdsBufferEmpty, 0, "DOSWIN_NWDSRead", kNdsBufferEmpty},
        {"NWGetConnectionHandle", kNwInvalidParameter, -1, "DOSWIN_NWGetConnectionHandle", 0x8836},
        {"NWDSGetBinderyContext", kNdsNoSuchEntry, 0, "DOSWIN_NWDSGetBinderyContext", -601},
        {"NWGetFileServerInformation", 0x8801, 0, "DOSWIN_NWGetFileServerInformatio", 34817},
        {"NwBroadcastToConnections", 0x8801, 0, "", 0},
    };
    for (const Case& c : cases) {
        ClearLastError();
        lan::FailCall(c.call, c.code);
        ASSERT_EQ(nds::NdsAcquireContext(), 1);
        EXPECT_EQ(nds::NdsSendToUser("Mary_Major.Sales.Acme", "M"), c.result) << c.call;
        EXPECT_EQ(LastName(), c.recorded) << c.call;
        EXPECT_EQ(LastCode(), c.kept) << c.call;
        EXPECT_EQ(nds::NdsReleaseContext(), 1);
        lan::ClearFaults();
    }
    // Not attached to the message server, and the attach fails.
    lan::FailCall("NWAttachToFileServer", kNwServerFull);
    ASSERT_EQ(nds::NdsAcquireContext(), 1);
    EXPECT_EQ(nds::NdsSendToUser(".Jane_Roe.Other.Acme", "M"), -1);
    EXPECT_EQ(LastName(), "DOSWIN_NWAttachToFileServer");
    EXPECT_EQ(nds::NdsReleaseContext(), 1);
    EXPECT_EQ(NetSendMessage("Jane_Roe.Other.Acme", "x", nullptr), 1) << "attached this time: nobody there";
    // Without a context nothing is sent.
    lan::FailCall("NWIsDSAuthenticated", 0x8801);
    EXPECT_EQ(NetSendMessage("Mary_Major.Sales.Acme", "x", nullptr), 0);
    EXPECT_EQ(Mary(), Messages{});
}

}  // namespace
