// The file layer over a scripted record-manager call and a set clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "dataset/filelayer.h"
#include "platform/dos/dos.h"

namespace {

struct Seen {
    int16_t op;
    int8_t keyNumber;
    uint16_t lengthIn;
    std::string key;  // the key buffer's text as passed
    double at;        // scripted time when the call began
};

// One answer of the scripted record manager.
struct Answer {
    int16_t status;
    std::string key;     // written into the key buffer (empty: left as it is)
    std::string record;  // written into the data buffer
    uint16_t lengthOut = 0;
};

std::vector<Seen> g_seen;
std::deque<Answer> g_script;
Answer g_default{0, "", ""};
double g_time = 0;        // scripted seconds
double g_callCost = 0.1;  // each call takes this long
double g_lockedUntil = 0; // attempts that begin before this time find the file locked

int16_t ScriptedBtrv(int16_t op, void* pos, void* data, uint16_t* len, void* key, int8_t keyNumber) {
    Seen s{op, keyNumber, len ? *len : uint16_t(0), key ? std::string(static_cast<char*>(key)) : "",
           g_time};
    g_seen.push_back(s);
    g_time += g_callCost;
    Answer a = g_default;
    if (!g_script.empty()) {
        a = g_script.front();
        g_script.pop_front();
    }
    if (key && !a.key.empty()) std::memcpy(key, a.key.c_str(), a.key.size() + 1);
    if (data && !a.record.empty()) std::memcpy(data, a.record.data(), std::min<size_t>(a.record.size(), *len));
    if (len) *len = a.lengthOut;
    return a.status;
}

std::vector<int16_t> Ops() {
    std::vector<int16_t> ops;
    for (const Seen& s : g_seen) ops.push_back(s.op);
    return ops;
}

int g_modeReads = 0;
std::string g_modeText;
void ScriptedMode(char* out, int16_t size) {
    ++g_modeReads;
    std::snprintf(out, size, "%s", g_modeText.c_str());
}

class FileLayer : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDatasetLayer();
        SetDatasetCall(&ScriptedBtrv);
        SetDatasetModeSource(&ScriptedMode);
        g_seen.clear();
        g_script.clear();
        g_default = Answer{0, "", ""};
        g_time = 1000.0;
        g_callCost = 0.1;
        g_modeReads = 0;
        g_modeText.clear();
        dos::SetClock([] { return static_cast<std::time_t>(std::floor(g_time + 1e-9)); });
    }
    void TearDown() override {
        dos::SetClock({});
        SetDatasetCall(nullptr);
        SetDatasetModeSource(nullptr);
        ResetDatasetLayer();
    }
    uint8_t block[128] = {};
};

// ---- Lock waits ----------------------------------------------------------------------

struct OpenWaitCase {
    const char* name;
    double start;       // time of the first attempt
    double lockedUntil;
    int16_t status;
    double minGiveUp, maxGiveUp;  // window for the end of the last attempt, since the first
};

class OpenWait : public FileLayer, public ::testing::WithParamInterface<OpenWaitCase> {};

TEST_P(OpenWait, RetriesWhileLockedWithinTheWholeSecondRule) {
    const OpenWaitCase& c = GetParam();
    g_time = c.start;
    g_callCost = 0.1;
    g_lockedUntil = c.lockedUntil;
    SetDatasetCall([](int16_t op, void*, void*, uint16_t* l, void* k, int8_t n) -> int16_t {
        g_seen.push_back(Seen{op, n, *l, static_cast<char*>(k), g_time});
        g_time += g_callCost;
        return g_seen.back().at < g_lockedUntil ? 85 : 0;
    });
    int16_t status = BTRVOpenRetry(block, "X:\\D\\MTR___0L.B", 1);
    EXPECT_EQ(status, c.status);
    double elapsed = g_time - c.start;
    EXPECT_GE(elapsed, c.minGiveUp - 1e-6);
    EXPECT_LE(elapsed, c.maxGiveUp + 1e-6);
    for (const Seen& s : g_seen) {
        EXPECT_EQ(s.op, 0);
        EXPECT_EQ(s.keyNumber, 1);
        EXPECT_EQ(s.lengthIn, 0);
        EXPECT_EQ(s.key, "X:\\D\\MTR___0L.B");
    }
    // The open's final status is what the next report names.
    EXPECT_EQ(BTRVLastStatus(), c.status);
    EXPECT_STREQ(BTRVLastOpName(), "open");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenWait,
    ::testing::Values(
        // Locked for two seconds: open within those two seconds plus one attempt.
        OpenWaitCase{"ReleasedAfterTwoSeconds", 1000.0, 1002.0, 0, 2.0, 2.1},
        OpenWaitCase{"NotLocked", 1000.0, 0.0, 0, 0.1, 0.1},
        // Stays locked: given up once the clock shows five seconds since the start second.
        OpenWaitCase{"StaysLockedFromSecondStart", 1000.0, 1e9, 85, 5.0, 5.1},
        OpenWaitCase{"StaysLockedFromSecondEnd", 1000.95, 1e9, 85, 4.05, 4.15}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileLayer, OpenRetriesOnlyFileLocked) {
    for (int16_t status : {84, 12, 20, 46}) {
        g_seen.clear();
        g_default = Answer{status, "", ""};
        EXPECT_EQ(BTRVOpenRetry(block, "F.B", -1), status);
        EXPECT_EQ(g_seen.size(), 1u) << status;
        EXPECT_EQ(g_seen[0].keyNumber, -1);
    }
}

TEST_F(FileLayer, LockWaitRetriesRecordAndFileLockedWithTheNoWaitBias) {
    g_script = {{84, "", ""}, {85, "", ""}, {84, "", ""}, {0, "", "rec"}};
    char data[16] = {};
    char key[256] = "k";
    uint16_t len = sizeof data;
    EXPECT_EQ(BTRVLockWait(5, block, data, &len, key, 2), 0);
    ASSERT_EQ(g_seen.size(), 4u);
    for (const Seen& s : g_seen) {
        EXPECT_EQ(s.op, 205);
        EXPECT_EQ(s.keyNumber, 2);
        // A refused attempt hands back length 0; every attempt still offers the whole buffer.
        EXPECT_EQ(s.lengthIn, sizeof data);
    }
    EXPECT_STREQ(data, "rec");
    // Locked calls are not recorded.
    EXPECT_EQ(BTRVLastStatus(), 0);
    EXPECT_STREQ(BTRVLastOpName(), "open");
}

TEST_F(FileLayer, LockWaitGivesUpAfterTheWaitAndStopsAtOtherStatuses) {
    char data[8];
    uint16_t len = sizeof data;
    g_time = 1000.95;
    g_default = Answer{85, "", ""};
    EXPECT_EQ(BTRVLockWait(12, block, data, &len, nullptr, 0), 85);
    EXPECT_GT(g_time - 1000.95, 4.0);
    EXPECT_LE(g_time - 1000.95, 4.15);

    for (int16_t status : {4, 9, 22}) {
        g_seen.clear();
        g_default = Answer{status, "", ""};
        EXPECT_EQ(BTRVLockWait(6, block, data, &len, nullptr, 0), status);
        EXPECT_EQ(Ops(), std::vector<int16_t>{206});
    }
}

TEST_F(FileLayer, UnlockedReadsAreNotRetried) {
    g_default = Answer{84, "", ""};
    char key[256] = "k", data[8];
    EXPECT_EQ(BTRVGetEqual(block, key, data, sizeof data), 0);
    EXPECT_EQ(BTRVGetLessThan(block, key, 1, data, sizeof data), 0);
    EXPECT_EQ(Ops(), (std::vector<int16_t>{5, 10}));
    EXPECT_EQ(BTRVLastStatus(), 84);
}

// ---- The access of another caller ----------------------------------------------------------

// A caller's own hook, beside the layer's scripted one.
std::vector<int16_t> g_ownOps;
int16_t OwnCall(int16_t op, void* pos, void* data, uint16_t* len, void* key, int8_t keyNumber) {
    g_ownOps.push_back(op);
    return ScriptedBtrv(op, pos, data, len, key, keyNumber);
}

TEST_F(FileLayer, AccessCallsUseTheirHookAndAreNotRecorded) {
    g_ownOps.clear();
    const RecordAccess own{&OwnCall, OpenWaitClock::kAfterEachLockedOpen};
    char data[8] = {}, key[256] = "k";
    uint16_t len = sizeof data;
    g_default = Answer{4, "", ""};
    EXPECT_EQ(AccessCall(own, 5, block, data, &len, key, 1), 4);
    EXPECT_EQ(AccessOpenRetry(own, block, "F.B", 0), 4);
    EXPECT_EQ(AccessLockWait(own, 6, block, data, &len, key, 1), 4);
    EXPECT_EQ(AccessCreate(own, "spec", 4, "F.B"), 4);
    EXPECT_EQ(g_ownOps, (std::vector<int16_t>{5, 0, 206, 14}));
    // Without a hook, the layer's call.
    EXPECT_EQ(AccessCall(RecordAccess{}, 6, block, data, &len, key, 1), 4);
    EXPECT_EQ(g_ownOps.size(), 4u);
    EXPECT_EQ(Ops(), (std::vector<int16_t>{5, 0, 206, 14, 6}));
    EXPECT_EQ(BTRVLastStatus(), 0);
    EXPECT_STREQ(BTRVLastOpName(), "open");
}

// A first open that takes the whole wait: the layer's rule reads the clock before
// it and tries once more; the other rule reads it after it and gives up.
TEST_F(FileLayer, OpenWaitClockRules) {
    struct {
        OpenWaitClock clock;
        size_t attempts;
    } cases[] = {{OpenWaitClock::kWithStartAndAfterRetries, 2},
                 {OpenWaitClock::kAfterEachLockedOpen, 1}};
    for (const auto& c : cases) {
        g_seen.clear();
        g_time = 1000.0;
        g_callCost = LockWaitSeconds;
        g_default = Answer{85, "", ""};
        EXPECT_EQ(AccessOpenRetry(RecordAccess{nullptr, c.clock}, block, "F.B", 1), 85);
        EXPECT_EQ(g_seen.size(), c.attempts) << int(c.clock);
    }
    // Both give up by the same rule when the attempts are short.
    for (auto clock : {OpenWaitClock::kWithStartAndAfterRetries, OpenWaitClock::kAfterEachLockedOpen}) {
        g_seen.clear();
        g_time = 1000.95;
        g_callCost = 0.1;
        EXPECT_EQ(AccessOpenRetry(RecordAccess{nullptr, clock}, block, "F.B", 1), 85);
        EXPECT_GT(g_time - 1000.95, 4.0) << int(clock);
        EXPECT_LE(g_time - 1000.95, 4.15) << int(clock);
        for (const Seen& s : g_seen) EXPECT_EQ(s.key, "F.B");
    }
}

TEST_F(FileLayer, LockWaitPassesAGetDirectItsPositionOnEveryAttempt) {
    static std::vector<uint32_t> positions;
    positions.clear();
    SetDatasetCall([](int16_t op, void*, void* d, uint16_t* l, void*, int8_t) -> int16_t {
        uint32_t p;
        std::memcpy(&p, d, sizeof p);
        positions.push_back(p);
        std::memset(d, 0xEE, *l);  // a refused attempt may leave anything behind
        return positions.size() < 3 ? 84 : op == 223 ? 0 : 1;
    });
    uint8_t rec[16] = {};
    const uint32_t position = 0x01020304u;
    std::memcpy(rec, &position, sizeof position);
    uint16_t len = sizeof rec;
    EXPECT_EQ(BTRVLockWait(23, block, rec, &len, nullptr, 0), 0);
    EXPECT_EQ(positions, (std::vector<uint32_t>{position, position, position}));
    // Other operations pass the buffer as the last attempt left it.
    positions.clear();
    std::memcpy(rec, &position, sizeof position);
    len = sizeof rec;
    EXPECT_EQ(BTRVLockWait(5, block, rec, &len, nullptr, 0), 1);
    EXPECT_EQ(positions, (std::vector<uint32_t>{position, 0xEEEEEEEEu, 0xEEEEEEEEu}));
}

TEST_F(FileLayer, AccessCreatePassesCopiesOnABlockOfItsOwn) {
    static std::string spec;
    static bool blockZero = false;
    SetDatasetCall([](int16_t op, void* pos, void* d, uint16_t* l, void* k, int8_t n) -> int16_t {
        spec.assign(static_cast<char*>(d), *l);
        const uint8_t* b = static_cast<uint8_t*>(pos);
        blockZero = std::all_of(b, b + 128, [](uint8_t x) { return x == 0; });
        std::memset(d, 'x', *l);
        std::memset(k, 'y', 255);  // both are the layer's copies
        return op == 14 && n == 0 ? 0 : 1;
    });
    static const char kSpec[] = "SPECBYTES";
    EXPECT_EQ(AccessCreate(kDatasetAccess, kSpec, 9, "X:\\D\\MTR___0L.B"), 0);
    EXPECT_EQ(spec, "SPECBYTES");
    EXPECT_TRUE(blockZero);
    EXPECT_STREQ(kSpec, "SPECBYTES");
    EXPECT_STREQ(BTRVLastOpName(), "open");
}

// ---- Opens ---------------------------------------------------------------------------

TEST_F(FileLayer, ModeIsReadOncePerProcess) {
    g_modeText = "SeRvEr";
    // The access test fails (no such file), but the mode is read first.
    OpenDatasetFile(block, "/nonexistent-kuv/MTR.DSD", 21);
    EXPECT_EQ(DatasetOpenMode, -1);
    g_modeText = "local";
    OpenDatasetFile(block, "/nonexistent-kuv/MTR.DSD", 21);
    OpenDatasetFileReadOnly(block, "/nonexistent-kuv/MTR.DSD", 21, "B");
    EXPECT_EQ(DatasetOpenMode, -1);
    EXPECT_EQ(g_modeReads, 1);
}

TEST_F(FileLayer, ModeTexts) {
    struct {
        const char* text;
        int16_t mode;
    } cases[] = {{"server", -1}, {"SERVER", -1}, {"", 1}, {"local", 1}, {" server", 1},
                 {"servers", 1}, {"serve", 1}};
    for (const auto& c : cases) {
        ResetDatasetLayer();
        g_modeText = c.text;
        BTRVReadMode();
        EXPECT_EQ(DatasetOpenMode, c.mode) << "'" << c.text << "'";
    }
}

TEST_F(FileLayer, OpenFailsWithoutACallWhenTheNameCannotBeBuilt) {
    EXPECT_EQ(OpenDatasetFile(block, "X:\\D\\TOOLONG.DSD", 21), 0);
    EXPECT_EQ(OpenDatasetFileReadOnly(block, "X:\\D\\TOOLONG.DSD", 21, "B"), 0);
    EXPECT_EQ(CreateDatasetFile("spec", 4, "X:\\D\\TOOLONG.DSD", 21), 0);
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(FileLayer, OpenFailsWithoutACallWhenTheAccessTestFails) {
    EXPECT_EQ(OpenDatasetFile(block, "/nonexistent-kuv/MTR.DSD", 21), 0);
    EXPECT_TRUE(g_seen.empty());
}

// ---- The last-call record and messages --------------------------------------------------

TEST_F(FileLayer, LastCallRecordStartsAsOpenWithZero) {
    EXPECT_EQ(BTRVLastStatus(), 0);
    EXPECT_STREQ(BTRVLastOpName(), "open");
    ::testing::internal::CaptureStderr();
    ReportBtrieveError("X:\\D\\MTR___0L.B");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "0 error during open on X:\\D\\MTR___0L.B\n");
}

TEST_F(FileLayer, ReportNamesTheLastRecordedCall) {
    char key[256] = "k", data[8];
    g_default = Answer{4, "", ""};
    BTRVGetEqual(block, key, data, sizeof data);
    ::testing::internal::CaptureStderr();
    ReportBtrieveError("X:\\D\\MTR___0C.B");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "4 error during getequal on X:\\D\\MTR___0C.B\n");

    // Locked calls leave the record as it was; plain calls through BTRVCall change it.
    uint16_t len = sizeof data;
    g_default = Answer{84, "", ""};
    g_callCost = 3;  // two attempts exhaust the wait
    BTRVLockWait(5, block, data, &len, key, 0);
    EXPECT_EQ(BTRVLastStatus(), 4);
    g_default = Answer{9, "", ""};
    len = sizeof data;
    EXPECT_EQ(BTRVCall(6, block, data, &len, key, 0), 9);
    EXPECT_EQ(BTRVLastStatus(), 9);
    EXPECT_STREQ(BTRVLastOpName(), "getnext");
    // Operations without a name.
    g_default = Answer{3, "", ""};
    BTRVRecordCount(block);
    ::testing::internal::CaptureStderr();
    ReportBtrieveError("F");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "3 error during unknown on F\n");
}

TEST_F(FileLayer, FailedOpenIsRecordedAsAnOpen) {
    char key[256] = "k", data[8];
    g_default = Answer{4, "", ""};
    BTRVGetEqual(block, key, data, sizeof data);
    g_default = Answer{12, "", ""};
    EXPECT_EQ(BTRVOpenRetry(block, "F.B", 1), 12);
    ::testing::internal::CaptureStderr();
    ReportBtrieveError("F.B");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "12 error during open on F.B\n");
}

TEST(BtrieveOpNames, NamesAndUnknownCodes) {
    struct {
        int16_t code;
        const char* name;
    } cases[] = {{0, "open"},         {1, "close"},     {2, "insert"},       {3, "update"},
                 {4, "delete"},       {5, "getequal"},  {6, "getnext"},      {9, "getgreaterequal"},
                 {12, "getfirst"},    {14, "create"},   {22, "getposition"}, {23, "getdirect"},
                 {25, "stop"},        {36, "getnextextended"},
                 // Used by the layer, yet nameless.
                 {10, "unknown"},     {15, "unknown"},  {24, "unknown"},     {33, "unknown"},
                 {7, "unknown"},      {26, "unknown"},  {35, "unknown"},     {37, "unknown"},
                 // Lock biases and out-of-range codes.
                 {105, "unknown"},    {205, "unknown"}, {212, "unknown"},    {200, "unknown"},
                 {-1, "unknown"},     {32767, "unknown"}};
    for (const auto& c : cases) EXPECT_STREQ(BtrieveOpNames(c.code), c.name) << c.code;
}

// ---- Record calls ------------------------------------------------------------------------

TEST_F(FileLayer, RecordCallsPassTheirOperationsAndAFreshLength) {
    char rec[40] = "record";
    char key[256] = "thekey";
    uint16_t length = sizeof rec;
    EXPECT_EQ(BTRVInsert(block, rec, length), 1);
    EXPECT_EQ(BTRVUpdate(block, rec, length), 1);
    EXPECT_EQ(BTRVDelete(block), 1);
    EXPECT_EQ(BTRVGetEqual(block, key, rec, length), 1);
    EXPECT_EQ(BTRVGetLessThan(block, key, 3, rec, length), 1);
    EXPECT_EQ(length, sizeof rec);
    ASSERT_EQ(g_seen.size(), 5u);
    EXPECT_EQ(Ops(), (std::vector<int16_t>{2, 3, 4, 5, 10}));
    EXPECT_EQ(g_seen[0].lengthIn, 40);
    EXPECT_EQ(g_seen[0].keyNumber, 0);
    EXPECT_EQ(g_seen[1].lengthIn, 40);
    EXPECT_EQ(g_seen[1].key, "record");  // the record itself stands as key buffer
    EXPECT_EQ(g_seen[2].lengthIn, 0);
    EXPECT_EQ(g_seen[3].key, "thekey");
    EXPECT_EQ(g_seen[3].keyNumber, 0);
    EXPECT_EQ(g_seen[4].keyNumber, 3);
    EXPECT_EQ(g_seen[4].lengthIn, 40);

    g_seen.clear();
    g_default = Answer{5, "", ""};
    EXPECT_EQ(BTRVInsert(block, rec, length), 0);
    EXPECT_EQ(BTRVLastStatus(), 5);
    EXPECT_STREQ(BTRVLastOpName(), "insert");
}

TEST_F(FileLayer, GetDirectWritesThePositionFirst) {
    uint8_t rec[16] = {};
    uint32_t seenPosition = 0;
    static uint32_t* out;
    out = &seenPosition;
    SetDatasetCall([](int16_t op, void*, void* d, uint16_t* l, void*, int8_t n) -> int16_t {
        const uint8_t* p = static_cast<uint8_t*>(d);
        *out = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return op == 23 && *l == 16 && n == 0 ? 0 : 1;
    });
    EXPECT_EQ(BTRVGetDirect(block, 0x12345678u, rec, sizeof rec), 1);
    EXPECT_EQ(seenPosition, 0x12345678u);
    // A buffer too short for the position is refused before any call.
    EXPECT_EQ(BTRVGetDirect(block, 7, rec, 3), 0);
}

TEST_F(FileLayer, PositionAndRecordCount) {
    g_script = {{0, "", std::string("\x04\x03\x02\x01", 4)},
                {0, "", std::string("\x10\x00\x00\x10\x00\x00\x39\x30\x01\x00", 10)},
                {9, "", std::string("\x10\x00\x00\x10\x00\x00\x39\x30\x01\x00", 10)}};
    EXPECT_EQ(BTRVGetPosition(block), 0x01020304u);
    EXPECT_EQ(g_seen[0].op, 22);
    EXPECT_EQ(g_seen[0].lengthIn, 4);
    EXPECT_EQ(BTRVRecordCount(block), 0x13039u);
    EXPECT_EQ(g_seen[1].op, 15);
    EXPECT_EQ(g_seen[1].lengthIn, 1024);
    EXPECT_EQ(BTRVRecordCount(block), 0u);
}

// ---- Scans over scripted answers ----------------------------------------------------------

struct Visit {
    std::vector<std::string> records;
    std::deque<int16_t> results;
};

int16_t Visitor(void* record, uintptr_t user) {
    Visit* v = reinterpret_cast<Visit*>(user);
    v->records.push_back(static_cast<char*>(record));
    if (v->results.empty()) return 1;
    int16_t r = v->results.front();
    v->results.pop_front();
    return r;
}

TEST_F(FileLayer, ScanDeletesOnNegativeAndStopsOnZero) {
    g_script = {{0, "a", "A"}, {0, "", ""}, {0, "b", "B"}, {0, "c", "C"}};
    Visit v;
    v.results = {-1, 5, 0};
    char buf[8] = {};
    EXPECT_EQ(BTRVScan(block, &Visitor, buf, sizeof buf, 2, reinterpret_cast<uintptr_t>(&v)), 0);
    EXPECT_EQ(v.records, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Ops(), (std::vector<int16_t>{12, 4, 6, 6}));
    EXPECT_EQ(g_seen[0].keyNumber, 2);
    EXPECT_EQ(g_seen[3].keyNumber, 2);
    for (const Seen& s : g_seen) {
        EXPECT_EQ(s.lengthIn, s.op == 4 ? 0u : sizeof buf) << s.op;
    }
}

TEST_F(FileLayer, ScanResults) {
    struct {
        const char* name;
        std::deque<Answer> script;
        int16_t result;
        size_t visits;
    } cases[] = {
        {"empty file", {{9, "", ""}}, 1, 0},
        {"first fails", {{20, "", ""}}, 0, 0},
        {"ends at end of file", {{0, "", "A"}, {0, "", "B"}, {9, "", ""}}, 1, 2},
        {"next fails", {{0, "", "A"}, {22, "", ""}}, 0, 1},
    };
    for (auto& c : cases) {
        g_seen.clear();
        g_script = c.script;
        Visit v;
        char buf[8] = {};
        EXPECT_EQ(BTRVScanAll(block, &Visitor, buf, sizeof buf, reinterpret_cast<uintptr_t>(&v)), c.result)
            << c.name;
        EXPECT_EQ(v.records.size(), c.visits) << c.name;
    }
}

TEST_F(FileLayer, LockedScanLocksItsGetsAndDeletesUnlocked) {
    g_script = {{84, "", ""}, {0, "", "A"}, {0, "", ""}, {85, "", ""}, {0, "", "B"}, {9, "", ""}};
    Visit v;
    v.results = {-1, 1};
    char buf[8] = {};
    EXPECT_EQ(BTRVScanAllLocked(block, &Visitor, buf, sizeof buf, reinterpret_cast<uintptr_t>(&v)), 1);
    EXPECT_EQ(Ops(), (std::vector<int16_t>{212, 212, 4, 206, 206, 206}));
    // Only the delete went through the record.
    EXPECT_STREQ(BTRVLastOpName(), "delete");
}

TEST_F(FileLayer, StepAllWalksPhysicalOrderUnlocked) {
    g_script = {{0, "", "A"}, {0, "", ""}, {9, "", ""}};
    Visit v;
    v.results = {-1};
    char buf[8] = {};
    EXPECT_EQ(BTRVStepAll(block, &Visitor, buf, sizeof buf, reinterpret_cast<uintptr_t>(&v)), 1);
    EXPECT_EQ(Ops(), (std::vector<int16_t>{33, 4, 24}));
}

TEST_F(FileLayer, RangeScanStopsAtTheFirstKeyOutsideThePrefix) {
    // The record manager hands back each record's key; the prefix is put back before each next.
    g_script = {{0, "ab1", "R1"}, {0, "ab2", "R2"}, {0, "ac1", "R3"}};
    Visit v;
    v.results = {-1, -1};
    char buf[8] = {};
    EXPECT_EQ(BTRVScanRange(block, &Visitor, "ab", 2, buf, sizeof buf, reinterpret_cast<uintptr_t>(&v)), 1);
    EXPECT_EQ(v.records, (std::vector<std::string>{"R1", "R2"}));
    EXPECT_EQ(Ops(), (std::vector<int16_t>{9, 6, 6}));  // -1 deletes nothing
    EXPECT_EQ(g_seen[0].key, "ab");
    EXPECT_EQ(g_seen[1].key, "ab1");  // prefix copied over the key's start
    EXPECT_EQ(g_seen[0].keyNumber, 0);
}

TEST_F(FileLayer, RangeScanResults) {
    struct {
        const char* name;
        std::deque<Answer> script;
        int16_t result;
        size_t visits;
    } cases[] = {
        {"greater key only", {{0, "ac", "R"}}, 1, 0},
        {"end of file", {{9, "", ""}}, 1, 0},
        {"first fails", {{4, "", ""}}, 0, 0},
        {"next at end", {{0, "ab", "R"}, {9, "", ""}}, 1, 1},
        {"next fails", {{0, "ab", "R"}, {20, "", ""}}, 0, 1},
    };
    for (auto& c : cases) {
        g_script = c.script;
        Visit v;
        char buf[8] = {};
        EXPECT_EQ(BTRVScanRange(block, &Visitor, "ab", 2, buf, sizeof buf, reinterpret_cast<uintptr_t>(&v)),
                  c.result)
            << c.name;
        EXPECT_EQ(v.records.size(), c.visits) << c.name;
    }
    // A prefix longer than any key is refused without a call.
    g_seen.clear();
    std::string longPrefix(300, 'a');
    char buf[8];
    EXPECT_EQ(BTRVScanRange(block, &Visitor, longPrefix.data(), 300, buf, sizeof buf, 0), 0);
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(FileLayer, LockedRangeScanUsesLockedGets) {
    g_script = {{85, "", ""}, {0, "ab", "R"}, {0, "b", "S"}};
    Visit v;
    char buf[8] = {};
    EXPECT_EQ(BTRVScanRangeLocked(block, &Visitor, "ab", 2, buf, sizeof buf, reinterpret_cast<uintptr_t>(&v)), 1);
    EXPECT_EQ(Ops(), (std::vector<int16_t>{209, 209, 206}));
    EXPECT_EQ(v.records.size(), 1u);
}

}  // namespace
