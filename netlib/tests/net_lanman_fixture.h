#pragma once
// A LAN Manager workstation on the test LAN for the network-layer tests: the
// standard domain, the profile of a workstation logged on, and NetInit over it.
#include <string>
#include <vector>

#include "netlib/lanman/lanman.h"
#include "netlib/tests/net_fixture.h"
#include "platform/net/net.h"
#include "platform/testing/lanman.h"

class LanManTest : public NetLanTest {
protected:
    std::string apps;  // the host directory of \\SRV1\APPS

    void SetUp() override {
        NetLanTest::SetUp();
        kuvtest::AddLanManDomain(*lan);
        apps = kuvtest::LanManShare(*lan, "srv1/apps");
    }

    // Becomes the workstation of that profile and runs NetInit there.
    int16_t Station(const std::string& computer, const std::string& user, const std::string& server = "SRV1",
                    const std::string& extra = "") {
        Become(kuvtest::LanManProfile(*lan, computer, user, server, extra));
        return NetInit();
    }

    // Calls of the LAN Manager client made since the counters were reset.
    static long ClientCalls() {
        long n = 0;
        for (const char* c : {"LanManGetWkstaInfo", "LanManGetUserGroups", "LanManEnumServers", "LanManEnumGroups",
                              "LanManGetGroupUsers", "LanManEnumUsers", "LanManEnumLogons", "LanManEnumShares",
                              "LanManAddUse", "LanManSendMessage", "LanManGetServerInfo", "LanManGetGroupInfo",
                              "LanManGetUserInfo", "LanManCheckPassword", "LanManBufferAlloc"})
            n += lan::CallCount(c);
        return n;
    }

    // The names of a members list.
    static std::vector<std::string> Split(const char* out, size_t size) {
        std::vector<std::string> names;
        for (size_t i = 0; i < size && out[i];) {
            size_t len = ::strnlen(out + i, size - i);
            if (i + len >= size) break;
            names.emplace_back(out + i, len);
            i += len + 1;
        }
        return names;
    }
};
