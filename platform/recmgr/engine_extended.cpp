// Get next extended (36): a filtered get-next that the engine walks itself along
// the cursor's key path, returning the records that match (layout in protocol.h).
//
// Two ways give the same answer. The walk reads the key path record by record.
// When the filter is only equalities, those on the key's bytes cover the whole
// key, and no reject count limits it, the engine instead asks an index over the
// key and the other compared fields (made in the file the first time such a
// filter comes, kept by SQLite from then on): finding the next match then costs
// the same however many records of the key the filter rejects.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/recmgr/engine_internal.h"
#include "platform/recmgr/filespec.h"
#include "platform/recmgr/status.h"

namespace recmgr {
using namespace detail;
namespace {

constexpr size_t kMaxIndexedTerms = 4;

struct Term {
    ExtendedTerm head;
    Key as;                   // the field as a one-segment key, for its order
    const uint8_t* value = nullptr;
    bool withField = false;   // compare with the record's field at otherOffset
    uint16_t otherOffset = 0;
    uint8_t code = 0;         // ExtendedComparison
};

struct Descriptor {
    bool withCurrent = false;
    uint16_t rejectCount = 0;
    std::vector<Term> terms;
    uint16_t recordCount = 0;
    std::vector<ExtendedField> fields;
    size_t extracted = 0;     // bytes of one record's fields
    bool anyOr = false;
};

bool KnownType(uint8_t t) {
    return t == kTypeString || t == kTypeInteger || t == kTypeZString || t == kTypeUnsigned ||
           t == kTypeAutoIncrement;
}
// Types whose equal values are equal bytes.
bool BytesCompare(uint8_t t) { return t != kTypeZString; }
bool IsInteger(uint8_t t) { return t == kTypeInteger || t == kTypeUnsigned || t == kTypeAutoIncrement; }

template <class T>
bool Take(const uint8_t*& p, const uint8_t* end, T& out) {
    if (size_t(end - p) < sizeof out) return false;
    std::memcpy(&out, p, sizeof out);
    p += sizeof out;
    return true;
}

bool Within(uint32_t offset, uint32_t length, uint16_t recordLength) { return offset + length <= recordLength; }

int16_t Parse(const Request& rq, uint16_t recordLength, Descriptor& d) {
    ExtendedHeader h;
    const uint8_t* p = rq.data;
    if (!rq.data || !Take(p, rq.data + rq.dataBytes, h)) return kIncorrectDescriptor;
    if (h.length < sizeof h || h.length > rq.dataBytes) return kIncorrectDescriptor;
    const uint8_t* end = rq.data + h.length;
    if (std::memcmp(h.kind, "UC", 2) == 0) d.withCurrent = true;
    else if (std::memcmp(h.kind, "EG", 2) != 0) return kIncorrectDescriptor;
    ExtendedFilter f;
    if (!Take(p, end, f)) return kIncorrectDescriptor;
    d.rejectCount = f.rejectCount;
    for (uint16_t i = 0; i < f.termCount; ++i) {
        Term t;
        if (!Take(p, end, t.head)) return kIncorrectDescriptor;
        const ExtendedTerm& e = t.head;
        t.withField = (e.comparison & kCompareWithField) != 0;
        t.code = uint8_t(e.comparison & ~kCompareWithField);
        if (t.code < kCompareEqual || t.code > kCompareLessOrEqual || !KnownType(e.type)) return kIncorrectDescriptor;
        if (e.length == 0 || e.length > kMaxKeyLength || !Within(e.offset, e.length, recordLength))
            return kIncorrectDescriptor;
        if (IsInteger(e.type) && e.length != 1 && e.length != 2 && e.length != 4 && e.length != 8)
            return kIncorrectDescriptor;
        const bool last = i + 1 == f.termCount;
        if (last != (e.connector == kConnectLast) || e.connector > kConnectOr) return kIncorrectDescriptor;
        if (e.connector == kConnectOr) d.anyOr = true;
        if (t.withField) {
            if (!Take(p, end, t.otherOffset) || !Within(t.otherOffset, e.length, recordLength))
                return kIncorrectDescriptor;
        } else {
            if (size_t(end - p) < e.length) return kIncorrectDescriptor;
            t.value = p;
            p += e.length;
        }
        t.as.segments = {Segment{0, e.length, 0, e.type}};
        t.as.length = e.length;
        d.terms.push_back(std::move(t));
    }
    ExtendedExtractor x;
    if (!Take(p, end, x) || x.recordCount == 0 || x.fieldCount == 0) return kIncorrectDescriptor;
    d.recordCount = x.recordCount;
    for (uint16_t i = 0; i < x.fieldCount; ++i) {
        ExtendedField field;
        if (!Take(p, end, field) || field.length == 0 || !Within(field.offset, field.length, recordLength))
            return kIncorrectDescriptor;
        d.fields.push_back(field);
        d.extracted += field.length;
    }
    if (d.extracted > UINT16_MAX || p != end) return kIncorrectDescriptor;
    return kOk;
}

bool Holds(const Term& t, const uint8_t* rec) {
    uint8_t a[kMaxKeyLength], b[kMaxKeyLength];
    EncodeKey(t.as, rec + t.head.offset, a);
    EncodeKey(t.as, t.withField ? rec + t.otherOffset : t.value, b);
    int c = std::memcmp(a, b, t.head.length);
    switch (t.code) {
    case kCompareEqual: return c == 0;
    case kCompareGreater: return c > 0;
    case kCompareLess: return c < 0;
    case kCompareNotEqual: return c != 0;
    case kCompareGreaterOrEqual: return c >= 0;
    default: return c <= 0;
    }
}

// AND binds before OR; no terms lets every record through.
bool Passes(const Descriptor& d, const uint8_t* rec) {
    if (d.terms.empty()) return true;
    bool any = false, group = true;
    for (const Term& t : d.terms) {
        group = group && Holds(t, rec);
        if (t.head.connector != kConnectAnd) {
            any = any || group;
            group = true;
        }
    }
    return any;
}

bool PlainEquality(const Term& t) { return t.code == kCompareEqual && !t.withField && BytesCompare(t.head.type); }

// The terms that hold the walk to the key: plain equalities on the key's leading
// segments, joined only by AND. Returns how many segments they cover; marks the terms.
size_t LimitSegments(const Descriptor& d, const Key& key, std::vector<bool>& limiting) {
    limiting.assign(d.terms.size(), false);
    if (d.anyOr) return 0;
    size_t s = 0;
    while (s < key.segments.size()) {
        bool advanced = false;
        for (size_t i = 0; i < d.terms.size() && !advanced; ++i) {
            const Term& t = d.terms[i];
            if (!PlainEquality(t) || t.head.offset != key.segments[s].offset) continue;
            // One term may cover several segments that follow one another in the record.
            size_t covered = 0, e = s;
            while (e < key.segments.size() && covered < t.head.length &&
                   key.segments[e].offset == t.head.offset + covered && BytesCompare(key.segments[e].type)) {
                covered += key.segments[e].length;
                ++e;
            }
            if (covered == t.head.length && e > s) {
                limiting[i] = true;
                s = e;
                advanced = true;
            }
        }
        if (!advanced) break;
    }
    return s;
}

bool WithinLimit(const Descriptor& d, const std::vector<bool>& limiting, const uint8_t* rec) {
    for (size_t i = 0; i < d.terms.size(); ++i)
        if (limiting[i] && !Holds(d.terms[i], rec)) return false;
    return true;
}

}  // namespace

sqlite3_stmt* Engine::Impl::FilterStmt(OpenFile& f, size_t k, const std::vector<std::pair<uint16_t, uint16_t>>& fields) {
    std::string name = "kuv_filter" + std::to_string(k);
    std::string exprs, where = KeyColumn(k) + " = ?1";
    int param = 2;
    for (auto [offset, length] : fields) {
        name += "_" + std::to_string(offset) + "_" + std::to_string(length);
        std::string e = "substr(data, " + std::to_string(offset + 1) + ", " + std::to_string(length) + ")";
        exprs += ", " + e;
        where += " AND " + e + " = ?" + std::to_string(param++);
    }
    auto it = f.filterQueries.find(name);
    if (it != f.filterQueries.end()) return it->second;
    sqlite3_stmt* s = nullptr;
    std::string make = "CREATE INDEX IF NOT EXISTS " + name + " ON kuv_records(" + KeyColumn(k) + exprs + ")";
    if (Exec(f.db, make.c_str()) != SQLITE_OK || Commit(f) != kOk) return nullptr;
    std::string sql = "SELECT id, data FROM kuv_records INDEXED BY " + name + " WHERE " + where + " AND id > ?" +
                      std::to_string(param) + " ORDER BY id LIMIT 1";
    if (!Prepare(f.db, sql, &s)) return nullptr;
    f.filterQueries[name] = s;
    return s;
}

Outcome Engine::Impl::GetNextExtended(SessionId s, const DecodedOp& op, const Request& rq, Reply& rp,
                                      PositionState& pos, uint32_t hid, Handle& h) {
    OpenFile& f = *h.file;
    if (f.damaged) return Done(rp, kIoError);
    Descriptor d;
    int16_t st = Parse(rq, f.spec.recordLength, d);
    if (st != kOk) return Done(rp, st);
    if (pos.keyNumber < 0 || size_t(pos.keyNumber) >= f.spec.keys.size()) return Done(rp, kInvalidKeyNumber);
    const size_t k = size_t(pos.keyNumber);
    const Key& key = f.spec.keys[k];
    if (rq.dataLength < sizeof(uint16_t)) return Done(rp, kDataBufferTooShort);
    if (op.lock != LockKind::kNone) ReleaseLock(f, hid);

    // Where the walk begins: the current record's place on the key path.
    uint8_t* const from = keyA;
    int64_t fromId = 0;
    bool fromFirst = false;
    if (pos.where == kBeforeFirst) {
        fromFirst = true;
    } else if (pos.where == kAfterLast) {
        PlaceAtEnd(pos, kOpGetNext);
        rp.hasPosition = true;
        StorePosition(rp.position, pos);
        uint16_t none = 0;
        std::memcpy(rp.data, &none, sizeof none);
        rp.dataBytes = rp.dataLength = sizeof none;
        return Done(rp, kEndOfFile);
    } else if (pos.where == kOnRecord) {
        std::vector<uint8_t> cur;
        if (!CurrentBytes(f, pos.record, cur)) return Done(rp, kInvalidPositioning);
        EncodeRecordKey(key, cur.data(), from);
        fromId = d.withCurrent ? pos.record - 1 : pos.record;
    } else {
        return Done(rp, kInvalidPositioning);
    }

    std::vector<bool> limiting;
    const size_t limitSegments = LimitSegments(d, key, limiting);
    std::vector<std::pair<uint16_t, uint16_t>> indexed;
    bool useIndex = d.rejectCount == 0 && limitSegments == key.segments.size();
    for (size_t i = 0; useIndex && i < d.terms.size(); ++i) {
        if (limiting[i]) continue;
        if (!PlainEquality(d.terms[i]) || indexed.size() == kMaxIndexedTerms) useIndex = false;
        else indexed.emplace_back(uint16_t(d.terms[i].head.offset), uint16_t(d.terms[i].head.length));
    }
    if (indexed.empty()) useIndex = false;
    // The index is made at the first such search, however little the file holds yet.
    sqlite3_stmt* const q = useIndex ? FilterStmt(f, k, indexed) : nullptr;
    if (!q) useIndex = false;

    // The answer is built in place; the cursor ends on the last record looked at.
    std::vector<int64_t> returned;
    size_t at = sizeof(uint16_t);
    bool full = false;
    int64_t lastSeen = 0;
    std::vector<uint8_t> lastSeenData;
    auto add = [&](int64_t id, const uint8_t* rec) {
        const size_t need = sizeof(ExtendedRecord) + d.extracted;
        if (at + need > rq.dataLength) {
            full = true;
            return;
        }
        ExtendedRecord r{uint16_t(d.extracted), uint32_t(id)};
        std::memcpy(rp.data + at, &r, sizeof r);
        at += sizeof r;
        for (const ExtendedField& field : d.fields) {
            std::memcpy(rp.data + at, rec + field.offset, field.length);
            at += field.length;
        }
        returned.push_back(id);
    };
    auto see = [&](int64_t id, const uint8_t* rec) {
        lastSeen = id;
        lastSeenData.assign(rec, rec + f.spec.recordLength);
    };

    int16_t status = kOk;
    if (useIndex) {
        // The first record of the walk tells whether it starts within the key.
        st = fromFirst ? FetchKey(f, k, kQFirst, nullptr, 0) : FetchKey(f, k, kQEqualAfter, from, fromId);
        if (st == kEndOfFile && !fromFirst) st = FetchKey(f, k, kQGreater, from, 0);
        if (st != kOk && st != kEndOfFile) return Done(rp, st);
        if (st == kEndOfFile) {
            status = kEndOfFile;
        } else if (!WithinLimit(d, limiting, found.data.data())) {
            see(found.id, found.data.data());
            status = kFilterLimitReached;
        } else {
            uint8_t keyBytes[kMaxKeyLength];
            EncodeRecordKey(key, found.data.data(), keyBytes);
            int64_t after = found.id - 1;
            for (;;) {
                sqlite3_bind_blob(q, 1, keyBytes, key.length, SQLITE_STATIC);
                int param = 2;
                for (size_t i = 0; i < d.terms.size(); ++i)
                    if (!limiting[i]) sqlite3_bind_blob(q, param++, d.terms[i].value, d.terms[i].head.length, SQLITE_STATIC);
                sqlite3_bind_int64(q, param, after);
                st = Fetch(f, q);
                if (st == kEndOfFile) break;
                if (st != kOk) return Done(rp, st);
                add(found.id, found.data.data());
                if (full) break;
                see(found.id, found.data.data());
                after = found.id;
                if (returned.size() == d.recordCount) break;
            }
            if (!full && returned.size() < d.recordCount) {
                // No more matches: the walk would have gone on to the first record past the
                // key, or to the end, having looked at the key's last record.
                st = FetchKey(f, k, kQGreater, keyBytes, 0);
                status = kFilterLimitReached;
                if (st == kEndOfFile) {
                    st = FetchKey(f, k, kQLast, nullptr, 0);
                    status = kEndOfFile;
                }
                if (st != kOk) return Done(rp, st);
                see(found.id, found.data.data());
            }
        }
    }
    if (!useIndex) {
        uint32_t rejected = 0;
        sqlite3_stmt* walk[2] = {fromFirst ? nullptr : KeyStmt(f, k, kQWalkEqualAfter),
                                 KeyStmt(f, k, kQWalkGreater)};
        static const uint8_t kNothing[1] = {0};
        bool stop = false;
        for (int part = 0; part < 2 && !stop; ++part) {
            sqlite3_stmt* w = walk[part];
            if (!w) continue;
            StmtReset reset{w};
            if (fromFirst) sqlite3_bind_blob(w, 1, kNothing, 0, SQLITE_STATIC);
            else sqlite3_bind_blob(w, 1, from, key.length, SQLITE_STATIC);
            if (part == 0) sqlite3_bind_int64(w, 2, fromId);
            for (;;) {
                int rc = sqlite3_step(w);
                if (rc == SQLITE_DONE) break;
                if (rc != SQLITE_ROW) return Done(rp, SqlStatus(f, rc));
                const int64_t id = sqlite3_column_int64(w, 0);
                const auto* rec = static_cast<const uint8_t*>(sqlite3_column_blob(w, 1));
                if (!rec || sqlite3_column_bytes(w, 1) != f.spec.recordLength) {
                    f.damaged = true;
                    return Done(rp, kIoError);
                }
                if (limitSegments > 0 && !WithinLimit(d, limiting, rec)) {
                    see(id, rec);
                    status = kFilterLimitReached;
                    stop = true;
                    break;
                }
                if (Passes(d, rec)) {
                    add(id, rec);
                    if (full) {
                        stop = true;
                        break;
                    }
                    see(id, rec);
                    if (returned.size() == d.recordCount) {
                        stop = true;
                        break;
                    }
                } else {
                    see(id, rec);
                    if (d.rejectCount != 0 && ++rejected >= d.rejectCount) {
                        status = kRejectCountReached;
                        stop = true;
                        break;
                    }
                }
            }
        }
        if (!stop) status = kEndOfFile;
    }
    if (full && returned.empty()) return Done(rp, kDataBufferTooShort);

    if (op.lock != LockKind::kNone && !returned.empty()) {
        switch (TakeLock(s, f, hid, returned.back(), op.lock)) {
        case LockTake::kTaken: break;
        case LockTake::kHeld: return Done(rp, kRecordLocked);
        case LockTake::kDeadlock: return Done(rp, kDeadlock);
        case LockTake::kWait: return Outcome::kWait;
        }
    }
    if (lastSeen != 0) {
        pos.where = kOnRecord;
        pos.record = lastSeen;
        ExtractKey(key, lastSeenData.data(), rp.key);
        rp.keyBytes = uint8_t(key.length);
    } else {
        PlaceAtEnd(pos, kOpGetNext);
    }
    rp.hasPosition = true;
    StorePosition(rp.position, pos);
    const uint16_t count = uint16_t(returned.size());
    std::memcpy(rp.data, &count, sizeof count);
    rp.dataBytes = rp.dataLength = uint16_t(at);
    return Done(rp, status);
}

}  // namespace recmgr
