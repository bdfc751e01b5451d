// The StreetTalk operations of the VINES client over the simulated network:
// what each sends (asserted on the bytes the services receive) and what it
// gives back, the name and password limits, the copy-out rule, the
// enumeration's resume value, the password scramble and its wait, messages
// and the logins of a name.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "netlib/tests/net_vines_fixture.h"

namespace {

using lan::vines::Trouble;
using Bytes = std::vector<uint8_t>;

class StreetTalkOps : public VinesClientTest {
protected:
    VinesSession s{};
    void SetUp() override {
        VinesClientTest::SetUp();
        Station();
        s = Open();
        lan::vines::StartCapture();
    }
    void TearDown() override {
        VinesCloseSession(&s);
        VinesClientTest::TearDown();
    }
};

const Bytes kId = {0x0A, 0x0B, 0x0C, 0x0D};
const Bytes kAnn = {0x00, 0x0E, 'A', 'N', 'N', '@', 'S', 'A', 'L', 'E', 'S', '@', 'A', 'C', 'M', 'E'};

TEST_F(StreetTalkOps, NamesMissingOrOfSixtyFourCharacters) {
    const std::string n63(63, 'N'), n64(64, 'N');
    struct Case {
        const char* what;
        std::function<uint16_t(const char*)> call;
    } cases[] = {
        {"resolve an item", [&](const char* n) { char o[64]; uint16_t l = 64; return VinesResolveItemName(&s, n, o, &l); }},
        {"resolve a group", [&](const char* n) { char o[64]; uint16_t l = 64; return VinesResolveGroupName(&s, n, o, &l); }},
        {"enumerate", [&](const char* n) { uint16_t r = 0; VinesValue v; return VinesEnumItems(&s, n, 300, 0, nullptr, &r, &v); }},
        {"read an attribute", [&](const char* n) { VinesValue v; return VinesReadAttribute(&s, 0, n, 0, &v, nullptr, nullptr, nullptr, nullptr); }},
        {"list logins", [&](const char* n) { VinesLoginList l; return VinesListLogins(&s, nullptr, n, &l); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(nullptr), kVinesNoName) << c.what;
        size_t before = Sent().size();
        EXPECT_EQ(c.call(n64.c_str()), kVinesNameTooLong) << c.what;
        if (std::string(c.what) != "list logins") {
            EXPECT_EQ(Sent().size(), before) << c.what << ": nothing is sent";
        }
        // 63 characters travel: StreetTalk does not know the name.
        uint16_t rc = c.call(n63.c_str());
        EXPECT_NE(rc, kVinesNameTooLong) << c.what;
        EXPECT_NE(rc, kVinesNoName) << c.what;
    }
    EXPECT_EQ(VinesSendMessage(n64.c_str(), "hi"), kVinesNameTooLong);
    EXPECT_EQ(VinesSendMessage(nullptr, "hi"), kVinesNoName);
    // A 63-character name is sent whole.
    char out[64];
    uint16_t length = sizeof out;
    lan::vines::StartCapture();
    EXPECT_EQ(VinesResolveItemName(&s, n63.c_str(), out, &length), 1004);
    ASSERT_EQ(Requests(15).size(), 1u);
    EXPECT_EQ(Requests(15)[0], Request(15, Cat({kId, {0x00, 0x3F}, Bytes(63, 'N'), {0x00, 0x01, 0x2C}})));
}

TEST_F(StreetTalkOps, TheWorkstationsNameServerAndStation) {
    char name[256];
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(VinesGetMyName(name, sizeof name), 0);
    EXPECT_STREQ(name, "ANN@SALES@ACME");
    char small[4];
    ASSERT_EQ(VinesGetMyName(small, sizeof small), 0);
    EXPECT_STREQ(small, "ANN");

    uint8_t address[16] = {};
    ASSERT_EQ(VinesGetServerAddress(address), 0);
    EXPECT_EQ(Bytes(address, address + 16), (Bytes{0x00, 0x03, 0x00, 0x27, 0xA1, 0xB0, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}));

    uint8_t station[8];
    std::memset(station, 0xEE, sizeof station);
    uint16_t length = sizeof station;
    ASSERT_EQ(VinesGetStationAddress(station, &length), 0);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(Bytes(station, station + 7), (Bytes{0x00, 0x27, 0xA1, 0xB0, 0x80, 0x01, 0xEE}));
    // A buffer shorter than the address: what fits, the length it needs, 153.
    uint8_t four[4];
    length = sizeof four;
    EXPECT_EQ(VinesGetStationAddress(four, &length), kVinesShortBuffer);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(Bytes(four, four + 4), (Bytes{0x00, 0x27, 0xA1, 0xB0}));

    // Without a drive Z: the server's address is not asked for.
    Profile(kuvtest::VinesProfile(*lan, "ANN@SALES@ACME"));
    EXPECT_EQ(VinesGetServerAddress(address), 15);
    // Nobody logged in.
    Station("");
    EXPECT_EQ(VinesGetMyName(name, sizeof name), 1801);
    EXPECT_STREQ(name, "");
}

TEST_F(StreetTalkOps, TheNameOfAServer) {
    lan->doc["vines"]["organizations"][0]["groups"][1]["items"].push_back(
        {{"name", "LONGSERVER01"}, {"class", "server"}, {"network", "0027A1D0"}});
    Station();
    lan::vines::StartCapture();
    const uint8_t srv2[16] = {0x00, 0x03, 0x00, 0x27, 0xA1, 0xC0, 0x00, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 6};
    char name[16];
    uint16_t length = sizeof name;
    ASSERT_EQ(VinesServerNameFromAddress(srv2, name, &length), 0);
    EXPECT_STREQ(name, "SRV2");
    EXPECT_EQ(length, 5);
    // Sent to StreetTalk's port on that node, the address likewise, an empty name.
    auto sent = Requests(26);
    ASSERT_EQ(sent.size(), 1u);
    const Bytes at = {0x00, 0x03, 0x00, 0x27, 0xA1, 0xC0, 0x00, 0x01, 0x00, 0x0F, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Dest(Sent().back()), at);
    VinesSession* shared = nullptr;
    ASSERT_EQ(VinesSharedSession(&shared), 0);
    EXPECT_EQ(sent[0], Request(26, Cat({Bytes(shared->sessionId, shared->sessionId + 4), at, {0x00, 0x00}})));

    const uint8_t longer[16] = {0x00, 0x03, 0x00, 0x27, 0xA1, 0xD0};
    char eight[8];
    length = sizeof eight;
    EXPECT_EQ(VinesServerNameFromAddress(longer, eight, &length), kVinesNameCut);
    EXPECT_STREQ(eight, "LONGSER");
    EXPECT_EQ(length, 13);
    length = sizeof name;
    EXPECT_EQ(VinesServerNameFromAddress(longer, name, &length), 0);
    EXPECT_STREQ(name, "LONGSERVER01");
}

TEST_F(StreetTalkOps, ResolvingNames) {
    char out[64];
    uint16_t length = sizeof out;
    ASSERT_EQ(VinesResolveItemName(&s, "ann", out, &length), 0);
    EXPECT_STREQ(out, "ANN@SALES@ACME");
    EXPECT_EQ(length, 15);
    EXPECT_EQ(Requests(15).back(), Request(15, Cat({kId, {0x00, 0x03, 'a', 'n', 'n', 0x00, 0x01, 0x2C}})));
    length = 8;
    EXPECT_EQ(VinesResolveItemName(&s, "ann", out, &length), kVinesNameCut);
    EXPECT_STREQ(out, "ANN@SAL");
    EXPECT_EQ(length, 15);
    length = sizeof out;
    ASSERT_EQ(VinesResolveGroupName(&s, "sales", out, &length), 0);
    EXPECT_STREQ(out, "SALES@ACME");
    EXPECT_EQ(Requests(15).back(), Request(15, Cat({kId, {0x00, 0x05, 's', 'a', 'l', 'e', 's', 0x00, 0x00, 0xC8}})));
    // Sent names lose their accents: "SAL\x90S" (É) travels as SALES.
    ASSERT_EQ(VinesResolveGroupName(&s, "SAL\x90S", out, &length), 0);
    EXPECT_EQ(Requests(15).back(), Request(15, Cat({kId, {0x00, 0x05, 'S', 'A', 'L', 'E', 'S', 0x00, 0x00, 0xC8}})));
    EXPECT_EQ(VinesResolveItemName(&s, "nobody", out, &length), 1004);
    // In place, on the shared session.
    char name[64] = "joe@admin";
    ASSERT_EQ(VinesResolveName(name), 0);
    EXPECT_STREQ(name, "JOE@ADMIN@ACME");
    std::strcpy(name, "nobody");
    EXPECT_EQ(VinesResolveName(name), 1004);
}

TEST_F(StreetTalkOps, EnumerationsInBatchesUntilTheEnd) {
    for (int i = 0; i < 20; ++i)
        lan->doc["vines"]["organizations"][1]["groups"][0]["items"].push_back(
            {{"name", "U" + std::to_string(10 + i)}, {"class", "user"}});
    Station();
    VinesSession t = Open(0x01020304);
    lan::vines::StartCapture();
    const uint16_t none[7] = {};
    uint16_t resume = 0;
    VinesValue v{};
    ASSERT_EQ(VinesEnumItems(&t, "*@OPS@BETA", 300, 1, none, &resume, &v), 0);
    EXPECT_EQ(resume, 15);
    EXPECT_EQ(v.type, 5);
    EXPECT_EQ(v.list.count, 15);
    EXPECT_STREQ(v.list.names[0], "CARL@OPS@BETA");
    ASSERT_EQ(VinesEnumItems(&t, "*@OPS@BETA", 300, 1, none, &resume, &v), 0);
    EXPECT_EQ(resume, 21);
    EXPECT_EQ(v.list.count, 6);
    EXPECT_STREQ(v.list.names[5], "U29@OPS@BETA");
    EXPECT_EQ(VinesEnumItems(&t, "*@OPS@BETA", 300, 1, none, &resume, &v), 1011) << "the end of the list";
    EXPECT_EQ(resume, 21);
    auto sent = Requests(6);
    ASSERT_EQ(sent.size(), 3u);
    const Bytes pattern = {0x00, 0x0A, '*', '@', 'O', 'P', 'S', '@', 'B', 'E', 'T', 'A', 0x01, 0x2C, 0x00, 0x01};
    EXPECT_EQ(sent[0], Request(6, Cat({{0x01, 0x02, 0x03, 0x04}, pattern, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00}})));
    EXPECT_EQ(sent[1], Request(6, Cat({{0x01, 0x02, 0x03, 0x04}, pattern, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x0F}})));
    // The selection block travels as a word list.
    const uint16_t servers[7] = {0, 1, 1};
    resume = 0;
    ASSERT_EQ(VinesEnumItems(&t, "*@*@*", 300, 2, servers, &resume, &v), 0);
    EXPECT_EQ(v.list.count, 2);
    EXPECT_EQ(Requests(6).back(), Request(6, {0x01, 0x02, 0x03, 0x04, 0x00, 0x05, '*', '@', '*', '@', '*', 0x00, 0x01,
                                              0x2C, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00}));

    // The session breaks after the first batch: the enumeration cannot go on.
    resume = 0;
    ASSERT_EQ(VinesEnumItems(&t, "*@OPS@BETA", 300, 1, none, &resume, &v), 0);
    lan::vines::MakeTrouble(6, Trouble::ReceiveFails, 157);
    EXPECT_EQ(VinesEnumItems(&t, "*@OPS@BETA", 300, 1, none, &resume, &v), kVinesNotResumable);
    EXPECT_EQ(resume, 15);
    // A break at the first batch is tried again on a new session.
    resume = 0;
    lan::vines::MakeTrouble(6, Trouble::ReceiveFails, 157);
    EXPECT_EQ(VinesEnumItems(&t, "*@OPS@BETA", 300, 1, none, &resume, &v), 0);
    EXPECT_EQ(resume, 15);
    VinesCloseSession(&t);
}

TEST_F(StreetTalkOps, ReadingAttributes) {
    VinesValue v{};
    char name[64];
    uint16_t nameLength = sizeof name;
    ASSERT_EQ(VinesReadAttribute(&s, 0, "ann", 0, &v, name, &nameLength, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "ANN@SALES@ACME");
    EXPECT_EQ(v.type, 4);
    EXPECT_EQ(v.t3.word, 300);
    EXPECT_STREQ(v.t3.name, "ANN@SALES@ACME");
    EXPECT_EQ(Requests(0).back(), Request(0, Cat({kId, {0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 'a', 'n', 'n', 0x00}})));

    uint8_t data[64];
    uint16_t dataLength = sizeof data;
    ASSERT_EQ(VinesReadAttribute(&s, 5, "ANN@SALES@ACME", 300, &v, nullptr, nullptr, data, &dataLength), 0);
    EXPECT_EQ(dataLength, 11);
    EXPECT_EQ(v.type, 8);
    EXPECT_EQ(v.t8.data, data) << "the record refers to the caller's buffer";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 11), "Ann Example");
    // A buffer too small: what fits, the length, 1053.
    uint8_t four[4];
    dataLength = sizeof four;
    EXPECT_EQ(VinesReadAttribute(&s, 5, "ANN@SALES@ACME", 300, &v, nullptr, nullptr, four, &dataLength), kVinesDataCut);
    EXPECT_EQ(dataLength, 11);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(four), 4), "Ann ");
    EXPECT_EQ(v.t8.data, four);
    EXPECT_EQ(v.t8.length, 4) << "the record says what the buffer holds";
    // Without a buffer the value keeps its own copy.
    ASSERT_EQ(VinesReadAttribute(&s, 5, "ANN@SALES@ACME", 300, &v, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(v.t8.length, 11);
    EXPECT_EQ(std::memcmp(v.t8.data, "Ann Example", 11), 0);
    std::free(v.t8.data);
    // The name cut to its buffer.
    nameLength = 4;
    EXPECT_EQ(VinesReadAttribute(&s, 0, "ann", 0, &v, name, &nameLength, nullptr, nullptr), kVinesNameCut);
    EXPECT_STREQ(name, "ANN");
    EXPECT_EQ(VinesReadAttribute(&s, 9, "ann", 300, &v, nullptr, nullptr, data, &dataLength), 1031);
}

TEST_F(StreetTalkOps, ThePasswordIsScrambledWithTheSessionIdAfterTwoSeconds) {
    std::time_t before = clock;
    EXPECT_EQ(VinesVerifyPassword(&s, "ANN@SALES@ACME", "annpw"), 0);
    EXPECT_GE(clock - before, 2);
    ASSERT_EQ(Requests(12).size(), 1u);
    // "annpw" XOR 0A 0B 0C 0D repeated, then the key itself, 15 bytes and the pad.
    EXPECT_EQ(Requests(12)[0], Request(12, Cat({kId, kAnn, {0x00, 0x01},
                                                {0x00, 0x0F, 0x6B, 0x65, 0x62, 0x7D, 0x7D, 0x0B, 0x0C, 0x0D, 0x0A,
                                                 0x0B, 0x0C, 0x0D, 0x0A, 0x0B, 0x0C, 0x00}})));
    EXPECT_EQ(VinesVerifyPassword(&s, "ANN@SALES@ACME", "ANNPW"), 1013);
    // Fifteen characters travel as fifteen scrambled bytes.
    EXPECT_EQ(VinesVerifyPassword(&s, "ANN@SALES@ACME", "ABCDEFGHIJKLMNO"), 1013);
    EXPECT_EQ(Requests(12).back(),
              Request(12, Cat({kId, kAnn, {0x00, 0x01},
                               {0x00, 0x0F, 'A' ^ 0x0A, 'B' ^ 0x0B, 'C' ^ 0x0C, 'D' ^ 0x0D, 'E' ^ 0x0A, 'F' ^ 0x0B,
                                'G' ^ 0x0C, 'H' ^ 0x0D, 'I' ^ 0x0A, 'J' ^ 0x0B, 'K' ^ 0x0C, 'L' ^ 0x0D, 'M' ^ 0x0A,
                                'N' ^ 0x0B, 'O' ^ 0x0C, 0x00}})));
    // Sixteen give 1079 without a request, after the wait all the same.
    size_t sent = Requests(12).size();
    before = clock;
    EXPECT_EQ(VinesVerifyPassword(&s, "ANN@SALES@ACME", "ABCDEFGHIJKLMNOP"), kVinesPasswordTooLong);
    EXPECT_GE(clock - before, 2);
    EXPECT_EQ(Requests(12).size(), sent);
    EXPECT_EQ(VinesVerifyPassword(&s, "ANN@SALES@ACME", nullptr), kVinesNoName);
    EXPECT_EQ(VinesVerifyPassword(&s, nullptr, "x"), kVinesNoName);
    EXPECT_EQ(VinesVerifyPassword(&s, std::string(64, 'N').c_str(), "x"), kVinesNameTooLong);
    // The name travels in ISO 8859-1.
    EXPECT_EQ(VinesVerifyPassword(&s, "REN\x82@SALES@ACME", "x"), 1004);
    EXPECT_EQ(Requests(12).back()[12 + 4 + 2 + 3], 0xE9);

    // A byte whose XOR with the key is 0 travels as FFh: session "finp" and FIN's "finpw".
    VinesSession f = Open(0x66696E70);
    lan::vines::StartCapture();
    EXPECT_EQ(VinesVerifyPassword(&f, "FIN@SALES@ACME", "finpw"), 0);
    EXPECT_EQ(Requests(12)[0],
              Request(12, Cat({{0x66, 0x69, 0x6E, 0x70},
                               {0x00, 0x0E, 'F', 'I', 'N', '@', 'S', 'A', 'L', 'E', 'S', '@', 'A', 'C', 'M', 'E', 0x00, 0x01},
                               {0x00, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0x11, 0x69, 0x6E, 0x70, 0x66, 0x69, 0x6E, 0x70, 0x66,
                                0x69, 0x6E, 0x00}})));
    VinesCloseSession(&f);
}

TEST_F(StreetTalkOps, AMessageGoesToTheLocatedServiceAndLandsInTheQueue) {
    std::string text = "Lunch at noon \x82" + std::string(80, '!');
    ASSERT_EQ(VinesSendMessage("joe@admin", text.c_str()), 0);
    EXPECT_EQ(Locates(19), 1u);
    auto sent = Requests(8);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Dest(Sent().back()), Bytes(kMessages, kMessages + 16));
    Bytes body = Cat({kAnn, {0x00, 0x01, 0x00, 0x0E, 'J', 'O', 'E', '@', 'A', 'D', 'M', 'I', 'N', '@', 'A', 'C', 'M', 'E'},
                      {0x00, 0x50}, Bytes(text.begin(), text.begin() + 80)});
    body[16 + 18 + 2 + 14] = 0xE9;  // é in ISO 8859-1
    EXPECT_EQ(sent[0], Request(8, body));
    nlohmann::json state;
    ASSERT_TRUE(lan::ReadState(*lan::CurrentLan(), "vines", state));
    ASSERT_EQ(state["messages"]["JOE@ADMIN@ACME"].size(), 1u);
    EXPECT_EQ(state["messages"]["JOE@ADMIN@ACME"][0]["from"], "ANN@SALES@ACME");
    EXPECT_EQ(state["messages"]["JOE@ADMIN@ACME"][0]["text"], "Lunch at noon \u00e9" + std::string(65, '!'));
    // A name StreetTalk does not know is not sent to.
    EXPECT_EQ(VinesSendMessage("nobody", "hi"), 1004);
    EXPECT_EQ(Requests(8).size(), 1u);
    lan::vines::SilenceLocates(19, 0);
    EXPECT_EQ(VinesSendMessage("joe@admin", "hi"), 163);
}

TEST_F(StreetTalkOps, TheLoginsOfAName) {
    VinesLoginList list;
    std::memset(&list, 0xEE, sizeof list);
    uint8_t address[16];
    std::memset(address, 0xFF, sizeof address);
    ASSERT_EQ(VinesListLogins(&s, address, "ann@sales@acme", &list), 0);
    EXPECT_EQ(Bytes(address, address + 16), Bytes(kMessages, kMessages + 16)) << "found by broadcast";
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(Bytes(list.entries[0].address, list.entries[0].address + 8),
              (Bytes{0x00, 0x03, 0x00, 0x27, 0xA1, 0xB0, 0x80, 0x01}));
    EXPECT_EQ(Requests(39).back(), Request(39, {0x00, 0x0E, 'a', 'n', 'n', '@', 's', 'a', 'l', 'e', 's', '@', 'a', 'c', 'm', 'e'}));
    // The login service's p1 in the broadcast.
    EXPECT_EQ(Sent()[0].bytes[4], 0xA0);
    EXPECT_EQ(Sent()[0].bytes[5], 0x28);
    // Given its address, no broadcast.
    lan::vines::StartCapture();
    ASSERT_EQ(VinesListLogins(&s, address, "JOE@ADMIN@ACME", &list), 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(Locates(19), 0u);
    // An older login service: request 32 instead.
    lan::vines::MakeTrouble(39, Trouble::ErrorReply, 101);
    list.entries[0].flags = 9;
    ASSERT_EQ(VinesListLogins(&s, address, "ann@sales@acme", &list), 0);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.entries[0].flags, 1);
    EXPECT_EQ(Requests(32).size(), 1u);
    // Another error is the answer.
    lan::vines::MakeTrouble(39, Trouble::ErrorReply, 1050);
    EXPECT_EQ(VinesListLogins(&s, address, "ann@sales@acme", &list), 1050);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(VinesListLogins(&s, address, nullptr, &list), kVinesNoName);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(VinesListLogins(&s, nullptr, "ann@sales@acme", nullptr), 0) << "no list: the locate only";
}

}  // namespace
