// The engine's memory: one page-cache budget for all loaded files, and the few
// idle files kept loaded after their last close.
#include <gtest/gtest.h>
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

constexpr uint16_t kLength = 2000;
constexpr int kFiles = 6;
constexpr uint32_t kRecords = 1500;  // about 3 MB a file

class Cache : public ::testing::Test {
protected:
    recmgr::testing::Sandbox box{"/nonexistent"};
    Engine engine;
    Caller a{engine};
    std::string Path(int i) { return box.Files() + "/CACHE" + std::to_string(i) + ".B"; }

    void SetUp() override {
        for (int i = 0; i < kFiles; ++i) {
            ASSERT_EQ(a.Create(Path(i), Spec(kLength, {{{1, 4, X, kTypeUnsigned}}})), kOk);
            Cursor c;
            ASSERT_EQ(a.Open(c, Path(i)), kOk);
            std::vector<uint8_t> rec(kLength, uint8_t('a' + i));
            for (uint32_t n = 0; n < kRecords; ++n) {
                std::memcpy(rec.data(), &n, 4);
                ASSERT_EQ(a.Insert(c, rec), kOk);
            }
            ASSERT_EQ(a.Close(c), kOk);
        }
        engine.Checkpoint();
        engine.SetIdleFileLimit(0);  // every file unloaded: the caches start empty
        engine.SetIdleFileLimit(Engine::kDefaultIdleFiles);
    }

    // Reads every record of every file, all of them open at once.
    void ReadAll(std::vector<Cursor>& cursors) {
        cursors.resize(kFiles);
        for (int i = 0; i < kFiles; ++i) ASSERT_EQ(a.Open(cursors[i], Path(i)), kOk);
        for (int i = 0; i < kFiles; ++i) {
            int16_t st = a.Get(cursors[i], kOpGetFirst, 0);
            uint32_t n = 0;
            while (st == kOk) {
                ++n;
                st = a.Get(cursors[i], kOpGetNext, 0);
            }
            ASSERT_EQ(st, kEndOfFile);
            ASSERT_EQ(n, kRecords);
        }
    }
};

TEST_F(Cache, AllFilesShareOneBudget) {
    constexpr size_t kBudget = size_t(4) << 20;
    engine.SetCacheBudget(kBudget);
    const sqlite3_int64 before = sqlite3_memory_used();
    std::vector<Cursor> open;
    ReadAll(open);
    // Each file alone would cache all its 3 MB; together they stay within the budget,
    // give or take the connections' own few hundred kilobytes.
    const sqlite3_int64 used = sqlite3_memory_used() - before;
    EXPECT_LT(used, sqlite3_int64(kBudget + (size_t(2) << 20))) << used;
    // A larger budget lets them keep more.
    engine.SetCacheBudget(size_t(64) << 20);
    for (auto& c : open) ASSERT_EQ(a.Get(c, kOpGetFirst, 0), kOk);
    std::vector<Cursor> again;
    ReadAll(again);
    EXPECT_GT(sqlite3_memory_used() - before, used + (sqlite3_int64(4) << 20));
}

// A file the engine keeps loaded is held exclusively: another connection cannot write it.
bool HeldByTheEngine(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return true;
    }
    sqlite3_busy_timeout(db, 0);
    bool held = sqlite3_exec(db, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK;
    sqlite3_close(db);
    return held;
}

TEST_F(Cache, OnlyAFewIdleFilesStayLoaded) {
    constexpr int kKept = 4;  // fewer than the files read
    engine.SetIdleFileLimit(kKept);
    std::vector<Cursor> open;
    ReadAll(open);
    for (int i = 0; i < kFiles; ++i) EXPECT_TRUE(HeldByTheEngine(Path(i))) << i;
    for (auto& c : open) ASSERT_EQ(a.Close(c), kOk);
    int held = 0;
    for (int i = 0; i < kFiles; ++i) held += HeldByTheEngine(Path(i));
    EXPECT_EQ(held, kKept);
    // The ones closed last stay.
    for (int i = kFiles - kKept; i < kFiles; ++i) EXPECT_TRUE(HeldByTheEngine(Path(i))) << i;
}

}  // namespace
