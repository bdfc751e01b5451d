#pragma once
// A private LAN for the tests of the LAN and its clients: the standard test
// LAN in a temporary directory, and the runtime directory beside it (where the
// drive table lives).
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/net/lan.h"
#include "platform/testing/lan.h"
#include "platform/testing/tempdir.h"
#include "platform/workstation/workstation.h"

class LanTest : public ::testing::Test {
protected:
    kuvtest::TempDir tmp{"kuvlan"};
    std::string dir = tmp.path();
    kuvtest::Lan lan{dir + "/lan"};

    static constexpr const char* kNodeA = "00001B1234AB";
    static constexpr const char* kNodeB = "00001B0000BB";

    void SetUp() override {
        ::mkdir((dir + "/run").c_str(), 0700);
        ::mkdir((dir + "/data").c_str(), 0755);
        Save("XDG_RUNTIME_DIR", dir + "/run");
        Save("XDG_DATA_HOME", dir + "/data");
        lan::ForgetLan();
        lan::ClearFaults();
        lan::ResetCounters();
    }

    void TearDown() override {
        lan::ClearFaults();
        lan::ForgetLan();
        ws::ResetProfile();
        for (auto& [name, value] : saved) {
            if (value.first) ::setenv(name.c_str(), value.second.c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::pair<bool, std::string>> saved;
    void Save(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        if (!saved.count(name)) saved[name] = {old != nullptr, old ? old : ""};
        ::setenv(name, value.c_str(), 1);
    }
};
