#pragma once
// A private workstation for the network-layer tests: its own runtime and data
// directories, a profile given as text, a master environment in a store file,
// and the current directory in a temporary folder (where SYSTEM.INI is looked for).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/net/net.h"
#include "platform/testing/lan.h"
#include "platform/workstation/workstation.h"

class NetTest : public ::testing::Test {
protected:
    std::string dir;
    std::string store;
    std::string oldCwd;
    std::map<std::string, std::string> master;
    NetFill savedFills[NET_NDS + 1] = {};

    void SetUp() override {
        char tmpl[] = "/tmp/kuvnetXXXXXX";
        dir = ::mkdtemp(tmpl);
        store = dir + "/master.env";
        ::mkdir((dir + "/run").c_str(), 0700);
        ::mkdir((dir + "/data").c_str(), 0755);
        ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        ::unsetenv("V_MONITOR");
        ::unsetenv("V_NETWORK");
        char cwd[4096];
        oldCwd = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        EXPECT_EQ(::chdir(dir.c_str()), 0);
        for (NetType t = 0; t <= NET_NDS; ++t) savedFills[t] = NetGetFill(t);
        WriteStore();
        Profile("");
        dos::ResetVectors();
        dos::SetPortScript({});
        dos::StoreArena();
        ResetMasterEnvironment();
        ResetHardwareDetection();
    }

    void TearDown() override {
        for (NetType t = 0; t <= NET_NDS; ++t) NetSetFill(t, savedFills[t]);
        dos::ResetVectors();
        dos::SetPortScript({});
        ws::ResetProfile();
        dos::StoreArena();
        ResetMasterEnvironment();
        ResetHardwareDetection();
        ::unsetenv("V_MONITOR");
        ::unsetenv("V_NETWORK");
        EXPECT_EQ(::chdir(oldCwd.c_str()), 0);
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    // The profile: the given sections after the master-environment store.
    void Profile(const std::string& text) {
        ws::LoadProfileText("[dos]\nenvironment=" + store + "\n" + text);
    }

    // Sets (or, with nullptr, removes) a master-environment variable.
    void Master(const std::string& name, const char* value) {
        if (value) master[name] = value;
        else master.erase(name);
        WriteStore();
    }

    void WriteStore() {
        std::ofstream out(store, std::ios::binary | std::ios::trunc);
        for (const auto& [name, value] : master) out << name << "=" << value << "\n";
    }

    void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
};

// A workstation on the test LAN: the description in dir/lan, the LAN's faults
// and counters cleared around each test, and the drive calls the back-ends' tests share.
class NetLanTest : public NetTest {
protected:
    kuvtest::Lan* lan = nullptr;

    void SetUp() override {
        NetTest::SetUp();
        lan = new kuvtest::Lan(dir + "/lan");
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

    // Writes the description and becomes the workstation of these network
    // sections, reading both as a new program would.
    void Become(const std::string& network) {
        lan->Write();
        lan::ForgetLan();
        Profile(network);
    }

    // Changes the current directory of a drive (interrupt 21h, 3Bh).
    static bool Chdir(const std::string& path) {
        char text[160];
        std::snprintf(text, sizeof text, "%s", path.c_str());
        dos::Regs r;
        r.ax = 0x3B00;
        r.ptr = text;
        dos::Int86(0x21, r);
        return !r.carry;
    }

    // The network name NetGetDriveMapping gives, "" when it answers 0.
    static std::string Mapping(const char* device) {
        char out[260] = "#";
        return NetGetDriveMapping(device, out, int16_t(sizeof out)) ? out : (out[0] ? "(0, out kept)" : "");
    }
};
