// The engine in this process: key order, positioning, writes, locks, open modes,
// create specifications and files that are not what they should be.
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/recmgr/engine.h"
#include "platform/recmgr/tests/engine_util.h"
#include "platform/testing/sandbox.h"

using namespace recmgr;
using rt::Caller;
using rt::Cursor;
using rt::Seg;
using rt::Spec;
using rt::X;

namespace {

class EngineTest : public ::testing::Test {
protected:
    recmgr::testing::Sandbox box{"/nonexistent"};
    Engine engine;
    std::string Path(const std::string& name) { return box.Files() + "/" + name; }
};

std::vector<uint8_t> Rec(size_t length, std::initializer_list<std::pair<size_t, std::string>> parts) {
    std::vector<uint8_t> r(length, 0);
    for (auto& [at, bytes] : parts) std::memcpy(r.data() + at, bytes.data(), bytes.size());
    return r;
}

// ---- Key order ---------------------------------------------------------------------

// Records of 16 bytes: the key's bytes at offset 0, the insertion index at 15. Every key
// allows duplicates; a walk must give the indexes in `order`, and a backward walk the reverse.
TEST_F(EngineTest, KeyTypesSortAsTheRecordManagerSorts) {
    struct Case {
        const char* name;
        std::vector<Seg> key;
        std::vector<std::string> values;  // key bytes at offset 0, in insertion order
        std::vector<int> order;
    } cases[] = {
        {"string", {{1, 3, X, kTypeString}}, {std::string("b\0\0", 3), "a\xff\x01", std::string("ab\0", 3)}, {2, 1, 0}},
        {"zstring ignores bytes after the NUL", {{1, 4, X, kTypeZString}},
         {std::string("ab\0X", 4), "b", std::string("ab\0Y", 4), "a"}, {3, 0, 2, 1}},
        {"unsigned binary is little-endian", {{1, 2, X, kTypeUnsigned}},
         {std::string("\x00\x01", 2), std::string("\xff\x00", 2), std::string("\x01\x00", 2)}, {2, 1, 0}},
        {"integer is signed", {{1, 2, X, kTypeInteger}},
         {std::string("\xff\xff", 2), std::string("\x01\x00", 2), std::string("\x00\x80", 2),
          std::string("\x00\x00", 2)},
         {2, 0, 3, 1}},
        {"descending integer", {{1, 4, X | kDescending, kTypeInteger}},
         {std::string("\x05\0\0\0", 4), std::string("\xfb\xff\xff\xff", 4), std::string("\x07\0\0\0", 4)}, {2, 0, 1}},
        {"no extended type is a string", {{1, 2, 0, 14}},
         {std::string("\x00\x01", 2), std::string("\xff\x00", 2)}, {0, 1}},
        {"segments: string, then descending unsigned", {{1, 1, X, kTypeString}, {2, 2, X | kDescending, kTypeUnsigned}},
         {std::string("a\x01\x00", 3), std::string("b\x09\x00", 3), std::string("a\x02\x00", 3),
          std::string("a\x00\x01", 3)},
         {3, 2, 0, 1}},
        {"equal keys keep insertion order", {{1, 1, X, kTypeString}}, {"b", "a", "b", "a", "b"}, {1, 3, 0, 2, 4}},
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Seg> key = c.key;
        for (auto& s : key) s.flags |= kDuplicates;
        Caller a(engine);
        std::string path = Path("order" + std::to_string(n++) + ".B");
        ASSERT_EQ(a.Create(path, Spec(16, {key})), kOk);
        Cursor cur;
        ASSERT_EQ(a.Open(cur, path), kOk);
        for (size_t i = 0; i < c.values.size(); ++i) {
            auto r = Rec(16, {{0, c.values[i]}});
            r[15] = uint8_t(i);
            ASSERT_EQ(a.Insert(cur, r), kOk);
        }
        std::vector<int> forward, backward;
        for (int16_t st = a.Get(cur, kOpGetFirst, 0); st == kOk; st = a.Get(cur, kOpGetNext, 0))
            forward.push_back(a.data[15]);
        for (int16_t st = a.Get(cur, kOpGetLast, 0); st == kOk; st = a.Get(cur, kOpGetPrevious, 0))
            backward.insert(backward.begin(), a.data[15]);
        EXPECT_EQ(forward, c.order);
        EXPECT_EQ(backward, c.order);
    }
}

// ---- Positioning ---------------------------------------------------------------------

// Records of 4 bytes: [0] key 0 (string, duplicates), [1] a tag, key 1 (string, unique).
struct Step {
    const char* what;
    int16_t op;
    int8_t key;
    std::string value;  // key buffer before the call
    int16_t status;
    char tag;           // tag of the record read, 0 when not checked
};

class Positioning : public EngineTest {
protected:
    Caller a{engine};
    Cursor cur;
    void SetUp() override {
        std::string path = Path("pos.B");
        ASSERT_EQ(a.Create(path, Spec(4, {{{1, 1, X | kDuplicates, kTypeString}}, {{2, 1, X, kTypeString}}})), kOk);
        ASSERT_EQ(a.Open(cur, path), kOk);
        for (const char* r : {"A1", "B2", "B3", "B4", "C5"}) {
            auto rec = Rec(4, {{0, r}});
            ASSERT_EQ(a.Insert(cur, rec), kOk);
        }
    }
    void Run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            int16_t st = s.op == kOpDelete ? a.Delete(cur) : a.Get(cur, s.op, s.key, s.value);
            ASSERT_EQ(st, s.status);
            if (s.tag) {
                EXPECT_EQ(char(a.data[1]), s.tag);
            }
        }
    }
};

TEST_F(Positioning, GetsAndDeletesKeepTheirPlace) {
    Run({
        {"get equal finds the first duplicate", kOpGetEqual, 0, "B", kOk, '2'},
        {"duplicates follow in insertion order", kOpGetNext, 0, "", kOk, '3'},
        {"delete the current record", kOpDelete, 0, "", kOk, 0},
        {"get next goes on from the deleted record's place", kOpGetNext, 0, "", kOk, '4'},
        {"and get previous skips it", kOpGetPrevious, 0, "", kOk, '2'},
        {"delete B2", kOpDelete, 0, "", kOk, 0},
        {"get previous from a deleted place", kOpGetPrevious, 0, "", kOk, '1'},
        {"get next passes both deleted records", kOpGetNext, 0, "", kOk, '4'},
        {"get first", kOpGetFirst, 0, "", kOk, '1'},
        {"delete the first record", kOpDelete, 0, "", kOk, 0},
        {"nothing before the deleted first record", kOpGetPrevious, 0, "", kEndOfFile, 0},
        {"get next from the start gives the first left", kOpGetNext, 0, "", kOk, '4'},
        {"get last", kOpGetLast, 0, "", kOk, '5'},
        {"end of file after the last", kOpGetNext, 0, "", kEndOfFile, 0},
        {"get previous after the end gives the last", kOpGetPrevious, 0, "", kOk, '5'},
        {"get greater", kOpGetGreater, 0, "B", kOk, '5'},
        {"get greater or equal", kOpGetGreaterOrEqual, 0, "B", kOk, '4'},
        {"get less finds nothing below B", kOpGetLess, 0, "B", kEndOfFile, 0},
        {"get less or equal", kOpGetLessOrEqual, 0, "C", kOk, '5'},
        {"get greater beyond the last key", kOpGetGreater, 0, "C", kEndOfFile, 0},
        {"get equal of a missing key", kOpGetEqual, 0, "Z", kKeyNotFound, 0},
        {"key 1 is unique and ordered by tag", kOpGetFirst, 1, "", kOk, '4'},
        {"get next on key 1", kOpGetNext, 1, "", kOk, '5'},
        {"key number out of range", kOpGetFirst, 2, "", kInvalidKeyNumber, 0},
        {"negative key number", kOpGetFirst, -1, "", kInvalidKeyNumber, 0},
        {"step first in physical order", kOpStepFirst, 0, "", kOk, '4'},
        {"step next", kOpStepNext, 0, "", kOk, '5'},
        {"step next at the end", kOpStepNext, 0, "", kEndOfFile, 0},
        {"step previous after the end", kOpStepPrevious, 0, "", kOk, '5'},
        {"step last", kOpStepLast, 0, "", kOk, '5'},
        {"step next after the last", kOpStepNext, 0, "", kEndOfFile, 0},
        {"a keyed get after a physical end", kOpGetNext, 0, "", kInvalidPositioning, 0},
    });
}

TEST_F(Positioning, KeyOnlyGetsReturnTheKeyAndLeaveTheData) {
    std::memset(a.data.data(), 0x5A, 8);
    a.length = 77;
    std::memcpy(a.key, "B", 1);
    ASSERT_EQ(a.Raw(kOpGetEqual + kKeyOnlyBias, cur.pos, a.data.data(), &a.length, a.key, 0), kOk);
    EXPECT_EQ(a.data[0], 0x5A);
    EXPECT_EQ(a.length, 77);  // the caller's length stays
    EXPECT_EQ(a.key[0], 'B');
    // The position is set: the next full get follows on.
    ASSERT_EQ(a.Get(cur, kOpGetNext, 0), kOk);
    EXPECT_EQ(a.data[1], '3');
    // Key-only get previous (57) after a delete, as a reset walk uses it.
    ASSERT_EQ(a.Delete(cur), kOk);
    ASSERT_EQ(a.Raw(kOpGetPrevious + kKeyOnlyBias, cur.pos, a.data.data(), &a.length, a.key, 0), kOk);
    EXPECT_EQ(a.key[0], 'B');
    ASSERT_EQ(a.Get(cur, kOpGetNext, 0), kOk);
    EXPECT_EQ(a.data[1], '4');
}

TEST_F(Positioning, ReadsReturnTheKeyOfTheirKeyPath) {
    ASSERT_EQ(a.Get(cur, kOpGetLast, 1), kOk);
    EXPECT_EQ(a.key[0], '5');
    ASSERT_EQ(a.Get(cur, kOpGetEqual, 0, "C"), kOk);
    EXPECT_EQ(a.key[0], 'C');
    EXPECT_EQ(a.key[1], 0);  // only the key's length is written
}

TEST_F(Positioning, GetDirectSetsTheKeyPathGiven) {
    ASSERT_EQ(a.Get(cur, kOpGetEqual, 0, "B"), kOk);  // B2, first on key 0
    ASSERT_EQ(a.Get(cur, kOpGetNext, 0), kOk);        // B3
    uint16_t len = 4;
    uint32_t at = 0;
    ASSERT_EQ(a.Raw(kOpGetPosition, cur.pos, &at, &len, nullptr, 0), kOk);
    EXPECT_EQ(len, 4);
    ASSERT_EQ(a.Get(cur, kOpGetLast, 0), kOk);        // move away
    // Get direct with key number 1: the walk then follows key 1 (tags 1..5).
    std::memcpy(a.data.data(), &at, 4);
    a.length = 4096;
    ASSERT_EQ(a.Raw(kOpGetDirect, cur.pos, a.data.data(), &a.length, a.key, 1), kOk);
    EXPECT_EQ(a.data[1], '3');
    EXPECT_EQ(a.key[0], '3');
    ASSERT_EQ(a.Get(cur, kOpGetNext, 1), kOk);
    EXPECT_EQ(a.data[1], '4');
    // A position that holds no record.
    uint32_t none = 999;
    std::memcpy(a.data.data(), &none, 4);
    EXPECT_EQ(a.Raw(kOpGetDirect, cur.pos, a.data.data(), &a.length, a.key, 0), kInvalidRecordAddress);
    // After a delete there is no current record to give the position of.
    ASSERT_EQ(a.Get(cur, kOpGetFirst, 0), kOk);
    ASSERT_EQ(a.Delete(cur), kOk);
    len = 4;
    EXPECT_EQ(a.Raw(kOpGetPosition, cur.pos, &at, &len, nullptr, 0), kInvalidPositioning);
}

TEST_F(Positioning, CopiedPositionBlockIsAnIndependentCursor) {
    ASSERT_EQ(a.Get(cur, kOpGetFirst, 0), kOk);
    Cursor copy = cur;
    ASSERT_EQ(a.Get(cur, kOpGetNext, 0), kOk);
    ASSERT_EQ(a.Get(cur, kOpGetNext, 0), kOk);
    EXPECT_EQ(a.data[1], '3');
    ASSERT_EQ(a.Get(copy, kOpGetNext, 0), kOk);
    EXPECT_EQ(a.data[1], '2');
    // Closing through one copy closes the file for both.
    ASSERT_EQ(a.Close(copy), kOk);
    EXPECT_EQ(a.Get(cur, kOpGetNext, 0), kFileNotOpen);
}

TEST_F(Positioning, NoPositionYet) {
    Cursor fresh;
    ASSERT_EQ(a.Open(fresh, Path("pos.B")), kOk);
    EXPECT_EQ(a.Get(fresh, kOpGetNext, 0), kInvalidPositioning);
    EXPECT_EQ(a.Delete(fresh), kInvalidPositioning);
    EXPECT_EQ(a.Update(fresh, Rec(4, {{0, "A9"}})), kInvalidPositioning);
}

// ---- Writes ---------------------------------------------------------------------------

TEST_F(EngineTest, AutoincrementValuesAreWrittenBack) {
    Caller a(engine);
    std::string path = Path("auto.B");
    // 8 bytes: autoincrement at 0 (4 bytes), a text at 4 (key 1, duplicates).
    ASSERT_EQ(a.Create(path, Spec(8, {{{1, 4, X, kTypeAutoIncrement}}, {{5, 4, X | kDuplicates, kTypeZString}}})), kOk);
    Cursor c;
    ASSERT_EQ(a.Open(c, path), kOk);
    struct Case { int32_t given; int16_t status; int32_t stored; } cases[] = {
        {0, kOk, 1}, {0, kOk, 2}, {10, kOk, 10}, {0, kOk, 11}, {10, kDuplicateKey, 0}, {-5, kOk, -5}, {0, kOk, 12},
    };
    for (auto& cs : cases) {
        std::vector<uint8_t> rec(8, 0);
        std::memcpy(rec.data(), &cs.given, 4);
        std::memcpy(rec.data() + 4, "usr", 3);
        ASSERT_EQ(a.Insert(c, rec), cs.status) << cs.given;
        if (cs.status != kOk) continue;
        int32_t got;
        std::memcpy(&got, rec.data(), 4);
        EXPECT_EQ(got, cs.stored);
        EXPECT_EQ(std::memcmp(rec.data() + 4, "usr", 3), 0);
        EXPECT_EQ(std::memcmp(a.key, &cs.stored, 4), 0);  // the insert returns key 0
    }
    // Deleting the largest value does not bring it back for the next insert's row id.
    ASSERT_EQ(a.Get(c, kOpGetLast, 0), kOk);
    ASSERT_EQ(a.Delete(c), kOk);
    std::vector<uint8_t> rec(8, 0);
    ASSERT_EQ(a.Insert(c, rec), kOk);
    int32_t got;
    std::memcpy(&got, rec.data(), 4);
    EXPECT_EQ(got, 12);  // the largest value left is 11
}

TEST_F(EngineTest, UpdateRules) {
    Caller a(engine);
    std::string path = Path("upd.B");
    // key 0: bytes 0-1 unique, not modifiable; key 1: bytes 2-3 unique, modifiable.
    ASSERT_EQ(a.Create(path, Spec(6, {{{1, 2, X, kTypeString}}, {{3, 2, X | kModifiable, kTypeString}}})), kOk);
    Cursor c;
    ASSERT_EQ(a.Open(c, path), kOk);
    for (const char* r : {"aa11", "bb22"}) {
        auto rec = Rec(6, {{0, r}});
        ASSERT_EQ(a.Insert(c, rec), kOk);
    }
    ASSERT_EQ(a.Get(c, kOpGetEqual, 0, "aa"), kOk);
    struct Case { const char* what; std::vector<uint8_t> rec; int16_t status; } cases[] = {
        {"a key that may not change", Rec(6, {{0, "ab11"}}), kKeyNotModifiable},
        {"a value the other record holds", Rec(6, {{0, "aa22"}}), kDuplicateKey},
        {"too short", Rec(5, {{0, "aa33"}}), kDataBufferTooShort},
        {"too long", Rec(7, {{0, "aa33"}}), kDataBufferTooShort},
        {"a modifiable key and the data", Rec(6, {{0, "aa33xy"}}), kOk},
    };
    for (auto& cs : cases) EXPECT_EQ(a.Update(c, cs.rec), cs.status) << cs.what;
    ASSERT_EQ(a.Get(c, kOpGetEqual, 1, "33"), kOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(a.data.data()), 6), "aa33xy");
    // The position follows the record to its new key value.
    ASSERT_EQ(a.Get(c, kOpGetPrevious, 1), kOk);
    EXPECT_EQ(a.data[0], 'b');
}

TEST_F(EngineTest, DataLengths) {
    Caller a(engine);
    std::string path = Path("len.B");
    ASSERT_EQ(a.Create(path, Spec(10, {{{1, 2, X, kTypeString}}})), kOk);
    Cursor c;
    ASSERT_EQ(a.Open(c, path), kOk);
    auto rec = Rec(10, {{0, "k1abcdefgh"}});
    ASSERT_EQ(a.Insert(c, rec), kOk);
    auto small = Rec(9, {{0, "k2"}});
    EXPECT_EQ(a.Insert(c, small), kDataBufferTooShort);
    // A read into a short buffer gives what fits and says so; it never writes past the length.
    std::memset(a.data.data(), 0xEE, 16);
    ASSERT_EQ(a.Get(c, kOpGetEqual, 0, "k1", 4), kDataBufferTooShort);
    EXPECT_EQ(a.length, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(a.data.data()), 4), "k1ab");
    EXPECT_EQ(a.data[4], 0xEE);
    ASSERT_EQ(a.Get(c, kOpGetEqual, 0, "k1"), kOk);
    EXPECT_EQ(a.length, 10);
    // Stat into too small a buffer; version into too small a buffer.
    uint16_t len = 16;
    EXPECT_EQ(a.Raw(kOpStat, c.pos, a.data.data(), &len, a.key, 0), kDataBufferTooShort);
    len = 4;
    EXPECT_EQ(a.Raw(kOpVersion, nullptr, a.data.data(), &len, nullptr, 0), kDataBufferTooShort);
}

TEST_F(EngineTest, StatDescribesTheFile) {
    Caller a(engine);
    std::string path = Path("stat.B");
    auto spec = Spec(13, {{{1, 4, X | kDuplicates, kTypeUnsigned}}, {{5, 4, X | kDuplicates, kTypeUnsigned}},
                          {{9, 2, X | kDuplicates, kTypeUnsigned}}});
    ASSERT_EQ(a.Create(path, spec), kOk);
    Cursor c;
    ASSERT_EQ(a.Open(c, path), kOk);
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> rec(13, uint8_t(i));
        ASSERT_EQ(a.Insert(c, rec), kOk);
    }
    uint8_t stat[1024] = {};
    uint16_t len = sizeof stat;
    ASSERT_EQ(a.Raw(kOpStat, c.pos, stat, &len, a.key, 0), kOk);
    ASSERT_EQ(len, 16 + 3 * 16);
    auto u16 = [&](size_t at) { return unsigned(stat[at] | stat[at + 1] << 8); };
    EXPECT_EQ(u16(0), 13u);    // record length
    EXPECT_EQ(u16(2), 4096u);  // page size
    EXPECT_EQ(u16(4), 3u);     // keys
    EXPECT_EQ(u16(6) | u16(8) << 16, 3u);  // records
    // The third key's segment.
    EXPECT_EQ(u16(48), 9u);
    EXPECT_EQ(u16(50), 2u);
    EXPECT_EQ(u16(52), unsigned(X | kDuplicates));
    EXPECT_EQ(stat[58], kTypeUnsigned);
}

// A quiet moment copies back only a log that has grown: a few pages copied back at
// every one would make the next write start the log anew, with a sync of its header.
TEST_F(EngineTest, AnIdleCheckpointWaitsForALogOfManyPages) {
    Caller a{engine};
    const std::string path = Path("LOG.B");
    ASSERT_EQ(a.Create(path, Spec(2000, {{{1, 4, X, kTypeUnsigned}}})), kOk);
    Cursor c;
    ASSERT_EQ(a.Open(c, path), kOk);
    std::vector<uint8_t> rec(2000, 'r');
    uint32_t n = 0;
    auto insert = [&](int count) {
        for (int i = 0; i < count; ++i, ++n) {
            std::memcpy(rec.data(), &n, 4);
            ASSERT_EQ(a.Insert(c, rec), kOk);
        }
    };
    auto size = [&] {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
    };
    insert(5);
    const off_t before = size();
    EXPECT_FALSE(engine.CheckpointDue());
    engine.Checkpoint();
    EXPECT_EQ(size(), before) << "five records were copied back into the file";
    // Each insert adds a few pages to the log: it is due once it holds 1,024 of them.
    while (!engine.CheckpointDue() && n < 3000) insert(1);
    EXPECT_GT(n, 200u);
    EXPECT_TRUE(engine.CheckpointDue());
    const off_t grown = size();
    engine.Checkpoint();
    EXPECT_GT(size(), grown) << "the log of " << n << " records was not copied back";
    EXPECT_FALSE(engine.CheckpointDue());
    ASSERT_EQ(a.Close(c), kOk);
}

// ---- Locks -----------------------------------------------------------------------------

class Locks : public EngineTest {
protected:
    std::string path;
    void SetUp() override {
        path = Path("lock.B");
        Caller c(engine);
        Cursor cur;
        ASSERT_EQ(c.Create(path, Spec(4, {{{1, 1, X, kTypeString}}})), kOk);
        ASSERT_EQ(c.Open(cur, path), kOk);
        for (const char* r : {"1a", "2b", "3c"}) {
            auto rec = Rec(4, {{0, r}});
            ASSERT_EQ(c.Insert(cur, rec), kOk);
        }
    }
    int16_t Lock(Caller& c, Cursor& cur, const char* k, int16_t bias = kLockNoWaitBias) {
        return c.Get(cur, kOpGetEqual + bias, 0, k);
    }
};

TEST_F(Locks, ANoWaitLockAnswers84AtOnce) {
    Caller a(engine), b(engine);
    Cursor ca, cb;
    ASSERT_EQ(a.Open(ca, path), kOk);
    ASSERT_EQ(b.Open(cb, path), kOk);
    ASSERT_EQ(Lock(a, ca, "1"), kOk);
    EXPECT_EQ(Lock(b, cb, "1"), kRecordLocked);
    // B's position is where it was: it has none yet.
    EXPECT_EQ(b.Get(cb, kOpGetNext, 0), kInvalidPositioning);
    // Plain reads see the record; writes by another session do not pass.
    ASSERT_EQ(b.Get(cb, kOpGetEqual, 0, "1"), kOk);
    EXPECT_EQ(b.Update(cb, Rec(4, {{0, "1x"}})), kRecordLocked);
    EXPECT_EQ(b.Delete(cb), kRecordLocked);
    // Other records are free, and a plain read does not release the lock.
    EXPECT_EQ(Lock(b, cb, "2"), kOk);
    ASSERT_EQ(a.Get(ca, kOpGetEqual, 0, "3"), kOk);
    EXPECT_EQ(Lock(b, cb, "1"), kRecordLocked);
}

TEST_F(Locks, ReleasedByTheNextLockedReadUpdateDeleteCloseOrSessionEnd) {
    struct Case {
        const char* what;
        std::function<int16_t(Caller&, Cursor&)> release;
    } cases[] = {
        {"the next locked read", [](Caller& a, Cursor& c) { return a.Get(c, kOpGetNext + kLockNoWaitBias, 0); }},
        {"a locked read that finds nothing",
         [](Caller& a, Cursor& c) { return int16_t(a.Get(c, kOpGetEqual + kLockWaitBias, 0, "9") - kKeyNotFound); }},
        {"an update", [](Caller& a, Cursor& c) { return a.Update(c, Rec(4, {{0, "1z"}})); }},
        {"a close", [](Caller& a, Cursor& c) { return a.Close(c); }},
        {"the end of the session", [](Caller& a, Cursor&) { a.s.End(); return int16_t(kOk); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Caller a(engine), b(engine);
        Cursor ca, cb;
        ASSERT_EQ(a.Open(ca, path), kOk);
        ASSERT_EQ(b.Open(cb, path), kOk);
        ASSERT_EQ(Lock(a, ca, "1"), kOk);
        ASSERT_EQ(Lock(b, cb, "1"), kRecordLocked);
        ASSERT_EQ(c.release(a, ca), kOk);
        EXPECT_EQ(Lock(b, cb, "1"), kOk);
    }
    // Deleting the locked record releases it; a waiter then finds the record gone.
    Caller a(engine), b(engine);
    Cursor ca, cb;
    ASSERT_EQ(a.Open(ca, path), kOk);
    ASSERT_EQ(b.Open(cb, path), kOk);
    ASSERT_EQ(Lock(b, cb, "2"), kOk);
    EXPECT_EQ(Lock(a, ca, "2", kLockWaitBias), -1);
    ASSERT_EQ(b.Delete(cb), kOk);
    EXPECT_EQ(Lock(a, ca, "2", kLockWaitBias), kKeyNotFound);
}

TEST_F(Locks, AWaitingLockWaitsUntilTheHolderLetsGo) {
    Caller a(engine), b(engine);
    Cursor ca, cb;
    ASSERT_EQ(a.Open(ca, path), kOk);
    ASSERT_EQ(b.Open(cb, path), kOk);
    ASSERT_EQ(Lock(a, ca, "2"), kOk);
    uint64_t epoch = engine.LockEpoch();
    EXPECT_EQ(Lock(b, cb, "2", kLockWaitBias), -1);  // waits: nothing changes
    EXPECT_EQ(engine.LockEpoch(), epoch);
    EXPECT_EQ(b.Get(cb, kOpGetNext, 0), kInvalidPositioning);
    ASSERT_EQ(a.Update(ca, Rec(4, {{0, "2q"}})), kOk);
    EXPECT_NE(engine.LockEpoch(), epoch);
    ASSERT_EQ(Lock(b, cb, "2", kLockWaitBias), kOk);
    EXPECT_EQ(b.data[1], 'q');
    EXPECT_EQ(Lock(a, ca, "2"), kRecordLocked);
}

TEST_F(Locks, WaitsThatWouldNeverEndAnswer78) {
    Caller a(engine), b(engine);
    Cursor ca, ca2, cb, cb2;
    ASSERT_EQ(a.Open(ca, path), kOk);
    ASSERT_EQ(a.Open(ca2, path), kOk);
    ASSERT_EQ(b.Open(cb, path), kOk);
    ASSERT_EQ(b.Open(cb2, path), kOk);
    // The same session through another open of the file: it would wait for itself.
    ASSERT_EQ(Lock(a, ca, "1"), kOk);
    EXPECT_EQ(Lock(a, ca2, "1"), kRecordLocked);
    EXPECT_EQ(Lock(a, ca2, "1", kLockWaitBias), kDeadlock);
    // Two sessions each waiting for the other.
    ASSERT_EQ(Lock(b, cb, "2"), kOk);
    EXPECT_EQ(Lock(a, ca2, "2", kLockWaitBias), -1);
    EXPECT_EQ(Lock(b, cb2, "1", kLockWaitBias), kDeadlock);
    // A wait whose record was let go in the meantime is no deadlock.
    ASSERT_EQ(b.Close(cb), kOk);
    EXPECT_EQ(Lock(b, cb2, "1", kLockWaitBias), -1);
}

// ---- Open modes --------------------------------------------------------------------------

TEST_F(EngineTest, OpenModes) {
    Caller a(engine), b(engine);
    std::string path = Path("modes.B");
    ASSERT_EQ(a.Create(path, Spec(4, {{{1, 1, X, kTypeString}}})), kOk);
    struct Case { int8_t mode; int16_t status; bool writes; } cases[] = {
        {0, kOk, true}, {1, kOk, true}, {-1, kOk, true}, {-2, kOk, false}, {-3, kInvalidOpenMode, false},
        {2, kInvalidOpenMode, false}, {-4, kOk, true},
    };
    char k = 'a';
    for (auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Cursor cur;
        ASSERT_EQ(a.Open(cur, path, c.mode), c.status);
        if (c.status != kOk) continue;
        auto rec = Rec(4, {{0, std::string(1, k++)}});
        EXPECT_EQ(a.Insert(cur, rec), c.writes ? kOk : kAccessDenied);
        EXPECT_EQ(a.Get(cur, kOpGetFirst, 0), kOk);
        if (!c.writes) {
            EXPECT_EQ(a.Update(cur, Rec(4, {{0, "a"}})), kAccessDenied);
            EXPECT_EQ(a.Delete(cur), kAccessDenied);
        }
        ASSERT_EQ(a.Close(cur), kOk);
    }
    // Exclusive: others are refused while it lasts, and it needs nobody else to have the file open.
    Cursor ex, other;
    ASSERT_EQ(a.Open(ex, path, -4), kOk);
    EXPECT_EQ(b.Open(other, path, 0), kFileLocked);
    EXPECT_EQ(b.Open(other, path, -2), kFileLocked);
    Cursor again;
    EXPECT_EQ(a.Open(again, path, 0), kOk);  // the holder may open it again
    ASSERT_EQ(a.Close(ex), kOk);
    ASSERT_EQ(a.Close(again), kOk);
    ASSERT_EQ(b.Open(other, path, 0), kOk);
    EXPECT_EQ(a.Open(ex, path, -4), kFileLocked);
}

// ---- Create specifications ----------------------------------------------------------------

TEST_F(EngineTest, CreateChecksTheSpecification) {
    struct Case {
        const char* what;
        std::vector<uint8_t> spec;
        int16_t status;
    } cases[] = {
        {"page size not a multiple of 512", Spec(10, {{{1, 2, X, 0}}}, 1000), kPageSizeError},
        {"page size too large", Spec(10, {{{1, 2, X, 0}}}, 8192), kPageSizeError},
        {"record length 0", Spec(0, {}), kInvalidRecordLength},
        {"segment past the record", Spec(10, {{{9, 3, X, 0}}}), kInvalidKeyPosition},
        {"segment at position 0", Spec(10, {{{0, 2, X, 0}}}), kInvalidKeyPosition},
        {"segment of length 0", Spec(10, {{{1, 0, X, 0}}}), kInvalidKeyPosition},
        {"unknown extended type", Spec(10, {{{1, 2, X, 7}}}), kInvalidKeyType},
        {"unknown flag", Spec(10, {{{1, 2, X | 0x08, 0}}}), kInvalidKeyType},
        {"integer of 3 bytes", Spec(10, {{{1, 3, X, kTypeInteger}}}), kInvalidKeyLength},
        {"key longer than 255", Spec(300, {{{1, 200, X, 0}, {201, 60, X, 0}}}), kInvalidKeyLength},
        {"autoincrement in a segmented key", Spec(10, {{{1, 4, X, kTypeAutoIncrement}, {5, 1, X, 0}}}), kInvalidKeyType},
        {"autoincrement with duplicates", Spec(10, {{{1, 4, X | kDuplicates, kTypeAutoIncrement}}}), kInvalidKeyType},
        {"autoincrement of 3 bytes", Spec(10, {{{1, 3, X, kTypeAutoIncrement}}}), kInvalidKeyLength},
        {"shorter than a file specification", std::vector<uint8_t>(10, 0), kDataBufferTooShort},
        {"fewer segments than keys", [] { auto s = Spec(10, {{{1, 2, X, 0}}}); s[4] = 2; return s; }(), kNumberOfKeys},
        {"a segmented flag on the last segment", [] { auto s = Spec(10, {{{1, 2, X, 0}}}); s[20] |= kSegmented; return s; }(), kNumberOfKeys},
        {"no keys", Spec(10, {}), kOk},
        {"bytes after the last segment are ignored", [] { auto s = Spec(10, {{{1, 2, X, 0}}}); s.resize(48, 0); return s; }(), kOk},
        {"compression flag", Spec(10, {{{1, 2, X | kModifiable, 0}}}, 4096, 8), kOk},
    };
    Caller a(engine);
    int n = 0;
    for (auto& c : cases) {
        std::string path = Path("spec" + std::to_string(n++) + ".B");
        EXPECT_EQ(a.Create(path, c.spec), c.status) << c.what;
        EXPECT_EQ(::access(path.c_str(), F_OK) == 0, c.status == kOk) << c.what;
    }
    EXPECT_EQ(a.Create("", Spec(10, {})), kInvalidFileName);
    EXPECT_EQ(a.Create(Path("nodir/x.B"), Spec(10, {})), kCreateIoError);
}

TEST_F(EngineTest, CreateReplacesAFileNobodyHasOpen) {
    Caller a(engine);
    std::string path = Path("again.B");
    ASSERT_EQ(a.Create(path, Spec(4, {{{1, 1, X, kTypeString}}})), kOk);
    Cursor c;
    ASSERT_EQ(a.Open(c, path), kOk);
    auto rec = Rec(4, {{0, "x"}});
    ASSERT_EQ(a.Insert(c, rec), kOk);
    EXPECT_EQ(a.Create(path, Spec(4, {})), kFileLocked);
    ASSERT_EQ(a.Close(c), kOk);
    ASSERT_EQ(a.Create(path, Spec(6, {})), kOk);
    ASSERT_EQ(a.Open(c, path), kOk);
    uint8_t stat[64];
    uint16_t len = sizeof stat;
    ASSERT_EQ(a.Raw(kOpStat, c.pos, stat, &len, a.key, 0), kOk);
    EXPECT_EQ(stat[0], 6);
    EXPECT_EQ(stat[6], 0);  // no records
}

TEST_F(EngineTest, CreateWithKeyNumberMinusOneMakesOnlyANewFile) {
    Caller a(engine);
    std::string path = Path("kept.B");
    ASSERT_EQ(a.Create(path, Spec(4, {{{1, 1, X, kTypeString}}}), -1), kOk);
    Cursor c;
    ASSERT_EQ(a.Open(c, path), kOk);
    auto rec = Rec(4, {{0, "x"}});
    ASSERT_EQ(a.Insert(c, rec), kOk);
    // Refused whether the file is open or not; the file keeps its records.
    EXPECT_EQ(a.Create(path, Spec(6, {}), -1), kFileAlreadyExists);
    ASSERT_EQ(a.Close(c), kOk);
    EXPECT_EQ(a.Create(path, Spec(6, {}), -1), kFileAlreadyExists);
    ASSERT_EQ(a.Open(c, path), kOk);
    uint8_t stat[64];
    uint16_t len = sizeof stat;
    ASSERT_EQ(a.Raw(kOpStat, c.pos, stat, &len, a.key, 0), kOk);
    EXPECT_EQ(stat[0], 4);
    EXPECT_EQ(stat[6], 1);
    ASSERT_EQ(a.Close(c), kOk);
    // Anything of that name counts: another file, a directory, a link to nowhere.
    std::string other = Path("other.B"), dir = Path("dir.B"), link = Path("link.B");
    std::ofstream(other) << "not a record-manager file";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(Path("nowhere").c_str(), link.c_str()), 0);
    for (const std::string& p : {other, dir, link}) EXPECT_EQ(a.Create(p, Spec(4, {}), -1), kFileAlreadyExists) << p;
    std::ifstream in(other);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "not a record-manager file");
    // Key number 0 still replaces the file.
    EXPECT_EQ(a.Create(path, Spec(6, {}), 0), kOk);
    EXPECT_EQ(a.Create(other, Spec(6, {}), 0), kOk);
    EXPECT_STREQ(StatusText(kFileAlreadyExists), "file already exists");
}

// ---- Files that are not what they should be --------------------------------------------------

TEST_F(EngineTest, FilesThatAreNotRecordManagerFiles) {
    Caller a(engine);
    std::string good = Path("good.B");
    ASSERT_EQ(a.Create(good, Spec(4, {{{1, 1, X, kTypeString}}})), kOk);
    {
        Cursor c;
        ASSERT_EQ(a.Open(c, good), kOk);
        for (int i = 0; i < 200; ++i) {
            auto rec = Rec(4, {{0, std::string(1, char(i))}});
            ASSERT_EQ(a.Insert(c, rec), kOk);
        }
        ASSERT_EQ(a.Close(c), kOk);
    }
    engine.SetIdleFileLimit(0);  // closes it for good
    engine.SetIdleFileLimit(64);

    std::ofstream(Path("text.B")) << "this is a text file, long enough to look like something........"
                                     "................................................................";
    std::ofstream(Path("empty.B"));
    std::system(("cp '" + good + "' '" + Path("cut.B") + "' && truncate -s 4096 '" + Path("cut.B") + "'").c_str());
    {
        // A SQLite database of someone else's.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Path("other.B").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "create table t(x); insert into t values(1)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    ::mkdir(Path("dir.B").c_str(), 0755);
    struct Case { const char* name; int16_t status; } cases[] = {
        {"text.B", kNotRecordManagerFile}, {"empty.B", kNotRecordManagerFile}, {"cut.B", kIoError},
        {"other.B", kNotRecordManagerFile}, {"missing.B", kFileNotFound}, {"dir.B", kFileNotFound},
    };
    auto bytesOf = [&](const char* name) {
        struct stat st;
        if (::stat(Path(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string();
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (auto& c : cases) {
        std::string before = bytesOf(c.name);
        Cursor cur;
        EXPECT_EQ(a.Open(cur, Path(c.name)), c.status) << c.name;
        EXPECT_EQ(bytesOf(c.name), before) << c.name << " was changed";
    }
    // The good file still opens and has every record.
    Cursor c;
    ASSERT_EQ(a.Open(c, good), kOk);
    uint8_t stat[64];
    uint16_t len = sizeof stat;
    ASSERT_EQ(a.Raw(kOpStat, c.pos, stat, &len, a.key, 0), kOk);
    EXPECT_EQ(stat[6], 200);
}

TEST_F(EngineTest, BadPositionBlocksAndOperations) {
    Caller a(engine);
    std::string path = Path("bad.B");
    ASSERT_EQ(a.Create(path, Spec(4, {{{1, 1, X, kTypeString}}})), kOk);
    Cursor c;
    ASSERT_EQ(a.Open(c, path), kOk);
    uint8_t junk[128];
    std::memset(junk, 0xA5, sizeof junk);
    uint8_t buf[16];
    uint16_t len = sizeof buf;
    struct Case { int16_t op; void* pos; int16_t status; } cases[] = {
        {kOpGetFirst, junk, kFileNotOpen},
        {kOpGetFirst, nullptr, kBadPositionBlock},
        {kOpInsert, junk, kFileNotOpen},
        {99, c.pos, kInvalidOperation},
        {kOpGetNext + 300, c.pos, kInvalidOperation},
        {kOpInsert + kLockNoWaitBias, c.pos, kInvalidOperation},
        {kOpInsert + kKeyOnlyBias, c.pos, kInvalidOperation},
        {37, c.pos, kInvalidOperation},
        {kOpGetNextExtended + kKeyOnlyBias, c.pos, kInvalidOperation},
        {-1, c.pos, kInvalidOperation},
    };
    for (auto& cs : cases) {
        len = sizeof buf;
        EXPECT_EQ(a.Raw(cs.op, cs.pos, buf, &len, a.key, 0), cs.status) << cs.op;
    }
    // Another session's position block does not work in this one.
    Caller b(engine);
    len = sizeof buf;
    EXPECT_EQ(b.Raw(kOpGetFirst, c.pos, buf, &len, a.key, 0), kFileNotOpen);
    // A position block of an earlier engine (an earlier server run).
    Engine other;
    Caller o(other);
    EXPECT_EQ(o.Raw(kOpGetFirst, c.pos, buf, &len, a.key, 0), kFileNotOpen);
}

// ---- Files below a root ---------------------------------------------------------------------

// Open and create of a path below a directory descriptor: neither a link nor a way
// up leads anywhere, and nothing is looked up by the directory's name again.
TEST_F(EngineTest, BelowARootNoLinkIsFollowedAndNothingOutsideIsReached) {
    const std::string vol = Path("vol"), out = Path("out");
    for (const std::string& d : {vol, vol + "/DATA", out}) ASSERT_EQ(::mkdir(d.c_str(), 0755), 0);
    Caller a(engine);
    const std::vector<uint8_t> spec = Spec(8, {{{1, 4, X, kTypeUnsigned}}});
    ASSERT_EQ(a.Create(vol + "/DATA/X.B", spec), kOk);
    ASSERT_EQ(a.Create(out + "/X.B", spec), kOk);
    ASSERT_EQ(::symlink(out.c_str(), (vol + "/LINK").c_str()), 0);
    ASSERT_EQ(::symlink((out + "/X.B").c_str(), (vol + "/DATA/LEAF.B").c_str()), 0);
    const int root = ::open(vol.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    const SessionId session = engine.OpenSession();
    std::vector<uint8_t> buffer(65535);
    auto call = [&](int16_t op, const std::string& below) {
        Request rq;
        rq.operation = op;
        rq.key = reinterpret_cast<const uint8_t*>(below.data());
        rq.keyBytes = uint16_t(below.size());
        rq.root = root;
        rq.hasPosition = true;
        if (op == kOpCreate) rq.data = spec.data(), rq.dataBytes = rq.dataLength = uint16_t(spec.size());
        Reply rp;
        rp.data = buffer.data();
        engine.Execute(session, rq, rp);
        return rp.status;
    };
    struct Case {
        int16_t op;
        const char* below;
        int16_t status;
    } cases[] = {
        {kOpOpen, "DATA/X.B", kOk},
        {kOpOpen, "DATA/../DATA/X.B", kOk},
        {kOpOpen, "LINK/X.B", kInvalidFileName},
        {kOpOpen, "../out/X.B", kInvalidFileName},
        {kOpOpen, "DATA/LEAF.B", kFileNotFound},
        {kOpOpen, "DATA/NONE.B", kFileNotFound},
        {kOpOpen, "NONE/X.B", kFileNotFound},
        {kOpOpen, "/DATA/X.B", kInvalidFileName},
        {kOpCreate, "LINK/NEW.B", kInvalidFileName},
        {kOpCreate, "../out/NEW.B", kInvalidFileName},
        {kOpCreate, "NONE/NEW.B", kCreateIoError},
        {kOpCreate, "DATA/NEW.B", kOk},
    };
    for (const Case& c : cases) EXPECT_EQ(call(c.op, c.below), c.status) << c.below;
    struct stat st;
    EXPECT_EQ(::stat((vol + "/DATA/NEW.B").c_str(), &st), 0);
    EXPECT_NE(::stat((out + "/NEW.B").c_str(), &st), 0);

    // The directory renamed and replaced by a link: the name leads nowhere now.
    ASSERT_EQ(::rename((vol + "/DATA").c_str(), (vol + "/MOVED").c_str()), 0);
    ASSERT_EQ(::symlink(out.c_str(), (vol + "/DATA").c_str()), 0);
    EXPECT_EQ(call(kOpOpen, "DATA/X.B"), kInvalidFileName);
    EXPECT_EQ(call(kOpCreate, "DATA/X.B"), kInvalidFileName);
    EXPECT_EQ(call(kOpOpen, "MOVED/X.B"), kOk) << "the file loaded under its old name";
    EXPECT_EQ(call(kOpCreate, "MOVED/NEW2.B"), kOk);
    EXPECT_EQ(::stat((vol + "/MOVED/NEW2.B").c_str(), &st), 0);
    engine.CloseSession(session);
    ::close(root);
}

}  // namespace
