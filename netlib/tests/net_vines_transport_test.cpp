// The VINES client's transport and sessions over the simulated VINES
// network: the interrupt, service calls, request headers and flags, reply
// buffers, the client socket, locating by broadcast, opening sessions with
// their fall-back, the retry rules, and the character conversions.
#include <cstdlib>
#include <cstring>

#include "netlib/tests/net_vines_fixture.h"

namespace {

using lan::vines::Trouble;
using Bytes = std::vector<uint8_t>;

class VinesTransport : public VinesClientTest {
protected:
    // A request of that type and body (after the session id, when given) to
    // SRV1's StreetTalk; the data reply's bytes from byte 4.
    uint16_t Transact(uint16_t type, const Bytes& body, Bytes* data = nullptr, const uint8_t* to = kStreetTalk,
                      uint16_t wait = 75) {
        auto* request = static_cast<uint8_t*>(std::malloc(12 + body.size()));
        std::memcpy(request + 12, body.data(), body.size());
        VinesReply reply;
        uint16_t rc = VinesTransact(to, type, request, uint16_t(12 + body.size()), wait, 1, 0, &reply);
        if (data) data->assign(reply.buffer ? reply.buffer + 4 : nullptr, reply.buffer ? reply.buffer + reply.length : nullptr);
        std::free(reply.buffer);
        return rc;
    }
    Bytes Resolve(const VinesSession& s, const char* name) {
        Bytes body(s.sessionId, s.sessionId + 4);
        uint16_t n = uint16_t(std::strlen(name));
        body.push_back(uint8_t(n >> 8));
        body.push_back(uint8_t(n));
        body.insert(body.end(), name, name + n);
        if (n & 1) body.push_back(0);
        body.push_back(0x01);
        body.push_back(0x2C);
        return body;
    }
};

TEST_F(VinesTransport, WithoutAVinesInterrupt) {
    Profile("");  // no VINES software
    uint8_t block[100] = {5};
    EXPECT_EQ(VinesQueryInterrupt(), 0);
    EXPECT_EQ(VinesRequest(block), 1) << "function 4 without the interrupt";
    uint16_t word = 0;
    EXPECT_EQ(VinesServiceCall(12, &word, 0), 165);
    uint16_t handle = 7;
    EXPECT_EQ(VinesGetHandle(&handle), 165);
    EXPECT_EQ(handle, 7);
    VinesSession s{};
    EXPECT_EQ(VinesOpenSession(nullptr, 1, 0, &s), 1801);
    EXPECT_EQ(s.open, 0);
    EXPECT_EQ(VinesOpenSession(nullptr, 1, 0, nullptr), 0) << "no record, nothing done";
    // A number above 66h is no VINES software this client serves.
    Profile("[network]\nvines=67h\n");
    EXPECT_EQ(VinesQueryInterrupt(), 0);
    Profile("[network]\nvines=5Fh\n");
    EXPECT_EQ(VinesQueryInterrupt(), 0);
    Profile("[network]\nvines=64h\n");
    EXPECT_EQ(VinesQueryInterrupt(), 0x64);
}

TEST_F(VinesTransport, TheInterruptNumberAndTheHandleAreKept) {
    Station();
    uint16_t handle = 0;
    ASSERT_EQ(VinesGetHandle(&handle), 0);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(VinesState().interrupt, 0x62);
    // The registers the interrupt gets: AX, BX, DX, ES and DS = ES.
    dos::Regs seen;
    dos::SetVector(0x62, {0xD000, 0x100, [&](dos::Regs& r) { seen = r; r.ax = 0x1234; }});
    dos::Regs r;
    r.bx = 1;
    r.dx = 2;
    r.es = 3;
    r.ds = 9;
    EXPECT_EQ(VinesInterrupt(0x0004, r), 0x1234);
    EXPECT_EQ(seen.ax, 4);
    EXPECT_EQ(seen.bx, 1);
    EXPECT_EQ(seen.dx, 2);
    EXPECT_EQ(seen.ds, 3);
    EXPECT_EQ(r.ax, 0x1234);
    // The registration is asked for once, and again only while it fails.
    int registrations = 0;
    uint16_t give = 0;
    dos::SetVector(0x62, {0xD000, 0x100, [&](dos::Regs& q) {
                              auto* b = static_cast<lan::vines::ServiceBlock*>(q.ptr);
                              if (b->function == 8) {
                                  EXPECT_EQ(b->value, 0);
                                  EXPECT_EQ(b->parameters, lan::vines::RegisterParameters());
                                  ++registrations;
                                  b->handle = give;
                              }
                              q.ax = 0;
                          }});
    VinesResetClient();
    uint16_t word = 0;
    EXPECT_EQ(VinesServiceCall(12, &word, 0), 165) << "a handle of 0 is none";
    give = 0x77;
    EXPECT_EQ(VinesServiceCall(12, &word, 0), 0);
    EXPECT_EQ(VinesServiceCall(12, &word, 0), 0);
    EXPECT_EQ(registrations, 2);
    ASSERT_EQ(VinesGetHandle(&handle), 0);
    EXPECT_EQ(handle, 0x77);
}

TEST_F(VinesTransport, RequestHeadersAndFlags) {
    Station();
    lan::vines::StartCapture();
    VinesSession s = Open();
    Bytes data;
    ASSERT_EQ(Transact(15, Resolve(s, "ann"), &data), 0);
    EXPECT_EQ(data, (Bytes{0x00, 0x0E, 'A', 'N', 'N', '@', 'S', 'A', 'L', 'E', 'S', '@', 'A', 'C', 'M', 'E'}));
    auto requests = Requests(15);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], Request(15, Resolve(s, "ann"))) << "bytes 0-7 zero, the version, the type";
    EXPECT_EQ(Sent().back().flags, 2);
    // An address whose byte 2 is FFh goes out with flags 0; nobody is there.
    uint8_t far[16] = {0x00, 0x03, 0xFF, 0x27, 0xA1, 0xB0, 0x00, 0x01, 0x00, 0x0F};
    EXPECT_EQ(Transact(15, Resolve(s, "ann"), nullptr, far, 5), 163);
    EXPECT_EQ(Sent().back().flags, 0);
    EXPECT_EQ(Dest(Sent().back()), Bytes(far, far + 16));
    // A message request (wait 0) ends with the send.
    EXPECT_EQ(Transact(8, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, nullptr, kMessages, 0), 0);
}

TEST_F(VinesTransport, ErrorRepliesAndStrayDatagrams) {
    Station();
    VinesSession s = Open();
    Bytes data;
    struct Case {
        const char* what;
        Trouble how;
        uint16_t code;
        uint16_t want;
    } cases[] = {
        {"kind 1", Trouble::ErrorReply, 1050, 1050},
        {"kind 3", Trouble::Rejected, 1019, 1019},
        {"an error reply without a code", Trouble::ErrorReply, 0, kVinesBadReply},
        {"a stray datagram first", Trouble::StrayFirst, 0, 0},
    };
    for (const Case& c : cases) {
        lan::vines::MakeTrouble(15, c.how, c.code);
        data.clear();
        EXPECT_EQ(Transact(15, Resolve(s, "ann"), &data), c.want) << c.what;
        if (c.want == 0) {
            EXPECT_EQ(data, (Bytes{0x00, 0x0E, 'A', 'N', 'N', '@', 'S', 'A', 'L', 'E', 'S', '@', 'A', 'C', 'M', 'E'}))
                << c.what << ": the reply, not the other sender's datagram";
        }
    }
}

TEST_F(VinesTransport, ALargeReplyGrowsTheBufferUntilOneFits) {
    (*lan).doc["vines"]["organizations"][0]["groups"][0]["items"][1]["attributes"] = {{"7", std::string(3000, 'x')}};
    Station();
    VinesSession s = Open();
    const Bytes bob = {0x00, 0x0E, 'B', 'O', 'B', '@', 'S', 'A', 'L', 'E', 'S', '@', 'A', 'C', 'M', 'E'};
    Bytes read7 = Cat({Bytes(s.sessionId, s.sessionId + 4), {0x01, 0x2C, 0x00, 0x07}, bob});
    lan::vines::StartCapture();
    Bytes data;
    EXPECT_EQ(VinesState().replySize, 1500);
    ASSERT_EQ(Transact(0, read7, &data), 0);
    EXPECT_EQ(data.size(), 16u + 4 + 3000);
    EXPECT_EQ(VinesState().replySize, 4 + 16 + 4 + 3000) << "the size the reply needed";
    ASSERT_EQ(Transact(0, read7, &data), 0);
    EXPECT_EQ(lan::vines::Captured().receiveWaits.size(), 3u) << "156 once, then the larger buffer at once";
    EXPECT_EQ(VinesState().replySize, 3024);
    ASSERT_EQ(Transact(15, Resolve(s, "ann"), &data), 0);
    EXPECT_EQ(VinesState().replySize, 1500) << "a reply of 1500 bytes or less resets it";
    // The reply wait is the request's plus its length.
    EXPECT_EQ(lan::vines::Captured().receiveWaits.back(), 75 + 12 + 12);
}

TEST_F(VinesTransport, TheClientSocketIsReopenedAfterNoAnswerOrALostLink) {
    Station();
    VinesSession s = Open();
    struct Case {
        const char* what;
        Trouble how;
        uint16_t code;
        uint16_t want;
        bool reopened;
    } cases[] = {
        {"no answer", Trouble::NoReply, 0, 163, true},
        {"163 from the receive", Trouble::ReceiveFails, 163, 163, true},
        {"the link gone", Trouble::ReceiveFails, 173, 173, true},
        {"a broken session", Trouble::ReceiveFails, 157, 157, false},
        {"a refused send", Trouble::SendFails, 155, 155, true},
        {"an error reply", Trouble::ErrorReply, 1004, 1004, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Transact(15, Resolve(s, "ann")), 0);
        lan::ResetCounters();
        lan::vines::MakeTrouble(15, c.how, c.code);
        EXPECT_EQ(Transact(15, Resolve(s, "ann")), c.want) << c.what;
        EXPECT_EQ(Transact(15, Resolve(s, "ann")), 0) << c.what;
        EXPECT_EQ(lan::Counter("vines socket close"), c.reopened ? 1 : 0) << c.what;
        EXPECT_EQ(lan::Counter("vines socket open"), c.reopened ? 1 : 0) << c.what;
    }
}

TEST_F(VinesTransport, LocatePacketsDestinationsTriesAndWaits) {
    Station();
    lan::vines::StartCapture();
    uint8_t found[16] = {};
    ASSERT_EQ(VinesLocateService(19, found, 1, 4, 30000, 0, 4463, 1, nullptr), 0);
    EXPECT_EQ(Bytes(found, found + 16), Bytes(kMessages, kMessages + 16));
    ASSERT_EQ(Sent().size(), 1u);
    // 0004h, 0003h, p1, port, 0, p2, p1, version, port; four empty texts.
    EXPECT_EQ(Sent()[0].bytes, (Bytes{0x00, 0x04, 0x00, 0x03, 0x75, 0x30, 0x11, 0x6F, 0x00, 0x00, 0x00,
                                      0x00, 0x75, 0x30, 0x00, 0x01, 0x11, 0x6F, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Dest(Sent()[0]), (Bytes{0x00, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x13, 0x01, 0x04, 0, 0, 0, 0}));
    EXPECT_EQ(Sent()[0].flags, 0);
    // Texts travel as a length byte and their bytes; the login service's p1.
    const char* texts[4] = {"AB", "", "C", nullptr};
    ASSERT_EQ(VinesLocateService(19, found, 1, 4, 41000, 7, 4463, 1, texts), 0);
    EXPECT_EQ(Sent()[1].bytes, (Bytes{0x00, 0x04, 0x00, 0x03, 0xA0, 0x28, 0x11, 0x6F, 0x00, 0x00, 0x00, 0x07, 0xA0,
                                      0x28, 0x00, 0x01, 0x11, 0x6F, 0x02, 'A', 'B', 0x00, 0x01, 'C', 0x00}));
    EXPECT_EQ(lan::Counter("vines socket open"), lan::Counter("vines socket close")) << "a socket of its own, closed";

    // Three tries without an answer give 163; the waits: 15 at start, 5 with
    // option A 0 (and kept), 50 on a slow line.
    lan::vines::SilenceLocates(15, 0);
    lan::vines::SilenceLocates(19, 0);
    struct Case {
        const char* what;
        std::string extra;
        uint16_t serviceClass;
        uint8_t optionA;
        uint16_t wait;
    } cases[] = {
        {"at start", "", 19, 1, 15},
        {"option A 0", "", 15, 0, 5},
        {"option A 0 again", "", 19, 1, 5},
        {"a slow line", "slow=1\n", 19, 1, 50},
        {"a slow line, option A 0", "slow=1\n", 15, 0, 5},
    };
    VinesResetClient();
    for (const Case& c : cases) {
        ws::LoadProfileText("[dos]\nenvironment=" + store + "\n" +
                            kuvtest::VinesProfile(*lan, "ANN@SALES@ACME", "8001", "SRV1", c.extra));
        lan::vines::StartCapture();
        uint8_t out[16] = {0xEE};
        EXPECT_EQ(VinesLocateService(c.serviceClass, out, c.optionA, 5, 30000, 0, 4463, 1, nullptr), 163) << c.what;
        EXPECT_EQ(out[0], 0xEE) << c.what;
        EXPECT_EQ(Locates(c.serviceClass), 3u) << c.what;
        EXPECT_EQ(lan::vines::Captured().receiveWaits, std::vector<uint16_t>(3, c.wait)) << c.what;
    }
}

TEST_F(VinesTransport, OpeningASessionWithTheCredentials) {
    Station();
    lan::vines::StartCapture();
    uint8_t address[16];
    std::memset(address, 0xFF, sizeof address);
    VinesSession s{};
    lan::vines::NextSessionId(0x01020304);
    ASSERT_EQ(VinesOpenSession(address, 1, 0, &s), 0);
    EXPECT_EQ(s.open, 1);
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(Bytes(s.sessionId, s.sessionId + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Bytes(s.address, s.address + 16), Bytes(kStreetTalk, kStreetTalk + 16)) << "this station's server";
    EXPECT_EQ(Bytes(address, address + 16), Bytes(kStreetTalk, kStreetTalk + 16)) << "the default buffer gets it";
    auto opens = Requests(28);
    ASSERT_EQ(opens.size(), 1u);
    // The station's network and subnetwork as they are, then the login's
    // number and key big-endian.
    EXPECT_EQ(opens[0], Request(28, Cat({{0x00, 0x27, 0xA1, 0xB0, 0x80, 0x01}, LoginBytes()})));
    EXPECT_EQ(Locates(15), 0u);
    ASSERT_EQ(VinesCloseSession(&s), 0);
    EXPECT_EQ(s.open, 0);
    EXPECT_EQ(Requests(14).back(), Request(14, {1, 2, 3, 4}));
    EXPECT_EQ(VinesCloseSession(&s), 0) << "not open: nothing sent";
    EXPECT_EQ(Requests(14).size(), 1u);

    // An address given is used as it is.
    uint8_t srv2[16] = {0x00, 0x03, 0x00, 0x27, 0xA1, 0xC0, 0x00, 0x01, 0x00, 0x0F};
    ASSERT_EQ(VinesOpenSession(srv2, 1, 0, &s), 0);
    EXPECT_EQ(Dest(Sent().back()), Bytes(srv2, srv2 + 16));
    EXPECT_EQ(VinesCloseSession(&s), 0);

    // Nobody logged in: no credentials.
    Station("");
    EXPECT_EQ(VinesOpenSession(nullptr, 1, 0, &s), 1801);
}

TEST_F(VinesTransport, TheLocalStreetTalkSilentASessionIsOpenedWhereABroadcastFindsOne) {
    Station();
    struct Case {
        const char* what;
        int silentOpens;     // open requests that get no answer
        bool silentLocates;
        uint16_t refused;    // an error the first open gets instead
        uint16_t want;
        size_t opens, locates;
    } cases[] = {
        {"the local StreetTalk answers", 0, false, 0, 0, 1, 0},
        {"once silent", 1, false, 0, 0, 2, 1},
        {"twice silent", 2, false, 0, 0, 3, 2},
        {"three times silent", 3, false, 0, 163, 3, 2},
        {"nobody answers the broadcasts", 1, true, 0, 163, 1, 6},
        {"a StreetTalk error is final", 0, false, 1022, 1022, 1, 0},
        {"a transport error is tried again", 0, false, 157, 0, 2, 1},
    };
    for (const Case& c : cases) {
        lan::vines::ClearTrouble();
        lan::vines::StartCapture();
        for (int i = 1; i <= c.silentOpens; ++i) lan::vines::MakeTrouble(28, Trouble::NoReply, 0, i);
        if (c.silentLocates) lan::vines::SilenceLocates(15, 0);
        if (c.refused >= 1000) lan::vines::MakeTrouble(28, Trouble::ErrorReply, c.refused);
        if (c.refused && c.refused < 1000) lan::vines::MakeTrouble(28, Trouble::ReceiveFails, c.refused);
        VinesSession s{};
        EXPECT_EQ(VinesOpenSession(nullptr, 1, 0, &s), c.want) << c.what;
        EXPECT_EQ(s.open, c.want == 0 ? 1 : 0) << c.what;
        EXPECT_EQ(Requests(28).size(), c.opens) << c.what;
        EXPECT_EQ(Locates(15), c.locates) << c.what;
        for (const auto& d : Sent()) {
            if (d.destination[2] == 0xFF) {
                EXPECT_EQ(Bytes(d.destination + 8, d.destination + 12), (Bytes{0x00, 0x0F, 0x00, 0x05})) << c.what;
            }
        }
        VinesCloseSession(&s);
    }
}

// A request for VinesWithSession that answers the codes it is given in turn.
struct Script {
    std::vector<uint16_t> codes;
    size_t calls = 0;
    std::vector<Bytes> ids;  // the session id of each call
};
uint16_t Scripted(VinesSession* s, void* a) {
    auto* script = static_cast<Script*>(a);
    script->ids.emplace_back(s->sessionId, s->sessionId + 4);
    return script->codes[script->calls++];
}

TEST_F(VinesTransport, WithSessionRetriesOnceOnANewSession) {
    Station();
    struct Case {
        const char* what;
        std::vector<uint16_t> codes;
        uint16_t resume;
        uint16_t want;
        size_t calls;
        long closes;  // of the broken sessions
    } cases[] = {
        {"163 then success", {163, 0}, 0, 0, 2, 1},
        {"163 twice", {163, 163}, 0, 163, 2, 2},
        {"155 then 1017", {155, 1017}, 0, 1017, 2, 2},
        {"157 with a resume value", {157}, 7, 1039, 1, 1},
        {"1005 at once", {1005}, 0, 1005, 1, 0},
        {"success at once", {0}, 3, 0, 1, 0},
    };
    for (const Case& c : cases) {
        VinesSession s = Open(0x11111111);
        lan::ResetCounters();
        lan::vines::NextSessionId(0x22222222);
        Script script;
        script.codes = c.codes;
        EXPECT_EQ(VinesWithSession(c.resume, &s, Scripted, &script), c.want) << c.what;
        EXPECT_EQ(script.calls, c.calls) << c.what;
        EXPECT_EQ(script.ids[0], (Bytes{0x11, 0x11, 0x11, 0x11})) << c.what;
        if (c.calls == 2) {
            EXPECT_EQ(script.ids[1], (Bytes{0x22, 0x22, 0x22, 0x22})) << c.what << ": a new session";
        }
        EXPECT_EQ(lan::Counter("streettalk session close"), c.closes) << c.what;
        VinesCloseSession(&s);
    }
    EXPECT_EQ(VinesWithSession(0, nullptr, Scripted, nullptr), 1017);
    // A session that cannot be opened again: its error.
    VinesSession s{};
    Station("");
    Script script;
    script.codes = {0};
    EXPECT_EQ(VinesWithSession(0, &s, Scripted, &script), 1801);
    EXPECT_EQ(script.calls, 0u);
}

TEST_F(VinesTransport, ASessionStreetTalkNoLongerKnowsIsOpenedAnew) {
    Station();
    VinesSession s = Open(0x01010101);
    for (uint32_t n = 0; n < 16; ++n) {  // a login keeps sixteen
        VinesSession other = Open(0x20000000 + n);
        (void)other;
    }
    lan::vines::NextSessionId(0x03030303);
    char out[64];
    uint16_t length = sizeof out;
    ASSERT_EQ(VinesResolveItemName(&s, "ann", out, &length), 0);
    EXPECT_STREQ(out, "ANN@SALES@ACME");
    EXPECT_EQ(Bytes(s.sessionId, s.sessionId + 4), (Bytes{3, 3, 3, 3})) << "1017, then a new session";
}

TEST_F(VinesTransport, RetryableCodes) {
    for (uint16_t code : {155, 157, 163, 1017}) EXPECT_EQ(VinesRetryable(code), 1) << code;
    for (uint16_t code : {0, 156, 165, 173, 1004, 1039, 1801}) EXPECT_EQ(VinesRetryable(code), 0) << code;
}

TEST_F(VinesTransport, TheSharedSessionOpensOnceAndStaysOpen) {
    Station();
    VinesSession* a = nullptr;
    VinesSession* b = nullptr;
    ASSERT_EQ(VinesSharedSession(&a), 0);
    ASSERT_EQ(VinesSharedSession(&b), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->open, 1);
    EXPECT_EQ(lan::Counter("streettalk session open"), 1);
    Station("");
    VinesSession* c = nullptr;
    EXPECT_EQ(VinesSharedSession(&c), 1801);
}

TEST_F(VinesTransport, CharacterConversions) {
    struct Case {
        VinesText direction;
        uint16_t kind;
        const char* in;
        const char* out;
    } cases[] = {
        {VinesText::SentName, 1, "\x80\x81\x82 ABC", "Cue ABC"},               // Ç ü é
        {VinesText::SentName, 1, "\x8E\x99\xA4\xA5", "AOnN"},                   // Ä Ö ñ Ñ
        {VinesText::SentName, 1, "\x91\xB3\xE1\xFF", "\x01\x01\x01\x01"},       // æ, a box, ß, no accent: 01h
        {VinesText::PcToIso, 1, "\x80\x81\x82", "\xC7\xFC\xE9"},
        {VinesText::PcToIso, 1, "\xE1\xF8\xB3", "\xDF\xB0?"},                   // ß ° and a box
        {VinesText::ReceivedName, 1, "\xC7\xFC\xE9", "\x80\x81\x82"},
        {VinesText::ReceivedName, 1, "\xDF\xA0\xA4", "\xE1\xFF?"},              // ß, no-break blank, ¤
        {VinesText::SentName, 0, "\x80\x81", "\x80\x81"},                       // another kind: unchanged
        {VinesText::ReceivedName, 1, "plain ASCII ~", "plain ASCII ~"},
    };
    for (const Case& c : cases) {
        char text[32];
        std::snprintf(text, sizeof text, "%s", c.in);
        VinesConvert(c.kind, c.direction, text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
    // Every accented PC letter round-trips through ISO 8859-1.
    for (int b = 0x80; b <= 0xA5; ++b) {
        if (b == 0x9E || b == 0x9F) continue;  // ₧ and ƒ have no ISO 8859-1 character
        char text[2] = {char(b), 0};
        VinesConvert(1, VinesText::PcToIso, text);
        VinesConvert(1, VinesText::ReceivedName, text);
        EXPECT_EQ(uint8_t(text[0]), b) << std::hex << b;
    }
}

}  // namespace
