// The VINES service interrupt: its announcement, function 4 (the user's
// name, the credentials, the server's address), the registration and the IPC
// services (sockets, send and receive, the locate wait word, the station's
// address), and the station's login in the LAN state.
#include <nlohmann/json.hpp>

#include "platform/net/tests/vines_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class VinesInterrupt : public VinesTest {};

TEST_F(VinesInterrupt, TheMultiplexInterruptAnnouncesIt) {
    struct Case {
        const char* profile;
        uint16_t bx;
        uint8_t bl;
    } cases[] = {
        {"[network]\nvines=62\n", 0, 0x62},
        {"[network]\nvines=66h\n", 0, 0x66},
        {"[network]\nvines=62\n", 1, 1},  // BX = 0 asks; another BX is not answered
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        ws::LoadProfileText(c.profile);
        dos::Regs r;
        r.ax = 0xD701;
        r.bx = c.bx;
        dos::Int86(0x2F, r);
        EXPECT_EQ(r.bl(), c.bl) << c.profile;
    }
}

TEST_F(VinesInterrupt, FunctionFourGivesTheNameTheCredentialsAndTheServer) {
    Workstation();
    uint8_t block[lan::vines::kMyNameBlock];
    std::memset(block, 0xAA, sizeof block);
    block[0] = 5;
    block[1] = 0;
    ASSERT_EQ(Function4(block), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(block + 2), "ANN@SALES@ACME") << "as the description writes it";

    uint8_t c[14];
    std::memset(c, 0xAA, sizeof c);
    lan::vines::DataRequest d{19, 15, 14, c};
    ASSERT_EQ(Function4(&d), 0);
    // The station's network number and subnetwork as they travel, then the
    // login's number and key, little-endian, as the LAN state holds them.
    EXPECT_EQ(Bytes(c, c + 6), (Bytes{0x00, 0x27, 0xA1, 0xB0, 0x80, 0x01}));
    nlohmann::json state;
    ASSERT_TRUE(lan::ReadState(*lan::CurrentLan(), "vines", state));
    const nlohmann::json& login = state["logins"].begin().value();
    uint32_t id = login["id"], key = login["key"];
    EXPECT_EQ(Bytes(c + 6, c + 14), (Bytes{uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24),
                                          uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24)}));
    EXPECT_EQ(login["name"], "ANN@SALES@ACME");
    EXPECT_EQ(login["station"], "0027A1B08001");
    EXPECT_EQ(state["stations"]["0027A1B08001"]["login"], id);

    uint8_t a[16];
    std::memset(a, 0xAA, sizeof a);
    lan::vines::DataRequest s{19, 21, 16, a};
    ASSERT_EQ(Function4(&s), 0);
    EXPECT_EQ(Bytes(a, a + 16), (Bytes{0x00, 0x03, 0x00, 0x27, 0xA1, 0xB0, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}));
    lan::vines::DataRequest shortOne{19, 21, 15, a};
    EXPECT_EQ(Function4(&shortOne), lan::vines::kBufferTooSmall);
    uint16_t unknown = 7;
    EXPECT_EQ(Function4(&unknown), 1);

    // A station where nobody is logged in: no name, credentials all zero.
    Workstation("", "8002");
    ASSERT_EQ(Function4(block), lan::vines::kNotLoggedIn);
    std::memset(c, 0xAA, sizeof c);
    ASSERT_EQ(Function4(&d), 0);
    EXPECT_EQ(Bytes(c, c + 14), Bytes(14, 0));
}

TEST_F(VinesInterrupt, TheSameProfileKeepsItsLoginAnotherUserGetsANewOne) {
    Workstation();
    Bytes first = Credentials();
    lan::ForgetLan();  // a new program of the same workstation
    ws::LoadProfileText(kuvtest::VinesProfile(lan, "ANN@SALES@ACME"));
    EXPECT_EQ(Credentials(), first);
    Workstation("joe@admin@acme");
    Bytes other = Credentials();
    EXPECT_NE(other, first);
    nlohmann::json state;
    ASSERT_TRUE(lan::ReadState(*lan::CurrentLan(), "vines", state));
    ASSERT_EQ(state["logins"].size(), 1u) << "the station's earlier login went";
    EXPECT_EQ(state["logins"].begin().value()["name"], "JOE@ADMIN@ACME");
}

TEST_F(VinesInterrupt, ServicesNeedTheRegistration) {
    Workstation();
    uint16_t word = 0xAAAA;
    lan::vines::ServiceBlock b{12, lan::vines::kSignature, 0, 0, 0, &word, 0};
    dos::Regs r;
    r.ax = 0x000F;
    r.ptr = &b;
    dos::Int86(kInt, r);
    EXPECT_EQ(b.result, lan::vines::kNoHandle);
    EXPECT_EQ(word, 0xAAAA);
    // The registration block: value 0 and the parameter word 1 at byte 10, 0 at byte 12.
    for (auto [value, parameters] : {std::pair<uint16_t, void*>{1, nullptr}, {0, nullptr}, {1, lan::vines::RegisterParameters()}}) {
        lan::vines::ServiceBlock wrong{8, lan::vines::kSignature, 0, 0, value, parameters, 0};
        r.ax = 0x000F;
        r.ptr = &wrong;
        dos::Int86(kInt, r);
        EXPECT_EQ(r.ax, 1) << value;
        EXPECT_EQ(wrong.handle, 0) << value;
    }
    EXPECT_NE(Register(), 0);
    // A block without the signature is no call.
    lan::vines::ServiceBlock bad{8, 0x1234, 0, 0, 1, nullptr, 0};
    r.ptr = &bad;
    r.ax = 0x000F;
    dos::Int86(kInt, r);
    EXPECT_EQ(r.ax, 1);
    EXPECT_EQ(bad.handle, 0);
    // Another interrupt than the profile's has no software behind it.
    dos::Regs other;
    other.ax = 0x000F;
    lan::vines::ServiceBlock reg{8, lan::vines::kSignature, 0, 0, 0, lan::vines::RegisterParameters(), 0};
    other.ptr = &reg;
    dos::Int86(0x61, other);
    EXPECT_EQ(other.ax, 0x000F) << "registers unchanged";
    EXPECT_EQ(reg.handle, 0);
}

TEST_F(VinesInterrupt, AStationOnALanOfTheVinesNetworkAlone) {
    lan.doc.erase("servers");
    Workstation();
    uint8_t block[100] = {5};
    ASSERT_EQ(Function4(block), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(block + 2), "ANN@SALES@ACME");
    lan::vines::StationAddress a;
    ASSERT_EQ(Service(20, &a), 0);
    EXPECT_EQ(Bytes(a.bytes, a.bytes + 6), (Bytes{0x00, 0x27, 0xA1, 0xB0, 0x80, 0x01}));
}

TEST_F(VinesInterrupt, StationAddressAndLocateWaitWord) {
    Workstation("ANN@SALES@ACME", "80A2");
    lan::vines::StationAddress a;
    std::memset(&a, 0xAA, sizeof a);
    ASSERT_EQ(Service(20, &a), 0);
    EXPECT_EQ(a.count, 6);
    EXPECT_EQ(Bytes(a.bytes, a.bytes + 8), (Bytes{0x00, 0x27, 0xA1, 0xB0, 0x80, 0xA2, 0, 0}));
    uint16_t word = 0xAAAA;
    ASSERT_EQ(Service(12, &word), 0);
    EXPECT_EQ(word, 0);
    Workstation("ANN@SALES@ACME", "80A2", "slow=1\n");
    ASSERT_EQ(Service(12, &word), 0);
    EXPECT_EQ(word, 1) << "a station on a slow line";
}

TEST_F(VinesInterrupt, SocketsOpenCloseAndCount) {
    Workstation();
    uint8_t address[16];
    std::memset(address, 0xAA, sizeof address);
    uint16_t s = OpenSocket(address);
    EXPECT_NE(s, 0);
    EXPECT_EQ(Bytes(address, address + 8), (Bytes{0x00, 0x03, 0x00, 0x27, 0xA1, 0xB0, 0x80, 0x01}));
    EXPECT_EQ(Bytes(address + 10, address + 16), Bytes(6, 0));
    uint16_t t = OpenSocket();
    EXPECT_NE(t, s);
    EXPECT_EQ(lan::Counter("vines socket open"), 2);
    EXPECT_EQ(Service(4, &s), 0);
    EXPECT_EQ(Service(4, &s), lan::vines::kLinkGone) << "closed already";
    Bytes got;
    EXPECT_EQ(ReceiveOn(s, got), lan::vines::kLinkGone);
    EXPECT_EQ(SendTo(s, kStreetTalk, Request(15, {})), lan::vines::kLinkGone);
    EXPECT_EQ(Service(4, &t), 0);
    EXPECT_EQ(lan::Counter("vines socket close"), 2);
}

TEST_F(VinesInterrupt, AReceiveWaitsByTheClockAndTellsTheSizeItNeeds) {
    Workstation();
    lan::vines::StartCapture();
    uint16_t s = OpenSocket();
    Bytes got;
    std::time_t before = clock;
    EXPECT_EQ(ReceiveOn(s, got, nullptr, 100, 75), lan::vines::kNoAnswer);
    EXPECT_GE(clock - before, 8) << "75 tenths of a second by the clock";
    EXPECT_EQ(lan::vines::Captured().receiveWaits, std::vector<uint16_t>{75});

    // An answer larger than the buffer: 156 and the size it needs; it waits
    // for a receive with room for it.
    ASSERT_EQ(SendTo(s, kStreetTalk, Request(28, Credentials())), 0);
    uint16_t needed = 0;
    EXPECT_EQ(ReceiveOn(s, got, nullptr, 4, 75, &needed), lan::vines::kBufferTooSmall);
    EXPECT_EQ(needed, 8);
    uint8_t from[16];
    EXPECT_EQ(ReceiveOn(s, got, from, 8), 0);
    EXPECT_EQ(got.size(), 8u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), (Bytes{0x00, 0x02, 0x00, 0x1C}));
    EXPECT_EQ(Bytes(from, from + 16), Bytes(kStreetTalk, kStreetTalk + 16)) << "the sender's address";
}

TEST_F(VinesInterrupt, AProfileThatCannotBeUsedSaysSoOnceAndLogsNobodyIn) {
    struct Case {
        const char* what;
        std::string user, station, extra;
        std::string says;
    } cases[] = {
        {"an unknown user", "ANNE@SALES@ACME", "8001", "", "[vines] user ANNE@SALES@ACME is not a StreetTalk user"},
        {"a short name", "ANN@SALES", "8001", "", "[vines] user ANN@SALES is not a StreetTalk user (ITEM@GROUP@ORGANIZATION)"},
        {"a service as user", "PRINTQ@ADMIN@ACME", "8001", "", "is not a StreetTalk user"},
        {"subnetwork 1", "ANN@SALES@ACME", "1", "", "[vines] station: \"1\" is not a subnetwork number from 0002 to FFFE"},
        {"not hexadecimal", "ANN@SALES@ACME", "80G1", "", "[vines] station: \"80G1\" is not a subnetwork number"},
    };
    for (const Case& c : cases) {
        Workstation(c.user, c.station, c.extra);
        uint8_t block[100] = {5};
        testing::internal::CaptureStderr();
        EXPECT_EQ(Function4(block), lan::vines::kNotLoggedIn) << c.what;
        EXPECT_EQ(Function4(block), lan::vines::kNotLoggedIn) << c.what;
        lan::vines::StationAddress a;
        std::memset(&a, 0xAA, sizeof a);
        EXPECT_EQ(Service(20, &a), lan::vines::kNotLoggedIn) << c.what << ": a station on no server has no address";
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "kuv: workstation profile " + ws::ProfilePath() + ": " + said.substr(said.find("[vines]")))
            << c.what;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << c.what << ": once";
    }
    // An unknown server.
    lan.Write();
    lan::ForgetLan();
    ws::LoadProfileText(kuvtest::VinesProfile(lan, "ANN@SALES@ACME", "8001", "SRV9"));
    uint8_t block[100] = {5};
    testing::internal::CaptureStderr();
    EXPECT_EQ(Function4(block), lan::vines::kNotLoggedIn);
    lan::vines::StationAddress a;
    EXPECT_EQ(Service(20, &a), lan::vines::kNotLoggedIn);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[vines] server SRV9 is not a VINES server of the LAN"),
              std::string::npos);
}

}  // namespace
