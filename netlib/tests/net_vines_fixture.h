#pragma once
// A VINES workstation on the test LAN for the client and back-end tests: the
// StreetTalk names of platform/testing/vines.h, the profile of a station
// logged in at start, drive Z:, and a clock that moves on a second at every
// reading so that every wait ends at once.
#include <ctime>
#include <string>
#include <vector>

#include "netlib/tests/net_fixture.h"
#include "netlib/vines/client/state.h"
#include "netlib/vines/client/transport.h"
#include "platform/net/lan.h"
#include "platform/net/vines.h"
#include "platform/testing/vines.h"

class VinesClientTest : public NetLanTest {
protected:
    using Bytes = std::vector<uint8_t>;
    std::time_t clock = 2000000;
    std::string z;

    // SRV1's StreetTalk and message services.
    static constexpr uint8_t kStreetTalk[16] = {0x00, 0x03, 0x00, 0x27, 0xA1, 0xB0, 0x00, 0x01,
                                                0x00, 0x0F, 0, 0, 0, 0, 0, 0};
    static constexpr uint8_t kMessages[16] = {0x00, 0x03, 0x00, 0x27, 0xA1, 0xB0, 0x00, 0x01,
                                              0x00, 0x13, 0, 0, 0, 0, 0, 0};

    void SetUp() override {
        NetLanTest::SetUp();
        kuvtest::AddStreetTalk(*lan);
        z = dir + "/z";
        ::mkdir(z.c_str(), 0755);
        lan::vines::ClearTrouble();
        VinesResetClient();
        dos::SetClock([this] { return clock++; });
    }
    void TearDown() override {
        lan::vines::ClearTrouble();
        VinesResetClient();
        dos::SetClock({});
        NetLanTest::TearDown();
    }

    // Becomes the workstation of that profile, as a new program.
    void Station(const std::string& user = "ANN@SALES@ACME", const std::string& station = "8001",
                 const std::string& extra = "") {
        Become(kuvtest::VinesProfile(*lan, user, station, "SRV1", "[drives]\nZ=" + z + "\n" + extra));
        VinesResetClient();
    }

    // A session of the back-end's kind.
    VinesSession Open(uint32_t id = 0x0A0B0C0D) {
        VinesSession s{};
        lan::vines::NextSessionId(id);
        EXPECT_EQ(VinesOpenSession(nullptr, 1, 0, &s), 0);
        return s;
    }

    // The datagrams sent since the capture started.
    static const std::vector<lan::vines::Datagram>& Sent() { return lan::vines::Captured().sent; }
    static Bytes Dest(const lan::vines::Datagram& d) { return Bytes(d.destination, d.destination + 16); }
    // Requests (not locates) of a type among them.
    static std::vector<Bytes> Requests(uint16_t type) {
        std::vector<Bytes> out;
        for (const auto& d : Sent())
            if (d.destination[2] != 0xFF && d.bytes.size() >= 12 && d.bytes[10] == (type >> 8) && d.bytes[11] == (type & 0xFF))
                out.push_back(d.bytes);
        return out;
    }
    static size_t Locates(uint16_t serviceClass) {
        size_t n = 0;
        for (const auto& d : Sent())
            if (d.destination[2] == 0xFF && d.destination[9] == serviceClass) ++n;
        return n;
    }
    static Bytes Cat(std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // A request's bytes: zeros, version 1, the type, the body.
    static Bytes Request(uint16_t type, const Bytes& body) {
        return Cat({{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, uint8_t(type >> 8), uint8_t(type)}, body});
    }
    // The current login's number and key as they travel (big-endian).
    Bytes LoginBytes() {
        nlohmann::json state;
        EXPECT_TRUE(lan::ReadState(*lan::CurrentLan(), "vines", state));
        std::string id = std::to_string(state["stations"]["0027A1B08001"]["login"].get<uint32_t>());
        uint32_t n = state["logins"][id]["id"], k = state["logins"][id]["key"];
        Bytes b;
        for (uint32_t v : {n, k})
            for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
        return b;
    }
};
