// Bindery message sending against the simulated LAN: the message's header,
// the recipient forms, their outcomes, and the message in another
// workstation's queue.
#include <cstring>
#include <string>
#include <vector>

#include "netlib/tests/net_netware_fixture.h"

namespace {

struct Outcome {
    std::string server, user;
    uint16_t number;
    std::string status;
    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Outcome& r) {
    return o << "{" << r.server << " " << r.user << " " << r.number << " " << r.status << "}";
}

void Record(const char* server, const char* user, uint16_t number, const char* status, void* userData) {
    static_cast<std::vector<Outcome>*>(userData)->push_back({server, user, number, status});
}

class Messages : public NetWareTest {
protected:
    void SetUp() override {
        NetWareTest::SetUp();
        NetSetFill(NET_NETWARE, netware::Fill);
        lan->doc["servers"][0]["maxConnections"] = 250;
    }
    // Stations of BOB (connection 3) and ANN (connection 2), then JOE's (5) as this one.
    void ThreeStations() {
        ASSERT_EQ(Station("00001B000003", "BOB", "FS1", "connection=3\n"), 1);
        ASSERT_EQ(Station(kNodeB, "ANN", "FS1", "connection=2\n"), 1);
        ASSERT_EQ(Station(kNodeA, "JOE", "FS1", "connection=5\n"), 1);
    }
    std::vector<Outcome> Send(const char* text, const char* recipients, int16_t want = 1) {
        std::vector<Outcome> out;
        EXPECT_EQ(bindery::SendMessageTo(text, recipients, Record, &out), want) << recipients;
        return out;
    }
    // The messages waiting for a station, taken from its queue.
    std::vector<std::string> Inbox(const std::string& node, const std::string& user, const std::string& extra) {
        std::vector<std::string> got;
        EXPECT_EQ(Station(node, user, "FS1", extra), 1);
        char text[256];
        while (NetGetBroadcastMessage("FS1", text) == 1) got.push_back(text);
        return got;
    }
    long Broadcasts() { return lan::CallCount("NwBroadcastToConnections"); }
};

TEST_F(Messages, TheHeaderAndTheCut) {
    ThreeStations();
    std::string text(60, 'x');
    for (int i = 0; i < 60; ++i) text[size_t(i)] = char('A' + i % 26);
    EXPECT_EQ(Send(text.c_str(), "ANN"), (std::vector<Outcome>{{"FS1", "ANN", 2, "Complete"}}));
    // A login name of 20 characters stands in the header as its first 15.
    lan->doc["servers"][0]["objects"].push_back({{"id", 0x0A000001}, {"name", "ABCDEFGHIJKLMNOPQRST"}, {"type", "user"}});
    ASSERT_EQ(Station("00001B000099", "ABCDEFGHIJKLMNOPQRST", "FS1", "connection=17\n"), 1);
    EXPECT_EQ(NetSendMessage("ANN", "  hello  ", nullptr), 1);
    EXPECT_EQ(Inbox(kNodeB, "ANN", "connection=2\n"),
              (std::vector<std::string>{"From JOE[5]: " + text.substr(0, 42), "From ABCDEFGHIJKLMNO[17]: hello"}));
}

TEST_F(Messages, RecipientForms) {
    ThreeStations();
    lan::ResetCounters();
    // A user, a group's members, a connection number: three broadcasts in that order.
    EXPECT_EQ(Send("one", "BOB,[STAFF],@3"),
              (std::vector<Outcome>{{"FS1", "BOB", 3, "Complete"},
                                    {"FS1", "JOE", 5, "Complete"},
                                    {"FS1", "ANN", 2, "Complete"},
                                    {"FS1", "BOB", 3, "Complete"}}));
    EXPECT_EQ(Broadcasts(), 3);
    // Empty pieces are skipped; names are compared without regard to case.
    EXPECT_EQ(Send("two", ",,ann,,"), (std::vector<Outcome>{{"FS1", "ANN", 2, "Complete"}}));
    // Another server's name through the workstation's connection there, else the whole text on the default.
    lan::ResetCounters();
    EXPECT_EQ(Send("three", "FS2\\JOE"), std::vector<Outcome>{});
    EXPECT_EQ(Broadcasts(), 0) << "no user FS2\\JOE on FS1";
    ASSERT_EQ(NetServerLogin("FS2", "JOE", "FS2PW"), 1);
    uint16_t fs2 = 0, number = 0;
    ASSERT_EQ(NWGetConnectionHandle("FS2", 0, &fs2, nullptr), 0);
    ASSERT_EQ(NwConnectionNumber(fs2, &number), 0);
    EXPECT_EQ(Send("three", "fs2\\JOE"), (std::vector<Outcome>{{"FS1", "JOE", number, "Complete"}}));
    char text[256];
    ASSERT_EQ(NetGetBroadcastMessage("FS2", text), 1);
    EXPECT_STREQ(text, "From JOE[5]: three");
    EXPECT_EQ(Send("four", "[STAFF"), std::vector<Outcome>{}) << "the last character is dropped, whatever it is";
    EXPECT_EQ(Send("four", "(STAFF]"), std::vector<Outcome>{}) << "a user named (STAFF]";
    // Users without a connection, or that do not exist, add nothing: still 1.
    lan::ResetCounters();
    EXPECT_EQ(NetSendMessage("NOBODY,SUPERVISOR,[ADMIN0]", "x", nullptr), 1);
    EXPECT_EQ(Broadcasts(), 0);
    EXPECT_EQ(Inbox(kNodeB, "ANN", "connection=2\n"), (std::vector<std::string>{"From JOE[5]: one", "From JOE[5]: two"}));
    EXPECT_EQ(Inbox("00001B000003", "BOB", "connection=3\n"),
              (std::vector<std::string>{"From JOE[5]: one", "From JOE[5]: one"}));
}

TEST_F(Messages, ConnectionNumbers) {
    ASSERT_EQ(Station("00001B0000C8", "BOB", "FS1", "connection=200\n"), 1);
    ASSERT_EQ(Station("00001B00002C", "ANN", "FS1", "connection=44\n"), 1);
    ASSERT_EQ(Station(kNodeA, "JOE", "FS1", "connection=5\n"), 1);
    EXPECT_EQ(Send("a", "x@200"), (std::vector<Outcome>{{"FS1", "BOB", 200, "Complete"}})) << "sent as 200";
    // A number that does not fit 8 bits is a failed recipient, not connection 44.
    for (const char* r : {"@300", "@0", "@", "@4x", "@-1", "@99999999999"}) {
        std::vector<Outcome> out = Send("b", r);
        ASSERT_EQ(out.size(), 1u) << r;
        EXPECT_EQ(out[0].status, "Invalid") << r;
        EXPECT_EQ(NetSendMessage(r, "b", nullptr), 0) << r;
    }
    EXPECT_EQ(Send("c", "@7"), (std::vector<Outcome>{{"FS1", "", 7, "Invalid"}})) << "a number not in use";
    EXPECT_EQ(NetSendMessage("@7", "c", nullptr), 0);
    EXPECT_EQ(Inbox("00001B00002C", "ANN", "connection=44\n"), std::vector<std::string>{});
}

TEST_F(Messages, AGroupOfFortyMembersOverTwoSegments) {
    auto& objects = lan->doc["servers"][0]["objects"];
    objects.push_back({{"id", 0x0B000000}, {"name", "BIG"}, {"type", "group"}});
    for (int u = 0; u < 40; ++u)
        objects.push_back({{"id", 0x0C000000 + u}, {"name", "M" + std::to_string(u)}, {"type", "user"}, {"groups", {"BIG"}}});
    // Every member logged in at two stations: 80 connections, 50 of them addressed.
    char node[13];
    for (int u = 0; u < 40; ++u)
        for (int k = 0; k < 2; ++k) {
            std::snprintf(node, sizeof node, "0000%02X%06X", k, u);
            ASSERT_EQ(Station(node, "M" + std::to_string(u)), 1);
        }
    ASSERT_EQ(Station(kNodeA, "JOE"), 1);
    lan::ResetCounters();
    std::vector<Outcome> out = Send("all", "[BIG]");
    EXPECT_EQ(out.size(), 50u);
    EXPECT_EQ(Broadcasts(), 1);
    EXPECT_GE(lan::CallCount("NwBinderyReadProperty"), 2) << "two segments";
    EXPECT_EQ(out[0].user, "M0");
    EXPECT_EQ(out[1].user, "M0") << "a member's connections in order";
    EXPECT_EQ(out[49].user, "M24");
    for (const Outcome& o : out) EXPECT_EQ(o.status, "Complete");
    // A member whose name cannot be read ends the walk.
    lan::FailCall("NwBinderyObjectName", kNwNoSuchObject, 3);
    EXPECT_EQ(Send("some", "[BIG]").size(), 4u);
}

TEST_F(Messages, OutcomesDecideTheResult) {
    ThreeStations();
    // ANN's queue is full: hers is rejected, BOB still gets it.
    for (int i = 0; i < kNwMessageQueue; ++i) ASSERT_EQ(NetSendMessage("ANN", "fill", nullptr), 1);
    EXPECT_EQ(Send("late", "ANN,BOB"),
              (std::vector<Outcome>{{"FS1", "ANN", 2, "Rejected"}, {"FS1", "BOB", 3, "Complete"}}));
    EXPECT_EQ(NetSendMessage("ANN,BOB", "late", nullptr), 0);
    EXPECT_EQ(Inbox("00001B000003", "BOB", "connection=3\n"),
              (std::vector<std::string>{"From JOE[5]: late", "From JOE[5]: late"}));
    // A broadcast that fails: every listed connection "Not Sent".
    ASSERT_EQ(Station(kNodeA, "JOE", "FS1", "connection=5\n"), 1);
    lan::FailCall("NwBroadcastToConnections", kNwFailure);
    EXPECT_EQ(Send("lost", "[STAFF]"),
              (std::vector<Outcome>{{"FS1", "JOE", 5, "Not Sent"}, {"FS1", "ANN", 2, "Not Sent"}}));
    lan::FailCall("NwBroadcastToConnections", kNwFailure);
    EXPECT_EQ(NetSendMessage("BOB", "lost", nullptr), 0);
}

TEST_F(Messages, NothingToSendIsNoSuccess) {
    ThreeStations();
    lan::ResetCounters();
    struct Case {
        const char* what;
        const char* text;
        const char* recipients;
    } cases[] = {
        {"empty text", "", "ANN"},
        {"blank text", " \t\r\n", "ANN"},
        {"empty list", "hi", ""},
        {"blank list", "hi", "   "},
    };
    for (const Case& c : cases) EXPECT_EQ(NetSendMessage(c.recipients, c.text, nullptr), 0) << c.what;
    std::string longList(300, 'A');
    EXPECT_EQ(NetSendMessage(longList.c_str(), "hi", nullptr), 0) << "a list that does not fit";
    std::string longName(120, 'A');
    EXPECT_EQ(NetSendMessage(("ANN," + longName).c_str(), "hi", nullptr), 0) << "a recipient that does not fit";
    EXPECT_EQ(Broadcasts(), 1) << "ANN's";
    // No default connection at the send: the third call of the look-up (the
    // login name and the own number come first).
    lan::FailCall("NWGetDefaultConnectionID", kNwInvalidConnection, 3);
    EXPECT_EQ(NetSendMessage("ANN", "hi", nullptr), 0);
    EXPECT_EQ(Broadcasts(), 1);
    // No login name.
    ASSERT_EQ(Station(kNodeA, "", "FS1", "connection=5\n"), 1);
    EXPECT_EQ(NetSendMessage("ANN", "hi", nullptr), 0);
    lan::FailCall("NwConnectionInfo", kNwFailure);
    ASSERT_EQ(Station(kNodeA, "JOE", "FS1", "connection=5\n"), 1);
    lan::FailCall("NwConnectionInfo", kNwFailure);
    EXPECT_EQ(NetSendMessage("ANN", "hi", nullptr), 0);
    EXPECT_EQ(Broadcasts(), 1);
}

TEST_F(Messages, AMessageShowsAtTheOtherWorkstation) {
    ThreeStations();
    EXPECT_EQ(NetSendMessage("ann", "Backup starts at 6", nullptr), 1);
    // ANN's workstation, as another program there would see it.
    ASSERT_EQ(Station(kNodeB, "ANN", "FS1", "connection=2\n"), 1);
    char text[256] = "#";
    ASSERT_EQ(NetGetBroadcastMessage("FS1", text), 1);
    EXPECT_STREQ(text, "From JOE[5]: Backup starts at 6");
    EXPECT_EQ(NetGetBroadcastMessage("FS1", text), 0);
}

}  // namespace
