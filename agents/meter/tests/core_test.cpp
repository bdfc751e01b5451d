// The metering core in-process against the real server, with deletes that the
// record manager refuses: no copy is given back, or audited, for a record that
// is still there; with a user record that another program adds at the same moment;
// and with locks that the core's waits meet.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>

#include "agents/meter/meter.h"
#include "dataset/dataset.h"
#include "meter_world.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/testing/sandbox.h"

namespace {

using meter_test::Hex;
using meter_test::InUse;
using meter_test::Program;

int16_t RefuseDeletes(int16_t op, void* pos, void* data, uint16_t* len, void* key, int8_t keyNumber) {
    if (op == 4) return 80;  // a conflict the record manager reports
    return BTRV(op, pos, data, len, key, keyNumber);
}

class MeterCore : public testing::Test {
protected:
    void SetUp() override {
        std::ofstream(box_.Dir() + "/env") << "V_USER=alice\nV_SERVER=FS1\nV_STATION=WS01\n";
        box_.Profile("[dos]\nenvironment=" + box_.Dir() + "/env\n");
        ASSERT_EQ(box_.StartServer(), 0);
        dataset_ = box_.Files() + "/MTR.DSD";
        ASSERT_EQ(box_.Run({"kuvdb", "create", dataset_, "12", "13", "14", "16", "17", "19"}).exitCode, 0);
        ASSERT_EQ(NetInit(), 1);
        gMeter = MeterState{};
    }
    void TearDown() override { SetMeterFrontEnd(nullptr); }

    template <class Record>
    void Insert(int16_t file, const Record& r) {
        auto run = box_.Run({"kuvdb", "insert", "--hex", dataset_, std::to_string(file)}, Hex(&r, sizeof r) + "\n");
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    size_t Count(int16_t file) {
        std::string out = box_.Run({"kuvdb", "dump", "--hex", dataset_, std::to_string(file)}).out;
        return size_t(std::count(out.begin(), out.end(), '\n'));
    }
    // Copies in use and free copies of program 1.
    std::pair<int, int> Counters() {
        std::string out = box_.Run({"kuvdb", "dump", "--hex", dataset_, "13"}).out;
        auto bytes = meter_test::Unhex(out.substr(0, out.find('\n')));
        ApplicationRecord a;
        std::memcpy(&a, bytes.data(), sizeof a);
        return {a.inUse, a.freeCopies};
    }

    recmgr::testing::Sandbox box_;
    std::string dataset_;
};

TEST_F(MeterCore, RefusedDeleteGivesNothingBack) {
    Insert(kApplicationFile, Program(1, "WP", 0, 5));
    ASSERT_EQ(FindUserRecord(dataset_.c_str()), 1);
    char code[64] = {};
    ASSERT_EQ(MeterCheckAvailable("WP", dataset_.c_str(), code), 1);
    EXPECT_EQ(gMeter.applicationId, 1u);
    ASSERT_EQ(WriteLogin(gMeter.applicationId, dataset_.c_str(), code, kLoginTypeInUse), 1);
    Insert(kLoginFile, InUse(gMeter.userNumber, 1, "WS02", 1000));
    ASSERT_EQ(Counters(), std::make_pair(1, 4));

    MeterFrontEnd refusing = kCommandLineFrontEnd;
    refusing.call = &RefuseDeletes;
    SetMeterFrontEnd(&refusing);
    EXPECT_EQ(Logout("WP", dataset_.c_str()), 0);
    EXPECT_EQ(ResetLogins(kResetAll, dataset_.c_str()), 1);  // the walk ends; nothing was removed
    EXPECT_EQ(Count(kLoginFile), 2u);
    EXPECT_EQ(Counters(), std::make_pair(1, 4));
    EXPECT_EQ(Count(kAuditFile), 0u);

    // Once deletes go through, each record gives its copy back once.
    SetMeterFrontEnd(nullptr);
    EXPECT_EQ(Logout("WP", dataset_.c_str()), 1);
    EXPECT_EQ(ResetLogins(kResetAll, dataset_.c_str()), 1);
    EXPECT_EQ(Count(kLoginFile), 0u);
    EXPECT_EQ(Counters(), std::make_pair(0, 6));  // the record inserted by hand was never counted
    EXPECT_EQ(Count(kAuditFile), 2u);
}

TEST_F(MeterCore, UserAddedByAnotherProgramAtTheSameMomentIsTheOneKept) {
    // Right before this program's insert of alice's record, another program adds hers.
    static decltype(this) self;
    static bool added;
    self = this;
    added = false;
    MeterFrontEnd racing = kCommandLineFrontEnd;
    racing.call = [](int16_t op, void* pos, void* data, uint16_t* len, void* key, int8_t keyNumber) -> int16_t {
        if (op == 2 && *len == sizeof(UserRecord) && !added) {
            added = true;
            self->Insert(kUserFile, meter_test::User(0, "alice", "FS1"));
        }
        return BTRV(op, pos, data, len, key, keyNumber);
    };
    SetMeterFrontEnd(&racing);
    Insert(kApplicationFile, Program(1, "WP", 0, 5));
    ASSERT_EQ(FindUserRecord(dataset_.c_str()), 1);
    ASSERT_TRUE(added);
    EXPECT_EQ(gMeter.userNumber, 1u);
    EXPECT_EQ(Count(kUserFile), 1u);  // this program's record was taken back
    // The saved position is that of the record kept: the in-use record carries its number.
    char code[64] = {};
    ASSERT_EQ(MeterCheckAvailable("WP", dataset_.c_str(), code), 1);
    ASSERT_EQ(WriteLogin(gMeter.applicationId, dataset_.c_str(), code, kLoginTypeInUse), 1);
    std::string out = box_.Run({"kuvdb", "dump", "--hex", dataset_, std::to_string(kLoginFile)}).out;
    EXPECT_EQ(out.substr(0, 8), "01000000");
    // The next find takes the same record and adds none.
    ASSERT_EQ(FindUserRecord(dataset_.c_str()), 1);
    EXPECT_EQ(gMeter.userNumber, 1u);
    EXPECT_EQ(Count(kUserFile), 1u);
}

TEST_F(MeterCore, LockFailuresReachTheFrontEnd) {
    static std::vector<std::string> lines;
    lines.clear();
    MeterFrontEnd recording = kCommandLineFrontEnd;
    recording.lockFailure = [](const char* line) { lines.push_back(line); };
    recording.call = [](int16_t op, void* pos, void* data, uint16_t* len, void* key, int8_t keyNumber) -> int16_t {
        if (op == 0) return 85;         // every open finds the file locked
        return BTRV(op, pos, data, len, key, keyNumber);
    };
    SetMeterFrontEnd(&recording);
    int start = 0;
    dos::SetClock([&start] { return std::time_t(1000 + start++ / 3); });  // the wait ends after 15 tries
    uint8_t pos[128] = {};
    EXPECT_EQ(BTRVOpenWait(pos, "D:\\MTR___0C.B", 0), 85);
    dos::SetClock(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Record Lock Failure in BTRVOpenWait \nD:\\MTR___0C.B.\n");
    EXPECT_GE(start, 15);
    EXPECT_LE(start, 17);
}

// The core's open wait reads the clock after the open: a first open that takes
// the whole wait is not tried again.
TEST_F(MeterCore, OpenWaitReadsTheClockAfterEachLockedOpen) {
    static std::time_t now;
    static int opens;
    now = 1000;
    opens = 0;
    MeterFrontEnd slow = kCommandLineFrontEnd;
    slow.lockFailure = [](const char*) {};
    slow.call = [](int16_t op, void*, void*, uint16_t*, void*, int8_t) -> int16_t {
        if (op != 0) return 1;
        ++opens;
        now += LockWaitSeconds;
        return 85;
    };
    SetMeterFrontEnd(&slow);
    dos::SetClock([] { return now; });
    uint8_t pos[128] = {};
    EXPECT_EQ(BTRVOpenWait(pos, "D:\\MTR___0C.B", 0), 85);
    dos::SetClock(nullptr);
    EXPECT_EQ(opens, 1);
}

// A locked re-read of the user's record by its position goes on naming that
// position, whatever a refused attempt left in the buffer.
TEST_F(MeterCore, LockedGetDirectKeepsItsPositionAcrossAttempts) {
    static int refused;
    refused = 0;
    MeterFrontEnd locked = kCommandLineFrontEnd;
    locked.lockFailure = [](const char*) { ADD_FAILURE() << "the wait ran out"; };
    locked.call = [](int16_t op, void* pos, void* data, uint16_t* len, void* key, int8_t keyNumber) -> int16_t {
        if (op == 223 && refused < 3) {
            ++refused;
            std::memset(data, 0x5A, *len);
            return 84;
        }
        return BTRV(op, pos, data, len, key, keyNumber);
    };
    Insert(kUserFile, meter_test::User(0, "bob", "FS1"));
    Insert(kApplicationFile, Program(1, "WP", 0, 5));
    ASSERT_EQ(FindUserRecord(dataset_.c_str()), 1);
    ASSERT_EQ(gMeter.userNumber, 2u);
    SetMeterFrontEnd(&locked);
    ASSERT_EQ(WriteLogin(1, dataset_.c_str(), "", kLoginTypeInUse), 1);
    EXPECT_EQ(refused, 3);
    std::string out = box_.Run({"kuvdb", "dump", "--hex", dataset_, std::to_string(kLoginFile)}).out;
    EXPECT_EQ(out.substr(0, 8), "02000000");
}

}  // namespace
