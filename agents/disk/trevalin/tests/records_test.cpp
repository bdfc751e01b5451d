// The record file, key specifications, cursors and the record cache over a
// record manager of the test's own: what they ask of it and when.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "agents/disk/trevalin/records.h"

namespace {

using namespace trevalin;

struct Fake {
    std::vector<int16_t> ops;  // every operation asked for
    std::vector<int16_t> answers;  // statuses to give, in order; then 0
    int starts = 0, stops = 0;
    int16_t access = 1;
    long clock = 0;
    long tick = 0;  // seconds each call takes
    uint16_t statLength = 152;
};
Fake g;

int16_t FakeCall(int16_t op, void*, void* data, uint16_t* length, void*, uint8_t, int8_t) {
    g.ops.push_back(op);
    g.clock += g.tick;
    int16_t status = 0;
    if (!g.answers.empty()) {
        status = g.answers.front();
        g.answers.erase(g.answers.begin());
    }
    if (status == 0 && op == kOpStat && data && length && *length >= 2) std::memcpy(data, &g.statLength, 2);
    return status;
}
int16_t FakeStart(const char*) {
    ++g.starts;
    return 0;
}
int16_t FakeStop() {
    ++g.stops;
    return 0;
}
int16_t FakeAccess(const char*, int16_t) { return g.access; }
long FakeSeconds() { return g.clock; }

class Records : public ::testing::Test {
protected:
    void SetUp() override {
        g = Fake{};
        Calls() = RecordManagerCalls{FakeCall, FakeStart, FakeStart, FakeStop, FakeAccess, FakeSeconds};
    }
    void TearDown() override { Calls() = RecordManagerCalls{}; }
};

TEST_F(Records, TheFirstFileStartsTheRecordManagerAndTheLastStopsIt) {
    {
        RecordFile a;
        RecordFile b;
        EXPECT_EQ(g.starts, 1);
        EXPECT_EQ(RecordFile::LiveCount(), 2);
    }
    EXPECT_EQ(g.stops, 1);
    EXPECT_EQ(RecordFile::LiveCount(), 0);
}

TEST_F(Records, KeysAndSegmentsHaveTheirLimits) {
    RecordFile f;
    for (int i = 0; i < kMaxKeys; ++i) ASSERT_EQ(f.AddKey(new KeySpec(0, 4, kSegExtended, kTypeUnsigned)), 1);
    KeySpec* extra = new KeySpec(1);
    EXPECT_EQ(f.AddKey(extra), 0) << "the 51st key";
    delete extra;
    KeySpec k(2);
    EXPECT_EQ(k.AddSegment(4, 4, kSegExtended, kTypeUnsigned), 1);
    EXPECT_EQ(k.AddSegment(8, 32, kSegExtended, kTypeText), 2);
    EXPECT_EQ(k.AddSegment(40, 1, 0, 0), 0) << "full";
    const uint8_t* s = k.Segment(1);
    EXPECT_EQ(s[0] | (s[1] << 8), 9) << "positions count from 1";
    EXPECT_EQ(s[2], 32);
    EXPECT_EQ(s[10], kTypeText);
}

TEST_F(Records, OpenAsksOnceAndRemembersItsFirstAnswer) {
    struct Case {
        const char* name;
        int16_t access;
        std::vector<int16_t> answers;
        int16_t first;
        size_t calls;    // operations of both opens
        bool closes;     // the destructor closes the file
    } cases[] = {
        {"opens", 1, {0}, 1, 1, true},
        {"no access: no call", 0, {}, 0, 0, false},
        {"a failed first open stays failed", 1, {12}, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g = Fake{};
        g.access = c.access;
        g.answers = c.answers;
        {
            RecordFile f;
            EXPECT_EQ(f.Open("X:\\D.B", 0), c.first);
            EXPECT_EQ(f.Open("X:\\D.B", 0), c.first) << "the second open answers the first's result";
            EXPECT_EQ(g.ops.size(), c.calls);
        }
        const bool closed = !g.ops.empty() && g.ops.back() == kOpClose;
        EXPECT_EQ(closed, c.closes);
    }
}

TEST_F(Records, OpenAndLockedReadsWaitFiveSecondsOnTheSetClock) {
    g.tick = 1;
    g.answers.assign(100, kStatusFileLocked);
    {
        RecordFile f;
        EXPECT_EQ(f.Open("X:\\D.B", 0), 0);
        EXPECT_EQ(f.LastStatus(), kStatusFileLocked);
        EXPECT_EQ(g.ops.size(), 5u) << "one attempt a second for five seconds";
    }
    g = Fake{};
    g.tick = 1;
    RecordFile f;
    ASSERT_EQ(f.Open("X:\\D.B", 0), 1);
    RecordCursor c(&f, 0);
    g.ops.clear();
    g.answers = {kStatusRecordLocked, kStatusFileLocked, 0};
    EXPECT_NE(c.GetFirst(1), nullptr);
    EXPECT_EQ(g.ops, (std::vector<int16_t>{212, 212, 212}));
    g.ops.clear();
    g.answers.assign(100, kStatusRecordLocked);
    EXPECT_EQ(c.GetFirst(1), nullptr);
    EXPECT_EQ(f.LastStatus(), kStatusRecordLocked);
    EXPECT_EQ(g.ops.size(), 5u);
}

TEST_F(Records, ACursorWithoutStatisticsNeverTouchesTheFile) {
    RecordFile never;  // not opened
    RecordCursor c(&never, 0);
    EXPECT_EQ(c.RecordLength(), 0);
    EXPECT_EQ(c.GetFirst(), nullptr);
    uint8_t data[300] = {};
    EXPECT_EQ(c.Insert(data), 0);
    EXPECT_TRUE(g.ops.empty()) << "no call on a file that never opened";

    RecordFile f;
    ASSERT_EQ(f.Open("X:\\D.B", 0), 1);
    g.answers = {3};  // the statistics call fails
    RecordCursor failed(&f, 0);
    EXPECT_EQ(failed.RecordLength(), 0);
    g.ops.clear();
    EXPECT_EQ(failed.GetEqual(data), nullptr);
    EXPECT_EQ(failed.Update(data), 0);
    EXPECT_TRUE(g.ops.empty());
}

TEST_F(Records, CursorsKeepPositionsOfTheirOwn) {
    RecordFile f;
    ASSERT_EQ(f.Open("X:\\D.B", 0), 1);
    std::memset(f.PositionBlock(), 0x5A, kPositionBlockSize);
    RecordCursor a(&f, 0), b(&f, 1);
    EXPECT_NE(a.GetFirst(), nullptr);
    EXPECT_EQ(a.RecordLength(), 152);
}

// ---- The cache ---------------------------------------------------------------------------------

struct Item : CachedRecord {
    std::string key;
    int total = 0;
    int16_t IsGreater(const CachedRecord& o) const override { return key > static_cast<const Item&>(o).key; }
    int16_t IsEqual(const CachedRecord& o) const override { return key == static_cast<const Item&>(o).key; }
    CachedRecord& Assign(const CachedRecord& o) override {
        const auto& i = static_cast<const Item&>(o);
        stamp = i.stamp, pinned = i.pinned, dirty = i.dirty, key = i.key, total = i.total;
        return *this;
    }
    void Merge(CachedRecord& o) override {
        auto& i = static_cast<Item&>(o);
        total += i.total;
        i.Assign(*this);
    }
    CachedRecord* Clone() const override {
        auto* c = new Item;
        c->Assign(*this);
        return c;
    }
};

Item Make(const std::string& key, int total = 1) {
    Item i;
    i.key = key;
    i.total = total;
    return i;
}

struct MapCache : RecordCache {
    explicit MapCache(int16_t capacity) : RecordCache(capacity) {}
    int16_t Store(CachedRecord& r) override {
        const auto& i = static_cast<Item&>(r);
        stored.push_back(i.key + "=" + std::to_string(i.total));
        file[i.key] = i.total;
        return 1;
    }
    int16_t Load(CachedRecord& r) override {
        auto& i = static_cast<Item&>(r);
        auto it = file.find(i.key);
        if (it == file.end()) return 0;
        i.total = it->second;
        return 1;
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> k;
        for (int16_t n = 0; n < Count(); ++n) k.push_back(static_cast<Item*>(Entry(n))->key);
        return k;
    }
    std::vector<std::string> stored;
    std::map<std::string, int> file;
};

TEST(RecordCache, CapacityZeroStoresAtOnceAndKeepsNothing) {
    MapCache c(0);
    Item a = Make("a");
    EXPECT_EQ(c.Put(a, 0), 1);
    EXPECT_EQ(c.stored, (std::vector<std::string>{"a=1"}));
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.Flush(0), 0);
}

TEST(RecordCache, AFullCacheEvictsTheLeastRecentlyPutEntry) {
    MapCache c(5);
    for (const char* k : {"e", "b", "d", "a", "c"}) {
        Item i = Make(k);
        c.Put(i, 0);
    }
    Item again = Make("e");
    c.Put(again, 0);  // e is now the most recent; b the least
    EXPECT_TRUE(c.stored.empty());
    Item f = Make("f");
    c.Put(f, 0);
    EXPECT_EQ(c.stored, (std::vector<std::string>{"b=1"})) << "the dirty victim is stored";
    EXPECT_EQ(c.Keys(), (std::vector<std::string>{"a", "c", "d", "e", "f"})) << "kept in sorted place";
    // A clean victim goes without a store.
    MapCache w(2);
    Item x = Make("x"), y = Make("y"), z = Make("z");
    w.Put(x, 1);
    w.Put(y, 1);
    w.stored.clear();
    w.Put(z, 0);
    EXPECT_TRUE(w.stored.empty());
    EXPECT_EQ(w.Keys(), (std::vector<std::string>{"y", "z"}));
}

TEST(RecordCache, AnEqualPutMergesAndWriteThroughStoresTheMergedEntry) {
    MapCache c(5);
    Item a = Make("a", 2);
    c.Put(a, 0);
    Item more = Make("a", 3);
    EXPECT_EQ(c.Put(more, 1), 1);
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(more.total, 5) << "the put record becomes a copy of the entry";
    EXPECT_EQ(c.stored, (std::vector<std::string>{"a=5"}));
    EXPECT_EQ(c.Entry(0)->dirty, 0);
    EXPECT_EQ(c.Contains(Make("a")), 1);
    EXPECT_EQ(c.Contains(Make("b")), 0);
    Item found = Make("a", 0);
    EXPECT_EQ(c.Find(found), 1);
    EXPECT_EQ(found.total, 5);
    Item missing = Make("q", 0);
    c.file["q"] = 9;
    EXPECT_EQ(c.Find(missing), 1) << "through Load";
    EXPECT_EQ(missing.total, 9);
}

TEST(RecordCache, FlushWritesDirtyEntriesFromTheTop) {
    MapCache c(5);
    for (const char* k : {"a", "b", "c"}) {
        Item i = Make(k);
        c.Put(i, k[0] == 'b');
    }
    c.stored.clear();
    EXPECT_EQ(c.Flush(1), 1);
    EXPECT_EQ(c.stored, (std::vector<std::string>{"c=1"}));
    EXPECT_EQ(c.Keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(c.Flush(0), 1);
    EXPECT_EQ(c.stored, (std::vector<std::string>{"c=1", "a=1"})) << "b was clean";
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.Flush(1), 0);
    {
        MapCache d(3);
        Item i = Make("lost");
        d.Put(i, 0);
    }
}

TEST(RecordCache, StampsWrapAfter65536PutsAndEvictionFollowsTheWrappedValue) {
    MapCache c(2);
    Item a = Make("a");
    c.Put(a, 0);  // stamp 0
    for (int i = 0; i < 65534; ++i) {
        Item again = Make("b");
        c.Put(again, 0);
    }
    EXPECT_EQ(c.NextStamp(), 65535);
    Item again = Make("a");
    c.Put(again, 0);  // a: 65535
    EXPECT_EQ(c.NextStamp(), 0);
    Item b2 = Make("b");
    c.Put(b2, 0);  // b: 0 after the wrap, the smallest
    Item n = Make("n");
    c.Put(n, 0);
    EXPECT_EQ(c.stored, (std::vector<std::string>{"b=65535"})) << "the wrapped stamp is the oldest";
    EXPECT_EQ(c.Keys(), (std::vector<std::string>{"a", "n"}));
}

TEST(RecordCache, AllPinnedStoresTheNewRecordAtOnce) {
    MapCache c(1);
    Item a = Make("a");
    c.Put(a, 0);
    c.Entry(0)->pinned = 1;
    Item b = Make("b");
    EXPECT_EQ(c.Put(b, 0), 1);
    EXPECT_EQ(c.Keys(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(c.stored, (std::vector<std::string>{"b=1"}));
}

}  // namespace
