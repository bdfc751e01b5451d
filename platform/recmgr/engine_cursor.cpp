// The engine's reads of rows: by key through each key's indexed column, in
// physical order by row id, and from the current record of a position block,
// also one deleted since, so that a cursor goes on from its place.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/recmgr/engine_internal.h"
#include "platform/recmgr/filespec.h"
#include "platform/recmgr/status.h"

namespace recmgr {
using namespace detail;

sqlite3_stmt* Engine::Impl::KeyStmt(OpenFile& f, size_t k, KeyQuery q) {
    auto& list = f.keyQueries[k];
    if (list.empty()) list.assign(kQCount, nullptr);
    if (list[q]) return list[q];
    const std::string c = KeyColumn(k);
    std::string sql = "SELECT id, data FROM kuv_records ";
    switch (q) {
    case kQEqual: sql += "WHERE " + c + " = ?1 ORDER BY id LIMIT 1"; break;
    case kQEqualAfter: sql += "WHERE " + c + " = ?1 AND id > ?2 ORDER BY id LIMIT 1"; break;
    case kQEqualBefore: sql += "WHERE " + c + " = ?1 AND id < ?2 ORDER BY id DESC LIMIT 1"; break;
    case kQGreater: sql += "WHERE " + c + " > ?1 ORDER BY " + c + ", id LIMIT 1"; break;
    case kQGreaterOrEqual: sql += "WHERE " + c + " >= ?1 ORDER BY " + c + ", id LIMIT 1"; break;
    case kQLess: sql += "WHERE " + c + " < ?1 ORDER BY " + c + " DESC, id DESC LIMIT 1"; break;
    case kQLessOrEqual: sql += "WHERE " + c + " <= ?1 ORDER BY " + c + " DESC, id DESC LIMIT 1"; break;
    case kQFirst: sql += "ORDER BY " + c + ", id LIMIT 1"; break;
    case kQLast: sql += "ORDER BY " + c + " DESC, id DESC LIMIT 1"; break;
    case kQWalkEqualAfter: sql += "WHERE " + c + " = ?1 AND id > ?2 ORDER BY id"; break;
    case kQWalkGreater: sql += "WHERE " + c + " > ?1 ORDER BY " + c + ", id"; break;
    default: return nullptr;
    }
    if (!Prepare(f.db, sql, &list[q])) list[q] = nullptr;
    return list[q];
}

// Steps a bound statement: kOk with found filled, kEndOfFile when it gives no row.
int16_t Engine::Impl::Fetch(OpenFile& f, sqlite3_stmt* s) {
    StmtReset reset{s};
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) return kEndOfFile;
    if (rc != SQLITE_ROW) return SqlStatus(f, rc);
    found.id = sqlite3_column_int64(s, 0);
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 1));
    int n = sqlite3_column_bytes(s, 1);
    if (n != f.spec.recordLength || !p) {
        f.damaged = true;
        return kIoError;
    }
    found.data.assign(p, p + n);
    return kOk;
}

int16_t Engine::Impl::FetchKey(OpenFile& f, size_t k, KeyQuery q, const uint8_t* enc, int64_t id) {
    sqlite3_stmt* s = KeyStmt(f, k, q);
    if (!s) return SqlStatus(f, SQLITE_ERROR);
    if (q != kQFirst && q != kQLast) sqlite3_bind_blob(s, 1, enc, f.spec.keys[k].length, SQLITE_STATIC);
    if (q == kQEqualAfter || q == kQEqualBefore) sqlite3_bind_int64(s, 2, id);
    return Fetch(f, s);
}

int16_t Engine::Impl::FetchRow(OpenFile& f, RowQuery q, int64_t id) {
    sqlite3_stmt* s = f.rows[q];
    if (q == kRById || q == kRStepNext || q == kRStepPrevious) sqlite3_bind_int64(s, 1, id);
    return Fetch(f, s);
}

// The current record's bytes: the stored record, or the copy kept when it was deleted.
bool Engine::Impl::CurrentBytes(OpenFile& f, int64_t id, std::vector<uint8_t>& out) {
    if (FetchRow(f, kRById, id) == kOk) {
        out = found.data;
        return true;
    }
    auto g = f.ghosts.find(id);
    if (g == f.ghosts.end()) return false;
    out = g->second;
    return true;
}

void Engine::Impl::EncodeRecordKey(const Key& key, const uint8_t* rec, uint8_t* out) {
    uint8_t raw[kMaxKeyLength];
    ExtractKey(key, rec, raw);
    EncodeKey(key, raw, out);
}

// Finds the record a keyed get asks for.
int16_t Engine::Impl::SeekKeyed(OpenFile& f, size_t k, int16_t base, const PositionState& pos, const uint8_t* given) {
    const Key& key = f.spec.keys[k];
    switch (base) {
    case kOpGetEqual: {
        int16_t s = FetchKey(f, k, kQEqual, given, 0);
        return s == kEndOfFile ? int16_t(kKeyNotFound) : s;
    }
    case kOpGetGreater: return FetchKey(f, k, kQGreater, given, 0);
    case kOpGetGreaterOrEqual: return FetchKey(f, k, kQGreaterOrEqual, given, 0);
    case kOpGetLess: return FetchKey(f, k, kQLess, given, 0);
    case kOpGetLessOrEqual: return FetchKey(f, k, kQLessOrEqual, given, 0);
    case kOpGetFirst: return FetchKey(f, k, kQFirst, nullptr, 0);
    case kOpGetLast: return FetchKey(f, k, kQLast, nullptr, 0);
    case kOpGetNext:
    case kOpGetPrevious: {
        const bool next = base == kOpGetNext;
        if (pos.where == kBeforeFirst) return next ? FetchKey(f, k, kQFirst, nullptr, 0) : int16_t(kEndOfFile);
        if (pos.where == kAfterLast) return next ? int16_t(kEndOfFile) : FetchKey(f, k, kQLast, nullptr, 0);
        if (pos.where != kOnRecord) return kInvalidPositioning;
        std::vector<uint8_t> cur;
        if (!CurrentBytes(f, pos.record, cur)) return kInvalidPositioning;
        EncodeRecordKey(key, cur.data(), keyB);
        int16_t s = FetchKey(f, k, next ? kQEqualAfter : kQEqualBefore, keyB, pos.record);
        if (s != kEndOfFile) return s;
        return FetchKey(f, k, next ? kQGreater : kQLess, keyB, 0);
    }
    default: return kInvalidOperation;
    }
}

int16_t Engine::Impl::SeekStep(OpenFile& f, int16_t base, const PositionState& pos) {
    switch (base) {
    case kOpStepFirst: return FetchRow(f, kRStepFirst, 0);
    case kOpStepLast: return FetchRow(f, kRStepLast, 0);
    case kOpStepNext:
    case kOpStepPrevious: {
        const bool next = base == kOpStepNext;
        if (pos.where == kBeforeFirstStep) return next ? FetchRow(f, kRStepFirst, 0) : int16_t(kEndOfFile);
        if (pos.where == kAfterLastStep) return next ? int16_t(kEndOfFile) : FetchRow(f, kRStepLast, 0);
        if (pos.where != kOnRecord) return kInvalidPositioning;
        return FetchRow(f, next ? kRStepNext : kRStepPrevious, pos.record);
    }
    default: return kInvalidOperation;
    }
}

// Where a get that found nothing leaves the cursor.
void Engine::Impl::PlaceAtEnd(PositionState& pos, int16_t base) {
    switch (base) {
    case kOpGetNext: case kOpGetGreater: case kOpGetGreaterOrEqual: pos.where = kAfterLast; break;
    case kOpGetPrevious: case kOpGetLess: case kOpGetLessOrEqual: pos.where = kBeforeFirst; break;
    case kOpStepNext: pos.where = kAfterLastStep; break;
    case kOpStepPrevious: pos.where = kBeforeFirstStep; break;
    default: pos.where = kNowhere; break;
    }
}

}  // namespace recmgr
