#pragma once
// A directory workstation on the test LAN for the network-layer tests: the
// standard directory tree, a profile authenticated to it, NetInit there, and
// the counters of what the directory client holds open.
#include <string>
#include <vector>

#include "netlib/netware/nds.h"
#include "netlib/tests/net_netware_fixture.h"
#include "platform/testing/ndslan.h"

// What an enumeration reported.
struct NdsReported {
    std::string name;
    std::string baseClass;  // "(null)" when none was passed
    int16_t kind;
    bool operator==(const NdsReported&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const NdsReported& r) {
    return o << "{" << r.name << ", " << r.baseClass << ", " << r.kind << "}";
}

class NdsBackendTest : public NetWareTest {
protected:
    void SetUp() override {
        NetWareTest::SetUp();
        kuvtest::AddDirectory(*lan);
    }
    void TearDown() override {
        lan::nds::SplitNextReply(-1, 0);
        NetWareTest::TearDown();
    }

    // Becomes the directory workstation authenticated as user and runs NetInit there.
    int16_t DirectoryStation(const std::string& node, const std::string& user, const std::string& server = "FS1",
                             const std::string& extra = "") {
        Become(kuvtest::DirectoryProfile(*lan, node, user, server, extra));
        return NetInit();
    }

    // Open contexts, buffers and filters of the directory client, and the
    // shared context's references: all 0 between operations.
    static std::vector<long> Held() {
        return {lan::Counter("nds-contexts"), lan::Counter("nds-buffers"), lan::Counter("nds-filters"),
                long(nds::NdsGetReferenceCount())};
    }
    static std::vector<long> None() { return {0, 0, 0, 0}; }

    static std::string LastName() { return nds::NdsGetLastError().name; }
    static int32_t LastCode() { return nds::NdsGetLastErrorCode(); }
    static void ClearLastError() { nds::NdsSetLastError("", 0); }

    using Reported = NdsReported;
    static int16_t Collect(const char* name, const char* baseClass, int16_t kind, void* userData) {
        static_cast<std::vector<Reported>*>(userData)->push_back({name, baseClass ? baseClass : "(null)", kind});
        return 0;  // the answer is not consulted
    }
    static std::vector<std::string> Names(const std::vector<Reported>& r) {
        std::vector<std::string> out;
        for (const Reported& x : r) out.push_back(x.name);
        return out;
    }
    std::vector<Reported> Enumerate(int16_t kind, int16_t options, ObjectScope scope, int16_t want = 1) {
        std::vector<Reported> out;
        EXPECT_EQ(nds::EnumNetObjects(kind, options, &scope, Collect, &out), want) << kind << "/" << options;
        return out;
    }
};
