// Get next extended (36) on the engine in this process: the filter, where the walk
// ends and why, the answer's layout, locks, malformed descriptors, and the indexed
// search giving what the walk gives.
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

#include "platform/recmgr/engine.h"
#include "platform/recmgr/tests/engine_util.h"
#include "platform/testing/sandbox.h"

using namespace recmgr;
using rt::Caller;
using rt::Cursor;
using rt::Spec;
using rt::X;

namespace {

// Records of 8 bytes: 0 the key (duplicates), 1-4 a 32-bit "end" value, 5 a tag
// (a unique key), 6 a second letter. Descriptors ask for the tag alone by default.
constexpr uint16_t kLength = 8;

std::vector<uint8_t> Rec(char key, int32_t end, char tag, char other = 0) {
    std::vector<uint8_t> r(kLength, 0);
    r[0] = uint8_t(key);
    std::memcpy(&r[1], &end, 4);
    r[5] = uint8_t(tag);
    r[6] = uint8_t(other);
    return r;
}

struct TermSpec {
    uint8_t type;
    uint16_t length;
    uint16_t offset;
    uint8_t comparison;
    std::string value;                 // its bytes, or empty with kCompareWithField
    uint16_t otherOffset = 0;
    uint8_t connector = kConnectAnd;   // the last term's is always kConnectLast
};

std::string Int(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TermSpec KeyIs(char k) { return {kTypeString, 1, 0, kCompareEqual, std::string(1, k)}; }
TermSpec EndIs(int32_t v, uint8_t connector = kConnectAnd) {
    return {kTypeInteger, 4, 1, kCompareEqual, Int(v), 0, connector};
}

std::vector<uint8_t> Descriptor(const char* kind, uint16_t reject, std::vector<TermSpec> terms, uint16_t count,
                                std::vector<std::pair<uint16_t, uint16_t>> fields = {{1, 5}}) {  // (length, offset)
    std::vector<uint8_t> d(4);
    auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        d.insert(d.end(), b, b + n);
    };
    std::memcpy(&d[2], kind, 2);
    ExtendedFilter f{reject, uint16_t(terms.size())};
    put(&f, sizeof f);
    for (size_t i = 0; i < terms.size(); ++i) {
        const TermSpec& t = terms[i];
        ExtendedTerm e{t.type, t.length, t.offset, t.comparison,
                       uint8_t(i + 1 == terms.size() ? uint8_t(kConnectLast) : t.connector)};
        put(&e, sizeof e);
        if (t.comparison & kCompareWithField) put(&t.otherOffset, 2);
        else put(t.value.data(), t.value.size());
    }
    ExtendedExtractor x{count, uint16_t(fields.size())};
    put(&x, sizeof x);
    for (auto [length, offset] : fields) {
        ExtendedField field{length, offset};
        put(&field, sizeof field);
    }
    uint16_t total = uint16_t(d.size());
    std::memcpy(&d[0], &total, 2);
    return d;
}

struct Answer {
    int16_t status = -1;
    std::string tags;                 // the tag of each record returned
    std::vector<uint32_t> positions;
    uint16_t length = 0;              // the data length handed back
};

class Extended : public ::testing::Test {
protected:
    recmgr::testing::Sandbox box{"/nonexistent"};
    Engine engine;
    Caller a{engine};
    Cursor cur;
    std::string path = box.Files() + "/ext.B";

    void SetUp() override {
        ASSERT_EQ(a.Create(path, Spec(kLength, {{{1, 1, X | kDuplicates, kTypeString}}, {{6, 1, X, kTypeString}}})),
                  kOk);
        ASSERT_EQ(a.Open(cur, path), kOk);
        for (auto rec : {Rec('A', 0, '1'), Rec('B', 5, '2'), Rec('B', 0, '3', '3'), Rec('B', 7, '4'),
                         Rec('B', 0, '5'), Rec('C', 0, '6')})
            ASSERT_EQ(a.Insert(cur, rec), kOk);
    }

    // Runs the descriptor on the cursor.
    Answer Run(Caller& who, Cursor& c, std::vector<uint8_t> desc, uint16_t bufferSize = 512, int16_t bias = 0) {
        std::vector<uint8_t> buf(std::max<size_t>(bufferSize, desc.size()));
        std::memcpy(buf.data(), desc.data(), desc.size());
        Answer out;
        out.length = bufferSize;
        out.status = who.Raw(int16_t(kOpGetNextExtended + bias), c.pos, buf.data(), &out.length, who.key, 0);
        if (out.status != kOk && out.status != kEndOfFile && out.status != kRejectCountReached &&
            out.status != kFilterLimitReached)
            return out;
        uint16_t count;
        std::memcpy(&count, buf.data(), 2);
        size_t at = 2;
        for (uint16_t i = 0; i < count; ++i) {
            ExtendedRecord r;
            std::memcpy(&r, &buf[at], sizeof r);
            at += sizeof r;
            out.positions.push_back(uint32_t(r.position));
            // Whole records hold the tag at 5; the default fields begin with it.
            if (r.length > 0) out.tags += char(buf[at + (r.length >= kLength ? 5 : 0)]);
            at += r.length;
        }
        EXPECT_EQ(at, out.length);
        return out;
    }
    Answer Run(std::vector<uint8_t> desc, uint16_t bufferSize = 512) { return Run(a, cur, std::move(desc), bufferSize); }
    // The tag of the record the cursor stands on ('-' when none): the records' positions
    // are their tags, in the order they were added.
    char Here() {
        uint32_t at = 0;
        uint16_t len = 4;
        if (a.Raw(kOpGetPosition, cur.pos, &at, &len, nullptr, 0) != kOk) return '-';
        return char('0' + at);
    }
};

TEST_F(Extended, WalksTheKeyPathFromTheCursor) {
    struct Case {
        const char* what;
        char startKey;                  // get equal on key 0 first ('<' for before the first)
        int startSteps;                 // get nexts after it
        std::vector<uint8_t> desc;
        int16_t status;
        std::string tags;
        char cursor;                    // tag of the record the cursor ends on, '-' after the last
    } cases[] = {
        {"the first open record of the key after the current", 'B', 0, Descriptor("EG", 0, {KeyIs('B'), EndIs(0)}, 1),
         kOk, "3", '3'},
        {"UC takes the current record too", 'B', 1, Descriptor("UC", 0, {KeyIs('B'), EndIs(0)}, 1), kOk, "3", '3'},
        {"EG passes the current record", 'B', 1, Descriptor("EG", 0, {KeyIs('B'), EndIs(0)}, 1), kOk, "5", '5'},
        {"past the key: filter limit, the cursor on the first record after it", 'B', 0,
         Descriptor("EG", 0, {KeyIs('B'), EndIs(0)}, 9), kFilterLimitReached, "35", '6'},
        {"no match left in the key", 'B', 3, Descriptor("EG", 0, {KeyIs('B'), EndIs(0)}, 1), kFilterLimitReached, "",
         '6'},
        {"a filter without key terms walks to the end", 'B', 0, Descriptor("EG", 0, {EndIs(0)}, 9), kEndOfFile, "356",
         '6'},
        {"reject count reached", 'B', 1, Descriptor("EG", 1, {KeyIs('B'), EndIs(0)}, 9), kRejectCountReached, "",
         '4'},
        {"records found before the reject count ran out", 'B', 0, Descriptor("EG", 1, {KeyIs('B'), EndIs(0)}, 9),
         kRejectCountReached, "3", '4'},
        {"OR: either end; no limit with an OR", 'A', 0,
         Descriptor("UC", 0, {EndIs(5, kConnectOr), EndIs(7)}, 9), kEndOfFile, "24", '6'},
        {"AND binds before OR", 'A', 0,
         Descriptor("UC", 0, {KeyIs('C'), {kTypeInteger, 4, 1, kCompareEqual, Int(0), 0, kConnectOr}, EndIs(7)}, 9),
         kEndOfFile, "46", '6'},
        {"no terms: every record", 'A', 0, Descriptor("UC", 0, {}, 3), kOk, "123", '3'},
        {"greater than, on an integer", '<', 0, Descriptor("EG", 0, {{kTypeInteger, 4, 1, kCompareGreater, Int(4)}}, 9),
         kEndOfFile, "24", '6'},
        {"not equal, less, less or equal", 'A', 0,
         Descriptor("UC", 0, {{kTypeString, 1, 5, kCompareNotEqual, "4"}, {kTypeString, 1, 5, kCompareLess, "6"},
                              {kTypeString, 1, 5, kCompareLessOrEqual, "5"}}, 9),
         kEndOfFile, "1235", '6'},
        {"compared with another field of the record", 'A', 0,
         Descriptor("UC", 0, {{kTypeString, 1, 5, kCompareEqual | kCompareWithField, "", 6}}, 9), kEndOfFile, "3",
         '6'},
        {"a key that starts past the cursor's key is a limit at once", 'A', 0,
         Descriptor("UC", 0, {KeyIs('B'), EndIs(0)}, 1), kFilterLimitReached, "", '1'},
        {"from before the first record", '<', 0, Descriptor("EG", 0, {EndIs(0)}, 2), kOk, "13", '3'},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.startKey == '<') {
            ASSERT_EQ(a.Get(cur, kOpGetFirst, 0), kOk);
            ASSERT_EQ(a.Get(cur, kOpGetPrevious, 0), kEndOfFile);
        } else {
            ASSERT_EQ(a.Get(cur, kOpGetEqual, 0, std::string(1, c.startKey)), kOk);
        }
        for (int i = 0; i < c.startSteps; ++i) ASSERT_EQ(a.Get(cur, kOpGetNext, 0), kOk);
        Answer got = Run(c.desc);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.tags, c.tags);
        EXPECT_EQ(Here(), c.cursor);
    }
}

TEST_F(Extended, AnswerHoldsPositionsAndTheFieldsAsked) {
    ASSERT_EQ(a.Get(cur, kOpGetEqual, 0, "B"), kOk);
    std::vector<uint8_t> buf(512);
    auto desc = Descriptor("UC", 0, {KeyIs('B')}, 2, {{1, 5}, {1, 0}});
    std::memcpy(buf.data(), desc.data(), desc.size());
    uint16_t len = uint16_t(buf.size());
    ASSERT_EQ(a.Raw(kOpGetNextExtended, cur.pos, buf.data(), &len, a.key, 0), kOk);
    // count 2; each: length 2, position, tag then key.
    ASSERT_EQ(len, 2 + 2 * (6 + 2));
    uint16_t count;
    std::memcpy(&count, buf.data(), 2);
    EXPECT_EQ(count, 2);
    ExtendedRecord r;
    std::memcpy(&r, &buf[2], sizeof r);
    EXPECT_EQ(uint16_t(r.length), 2);
    EXPECT_EQ(uint32_t(r.position), 2u);  // the second record inserted
    EXPECT_EQ(buf[8], '2');
    EXPECT_EQ(buf[9], 'B');
    std::memcpy(&r, &buf[10], sizeof r);
    EXPECT_EQ(uint32_t(r.position), 3u);
    EXPECT_EQ(buf[16], '3');
    // The key buffer holds the key of the record the cursor ends on.
    EXPECT_EQ(a.key[0], 'B');
    // The cursor stands on the last record returned: get position says so.
    uint32_t at = 0;
    len = 4;
    ASSERT_EQ(a.Raw(kOpGetPosition, cur.pos, &at, &len, nullptr, 0), kOk);
    EXPECT_EQ(at, 3u);
}

TEST_F(Extended, DataBufferBoundsTheAnswer) {
    ASSERT_EQ(a.Get(cur, kOpGetEqual, 0, "B"), kOk);
    auto desc = Descriptor("UC", 0, {KeyIs('B')}, 9, {{kLength, 0}});
    const uint16_t one = 2 + 6 + kLength;
    Answer got = Run(desc, uint16_t(std::max<size_t>(desc.size(), one + 6 + kLength - 1)));
    EXPECT_EQ(got.status, kOk);  // full: the next record did not fit
    EXPECT_EQ(got.positions, std::vector<uint32_t>{2});
    // The next call goes on with the record that did not fit.
    got = Run(Descriptor("EG", 0, {KeyIs('B')}, 1, {{kLength, 0}}), 512);
    EXPECT_EQ(got.positions, std::vector<uint32_t>{3});
    // Not even one record fits.
    auto small = Descriptor("EG", 0, {KeyIs('B')}, 1, {{kLength, 0}, {kLength, 0}, {kLength, 0}, {kLength, 0}});
    ASSERT_LT(small.size(), 2u + 6 + 4 * kLength);
    EXPECT_EQ(Run(small, uint16_t(small.size())).status, kDataBufferTooShort);
}

TEST_F(Extended, MalformedDescriptorsAnswer62) {
    ASSERT_EQ(a.Get(cur, kOpGetEqual, 0, "B"), kOk);
    auto good = Descriptor("EG", 0, {KeyIs('B'), EndIs(0)}, 1);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    } cases[] = {
        {"unknown kind", [](auto& d) { d[2] = 'X'; }},
        {"length past the data", [](auto& d) { d[0] = uint8_t(d.size() + 1); }},
        {"length shorter than its parts", [](auto& d) { d[0] = uint8_t(d.size() - 1); }},
        {"term past the record", [](auto& d) { d[8 + 3] = kLength; }},            // first term's offset
        {"term of length 0", [](auto& d) { d[8 + 1] = 0; }},
        {"unknown comparison", [](auto& d) { d[8 + 5] = 7; }},
        {"unknown type", [](auto& d) { d[8] = 2; }},
        {"first connector says last", [](auto& d) { d[8 + 6] = kConnectLast; }},
        {"unknown connector", [](auto& d) { d[8 + 6] = 3; }},
        {"no records asked for", [](auto& d) { d[d.size() - 8] = 0; }},
        {"no fields", [](auto& d) { d[d.size() - 6] = 0; }},
        {"field past the record", [](auto& d) { d[d.size() - 2] = kLength; }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = good;
        c.spoil(d);
        EXPECT_EQ(Run(d).status, kIncorrectDescriptor);
    }
    // An integer of 3 bytes is no integer.
    EXPECT_EQ(Run(Descriptor("EG", 0, {{kTypeInteger, 3, 1, kCompareEqual, "abc"}}, 1)).status, kIncorrectDescriptor);
    // Unchanged, it still works.
    EXPECT_EQ(Run(good).status, kOk);
}

TEST_F(Extended, NeedsAPlaceOnAKeyPath) {
    Cursor fresh;
    ASSERT_EQ(a.Open(fresh, path), kOk);
    EXPECT_EQ(Run(a, fresh, Descriptor("EG", 0, {}, 1)).status, kInvalidPositioning);
    ASSERT_EQ(a.Get(fresh, kOpGetLast, 0), kOk);
    ASSERT_EQ(a.Get(fresh, kOpGetNext, 0), kEndOfFile);
    Answer got = Run(a, fresh, Descriptor("EG", 0, {}, 1));
    EXPECT_EQ(got.status, kEndOfFile);
    EXPECT_EQ(got.tags, "");
}

TEST_F(Extended, LockBiasLocksTheRecordReturned) {
    Caller b(engine);
    Cursor other;
    ASSERT_EQ(b.Open(other, path), kOk);
    // The other session holds record 3 (tag '3').
    ASSERT_EQ(b.Get(other, kOpGetEqual + kLockNoWaitBias, 1, "3"), kOk);
    ASSERT_EQ(a.Get(cur, kOpGetEqual, 0, "B"), kOk);
    auto desc = Descriptor("EG", 0, {KeyIs('B'), EndIs(0)}, 1);
    Answer got = Run(a, cur, desc, 512, kLockNoWaitBias);
    EXPECT_EQ(got.status, kRecordLocked);
    EXPECT_EQ(Here(), '2');  // the cursor did not move
    // A waiting lock waits (the in-process session reports -1) until the holder lets go.
    EXPECT_EQ(Run(a, cur, desc, 512, kLockWaitBias).status, -1);
    ASSERT_EQ(b.Get(other, kOpGetFirst, 0), kOk);  // an unlocked read keeps the lock
    ASSERT_EQ(b.Get(other, kOpGetFirst + kLockNoWaitBias, 0), kOk);  // a locked one moves it
    got = Run(a, cur, desc, 512, kLockNoWaitBias);
    EXPECT_EQ(got.status, kOk);
    EXPECT_EQ(got.tags, "3");
    // Now this session holds it: the other cannot lock it.
    EXPECT_EQ(b.Get(other, kOpGetEqual + kLockNoWaitBias, 1, "3"), kRecordLocked);
}

// The indexed search and the walk (a reject count the walk never reaches forces it)
// answer alike, also after the records change.
TEST_F(Extended, IndexedSearchAnswersAsTheWalk) {
    std::mt19937 rng(5);
    // A file of its own, with a unique key over a counter.
    std::string big = box.Files() + "/big.B";
    ASSERT_EQ(a.Create(big, Spec(kLength, {{{1, 1, X | kDuplicates, kTypeString}}, {{6, 2, X, kTypeUnsigned}}})), kOk);
    Cursor c;
    ASSERT_EQ(a.Open(c, big), kOk);
    for (uint16_t i = 0; i < 3000; ++i) {
        std::vector<uint8_t> rec(kLength, 0);
        rec[0] = uint8_t('K' + rng() % 3);
        int32_t end = int32_t(rng() % 4);
        std::memcpy(&rec[1], &end, 4);
        std::memcpy(&rec[5], &i, 2);
        ASSERT_EQ(a.Insert(c, rec), kOk);
    }
    auto walk = [&](char key, int32_t end, uint16_t reject, const char* kind, int startSteps) {
        EXPECT_EQ(a.Get(c, kOpGetEqual, 0, std::string(1, key)), kOk);
        for (int i = 0; i < startSteps; ++i) a.Get(c, kOpGetNext, 0);
        Answer got = Run(a, c, Descriptor(kind, reject, {KeyIs(key), EndIs(end)}, 50, {{2, 5}}), 4096);
        uint32_t at = 0;
        uint16_t len = 4;
        a.Raw(kOpGetPosition, c.pos, &at, &len, nullptr, 0);
        got.positions.push_back(at);  // where the cursor ended
        got.tags.clear();
        return got;
    };
    for (int round = 0; round < 2; ++round) {
        for (char key : {'K', 'L', 'M'})
            for (int32_t end = 0; end < 5; ++end)
                for (const char* kind : {"EG", "UC"})
                    for (int steps : {0, 7, 900}) {
                        SCOPED_TRACE(std::string(1, key) + " end " + std::to_string(end) + " " + kind + " +" +
                                     std::to_string(steps) + " round " + std::to_string(round));
                        Answer indexed = walk(key, end, 0, kind, steps);
                        Answer walked = walk(key, end, 60000, kind, steps);
                        EXPECT_EQ(indexed.status, walked.status);
                        EXPECT_EQ(indexed.positions, walked.positions);
                    }
        // Change the records under the index: every record of key L with end 1 gets end 0.
        ASSERT_EQ(a.Get(c, kOpGetEqual, 0, "L"), kOk);
        do {
            if (a.data[0] != 'L') break;
            if (a.data[1] == 1) {
                std::vector<uint8_t> rec(a.data.begin(), a.data.begin() + kLength);
                rec[1] = 0;
                ASSERT_EQ(a.Update(c, rec), kOk);
            }
        } while (a.Get(c, kOpGetNext, 0) == kOk);
    }
    // The index is in the file, so the next server finds it made.
    ASSERT_EQ(a.Close(c), kOk);
    a.s.End();
    engine.SetIdleFileLimit(0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(big.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'kuv_filter%'", -1, &q,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(q, 0), 1);
    sqlite3_finalize(q);
    sqlite3_close(db);
}

}  // namespace
