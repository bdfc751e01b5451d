// The file layer against the real record-manager server.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dataset/tests/filelayer_fixture.h"

using namespace fltest;

namespace {

// Record of the test files: a 4-byte key 0 with duplicates, a 4-byte unique key 1
// (the insertion number), and a note.
#pragma pack(push, 1)
struct Rec {
    char key[4];
    char seq[4];
    char note[8];
};
#pragma pack(pop)
static_assert(sizeof(Rec) == 16);

Rec MakeRec(const char* key, int seq) {
    Rec r{};
    std::memcpy(r.key, key, 4);
    char s[8];
    std::snprintf(s, sizeof s, "%04d", seq);
    std::memcpy(r.seq, s, 4);
    std::memcpy(r.note, "note", 4);
    return r;
}

std::string Label(const Rec& r) { return std::string(r.key, 4) + "/" + std::string(r.seq, 4); }

const std::vector<uint8_t> kDupSpec = Spec(sizeof(Rec), {{1, 4, 0x01}, {5, 4, 0}});
constexpr const char* kDataset = "C:\\MTR.DSD";
constexpr const char* kFile21 = "C:\\MTR___0L.B";

// Insertion order differs from key order; key 0 holds duplicates.
const char* const kKeys[] = {"bbbb", "aaaa", "cccc", "aaaa", "bbbb", "aaaa", "dddd"};

struct Visits {
    std::vector<std::string> seen;
    int16_t answer = 1;
};

int16_t Record(void* record, uintptr_t user) {
    auto* v = reinterpret_cast<Visits*>(user);
    v->seen.push_back(Label(*static_cast<Rec*>(record)));
    return v->answer;
}

class FileLayerServer : public RecordManagerTest {
protected:
    // Creates file 21 of the dataset with the test records; leaves it open in block.
    void MakeFile(size_t count = std::size(kKeys)) {
        ASSERT_EQ(CreateDatasetFile(kDupSpec.data(), uint16_t(kDupSpec.size()), kDataset, 21), 1);
        ASSERT_EQ(OpenDatasetFile(block, kDataset, 21), 1);
        for (size_t i = 0; i < count; ++i) {
            Rec r = MakeRec(kKeys[i], int(i + 1));
            ASSERT_EQ(BTRVInsert(block, &r, sizeof r), 1) << BTRVLastStatus();
        }
    }
    uint8_t block[128] = {};
};

// ---- Lock waits against a second session ---------------------------------------------

TEST_F(FileLayerServer, OpenOfAFileLockedForTwoSecondsSucceedsRightAfterTheRelease) {
    MakeFile();
    ASSERT_EQ(CloseDatasetFile(block), 1);
    Holder& h = Hold("file", kFile21, "", 2000);
    ASSERT_TRUE(WaitHeld(h));
    double start = MonotonicSeconds();
    EXPECT_EQ(OpenDatasetFile(block, kDataset, 21), 1) << BTRVLastStatus();
    double opened = MonotonicSeconds();
    Release rel = ReleaseTime(h);
    ASSERT_GT(rel.begun, 0);
    EXPECT_GT(opened, rel.begun);          // never while the other session held it
    EXPECT_LT(opened - rel.done, 0.5);     // the first attempt after the release
    EXPECT_GT(opened - start, 1.5);
    EXPECT_EQ(BTRVRecordCount(block), std::size(kKeys));
}

// Runs the clock whole seconds behind a scripted instant: the first attempt falls at
// fraction of its clock second.
void SetClockAtFraction(double fraction) {
    static double origin;
    static double frac;
    origin = MonotonicSeconds();
    frac = fraction;
    dos::SetClock([] { return std::time_t(1000 + std::floor(MonotonicSeconds() - origin + frac)); });
}

TEST_F(FileLayerServer, OpenOfAFileThatStaysLockedGivesUpOnTheWholeSecondRule) {
    MakeFile();
    ASSERT_EQ(CloseDatasetFile(block), 1);
    Holder& h = Hold("file", kFile21, "", 60000);
    ASSERT_TRUE(WaitHeld(h));
    struct {
        double fraction;
        double giveUp;  // seconds after the first attempt
    } cases[] = {{0.0, 5.0}, {0.95, 4.05}};
    for (const auto& c : cases) {
        SetClockAtFraction(c.fraction);
        double start = MonotonicSeconds();
        EXPECT_EQ(OpenDatasetFile(block, kDataset, 21), 0);
        double elapsed = MonotonicSeconds() - start;
        EXPECT_GE(elapsed, c.giveUp - 0.01) << c.fraction;
        EXPECT_LT(elapsed, c.giveUp + 0.5) << c.fraction;
        EXPECT_EQ(BTRVLastStatus(), 85);
        EXPECT_STREQ(BTRVLastOpName(), "open");
    }
    // On the system clock the wait lasts between four and five seconds.
    dos::SetClock({});
    double start = MonotonicSeconds();
    EXPECT_EQ(OpenDatasetFile(block, kDataset, 21), 0);
    double elapsed = MonotonicSeconds() - start;
    EXPECT_GT(elapsed, 4.0 - 0.01);
    EXPECT_LT(elapsed, 5.5);
    ::testing::internal::CaptureStderr();
    ReportBtrieveError(kFile21);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "85 error during open on C:\\MTR___0L.B\n");
}

TEST_F(FileLayerServer, OnlyLockedReadsWaitForARecordLock) {
    MakeFile();
    Holder& h = Hold("record", kFile21, "cccc", 2000);
    ASSERT_TRUE(WaitHeld(h));
    Rec r{};
    char key[256] = "cccc";
    // An unlocked read goes ahead; the writes are refused at once with 84.
    EXPECT_EQ(BTRVGetEqual(block, key, &r, sizeof r), 1);
    double start = MonotonicSeconds();
    std::memcpy(r.note, "changed", 7);
    EXPECT_EQ(BTRVUpdate(block, &r, sizeof r), 0);
    EXPECT_EQ(BTRVLastStatus(), 84);
    EXPECT_STREQ(BTRVLastOpName(), "update");
    EXPECT_EQ(BTRVDelete(block), 0);
    EXPECT_EQ(BTRVLastStatus(), 84);
    EXPECT_LT(MonotonicSeconds() - start, 0.5);

    // The locked read waits for the release and then takes the lock.
    uint16_t len = sizeof r;
    std::strcpy(key, "cccc");
    EXPECT_EQ(BTRVLockWait(5, block, &r, &len, key, 0), 0);
    double locked = MonotonicSeconds();
    Release rel = ReleaseTime(h);
    ASSERT_GT(rel.begun, 0);
    EXPECT_GT(locked, rel.begun);
    EXPECT_LT(locked - rel.done, 0.5);
    EXPECT_EQ(len, sizeof r);
    EXPECT_EQ(Label(r), "cccc/0003");
    // Still recorded: the delete's 84, not the locked read.
    EXPECT_EQ(BTRVLastStatus(), 84);
    EXPECT_EQ(BTRVUpdate(block, &r, sizeof r), 1);
}

TEST_F(FileLayerServer, LockedScanWaitsForALockedRecord) {
    MakeFile();
    Holder& h = Hold("record", kFile21, "cccc", 1500);
    ASSERT_TRUE(WaitHeld(h));
    Visits v;
    Rec r{};
    EXPECT_EQ(BTRVScanAllLocked(block, &Record, &r, sizeof r, reinterpret_cast<uintptr_t>(&v)), 1);
    double done = MonotonicSeconds();
    Release rel = ReleaseTime(h);
    ASSERT_GT(rel.begun, 0);
    EXPECT_GT(done, rel.begun);
    EXPECT_EQ(v.seen.size(), std::size(kKeys));
}

// ---- Opens -------------------------------------------------------------------------

TEST_F(FileLayerServer, MissingFileFailsAndNothingIsCreated) {
    EXPECT_EQ(OpenDatasetFile(block, kDataset, 21), 0);
    EXPECT_EQ(OpenDatasetFileReadOnly(block, kDataset, 21, "B"), 0);
    EXPECT_EQ(OpenDatasetFileExt(block, kDataset, 21, "BH"), 0);
    EXPECT_TRUE(std::filesystem::is_empty(box.Files()));
    // No record-manager call was made for it.
    EXPECT_EQ(BTRVLastStatus(), 0);
}

TEST_F(FileLayerServer, ReadOnlyOpenRefusesWrites) {
    MakeFile();
    ASSERT_EQ(CloseDatasetFile(block), 1);
    ASSERT_EQ(OpenDatasetFileReadOnly(block, kDataset, 21, "B"), 1) << BTRVLastStatus();
    EXPECT_EQ(BTRVRecordCount(block), std::size(kKeys));
    Rec r = MakeRec("eeee", 99);
    EXPECT_EQ(BTRVInsert(block, &r, sizeof r), 0);
    EXPECT_EQ(BTRVLastStatus(), 46);
    EXPECT_EQ(CloseDatasetFile(block), 1);
}

TEST_F(FileLayerServer, OpenForWritingFailsTheAccessTestOnAReadOnlyFile) {
    MakeFile();
    ASSERT_EQ(CloseDatasetFile(block), 1);
    ASSERT_EQ(::chmod(Host("MTR___0L.B").c_str(), 0444), 0);
    EXPECT_EQ(OpenDatasetFile(block, kDataset, 21), 0);
    EXPECT_STREQ(BTRVLastOpName(), "close");  // no open reached the record manager
}

TEST_F(FileLayerServer, ModeIsReadOnceFromKuvIni) {
    MakeFile();
    ASSERT_EQ(CloseDatasetFile(block), 1);
    ResetDatasetLayer();  // as at the start of a program
    ASSERT_EQ(::chdir(box.Dir().c_str()), 0);
    std::ofstream(box.Dir() + "/kuv.ini") << "[Btrieve]\nmode=Server\n";
    ASSERT_EQ(OpenDatasetFile(block, kDataset, 21), 1);
    EXPECT_EQ(DatasetOpenMode, -1);
    ASSERT_EQ(CloseDatasetFile(block), 1);
    std::ofstream(box.Dir() + "/kuv.ini") << "[btrieve]\nmode=local\n";
    ASSERT_EQ(OpenDatasetFile(block, kDataset, 21), 1);
    EXPECT_EQ(DatasetOpenMode, -1);
    ASSERT_EQ(CloseDatasetFile(block), 1);
    // A new program would read the changed setting.
    ResetDatasetLayer();
    ASSERT_EQ(OpenDatasetFile(block, kDataset, 21), 1);
    EXPECT_EQ(DatasetOpenMode, 1);
}

TEST_F(FileLayerServer, FailedOpenIsReportedAsTheOpen) {
    ::testing::internal::CaptureStderr();
    ReportBtrieveError(kFile21);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "0 error during open on C:\\MTR___0L.B\n");
    MakeFile();
    Rec r{};
    char key[256] = "zzzz";
    EXPECT_EQ(BTRVGetEqual(block, key, &r, sizeof r), 0);
    ::testing::internal::CaptureStderr();
    ReportBtrieveError(kFile21);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "4 error during getequal on C:\\MTR___0L.B\n");
    ASSERT_EQ(CloseDatasetFile(block), 1);

    // A file that is not a record-manager file: the report names the open, not the call before.
    std::ofstream(Host("MTR___0C.B")) << "not a dataset file";
    EXPECT_EQ(OpenDatasetFile(block, kDataset, 12), 0);
    EXPECT_STREQ(BTRVLastOpName(), "open");
    EXPECT_EQ(BTRVLastStatus(), 30);
    ::testing::internal::CaptureStderr();
    ReportBtrieveError("C:\\MTR___0C.B");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "30 error during open on C:\\MTR___0C.B\n");
}

// ---- Create and delete ------------------------------------------------------------------

TEST_F(FileLayerServer, CreateReplacesAnExistingFileAndDeleteRemovesIt) {
    MakeFile();
    ASSERT_EQ(CloseDatasetFile(block), 1);
    ASSERT_EQ(CreateDatasetFile(kDupSpec.data(), uint16_t(kDupSpec.size()), kDataset, 21), 1);
    ASSERT_EQ(OpenDatasetFile(block, kDataset, 21), 1);
    EXPECT_EQ(BTRVRecordCount(block), 0u);
    EXPECT_EQ(BTRVLastStatus(), 0);
    ASSERT_EQ(CloseDatasetFile(block), 1);

    // A refused specification (page size not allowed) fails the create.
    std::vector<uint8_t> bad = kDupSpec;
    Put16(bad, 2, 1000);
    EXPECT_EQ(CreateDatasetFileExt(bad.data(), uint16_t(bad.size()), kDataset, 21, "X"), 0);
    EXPECT_STREQ(BTRVLastOpName(), "create");
    EXPECT_NE(BTRVLastStatus(), 0);

    EXPECT_EQ(DeleteDatasetFile(kDataset, 21), 1);
    EXPECT_FALSE(std::filesystem::exists(Host("MTR___0L.B")));
    EXPECT_EQ(DeleteDatasetFile(kDataset, 21), 1);           // already gone
    EXPECT_EQ(DeleteDatasetFile("C:\\TOOLONG.DSD", 21), 1);  // no name at all
}

// ---- Record calls -------------------------------------------------------------------------

TEST_F(FileLayerServer, RecordCallsRoundTrip) {
    MakeFile();
    Rec r{};
    char key[256] = "cccc";
    ASSERT_EQ(BTRVGetEqual(block, key, &r, sizeof r), 1);
    EXPECT_EQ(Label(r), "cccc/0003");
    uint32_t pos = BTRVGetPosition(block);
    EXPECT_EQ(BTRVLastStatus(), 0);

    std::memcpy(r.note, "updated", 7);
    ASSERT_EQ(BTRVUpdate(block, &r, sizeof r), 1);
    EXPECT_EQ(Label(r), "cccc/0003");
    Rec d{};
    ASSERT_EQ(BTRVGetDirect(block, pos, &d, sizeof d), 1);
    EXPECT_EQ(std::string(d.note, 7), "updated");

    std::strcpy(key, "0005");
    ASSERT_EQ(BTRVGetLessThan(block, key, 1, &d, sizeof d), 1);
    EXPECT_EQ(Label(d), "aaaa/0004");
    EXPECT_EQ(std::string(key, 4), "0004");  // the found key comes back

    ASSERT_EQ(BTRVDelete(block), 1);
    EXPECT_EQ(BTRVRecordCount(block), std::size(kKeys) - 1);
    std::strcpy(key, "0004");
    EXPECT_EQ(BTRVGetEqual(block, key, &d, sizeof d), 0);  // key 0 holds no "0004"
    EXPECT_EQ(BTRVLastStatus(), 4);
    EXPECT_EQ(CloseDatasetFile(block), 1);
    EXPECT_EQ(CloseDatasetFile(block), 0);
    EXPECT_STREQ(BTRVLastOpName(), "close");
}

// ---- Scans -----------------------------------------------------------------------------

TEST_F(FileLayerServer, ScansOfAnEmptyFileCallNothing) {
    MakeFile(0);
    Rec r{};
    Visits v;
    auto u = reinterpret_cast<uintptr_t>(&v);
    EXPECT_EQ(BTRVScanAll(block, &Record, &r, sizeof r, u), 1);
    EXPECT_EQ(BTRVScanAllLocked(block, &Record, &r, sizeof r, u), 1);
    EXPECT_EQ(BTRVScan(block, &Record, &r, sizeof r, 1, u), 1);
    EXPECT_EQ(BTRVStepAll(block, &Record, &r, sizeof r, u), 1);
    EXPECT_EQ(BTRVScanRange(block, &Record, "aa", 2, &r, sizeof r, u), 1);
    EXPECT_EQ(BTRVScanRangeLocked(block, &Record, "", 0, &r, sizeof r, u), 1);
    EXPECT_TRUE(v.seen.empty());
}

using FullScan = int16_t (*)(void* block, Visits* v, Rec* r);

struct FullScanCase {
    const char* name;
    FullScan scan;
    std::vector<std::string> order;  // the records as the walk meets them
};

const std::vector<std::string> kKeyOrder = {"aaaa/0002", "aaaa/0004", "aaaa/0006", "bbbb/0001",
                                            "bbbb/0005", "cccc/0003", "dddd/0007"};
const std::vector<std::string> kInsertOrder = {"bbbb/0001", "aaaa/0002", "cccc/0003", "aaaa/0004",
                                               "bbbb/0005", "aaaa/0006", "dddd/0007"};

class FullScans : public FileLayerServer, public ::testing::WithParamInterface<FullScanCase> {};

TEST_P(FullScans, DeleteEveryRecordOnceInOrder) {
    MakeFile();
    Visits v;
    v.answer = -1;
    Rec r{};
    EXPECT_EQ(GetParam().scan(block, &v, &r), 1);
    EXPECT_EQ(v.seen, GetParam().order);
    EXPECT_EQ(BTRVRecordCount(block), 0u);
}

TEST_P(FullScans, VisitWithoutDeletingAndStopOnZero) {
    MakeFile();
    Visits v;
    Rec r{};
    EXPECT_EQ(GetParam().scan(block, &v, &r), 1);
    EXPECT_EQ(v.seen, GetParam().order);
    EXPECT_EQ(BTRVRecordCount(block), std::size(kKeys));
    Visits stop;
    stop.answer = 0;
    EXPECT_EQ(GetParam().scan(block, &stop, &r), 0);
    EXPECT_EQ(stop.seen.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FullScans,
    ::testing::Values(
        FullScanCase{"ScanAll",
                     [](void* b, Visits* v, Rec* r) {
                         return BTRVScanAll(b, &Record, r, sizeof *r, reinterpret_cast<uintptr_t>(v));
                     },
                     kKeyOrder},
        FullScanCase{"ScanAllLocked",
                     [](void* b, Visits* v, Rec* r) {
                         return BTRVScanAllLocked(b, &Record, r, sizeof *r, reinterpret_cast<uintptr_t>(v));
                     },
                     kKeyOrder},
        FullScanCase{"ScanKey1",
                     [](void* b, Visits* v, Rec* r) {
                         return BTRVScan(b, &Record, r, sizeof *r, 1, reinterpret_cast<uintptr_t>(v));
                     },
                     kInsertOrder},
        FullScanCase{"StepAll",
                     [](void* b, Visits* v, Rec* r) {
                         return BTRVStepAll(b, &Record, r, sizeof *r, reinterpret_cast<uintptr_t>(v));
                     },
                     kInsertOrder}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileLayerServer, RangeScans) {
    MakeFile();
    struct {
        const char* prefix;
        uint16_t length;
        std::vector<std::string> seen;
    } cases[] = {
        {"aa", 2, {"aaaa/0002", "aaaa/0004", "aaaa/0006"}},
        {"bbbb", 4, {"bbbb/0001", "bbbb/0005"}},
        {"ab", 2, {}},   // a greater key exists, none begins with the prefix
        {"dc", 2, {}},
        {"zz", 2, {}},   // nothing greater or equal
        {"", 0, kKeyOrder},
    };
    for (const auto& c : cases) {
        for (bool locked : {false, true}) {
            Visits v;
            v.answer = -1;  // deletes nothing in a range scan
            Rec r{};
            auto u = reinterpret_cast<uintptr_t>(&v);
            int16_t result = locked ? BTRVScanRangeLocked(block, &Record, c.prefix, c.length, &r, sizeof r, u)
                                    : BTRVScanRange(block, &Record, c.prefix, c.length, &r, sizeof r, u);
            EXPECT_EQ(result, 1) << c.prefix << locked;
            EXPECT_EQ(v.seen, c.seen) << c.prefix << locked;
        }
    }
    EXPECT_EQ(BTRVRecordCount(block), std::size(kKeys));
    Visits stop;
    stop.answer = 0;
    Rec r{};
    EXPECT_EQ(BTRVScanRange(block, &Record, "bb", 2, &r, sizeof r, reinterpret_cast<uintptr_t>(&stop)), 0);
    EXPECT_EQ(stop.seen.size(), 1u);
}

}  // namespace
