// The log-gathering VFS: transactions of any size reach the log whole.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "platform/recmgr/walvfs.h"
#include "platform/testing/tempdir.h"

namespace {

// One transaction writes far more than one write of the default VFS may carry.
TEST(GatheringVfs, LargeTransactionsReachTheLog) {
    kuvtest::TempDir dir("walvfs");
    const std::string path = dir.path() + "/big.db";
    for (int rows : {1, 50, 3000}) {
        SCOPED_TRACE(rows);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, recmgr::GatheringVfsName()),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA page_size=2048; PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL;"
                               " PRAGMA synchronous=NORMAL; DROP TABLE IF EXISTS t; CREATE TABLE t(v BLOB)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt* ins = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1)", -1, &ins, nullptr), SQLITE_OK);
        std::vector<uint8_t> value(1500, 0x5A);
        for (int i = 0; i < rows; ++i) {
            value[0] = uint8_t(i);
            sqlite3_bind_blob(ins, 1, value.data(), int(value.size()), SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(ins), SQLITE_DONE);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        ASSERT_EQ(sqlite3_exec(db, "COMMIT; CREATE INDEX tv ON t(v)", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        EXPECT_EQ(recmgr::FlushLog(db), SQLITE_OK);
        sqlite3_close(db);
        // Read back by another connection: everything is there.
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), sum(length(v)) FROM t INDEXED BY tv", -1, &q, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(q, 0), rows);
        EXPECT_EQ(sqlite3_column_int64(q, 1), int64_t(rows) * 1500);
        sqlite3_finalize(q);
        sqlite3_close(db);
    }
}

}  // namespace
