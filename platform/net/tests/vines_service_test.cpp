// The services of the simulated VINES network, fed requests as literal bytes
// and answering literal bytes: StreetTalk's sessions, names, enumerations,
// attributes, password checks and server names; the message and login
// service; locate broadcasts; and the trouble tests can make.
#include <nlohmann/json.hpp>
#include <set>

#include "platform/net/tests/vines_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using lan::vines::Trouble;

class VinesService : public VinesTest {
protected:
    Bytes id;
    void SetUp() override {
        VinesTest::SetUp();
        Workstation();
        id = Session();
    }
    Bytes Ask(uint16_t type, const Bytes& body, uint16_t* code = nullptr) {
        return VinesTest::Ask(kStreetTalk, type, body, code);
    }
};

// Counted strings: a big-endian length, the bytes, a zero after an odd length.
const Bytes kAnn = {0x00, 0x0E, 'A', 'N', 'N', '@', 'S', 'A', 'L', 'E', 'S', '@', 'A', 'C', 'M', 'E'};

TEST_F(VinesService, RequestsAndTheirReplies) {
    struct Case {
        const char* what;
        uint16_t type;
        Bytes body;  // after the session id
        Bytes reply;
    } cases[] = {
        {"resolve an item with the session user's group and organization", 15,
         {0x00, 0x03, 'a', 'n', 'n', 0x00, 0x01, 0x2C},
         Cat({{0x00, 0x02, 0x00, 0x0F}, kAnn})},
        {"resolve item@group", 15, {0x00, 0x09, 'j', 'o', 'e', '@', 'a', 'd', 'm', 'i', 'n', 0x00, 0x01, 0x2C},
         {0x00, 0x02, 0x00, 0x0F, 0x00, 0x0E, 'J', 'O', 'E', '@', 'A', 'D', 'M', 'I', 'N', '@', 'A', 'C', 'M', 'E'}},
        {"resolve an item of another organization", 15, {0x00, 0x04, 'c', 'a', 'r', 'l', 0x01, 0x2C},
         {0x00, 0x02, 0x00, 0x0F, 0x00, 0x0D, 'C', 'A', 'R', 'L', '@', 'O', 'P', 'S', '@', 'B', 'E', 'T', 'A', 0x00}},
        {"resolve a group", 15, {0x00, 0x05, 's', 'a', 'l', 'e', 's', 0x00, 0x00, 0xC8},
         {0x00, 0x02, 0x00, 0x0F, 0x00, 0x0A, 'S', 'A', 'L', 'E', 'S', '@', 'A', 'C', 'M', 'E'}},
        {"a group is no item", 15, {0x00, 0x0A, 'S', 'A', 'L', 'E', 'S', '@', 'A', 'C', 'M', 'E', 0x01, 0x2C},
         {0x00, 0x01, 0x00, 0x0F, 0x03, 0xEC}},
        {"an unknown name", 15, {0x00, 0x06, 'n', 'o', 'b', 'o', 'd', 'y', 0x01, 0x2C},
         {0x00, 0x01, 0x00, 0x0F, 0x03, 0xEC}},
        {"attribute 0: the name's class and name", 0, Cat({{0x00, 0x00, 0x00, 0x00}, kAnn}),
         Cat({{0x00, 0x02, 0x00, 0x00}, kAnn, {0x00, 0x04, 0x01, 0x2C}, kAnn})},
        {"attribute 0 of a group", 0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 'B', 'E', 'T', 'A'},
         {0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 'B', 'E', 'T', 'A', 0x00, 0x04, 0x00, 0x64, 0x00, 0x04, 'B', 'E', 'T', 'A'}},
        {"attribute 5: its data", 0, Cat({{0x01, 0x2C, 0x00, 0x05}, kAnn}),
         Cat({{0x00, 0x02, 0x00, 0x00}, kAnn, {0x00, 0x08, 0x00, 0x0B}, Text("Ann Example")})},
        {"an attribute the name lacks", 0, Cat({{0x01, 0x2C, 0x00, 0x09}, kAnn}), {0x00, 0x01, 0x00, 0x00, 0x04, 0x07}},
        {"users of ACME", 6,
         {0x00, 0x08, '*', '@', '*', '@', 'A', 'C', 'M', 'E', 0x01, 0x2C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         Cat({{0x00, 0x02, 0x00, 0x06, 0x00, 0x04, 0x00, 0x05, 0x00, 0x04},
              kAnn,
              {0x00, 0x0E, 'B', 'O', 'B', '@', 'S', 'A', 'L', 'E', 'S', '@', 'A', 'C', 'M', 'E'},
              {0x00, 0x0E, 'F', 'I', 'N', '@', 'S', 'A', 'L', 'E', 'S', '@', 'A', 'C', 'M', 'E'},
              {0x00, 0x0E, 'J', 'O', 'E', '@', 'A', 'D', 'M', 'I', 'N', '@', 'A', 'C', 'M', 'E'}})},
        {"resumed past the end", 6,
         {0x00, 0x08, '*', '@', '*', '@', 'A', 'C', 'M', 'E', 0x01, 0x2C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04},
         {0x00, 0x01, 0x00, 0x06, 0x03, 0xF3}},
        {"a resumed batch", 6,
         {0x00, 0x08, '*', '@', '*', '@', 'A', 'C', 'M', 'E', 0x01, 0x2C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03},
         {0x00, 0x02, 0x00, 0x06, 0x00, 0x04, 0x00, 0x05, 0x00, 0x01, 0x00, 0x0E,
          'J', 'O', 'E', '@', 'A', 'D', 'M', 'I', 'N', '@', 'A', 'C', 'M', 'E'}},
        {"servers, selected by the word 1", 6,
         {0x00, 0x05, '*', '@', '*', '@', '*', 0x00, 0x01, 0x2C, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00},
         {0x00, 0x02, 0x00, 0x06, 0x00, 0x02, 0x00, 0x05, 0x00, 0x02,
          0x00, 0x11, 'S', 'R', 'V', '1', '@', 'S', 'E', 'R', 'V', 'E', 'R', 'S', '@', 'A', 'C', 'M', 'E', 0x00,
          0x00, 0x11, 'S', 'R', 'V', '2', '@', 'S', 'E', 'R', 'V', 'E', 'R', 'S', '@', 'A', 'C', 'M', 'E', 0x00}},
        {"file services, selected by the word 2", 6,
         {0x00, 0x05, '*', '@', '*', '@', '*', 0x00, 0x01, 0x2C, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00},
         {0x00, 0x02, 0x00, 0x06, 0x00, 0x02, 0x00, 0x05, 0x00, 0x02,
          0x00, 0x14, 'S', 'A', 'L', 'E', 'S', 'D', 'A', 'T', 'A', '@', 'S', 'A', 'L', 'E', 'S', '@', 'A', 'C', 'M', 'E',
          0x00, 0x14, 'A', 'R', 'C', 'H', 'I', 'V', 'E', '@', 'S', 'E', 'R', 'V', 'E', 'R', 'S', '@', 'A', 'C', 'M', 'E'}},
        {"groups of BETA", 6,
         {0x00, 0x06, '*', '@', 'B', 'E', 'T', 'A', 0x00, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         {0x00, 0x02, 0x00, 0x06, 0x00, 0x01, 0x00, 0x05, 0x00, 0x01, 0x00, 0x08, 'O', 'P', 'S', '@', 'B', 'E', 'T', 'A'}},
        {"organizations", 6, {0x00, 0x01, '*', 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         {0x00, 0x02, 0x00, 0x06, 0x00, 0x02, 0x00, 0x05, 0x00, 0x02, 0x00, 0x04, 'A', 'C', 'M', 'E', 0x00, 0x04, 'B', 'E', 'T', 'A'}},
        {"an unknown mode", 6, {0x00, 0x01, '*', 0x00, 0x00, 0x64, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         {0x00, 0x03, 0x00, 0x06, 0x03, 0xFB}},
        {"the name of a server by its address", 26,
         {0x00, 0x03, 0x00, 0x27, 0xA1, 0xC0, 0x00, 0x01, 0x00, 0x0F, 0, 0, 0, 0, 0, 0, 0x00, 0x00},
         {0x00, 0x02, 0x00, 0x1A, 0x00, 0x03, 0x00, 0x27, 0xA1, 0xC0, 0x00, 0x01, 0x00, 0x0F, 0, 0, 0, 0, 0, 0,
          0x00, 0x04, 'S', 'R', 'V', '2'}},
        {"no server at that address", 26,
         {0x00, 0x03, 0x00, 0x00, 0x00, 0x09, 0x00, 0x01, 0x00, 0x0F, 0, 0, 0, 0, 0, 0, 0x00, 0x00},
         {0x00, 0x01, 0x00, 0x1A, 0x03, 0xEC}},
        {"a request it does not know", 99, {}, {0x00, 0x01, 0x00, 0x63, 0x00, 0x65}},
        {"a name that runs past the datagram", 15, {0x00, 0x20, 'a', 'n', 'n'}, {0x00, 0x03, 0x00, 0x0F, 0x03, 0xFB}},
        {"a name of 64 characters", 15, Cat({{0x00, 0x40}, Bytes(64, 'A'), {0x01, 0x2C}}), {0x00, 0x03, 0x00, 0x0F, 0x03, 0xFB}},
        {"bytes after the request", 15, {0x00, 0x03, 'a', 'n', 'n', 0x00, 0x01, 0x2C, 0x00},
         {0x00, 0x03, 0x00, 0x0F, 0x03, 0xFB}},
    };
    for (const Case& c : cases) {
        Bytes body = c.type == 99 ? c.body : Cat({id, c.body});
        EXPECT_EQ(Ask(c.type, body), c.reply) << c.what;
    }
}

TEST_F(VinesService, ABatchHoldsFifteenNames) {
    for (int i = 0; i < 20; ++i)
        lan.doc["vines"]["organizations"][1]["groups"][0]["items"].push_back(
            {{"name", "U" + std::to_string(10 + i)}, {"class", "user"}});
    Workstation();
    id = Session(0x01020304);
    Bytes pattern = {0x00, 0x0A, '*', '@', 'O', 'P', 'S', '@', 'B', 'E', 'T', 'A', 0x01, 0x2C, 0x00, 0x00,
                     0x00, 0x00, 0x00, 0x00};
    Bytes first = Ask(6, Cat({id, pattern, {0x00, 0x00}}));
    ASSERT_GE(first.size(), 10u);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 10), (Bytes{0x00, 0x02, 0x00, 0x06, 0x00, 0x0F, 0x00, 0x05, 0x00, 0x0F}));
    Bytes second = Ask(6, Cat({id, pattern, {0x00, 0x0F}}));
    EXPECT_EQ(Bytes(second.begin(), second.begin() + 10), (Bytes{0x00, 0x02, 0x00, 0x06, 0x00, 0x15, 0x00, 0x05, 0x00, 0x06}));
    EXPECT_EQ(Ask(6, Cat({id, pattern, {0x00, 0x15}})), (Bytes{0x00, 0x01, 0x00, 0x06, 0x03, 0xF3}));
}

TEST_F(VinesService, APasswordIsUnscrambledWithTheSessionIdAndCheckedAgainstItsHash) {
    // Session id 0A0B0C0Dh: "annpw" XOR the key 0A 0B 0C 0D repeated, the
    // rest of the 15 bytes the key itself.
    const Bytes annpw = {0x00, 0x0F, 0x6B, 0x65, 0x62, 0x7D, 0x7D, 0x0B, 0x0C, 0x0D,
                         0x0A, 0x0B, 0x0C, 0x0D, 0x0A, 0x0B, 0x0C, 0x00};
    EXPECT_EQ(Ask(12, Cat({id, kAnn, {0x00, 0x01}, annpw})),
              (Bytes{0x00, 0x02, 0x00, 0x0C, 0x00, 0x03, 'A', 'N', 'N', 0x00, 0x00, 0x04, 'S', 'R', 'V', '1'}));
    Bytes wrong = annpw;
    wrong[2] ^= 0x20;  // "Annpw"
    EXPECT_EQ(Ask(12, Cat({id, kAnn, {0x00, 0x01}, wrong})), (Bytes{0x00, 0x01, 0x00, 0x0C, 0x03, 0xF5}));
    // Another word than 1, or not 15 bytes: not decoded.
    EXPECT_EQ(Ask(12, Cat({id, kAnn, {0x00, 0x02}, annpw})), (Bytes{0x00, 0x03, 0x00, 0x0C, 0x03, 0xFB}));
    EXPECT_EQ(Ask(12, Cat({id, kAnn, {0x00, 0x01, 0x00, 0x02, 0x6B, 0x65}})), (Bytes{0x00, 0x03, 0x00, 0x0C, 0x03, 0xFB}));
    // BOB has no password: only the empty one, which is the key itself.
    const Bytes bob = {0x00, 0x0E, 'B', 'O', 'B', '@', 'S', 'A', 'L', 'E', 'S', '@', 'A', 'C', 'M', 'E'};
    const Bytes empty = {0x00, 0x0F, 0x0A, 0x0B, 0x0C, 0x0D, 0x0A, 0x0B, 0x0C, 0x0D,
                         0x0A, 0x0B, 0x0C, 0x0D, 0x0A, 0x0B, 0x0C, 0x00};
    EXPECT_EQ(Ask(12, Cat({id, bob, {0x00, 0x01}, empty}))[1], 0x02);
    EXPECT_EQ(Ask(12, Cat({id, bob, {0x00, 0x01}, annpw})), (Bytes{0x00, 0x01, 0x00, 0x0C, 0x03, 0xF5}));

    // Bytes whose XOR is 0 travel as FFh: session "finp" and FIN's "finpw".
    Bytes finp = Session(0x66696E70);
    const Bytes fin = {0x00, 0x0E, 'F', 'I', 'N', '@', 'S', 'A', 'L', 'E', 'S', '@', 'A', 'C', 'M', 'E'};
    const Bytes finpw = {0x00, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0x11, 0x69, 0x6E, 0x70,
                         0x66, 0x69, 0x6E, 0x70, 0x66, 0x69, 0x6E, 0x00};
    EXPECT_EQ(Ask(12, Cat({finp, fin, {0x00, 0x01}, finpw}))[1], 0x02);
}

TEST_F(VinesService, SessionsOpenOnCredentialsAndClose) {
    EXPECT_EQ(lan::Counter("streettalk session open"), 1);
    // Credentials that name no login.
    Bytes creds = Credentials();
    Bytes forged = creds;
    forged[13] ^= 1;  // the key
    EXPECT_EQ(Ask(28, forged), (Bytes{0x00, 0x01, 0x00, 0x1C, 0x03, 0xFE}));
    Bytes elsewhere = creds;
    elsewhere[5] = 0x02;  // another station
    EXPECT_EQ(Ask(28, elsewhere), (Bytes{0x00, 0x01, 0x00, 0x1C, 0x03, 0xFE}));
    EXPECT_EQ(Ask(28, Bytes(creds.begin(), creds.end() - 1)), (Bytes{0x00, 0x03, 0x00, 0x1C, 0x03, 0xFB}));

    EXPECT_EQ(Ask(14, id), (Bytes{0x00, 0x02, 0x00, 0x0E}));
    EXPECT_EQ(lan::Counter("streettalk session close"), 1);
    EXPECT_EQ(Ask(14, id), (Bytes{0x00, 0x01, 0x00, 0x0E, 0x03, 0xF9})) << "closed already";
    EXPECT_EQ(Ask(15, Cat({id, {0x00, 0x03, 'a', 'n', 'n', 0x00, 0x01, 0x2C}})), (Bytes{0x00, 0x01, 0x00, 0x0F, 0x03, 0xF9}));
    nlohmann::json state;
    ASSERT_TRUE(lan::ReadState(*lan::CurrentLan(), "vines", state));
    EXPECT_TRUE(state["sessions"].empty());
}

TEST_F(VinesService, ALoginKeepsItsNewestSessionsAndANameItsNewestMessages) {
    // Sixteen sessions of a login at most: the oldest goes and is unknown from then on.
    std::vector<Bytes> ids{id};
    for (uint32_t n = 1; n < 17; ++n) ids.push_back(Session(0x10000000 + n));
    const Bytes resolve = {0x00, 0x03, 'a', 'n', 'n', 0x00, 0x01, 0x2C};
    EXPECT_EQ(Ask(15, Cat({ids[0], resolve})), (Bytes{0x00, 0x01, 0x00, 0x0F, 0x03, 0xF9}));
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(Ask(15, Cat({ids[i], resolve}))[1], 0x02) << i;
    nlohmann::json state;
    ASSERT_TRUE(lan::ReadState(*lan::CurrentLan(), "vines", state));
    EXPECT_EQ(state["sessions"].size(), 16u);

    // Fifty messages a name: the oldest go.
    const Bytes joe = {0x00, 0x0E, 'J', 'O', 'E', '@', 'A', 'D', 'M', 'I', 'N', '@', 'A', 'C', 'M', 'E'};
    for (int i = 0; i < 52; ++i) {
        std::string text = "m" + std::to_string(i);
        Bytes body = Cat({kAnn, {0x00, 0x01}, joe, {0x00, uint8_t(text.size())}, Text(text)});
        uint16_t s = OpenSocket();
        ASSERT_EQ(SendTo(s, kMessages, Request(8, body)), 0);
        Service(4, &s);
    }
    ASSERT_TRUE(lan::ReadState(*lan::CurrentLan(), "vines", state));
    ASSERT_EQ(state["messages"]["JOE@ADMIN@ACME"].size(), 50u);
    EXPECT_EQ(state["messages"]["JOE@ADMIN@ACME"][0]["text"], "m2");
    EXPECT_EQ(state["messages"]["JOE@ADMIN@ACME"][49]["text"], "m51");
}

TEST_F(VinesService, LoginsOfANameInBothForms) {
    Workstation("ANN@SALES@ACME", "8002");  // ANN at a second station
    Credentials();
    const Bytes body = {0x00, 0x0E, 'a', 'n', 'n', '@', 's', 'a', 'l', 'e', 's', '@', 'a', 'c', 'm', 'e'};
    Bytes r = VinesTest::Ask(kMessages, 39, body);
    ASSERT_EQ(r.size(), 4u + 2 + 2 * 24);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 6), (Bytes{0x00, 0x02, 0x00, 0x27, 0x00, 0x02}));
    // An entry: a word, the station's address, the login time, a word.
    EXPECT_EQ(Bytes(r.begin() + 6, r.begin() + 15), (Bytes{0x00, 0x01, 0x00, 0x03, 0x00, 0x27, 0xA1, 0xB0, 0x80}));
    EXPECT_EQ(Bytes(r.begin() + 16, r.begin() + 24), Bytes(8, 0));
    EXPECT_EQ(Bytes(r.begin() + 28, r.begin() + 30), (Bytes{0x00, 0x01}));
    EXPECT_EQ(std::set<int>({r[15], r[30 + 9]}), (std::set<int>{1, 2})) << "both stations";
    Bytes older = VinesTest::Ask(kMessages, 32, body);
    ASSERT_EQ(older.size(), 4u + 2 + 2 * 22);
    EXPECT_EQ(Bytes(older.begin(), older.begin() + 6), (Bytes{0x00, 0x02, 0x00, 0x20, 0x00, 0x02}));
    EXPECT_EQ(VinesTest::Ask(kMessages, 39, {0x00, 0x0E, 'J', 'O', 'E', '@', 'A', 'D', 'M', 'I', 'N', '@', 'A', 'C', 'M', 'E'}),
              (Bytes{0x00, 0x02, 0x00, 0x27, 0x00, 0x00}));
    EXPECT_EQ(VinesTest::Ask(kMessages, 39, {0x00, 0x03, 'A', 'N', 'N', 0x00}), (Bytes{0x00, 0x01, 0x00, 0x27, 0x03, 0xEC}));
    EXPECT_EQ(VinesTest::Ask(kMessages, 15, {}), (Bytes{0x00, 0x01, 0x00, 0x0F, 0x00, 0x65})) << "not this service's";
}

TEST_F(VinesService, AMessageIsNotAnsweredAndLandsInTheQueue) {
    lan::vines::StartCapture();
    uint16_t code = 0;
    Bytes r = VinesTest::Ask(kMessages, 8,
                             Cat({kAnn,
                                  {0x00, 0x02},
                                  {0x00, 0x0E, 'J', 'O', 'E', '@', 'A', 'D', 'M', 'I', 'N', '@', 'A', 'C', 'M', 'E'},
                                  {0x00, 0x06, 'N', 'O', 'B', 'O', 'D', 'Y'},
                                  {0x00, 0x06, 'L', 'u', 'n', 'c', 'h', 0xE9}}),
                             &code);
    EXPECT_EQ(code, lan::vines::kNoAnswer);
    EXPECT_TRUE(r.empty());
    nlohmann::json state;
    ASSERT_TRUE(lan::ReadState(*lan::CurrentLan(), "vines", state));
    EXPECT_EQ(state["messages"].size(), 1u) << "NOBODY is no name";
    EXPECT_EQ(state["messages"]["JOE@ADMIN@ACME"],
              nlohmann::json::parse(R"([{"from": "ANN@SALES@ACME", "text": "Lunch\u00e9"}])"));
}

TEST_F(VinesService, ALocateIsAnsweredByTheStationsServer) {
    // 0004h, 0003h, p1 30000, port 4463, 0, p2 0, p1, version 1, port, four empty texts.
    const Bytes packet = {0x00, 0x04, 0x00, 0x03, 0x75, 0x30, 0x11, 0x6F, 0x00, 0x00, 0x00,
                          0x00, 0x75, 0x30, 0x00, 0x01, 0x11, 0x6F, 0x00, 0x00, 0x00, 0x00};
    const uint8_t broadcast[16] = {0x00, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x13, 0x01, 0x04, 0, 0, 0, 0};
    uint16_t s = OpenSocket();
    ASSERT_EQ(SendTo(s, broadcast, packet), 0);
    Bytes got;
    uint8_t from[16];
    ASSERT_EQ(ReceiveOn(s, got, from, 26), 0);
    EXPECT_EQ(got, (Bytes{0x00, 0x05, 0x00, 0x13, 0x00, 0x03, 0x00, 0x27, 0xA1, 0xB0, 0x00, 0x01, 0x00, 0x13,
                          0, 0, 0, 0, 0, 0, 0x00, 0x01, 0x00, 0x00, 0x11, 0x6F}));
    EXPECT_EQ(Bytes(from, from + 16), Bytes(kMessages, kMessages + 16));
    // A packet of another form, another class, a silenced locate: no answer.
    Bytes bad = packet;
    bad[1] = 0x05;
    uint8_t other[16];
    std::memcpy(other, broadcast, 16);
    other[9] = 0x20;
    lan::vines::SilenceLocates(19);
    for (auto [to, bytes] : {std::pair{broadcast, bad}, std::pair{(const uint8_t*)other, packet},
                             std::pair{broadcast, packet}}) {
        ASSERT_EQ(SendTo(s, to, bytes), 0);
        EXPECT_EQ(ReceiveOn(s, got, from, 26, 5), lan::vines::kNoAnswer);
    }
    ASSERT_EQ(SendTo(s, broadcast, packet), 0);
    EXPECT_EQ(ReceiveOn(s, got, from, 26), 0) << "only the next locate was silenced";
}

TEST_F(VinesService, TroubleTheTestsCanMake) {
    const Bytes resolve = Cat({id, {0x00, 0x03, 'a', 'n', 'n', 0x00, 0x01, 0x2C}});
    const Bytes good = Cat({{0x00, 0x02, 0x00, 0x0F}, kAnn});
    struct Case {
        const char* what;
        Trouble how;
        uint16_t code;
        uint16_t wait;   // of the receive
        uint16_t want;   // the send's or the receive's code
        Bytes reply;
    } cases[] = {
        {"an error reply", Trouble::ErrorReply, 1050, 100, 0, {0x00, 0x01, 0x00, 0x0F, 0x04, 0x1A}},
        {"an error reply of kind 3", Trouble::Rejected, 1019, 100, 0, {0x00, 0x03, 0x00, 0x0F, 0x03, 0xFB}},
        {"dropped", Trouble::NoReply, 0, 100, lan::vines::kNoAnswer, {}},
        {"late within the wait", Trouble::Late, 50, 100, 0, good},
        {"later than the wait", Trouble::Late, 300, 100, lan::vines::kNoAnswer, {}},
        {"the link gone", Trouble::ReceiveFails, 173, 100, 173, {}},
        {"the session broken", Trouble::ReceiveFails, 157, 100, 157, {}},
        {"the send refused", Trouble::SendFails, 155, 100, 155, {}},
    };
    for (const Case& c : cases) {
        lan::vines::MakeTrouble(15, c.how, c.code);
        uint16_t s = OpenSocket();
        uint16_t rc = SendTo(s, kStreetTalk, Request(15, resolve));
        Bytes got;
        if (!rc) rc = ReceiveOn(s, got, nullptr, 2000, c.wait);
        EXPECT_EQ(rc, c.want) << c.what;
        EXPECT_EQ(got, c.reply) << c.what;
        Service(4, &s);
        EXPECT_EQ(Ask(15, resolve), good) << c.what << ": only the next request";
    }
    // A stray data reply from another port of the server comes first.
    lan::vines::MakeTrouble(15, Trouble::StrayFirst);
    uint16_t s = OpenSocket();
    ASSERT_EQ(SendTo(s, kStreetTalk, Request(15, resolve)), 0);
    Bytes got;
    uint8_t from[16];
    ASSERT_EQ(ReceiveOn(s, got, from), 0);
    EXPECT_EQ(from[9], 0x77);
    EXPECT_EQ(got, Cat({{0x00, 0x02, 0x00, 0x0F}, Bytes(good.size() - 4, 0x58)}));
    ASSERT_EQ(ReceiveOn(s, got, from), 0);
    EXPECT_EQ(got, good);
    EXPECT_EQ(Bytes(from, from + 16), Bytes(kStreetTalk, kStreetTalk + 16));
    // Every request of a type until cleared; counted from now.
    lan::vines::MakeTrouble(15, Trouble::ErrorReply, 1050, 0);
    EXPECT_EQ(Ask(15, resolve)[1], 0x01);
    EXPECT_EQ(Ask(15, resolve)[1], 0x01);
    lan::vines::ClearTrouble();
    lan::vines::MakeTrouble(15, Trouble::ErrorReply, 1050, 2);
    EXPECT_EQ(Ask(15, resolve), good);
    EXPECT_EQ(Ask(15, resolve)[1], 0x01);
}

TEST_F(VinesService, CapturedDatagramsAreTheBytesAsTheyTravel) {
    lan::vines::StartCapture();
    const Bytes body = Cat({id, {0x00, 0x03, 'a', 'n', 'n', 0x00, 0x01, 0x2C}});
    Ask(15, body);
    const lan::vines::Capture& c = lan::vines::Captured();
    ASSERT_EQ(c.sent.size(), 1u);
    EXPECT_EQ(c.sent[0].bytes, Request(15, body));
    EXPECT_EQ(Bytes(c.sent[0].destination, c.sent[0].destination + 16), Bytes(kStreetTalk, kStreetTalk + 16));
    EXPECT_EQ(c.sent[0].flags, 2);
    EXPECT_EQ(Bytes(c.sent[0].source, c.sent[0].source + 8), (Bytes{0x00, 0x03, 0x00, 0x27, 0xA1, 0xB0, 0x80, 0x01}));
}

}  // namespace
