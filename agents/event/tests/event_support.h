#pragma once
// Shared by the event tests: a private server with a dataset holding file 21,
// the workstation's identity through the master environment, and the records.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "eventwriter/eventwriter.h"
#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/testing/sandbox.h"

namespace eventtest {

struct Identity {
    std::string user = "alice";
    std::string server = "FS1";
    std::string station = "WS01";
    std::string groups = "STAFF";
};

class EventSandbox {
public:
    EventSandbox() { SetIdentity(Identity{}); }

    recmgr::testing::Sandbox box;

    std::string Dataset() const { return box.Files() + "/EV.DSD"; }
    std::string FileOf(const char* digits) const { return box.Files() + "/EV____" + digits + ".B"; }

    // The identity the next programs see (and this process after NetInit).
    void SetIdentity(const Identity& id) {
        std::ofstream(box.Dir() + "/env") << "V_USER=" << id.user << "\nV_SERVER=" << id.server
                                          << "\nV_STATION=" << id.station << "\nV_GROUPS=" << id.groups
                                          << "\n";
        box.Profile("[dos]\nversion=6.22\nenvironment=" + box.Dir() + "/env\n");
        NetInit();
    }

    // Starts the server and makes file 21 of the dataset.
    void StartWithEventFile() {
        ASSERT_EQ(box.StartServer(), 0);
        auto r = box.Run({"kuvdb", "create", Dataset(), "21"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    // Waits (up to ten seconds) until no server process is left in the runtime
    // directory, so that the next one can start there.
    bool ServerGone() {
        for (int i = 0; i < 1000; ++i) {
            if (box.ServerPid() == 0) return true;
            recmgr::testing::Sandbox::Sleep(10);
        }
        return false;
    }

    // Every record of file 21 in key order (duplicates in the order they were added).
    std::vector<EventRecord> Records() {
        std::vector<EventRecord> out;
        uint8_t pos[128] = {};
        EXPECT_EQ(OpenDatasetFile(pos, Dataset().c_str(), EventFileNumber), 1);
        EventRecord buffer;
        BTRVScanAll(
            pos,
            [](void* record, uintptr_t user) -> int16_t {
                reinterpret_cast<std::vector<EventRecord>*>(user)->push_back(
                    *static_cast<EventRecord*>(record));
                return 1;
            },
            &buffer, sizeof buffer, reinterpret_cast<uintptr_t>(&out));
        CloseDatasetFile(pos);
        return out;
    }
};

// A field's text and the zero fill after it up to its width.
inline bool ZeroFilledText(const char* field, size_t width, const std::string& want) {
    if (want.size() >= width || std::memcmp(field, want.data(), want.size()) != 0) return false;
    for (size_t i = want.size(); i < width; ++i)
        if (field[i] != 0) return false;
    return true;
}

}  // namespace eventtest
