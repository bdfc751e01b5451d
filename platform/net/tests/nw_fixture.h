#pragma once
// Workstations on the test LAN, one at a time, through their profiles, and
// their NetWare client.
#include <utility>

#include "platform/net/net.h"
#include "platform/net/tests/lan_fixture.h"

class NwTest : public LanTest {
protected:
    // Becomes the workstation of that profile and starts its client.
    uint16_t Workstation(const std::string& node, const std::string& user, const std::string& server = "FS1",
                         const std::string& extra = "") {
        lan.Write();
        lan::ForgetLan();  // read as a new program would
        ws::LoadProfileText(lan.Profile(node, user, server, extra));
        return NwClientStartup();
    }

    // The client's start-up with the error stream it printed.
    std::pair<uint16_t, std::string> StartupSays() {
        testing::internal::CaptureStderr();
        uint16_t code = NwClientStartup();
        return {code, testing::internal::GetCapturedStderr()};
    }

    uint16_t Default() {
        uint16_t conn = 0;
        EXPECT_EQ(NWGetDefaultConnectionID(&conn), 0);
        return conn;
    }

};
