#pragma once
// A NetWare workstation on the test LAN for the network-layer tests: the
// profile of a station logged in at start, and NetInit over it.
#include <string>

#include "netlib/netware/netware.h"
#include "netlib/tests/net_fixture.h"
#include "platform/net/net.h"
#include "platform/testing/lan.h"

class NetWareTest : public NetTest {
protected:
    std::string sys, vol1;
    kuvtest::Lan* lan = nullptr;

    static constexpr const char* kNodeA = "00001B1234AB";
    static constexpr const char* kNodeB = "00001B0000BB";

    void SetUp() override {
        NetTest::SetUp();
        lan = new kuvtest::Lan(dir + "/lan");
        sys = lan->Volume("fs1/sys");
        vol1 = lan->Volume("fs1/vol1");
        lan::ForgetLan();
        lan::ClearFaults();
        lan::ResetCounters();
    }
    void TearDown() override {
        lan::ClearFaults();
        lan::ForgetLan();
        delete lan;
        NetTest::TearDown();
    }

    // Becomes the workstation of that profile and runs NetInit there.
    int16_t Station(const std::string& node, const std::string& user, const std::string& server = "FS1",
                    const std::string& extra = "") {
        lan->Write();
        lan::ForgetLan();  // read as a new program would
        Profile(lan->Profile(node, user, server, extra));
        return NetInit();
    }

    // Changes the current directory of a drive (interrupt 21h, 3Bh).
    bool Chdir(const std::string& path) {
        char text[160];
        std::snprintf(text, sizeof text, "%s", path.c_str());
        dos::Regs r;
        r.ax = 0x3B00;
        r.ptr = text;
        dos::Int86(0x21, r);
        return !r.carry;
    }

    std::string Mapping(const char* device) {
        char out[260] = "#";
        return NetGetDriveMapping(device, out, int16_t(sizeof out)) ? out : (out[0] ? "(0, out kept)" : "");
    }
};
