#pragma once
// A VINES workstation on the test LAN, driven through its interrupt (62h) as
// the client drives it: function 4 blocks, service calls, sockets and
// datagrams as literal bytes. The clock moves on a second at every reading,
// so that every wait ends at once.
#include <ctime>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/net/tests/lan_fixture.h"
#include "platform/net/vines.h"
#include "platform/testing/vines.h"

class VinesTest : public LanTest {
protected:
    using Bytes = std::vector<uint8_t>;
    static constexpr uint8_t kInt = 0x62;
    std::time_t clock = 1000000;
    uint16_t handle = 0;  // the registration

    // The StreetTalk and message services of SRV1, and SRV1's node.
    static constexpr uint8_t kStreetTalk[16] = {0x00, 0x03, 0x00, 0x27, 0xA1, 0xB0, 0x00, 0x01,
                                                0x00, 0x0F, 0, 0, 0, 0, 0, 0};
    static constexpr uint8_t kMessages[16] = {0x00, 0x03, 0x00, 0x27, 0xA1, 0xB0, 0x00, 0x01,
                                              0x00, 0x13, 0, 0, 0, 0, 0, 0};

    void SetUp() override {
        LanTest::SetUp();
        kuvtest::AddStreetTalk(lan);
        dos::ResetVectors();
        lan::vines::InstallInterrupt();
        lan::vines::ClearTrouble();
        dos::SetClock([this] { return clock++; });
    }
    void TearDown() override {
        lan::vines::ClearTrouble();
        dos::SetClock({});
        LanTest::TearDown();
    }

    // Becomes the workstation of that profile.
    void Workstation(const std::string& user = "ANN@SALES@ACME", const std::string& station = "8001",
                     const std::string& extra = "") {
        lan.Write();
        lan::ForgetLan();
        ws::LoadProfileText(kuvtest::VinesProfile(lan, user, station, "SRV1", extra));
        handle = 0;
    }

    uint16_t Function4(void* block) {
        dos::Regs r;
        r.ax = lan::vines::kFunctionRequest;
        r.ptr = block;
        dos::Int86(kInt, r);
        return r.ax;
    }

    // A service call with the registration (made first when there is none).
    uint16_t Service(uint16_t function, void* parameters, uint16_t value = 0) {
        if (!handle) handle = Register();
        lan::vines::ServiceBlock b{function, lan::vines::kSignature, 0, 0, value, parameters, handle};
        dos::Regs r;
        r.ax = lan::vines::kFunctionService;
        r.ptr = &b;
        dos::Int86(kInt, r);
        return b.result;
    }

    uint16_t Register() {
        lan::vines::ServiceBlock b{lan::vines::kServiceRegister, lan::vines::kSignature, 0, 0, 0,
                                   lan::vines::RegisterParameters(), 0};
        dos::Regs r;
        r.ax = lan::vines::kFunctionService;
        r.ptr = &b;
        dos::Int86(kInt, r);
        return r.ax == 0 ? b.handle : 0;
    }

    uint16_t OpenSocket(uint8_t address[16] = nullptr) {
        uint16_t h = 0;
        uint8_t own[16] = {};
        lan::vines::OpenSocketParameters p{0, 3, 1, 0xFFFF, 0, 0, &h, address ? address : own};
        EXPECT_EQ(Service(lan::vines::kServiceOpenSocket, &p), 0);
        return h;
    }

    uint16_t SendTo(uint16_t socket, const uint8_t to[16], Bytes bytes) {
        lan::vines::Ccb ccb{};
        ccb.length = uint16_t(bytes.size());
        ccb.socket = socket;
        std::memcpy(ccb.remote, to, 16);
        ccb.flags = to[2] == 0xFF ? 0 : 2;
        ccb.data = bytes.data();
        uint16_t rc = Service(lan::vines::kServiceSend, &ccb);
        return rc ? rc : ccb.result;
    }

    // One receive: its code (call or block), the bytes and the sender.
    uint16_t ReceiveOn(uint16_t socket, Bytes& out, uint8_t from[16] = nullptr, uint16_t size = 2000,
                       uint16_t wait = 100, uint16_t* length = nullptr) {
        out.assign(size, 0);
        lan::vines::Ccb ccb{};
        ccb.socket = socket;
        ccb.size = size;
        ccb.wait = wait;
        ccb.data = out.data();
        uint16_t rc = Service(lan::vines::kServiceReceive, &ccb);
        if (!rc) rc = ccb.result;
        if (length) *length = ccb.length;
        out.resize(rc == 0 ? ccb.length : 0);
        if (from) std::memcpy(from, ccb.remote, 16);
        return rc;
    }

    // A request: the header (zeros, version 1, the type) and the body.
    static Bytes Request(uint16_t type, const Bytes& body) {
        Bytes b = {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, uint8_t(type >> 8), uint8_t(type)};
        b.insert(b.end(), body.begin(), body.end());
        return b;
    }

    // Sends a request on a socket of its own and gives back what came.
    Bytes Ask(const uint8_t to[16], uint16_t type, const Bytes& body, uint16_t* code = nullptr) {
        uint16_t s = OpenSocket();
        Bytes reply;
        uint16_t rc = SendTo(s, to, Request(type, body));
        if (!rc) rc = ReceiveOn(s, reply);
        if (code) *code = rc;
        Service(lan::vines::kServiceCloseSocket, &s);
        return reply;
    }

    // The body of an open request with this station's credentials.
    Bytes Credentials() {
        uint8_t c[14] = {};
        lan::vines::DataRequest d{lan::vines::kRequestData, lan::vines::kDataCredentials, 14, c};
        EXPECT_EQ(Function4(&d), 0);
        auto le = [&](int at) { return uint32_t(c[at]) | uint32_t(c[at + 1]) << 8 | uint32_t(c[at + 2]) << 16 | uint32_t(c[at + 3]) << 24; };
        Bytes b(c, c + 6);
        for (uint32_t v : {le(6), le(10)})
            for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
        return b;
    }

    // Opens a session with the given id; its 4 bytes.
    Bytes Session(uint32_t id = 0x0A0B0C0D) {
        lan::vines::NextSessionId(id);
        Bytes r = Ask(kStreetTalk, 28, Credentials());
        EXPECT_EQ(r, (Bytes{0x00, 0x02, 0x00, 0x1C, uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)}));
        return Bytes{uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
    }

    static Bytes Cat(std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // Text bytes as they are (no length).
    static Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
};
