#pragma once
// A NetWare workstation on the test LAN for the network-layer tests: the
// profile of a station logged in at start, and NetInit over it.
#include <string>

#include "netlib/netware/netware.h"
#include "netlib/tests/net_fixture.h"
#include "platform/net/net.h"
#include "platform/testing/lan.h"

class NetWareTest : public NetLanTest {
protected:
    std::string sys, vol1;

    static constexpr const char* kNodeA = "00001B1234AB";
    static constexpr const char* kNodeB = "00001B0000BB";

    void SetUp() override {
        NetLanTest::SetUp();
        sys = lan->Volume("fs1/sys");
        vol1 = lan->Volume("fs1/vol1");
    }

    // Becomes the workstation of that profile and runs NetInit there.
    int16_t Station(const std::string& node, const std::string& user, const std::string& server = "FS1",
                    const std::string& extra = "") {
        Become(lan->Profile(node, user, server, extra));
        return NetInit();
    }
};
