// The record-manager engine over SQLite.
//
// Each file is one SQLite database: a one-row table with the file's
// specification, and the records table, whose row id is the record's physical
// position (never reused) and which holds one column per key with the key's
// order-preserving encoding, indexed. An index orders equal keys by row id, so
// duplicates come back in insertion order.
//
// The server is the only process that touches the files: each database is held
// in exclusive locking mode, in WAL journal mode with synchronous=NORMAL, so
// that every acknowledged write is in the log before the reply leaves and a
// killed server loses nothing that it acknowledged.
#include "platform/recmgr/engine.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <random>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/recmgr/filespec.h"
#include "platform/recmgr/status.h"
#include "platform/recmgr/walvfs.h"

namespace recmgr {
namespace {

constexpr uint32_t kApplicationId = 0x4B555652;  // "KUVR", in the database header
constexpr const char* kFormat = "kuv record file 1";
constexpr size_t kMaxHandlesPerSession = 1024;
constexpr size_t kMaxGhosts = 65536;
constexpr int64_t kMaxPosition = 0xFFFFFFFFLL;
constexpr int kMaxWalPages = 16384;  // 64 MiB of log at most between checkpoints

enum KeyQuery { kQEqual, kQEqualAfter, kQEqualBefore, kQGreater, kQGreaterOrEqual, kQLess,
                kQLessOrEqual, kQFirst, kQLast, kQCount };
enum RowQuery { kRById, kRStepFirst, kRStepLast, kRStepNext, kRStepPrevious, kRCount };

struct OpenFile {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    sqlite3* db = nullptr;
    FileSpec spec;
    std::vector<uint8_t> specBytes;
    int64_t recordCount = 0;
    int64_t nextId = 1;
    int64_t highWater = 0;  // largest row id ever deleted from the end, as stored
    bool damaged = false;

    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* setHighWater = nullptr;
    sqlite3_stmt* rows[kRCount] = {};
    std::vector<std::vector<sqlite3_stmt*>> keyQueries;  // per key, prepared on first use

    size_t handles = 0;
    SessionId exclusive = 0;
    std::unordered_map<SessionId, size_t> users;  // open handles per session
    std::unordered_map<int64_t, uint32_t> lockOwner;  // record -> handle
    std::unordered_map<uint32_t, int64_t> lockOf;     // handle -> record
    // Records deleted while the file is open, so that cursors left on them go on from their place.
    std::unordered_map<int64_t, std::vector<uint8_t>> ghosts;
    std::list<int64_t> ghostOrder;

    bool idle = false;
    std::list<OpenFile*>::iterator idleAt;
    int walPages = 0;  // pages in the write-ahead log not yet copied into the file
    std::vector<uint8_t> keyScratch;  // the encoded keys of a record being written
};

// Records the log's size after each commit; a log past the bound is copied back at
// once, anything smaller waits for the server to be idle (Engine::Checkpoint).
int WalHook(void* ctx, sqlite3* db, const char*, int pages) {
    auto* f = static_cast<OpenFile*>(ctx);
    f->walPages = pages;
    if (pages >= kMaxWalPages) {
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        f->walPages = 0;
    }
    return SQLITE_OK;
}

struct Handle {
    SessionId session = 0;
    OpenFile* file = nullptr;
    bool readOnly = false;
};

struct Session {
    std::unordered_set<uint32_t> handles;
};

struct Found {
    int64_t id = 0;
    std::vector<uint8_t> data;
};

struct StmtReset {
    sqlite3_stmt* s;
    ~StmtReset() {
        if (s) sqlite3_reset(s);
    }
};

uint32_t ReadBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

std::string KeyColumn(size_t k) { return "k" + std::to_string(k); }

// The parent directory made canonical, and the file name joined to it.
bool CanonicalNewPath(const std::string& path, std::string& out) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return false;
    std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return false;
    char* real = ::realpath(dir.c_str(), nullptr);
    if (!real) return false;
    out = real;
    std::free(real);
    if (out.back() != '/') out += '/';
    out += name;
    return true;
}

bool ValidPathText(const uint8_t* key, uint16_t bytes, std::string& out) {
    if (!key || bytes == 0 || bytes >= kMaxPath) return false;
    out.assign(reinterpret_cast<const char*>(key), bytes);
    if (out.find('\0') != std::string::npos) return false;
    return out[0] == '/';
}

}  // namespace

struct Engine::Impl {
    uint32_t instance = 0;
    SessionId nextSession = 1;
    uint32_t nextHandle = 1;
    uint64_t lockEpoch = 0;
    size_t idleLimit = 32;
    std::unordered_map<SessionId, Session> sessions;
    std::unordered_map<uint32_t, Handle> handles;
    std::unordered_map<std::string, std::unique_ptr<OpenFile>> files;
    std::list<OpenFile*> idle;
    struct Wait {
        OpenFile* file;
        int64_t record;
    };
    std::unordered_map<SessionId, Wait> waitingFor;  // sessions whose waiting lock is parked
    Found found;
    std::vector<uint8_t> record;
    uint8_t keyA[kMaxKeyLength];
    uint8_t keyB[kMaxKeyLength];

    ~Impl() {
        while (!sessions.empty()) EndSession(sessions.begin()->first);
        while (!files.empty()) Unload(files.begin()->second.get());
    }

    // ---- Files -------------------------------------------------------------------
    static void Finalize(OpenFile& f) {
        sqlite3_finalize(f.insert);
        sqlite3_finalize(f.update);
        sqlite3_finalize(f.remove);
        sqlite3_finalize(f.setHighWater);
        for (auto* s : f.rows) sqlite3_finalize(s);
        for (auto& k : f.keyQueries)
            for (auto* s : k) sqlite3_finalize(s);
        f.insert = f.update = f.remove = f.setHighWater = nullptr;
        for (auto*& s : f.rows) s = nullptr;
        f.keyQueries.clear();
    }

    void Unload(OpenFile* f) {
        if (f->idle) {
            idle.erase(f->idleAt);
            f->idle = false;
        }
        Finalize(*f);
        if (f->db) sqlite3_close_v2(f->db);
        f->db = nullptr;
        const std::string path = f->path;  // the entry owns f
        files.erase(path);
    }

    // A write's log bytes leave the process before its reply does.
    int16_t Commit(OpenFile& f) {
        if (FlushLog(f.db) == SQLITE_OK) return kOk;
        f.damaged = true;  // the connection believes in bytes the log does not hold
        return kIoError;
    }

    int16_t SqlStatus(OpenFile& f, int rc) {
        switch (rc & 0xFF) {
        case SQLITE_CONSTRAINT: return kDuplicateKey;
        case SQLITE_FULL: return kDiskFull;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return kFileLocked;
        default:
            f.damaged = true;
            return kIoError;
        }
    }

    bool Prepare(sqlite3* db, const std::string& sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, out, nullptr) ==
               SQLITE_OK;
    }

    sqlite3_stmt* KeyStmt(OpenFile& f, size_t k, KeyQuery q) {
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
        default: return nullptr;
        }
        if (!Prepare(f.db, sql, &list[q])) list[q] = nullptr;
        return list[q];
    }

    // Reads the header without SQLite: only files made by this engine are handed to it.
    static int16_t CheckHeader(const std::string& path) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno == EACCES ? kAccessDenied : kFileNotFound;
        uint8_t h[100];
        ssize_t n = ::pread(fd, h, sizeof h, 0);
        struct stat st;
        bool statOk = ::fstat(fd, &st) == 0;
        ::close(fd);
        if (n != ssize_t(sizeof h) || !statOk) return kNotRecordManagerFile;
        if (std::memcmp(h, "SQLite format 3", 16) != 0 || ReadBE32(h + 68) != kApplicationId)
            return kNotRecordManagerFile;
        uint32_t pageSize = uint32_t(h[16]) << 8 | h[17];
        if (pageSize == 1) pageSize = 65536;
        if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return kIoError;
        if (st.st_size % pageSize != 0) return kIoError;
        // The page count in the header is valid when the change counter matches; a shorter
        // file lost pages, unless a write-ahead log still holds them.
        if (ReadBE32(h + 24) == ReadBE32(h + 92)) {
            uint64_t pages = ReadBE32(h + 28);
            struct stat wal;
            bool hasLog = ::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
            if (!hasLog && uint64_t(st.st_size) < pages * pageSize) return kIoError;
        }
        return kOk;
    }

    int16_t Load(const std::string& path, const struct stat& st, OpenFile*& out) {
        int16_t status = CheckHeader(path);
        if (status != kOk) return status;
        auto f = std::make_unique<OpenFile>();
        f->path = path;
        f->dev = st.st_dev;
        f->ino = st.st_ino;
        int rc = sqlite3_open_v2(path.c_str(), &f->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 GatheringVfsName());
        auto fail = [&](int16_t s) {
            Finalize(*f);
            sqlite3_close_v2(f->db);
            f->db = nullptr;
            return s;
        };
        if (rc != SQLITE_OK) return fail(rc == SQLITE_CANTOPEN ? kAccessDenied : kIoError);
        sqlite3_extended_result_codes(f->db, 1);
        if (Exec(f->db, "PRAGMA locking_mode=EXCLUSIVE") != SQLITE_OK) return fail(kIoError);
        rc = Exec(f->db, "PRAGMA journal_mode=WAL");
        if ((rc & 0xFF) == SQLITE_BUSY) return fail(kFileLocked);
        if (rc != SQLITE_OK) return fail(rc == SQLITE_NOTADB ? kNotRecordManagerFile : kIoError);
        Exec(f->db, "PRAGMA synchronous=NORMAL");
        Exec(f->db, "PRAGMA cache_size=-8192");
        Exec(f->db, "PRAGMA journal_size_limit=4194304");
        rc = Exec(f->db, "BEGIN EXCLUSIVE; COMMIT");
        if ((rc & 0xFF) == SQLITE_BUSY) return fail(kFileLocked);  // held by another server
        if (rc != SQLITE_OK) return fail(kIoError);

        sqlite3_stmt* meta = nullptr;
        if (!Prepare(f->db, "SELECT format, spec, hwm FROM kuv_file WHERE id = 1", &meta)) return fail(kNotRecordManagerFile);
        rc = sqlite3_step(meta);
        bool ok = rc == SQLITE_ROW && sqlite3_column_type(meta, 0) == SQLITE_TEXT &&
                  std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(meta, 0)), kFormat) == 0 &&
                  sqlite3_column_type(meta, 1) == SQLITE_BLOB;
        if (ok) {
            const auto* spec = static_cast<const uint8_t*>(sqlite3_column_blob(meta, 1));
            ok = ParseFileSpec(spec, size_t(sqlite3_column_bytes(meta, 1)), f->spec) == kOk;
            f->highWater = sqlite3_column_int64(meta, 2);
        }
        sqlite3_finalize(meta);
        if (!ok) return fail(rc == SQLITE_ROW || rc == SQLITE_DONE ? kNotRecordManagerFile : kIoError);
        f->specBytes = SerializeFileSpec(f->spec);
        f->keyQueries.resize(f->spec.keys.size());
        f->keyScratch.resize(f->spec.keys.size() * kMaxKeyLength);

        std::string cols = "id, data", params = "?1, ?2", sets = "data = ?2";
        for (size_t k = 0; k < f->spec.keys.size(); ++k) {
            cols += ", " + KeyColumn(k);
            params += ", ?" + std::to_string(k + 3);
            sets += ", " + KeyColumn(k) + " = ?" + std::to_string(k + 3);
        }
        const char* rowSql[kRCount] = {
            "SELECT id, data FROM kuv_records WHERE id = ?1",
            "SELECT id, data FROM kuv_records ORDER BY id LIMIT 1",
            "SELECT id, data FROM kuv_records ORDER BY id DESC LIMIT 1",
            "SELECT id, data FROM kuv_records WHERE id > ?1 ORDER BY id LIMIT 1",
            "SELECT id, data FROM kuv_records WHERE id < ?1 ORDER BY id DESC LIMIT 1",
        };
        ok = Prepare(f->db, "INSERT INTO kuv_records(" + cols + ") VALUES(" + params + ")", &f->insert) &&
             Prepare(f->db, "UPDATE kuv_records SET " + sets + " WHERE id = ?1", &f->update) &&
             Prepare(f->db, "DELETE FROM kuv_records WHERE id = ?1", &f->remove) &&
             Prepare(f->db, "UPDATE kuv_file SET hwm = ?1 WHERE id = 1", &f->setHighWater);
        for (int i = 0; ok && i < kRCount; ++i) ok = Prepare(f->db, rowSql[i], &f->rows[i]);
        if (!ok) return fail(kNotRecordManagerFile);

        sqlite3_stmt* count = nullptr;
        if (!Prepare(f->db, "SELECT count(*), coalesce(max(id), 0) FROM kuv_records", &count)) return fail(kIoError);
        rc = sqlite3_step(count);
        if (rc == SQLITE_ROW) {
            f->recordCount = sqlite3_column_int64(count, 0);
            f->nextId = std::max<int64_t>(sqlite3_column_int64(count, 1), f->highWater) + 1;
        }
        sqlite3_finalize(count);
        if (rc != SQLITE_ROW) return fail(kIoError);
        sqlite3_wal_hook(f->db, &WalHook, f.get());
        out = f.get();
        files[path] = std::move(f);
        return kOk;
    }

    void MakeIdle(OpenFile* f) {
        f->ghosts.clear();
        f->ghostOrder.clear();
        if (f->damaged || idleLimit == 0) {
            Unload(f);
            return;
        }
        idle.push_back(f);
        f->idleAt = std::prev(idle.end());
        f->idle = true;
        while (idle.size() > idleLimit) Unload(idle.front());
    }

    // ---- Locks -------------------------------------------------------------------
    void ReleaseLock(OpenFile& f, uint32_t handle) {
        auto it = f.lockOf.find(handle);
        if (it == f.lockOf.end()) return;
        f.lockOwner.erase(it->second);
        f.lockOf.erase(it);
        ++lockEpoch;
    }

    void ReleaseRecordLock(OpenFile& f, int64_t id) {
        auto it = f.lockOwner.find(id);
        if (it == f.lockOwner.end()) return;
        f.lockOf.erase(it->second);
        f.lockOwner.erase(it);
        ++lockEpoch;
    }

    // The handle holding the record's lock, 0 when none.
    static uint32_t LockHolder(const OpenFile& f, int64_t id) {
        auto it = f.lockOwner.find(id);
        return it == f.lockOwner.end() ? 0 : it->second;
    }

    // Whether waiting for the owner's lock would wait for `self`, through the chain of parked waits.
    bool WouldDeadlock(SessionId self, SessionId owner) const {
        for (size_t steps = 0; steps <= waitingFor.size(); ++steps) {
            if (owner == self) return true;
            auto it = waitingFor.find(owner);
            if (it == waitingFor.end()) return false;
            uint32_t holder = LockHolder(*it->second.file, it->second.record);
            auto h = handles.find(holder);
            if (holder == 0 || h == handles.end()) return false;  // that wait is over
            owner = h->second.session;
        }
        return true;
    }

    // ---- Sessions and handles --------------------------------------------------------
    void CloseHandle(uint32_t id) {
        auto it = handles.find(id);
        if (it == handles.end()) return;
        OpenFile* f = it->second.file;
        SessionId s = it->second.session;
        ReleaseLock(*f, id);
        if (--f->users[s] == 0) f->users.erase(s);
        if (f->exclusive == s && !f->users.count(s)) f->exclusive = 0;
        handles.erase(it);
        auto si = sessions.find(s);
        if (si != sessions.end()) si->second.handles.erase(id);
        if (--f->handles == 0) MakeIdle(f);
    }

    void EndSession(SessionId s) {
        auto it = sessions.find(s);
        if (it == sessions.end()) return;
        std::vector<uint32_t> ids(it->second.handles.begin(), it->second.handles.end());
        for (uint32_t id : ids) CloseHandle(id);
        sessions.erase(s);
        waitingFor.erase(s);
        ++lockEpoch;
    }

    Handle* HandleFor(SessionId s, const PositionState& p, uint32_t& id) {
        if (p.magic != kPositionMagic || p.instance != instance) return nullptr;
        auto it = handles.find(p.handle);
        if (it == handles.end() || it->second.session != s) return nullptr;
        id = p.handle;
        return &it->second;
    }

    // ---- Reading rows ------------------------------------------------------------------
    // Steps a bound statement: kOk with found filled, kEndOfFile when it gives no row.
    int16_t Fetch(OpenFile& f, sqlite3_stmt* s) {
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

    int16_t FetchKey(OpenFile& f, size_t k, KeyQuery q, const uint8_t* enc, int64_t id) {
        sqlite3_stmt* s = KeyStmt(f, k, q);
        if (!s) return SqlStatus(f, SQLITE_ERROR);
        if (q != kQFirst && q != kQLast) sqlite3_bind_blob(s, 1, enc, f.spec.keys[k].length, SQLITE_STATIC);
        if (q == kQEqualAfter || q == kQEqualBefore) sqlite3_bind_int64(s, 2, id);
        return Fetch(f, s);
    }

    int16_t FetchRow(OpenFile& f, RowQuery q, int64_t id) {
        sqlite3_stmt* s = f.rows[q];
        if (q == kRById || q == kRStepNext || q == kRStepPrevious) sqlite3_bind_int64(s, 1, id);
        return Fetch(f, s);
    }

    // The current record's bytes: the stored record, or the copy kept when it was deleted.
    bool CurrentBytes(OpenFile& f, int64_t id, std::vector<uint8_t>& out) {
        if (FetchRow(f, kRById, id) == kOk) {
            out = found.data;
            return true;
        }
        auto g = f.ghosts.find(id);
        if (g == f.ghosts.end()) return false;
        out = g->second;
        return true;
    }

    void EncodeRecordKey(const Key& key, const uint8_t* rec, uint8_t* out) {
        uint8_t raw[kMaxKeyLength];
        ExtractKey(key, rec, raw);
        EncodeKey(key, raw, out);
    }

    // Finds the record a keyed get asks for.
    int16_t SeekKeyed(OpenFile& f, size_t k, int16_t base, const PositionState& pos, const uint8_t* given) {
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

    int16_t SeekStep(OpenFile& f, int16_t base, const PositionState& pos) {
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
    static void PlaceAtEnd(PositionState& pos, int16_t base) {
        switch (base) {
        case kOpGetNext: case kOpGetGreater: case kOpGetGreaterOrEqual: pos.where = kAfterLast; break;
        case kOpGetPrevious: case kOpGetLess: case kOpGetLessOrEqual: pos.where = kBeforeFirst; break;
        case kOpStepNext: pos.where = kAfterLastStep; break;
        case kOpStepPrevious: pos.where = kBeforeFirstStep; break;
        default: pos.where = kNowhere; break;
        }
    }

    // ---- Operations --------------------------------------------------------------------
    Outcome Get(SessionId s, const DecodedOp& op, const Request& rq, Reply& rp, PositionState& pos,
                uint32_t hid, Handle& h) {
        OpenFile& f = *h.file;
        if (f.damaged) return Done(rp, kIoError);
        const bool keyed = IsKeyedGet(op.base);
        const bool direct = op.base == kOpGetDirect;
        const size_t keyCount = f.spec.keys.size();
        bool keyValid = rq.keyNumber >= 0 && size_t(rq.keyNumber) < keyCount;
        if ((keyed || (direct && keyCount > 0)) && !keyValid) return Done(rp, kInvalidKeyNumber);
        if (op.lock != LockKind::kNone) ReleaseLock(f, hid);

        int16_t status;
        if (keyed) {
            const Key& key = f.spec.keys[size_t(rq.keyNumber)];
            const uint8_t* given = nullptr;
            if (TakesKey(op.base)) {
                if (rq.keyBytes < key.length) return Done(rp, kKeyBufferTooShort);
                EncodeKey(key, rq.key, keyA);
                given = keyA;
            }
            status = SeekKeyed(f, size_t(rq.keyNumber), op.base, pos, given);
        } else if (direct) {
            if (rq.dataBytes < 4) return Done(rp, kDataBufferTooShort);
            uint32_t at;
            std::memcpy(&at, rq.data, 4);
            status = FetchRow(f, kRById, int64_t(at));
            if (status == kEndOfFile) status = kInvalidRecordAddress;
        } else {
            status = SeekStep(f, op.base, pos);
        }
        if (status == kEndOfFile) {
            PlaceAtEnd(pos, op.base);
            rp.hasPosition = true;
            StorePosition(rp.position, pos);
            return Done(rp, status);
        }
        if (status != kOk) return Done(rp, status);

        const int64_t id = found.id;
        const uint16_t len = f.spec.recordLength;
        const bool shortBuffer = !op.keyOnly && rq.dataLength < len;
        if (op.lock != LockKind::kNone && !shortBuffer) {
            uint32_t holder = LockHolder(f, id);
            if (holder != 0 && holder != hid) {
                if (op.lock == LockKind::kNoWait) return Done(rp, kRecordLocked);
                SessionId owner = handles[holder].session;
                if (WouldDeadlock(s, owner)) return Done(rp, kDeadlock);
                waitingFor[s] = Wait{&f, id};
                return Outcome::kWait;
            }
            f.lockOwner[id] = hid;
            f.lockOf[hid] = id;
        }
        pos.where = kOnRecord;
        pos.record = id;
        if (keyed || direct) pos.keyNumber = rq.keyNumber;
        rp.hasPosition = true;
        StorePosition(rp.position, pos);
        if ((keyed || direct) && keyValid) {
            const Key& key = f.spec.keys[size_t(rq.keyNumber)];
            ExtractKey(key, found.data.data(), rp.key);
            rp.keyBytes = uint8_t(key.length);
        }
        if (op.keyOnly) {
            rp.dataLength = rq.dataLength;
            return Done(rp, kOk);
        }
        uint16_t n = shortBuffer ? rq.dataLength : len;
        std::memcpy(rp.data, found.data.data(), n);
        rp.dataBytes = n;
        rp.dataLength = n;
        return Done(rp, shortBuffer ? int16_t(kDataBufferTooShort) : int16_t(kOk));
    }

    static Outcome Done(Reply& rp, int16_t status) {
        rp.status = status;
        return Outcome::kDone;
    }

    void BindKeys(OpenFile& f, sqlite3_stmt* s, const uint8_t* rec) {
        for (size_t k = 0; k < f.spec.keys.size(); ++k) {
            const Key& key = f.spec.keys[k];
            uint8_t* enc = f.keyScratch.data() + k * kMaxKeyLength;
            EncodeRecordKey(key, rec, enc);
            sqlite3_bind_blob(s, int(k + 3), enc, key.length, SQLITE_STATIC);
        }
    }

    Outcome Insert(const Request& rq, Reply& rp, PositionState& pos, Handle& h) {
        OpenFile& f = *h.file;
        if (h.readOnly) return Done(rp, kAccessDenied);
        if (f.damaged) return Done(rp, kIoError);
        const uint16_t len = f.spec.recordLength;
        if (rq.dataLength != len || rq.dataBytes != len) return Done(rp, kDataBufferTooShort);
        if (f.nextId > kMaxPosition) return Done(rp, kDiskFull);
        record.assign(rq.data, rq.data + len);
        bool assigned = false;
        for (size_t k = 0; k < f.spec.keys.size(); ++k) {
            const Key& key = f.spec.keys[k];
            if (!key.autoIncrement) continue;
            const Segment& seg = key.segments[0];
            if (ReadSigned(&record[seg.offset], seg.length) != 0) continue;
            int64_t last = 0;
            int16_t st = FetchKey(f, k, kQLast, nullptr, 0);
            if (st == kOk) last = ReadSigned(&found.data[seg.offset], seg.length);
            else if (st != kEndOfFile) return Done(rp, st);
            const int64_t limit = seg.length == 8 ? INT64_MAX : (int64_t(1) << (8 * seg.length - 1)) - 1;
            if (last >= limit) return Done(rp, kDuplicateKey);
            WriteSigned(&record[seg.offset], seg.length, std::max<int64_t>(last, 0) + 1);
            assigned = true;
        }
        {
            StmtReset reset{f.insert};
            sqlite3_bind_int64(f.insert, 1, f.nextId);
            sqlite3_bind_blob(f.insert, 2, record.data(), len, SQLITE_STATIC);
            BindKeys(f, f.insert, record.data());
            int rc = sqlite3_step(f.insert);
            if (rc != SQLITE_DONE) return Done(rp, SqlStatus(f, rc));
        }
        if (Commit(f) != kOk) return Done(rp, kIoError);
        const int64_t id = f.nextId++;
        ++f.recordCount;
        pos.where = kOnRecord;
        pos.record = id;
        pos.keyNumber = rq.keyNumber;
        rp.hasPosition = true;
        StorePosition(rp.position, pos);
        if (rq.keyNumber >= 0 && size_t(rq.keyNumber) < f.spec.keys.size()) {
            const Key& key = f.spec.keys[size_t(rq.keyNumber)];
            ExtractKey(key, record.data(), rp.key);
            rp.keyBytes = uint8_t(key.length);
        }
        if (assigned) {
            std::memcpy(rp.data, record.data(), len);
            rp.dataBytes = len;
        }
        rp.dataLength = len;
        return Done(rp, kOk);
    }

    Outcome Update(const Request& rq, Reply& rp, PositionState& pos, uint32_t hid, Handle& h) {
        OpenFile& f = *h.file;
        if (h.readOnly) return Done(rp, kAccessDenied);
        if (f.damaged) return Done(rp, kIoError);
        const uint16_t len = f.spec.recordLength;
        if (pos.where != kOnRecord) return Done(rp, kInvalidPositioning);
        int16_t st = FetchRow(f, kRById, pos.record);
        if (st == kEndOfFile) return Done(rp, kInvalidPositioning);
        if (st != kOk) return Done(rp, st);
        if (rq.dataLength != len || rq.dataBytes != len) return Done(rp, kDataBufferTooShort);
        uint32_t holder = LockHolder(f, pos.record);
        if (holder != 0 && holder != hid) return Done(rp, kRecordLocked);
        for (const Key& key : f.spec.keys) {
            if (key.modifiable) continue;
            EncodeRecordKey(key, found.data.data(), keyA);
            EncodeRecordKey(key, rq.data, keyB);
            if (std::memcmp(keyA, keyB, key.length) != 0) return Done(rp, kKeyNotModifiable);
        }
        {
            StmtReset reset{f.update};
            sqlite3_bind_int64(f.update, 1, pos.record);
            sqlite3_bind_blob(f.update, 2, rq.data, len, SQLITE_STATIC);
            BindKeys(f, f.update, rq.data);
            int rc = sqlite3_step(f.update);
            if (rc != SQLITE_DONE) return Done(rp, SqlStatus(f, rc));
        }
        if (Commit(f) != kOk) return Done(rp, kIoError);
        ReleaseRecordLock(f, pos.record);
        rp.dataLength = len;
        rp.hasPosition = true;
        StorePosition(rp.position, pos);
        return Done(rp, kOk);
    }

    Outcome Delete(const Request& rq, Reply& rp, PositionState& pos, uint32_t hid, Handle& h) {
        OpenFile& f = *h.file;
        if (h.readOnly) return Done(rp, kAccessDenied);
        if (f.damaged) return Done(rp, kIoError);
        if (pos.where != kOnRecord) return Done(rp, kInvalidPositioning);
        int16_t st = FetchRow(f, kRById, pos.record);
        if (st == kEndOfFile) return Done(rp, kInvalidPositioning);
        if (st != kOk) return Done(rp, st);
        uint32_t holder = LockHolder(f, pos.record);
        if (holder != 0 && holder != hid) return Done(rp, kRecordLocked);
        // Deleting the last row id: remember it, so that it is never given out again.
        const bool raiseHighWater = pos.record >= f.nextId - 1 && pos.record > f.highWater;
        if (raiseHighWater && Exec(f.db, "BEGIN IMMEDIATE") != SQLITE_OK) return Done(rp, SqlStatus(f, SQLITE_IOERR));
        int rc;
        {
            StmtReset reset{f.remove};
            sqlite3_bind_int64(f.remove, 1, pos.record);
            rc = sqlite3_step(f.remove);
        }
        if (rc == SQLITE_DONE && raiseHighWater) {
            StmtReset reset{f.setHighWater};
            sqlite3_bind_int64(f.setHighWater, 1, pos.record);
            rc = sqlite3_step(f.setHighWater);
            if (rc == SQLITE_DONE) rc = Exec(f.db, "COMMIT") == SQLITE_OK ? SQLITE_DONE : SQLITE_IOERR;
        }
        if (rc != SQLITE_DONE) {
            if (raiseHighWater) Exec(f.db, "ROLLBACK");
            return Done(rp, SqlStatus(f, rc));
        }
        if (Commit(f) != kOk) return Done(rp, kIoError);
        if (raiseHighWater) f.highWater = pos.record;
        --f.recordCount;
        ReleaseRecordLock(f, pos.record);
        f.ghosts[pos.record] = found.data;
        f.ghostOrder.push_back(pos.record);
        while (f.ghostOrder.size() > kMaxGhosts) {
            f.ghosts.erase(f.ghostOrder.front());
            f.ghostOrder.pop_front();
        }
        rp.dataLength = rq.dataLength;
        rp.hasPosition = true;
        StorePosition(rp.position, pos);
        return Done(rp, kOk);
    }

    Outcome Open(SessionId s, const Request& rq, Reply& rp) {
        const int8_t mode = rq.keyNumber;
        if (mode != 0 && mode != 1 && mode != -1 && mode != -2 && mode != -4) return Done(rp, kInvalidOpenMode);
        std::string given;
        if (!ValidPathText(rq.key, rq.keyBytes, given)) return Done(rp, kInvalidFileName);
        Session& session = sessions[s];
        if (session.handles.size() >= kMaxHandlesPerSession) return Done(rp, kFileTableFull);
        char* real = ::realpath(given.c_str(), nullptr);
        if (!real) return Done(rp, errno == EACCES ? kAccessDenied : kFileNotFound);
        std::string path = real;
        std::free(real);
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Done(rp, kFileNotFound);
        if (::access(path.c_str(), R_OK | W_OK) != 0) return Done(rp, kAccessDenied);

        OpenFile* f = nullptr;
        auto it = files.find(path);
        if (it != files.end()) {
            f = it->second.get();
            if (f->dev != st.st_dev || f->ino != st.st_ino) {
                // Another file now has this name; the old one still serves its open handles.
                if (f->handles > 0) return Done(rp, kFileLocked);
                Unload(f);
                f = nullptr;
            }
        }
        if (!f) {
            int16_t status = Load(path, st, f);
            if (status != kOk) return Done(rp, status);
        }
        if (f->exclusive != 0 && f->exclusive != s) return Done(rp, kFileLocked);
        if (mode == -4) {
            for (auto& [other, n] : f->users)
                if (other != s && n > 0) return Done(rp, kFileLocked);
        }
        if (f->idle) {
            idle.erase(f->idleAt);
            f->idle = false;
        }
        uint32_t id = nextHandle++;
        if (id == 0) id = nextHandle++;
        handles[id] = Handle{s, f, mode == -2};
        session.handles.insert(id);
        ++f->handles;
        ++f->users[s];
        if (mode == -4) f->exclusive = s;

        PositionState pos{};
        pos.magic = kPositionMagic;
        pos.instance = instance;
        pos.handle = id;
        pos.where = kNowhere;
        pos.keyCount = uint8_t(f->spec.keys.size());
        for (size_t k = 0; k < f->spec.keys.size(); ++k) pos.keyLength[k] = uint8_t(f->spec.keys[k].length);
        rp.hasPosition = true;
        StorePosition(rp.position, pos);
        rp.dataLength = rq.dataLength;
        return Done(rp, kOk);
    }

    Outcome Create(const Request& rq, Reply& rp) {
        std::string given, path;
        if (!ValidPathText(rq.key, rq.keyBytes, given)) return Done(rp, kInvalidFileName);
        FileSpec spec;
        if (rq.dataBytes != rq.dataLength) return Done(rp, kDataBufferTooShort);
        int16_t status = ParseFileSpec(rq.data, rq.dataBytes, spec);
        if (status != kOk) return Done(rp, status);
        if (!CanonicalNewPath(given, path)) return Done(rp, kCreateIoError);
        // Key number -1 creates only a new file; any other replaces what has the name.
        struct stat st;
        if (rq.keyNumber == -1 && ::lstat(path.c_str(), &st) == 0) return Done(rp, kFileAlreadyExists);
        auto it = files.find(path);
        if (it != files.end()) {
            if (it->second->handles > 0) return Done(rp, kFileLocked);
            Unload(it->second.get());
        }
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Done(rp, kCreateIoError);

        static unsigned counter = 0;
        std::string temp = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        ::unlink(temp.c_str());
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        std::string sql = "PRAGMA page_size=2048; PRAGMA application_id=" + std::to_string(int32_t(kApplicationId)) +
                          "; PRAGMA journal_mode=WAL; BEGIN;"
                          "CREATE TABLE kuv_file(id INTEGER PRIMARY KEY CHECK (id = 1), format TEXT NOT NULL,"
                          " spec BLOB NOT NULL, hwm INTEGER NOT NULL DEFAULT 0);"
                          "CREATE TABLE kuv_records(id INTEGER PRIMARY KEY, data BLOB NOT NULL";
        for (size_t k = 0; k < spec.keys.size(); ++k) sql += ", " + KeyColumn(k) + " BLOB NOT NULL";
        sql += ");";
        for (size_t k = 0; k < spec.keys.size(); ++k)
            sql += std::string("CREATE ") + (spec.keys[k].duplicates ? "" : "UNIQUE ") + "INDEX kuv_key" +
                   std::to_string(k) + " ON kuv_records(" + KeyColumn(k) + ");";
        bool ok = rc == SQLITE_OK && Exec(db, sql.c_str()) == SQLITE_OK;
        if (ok) {
            std::vector<uint8_t> bytes = SerializeFileSpec(spec);
            sqlite3_stmt* ins = nullptr;
            ok = Prepare(db, "INSERT INTO kuv_file(id, format, spec) VALUES(1, ?1, ?2)", &ins);
            if (ok) {
                sqlite3_bind_text(ins, 1, kFormat, -1, SQLITE_STATIC);
                sqlite3_bind_blob(ins, 2, bytes.data(), int(bytes.size()), SQLITE_STATIC);
                ok = sqlite3_step(ins) == SQLITE_DONE;
            }
            sqlite3_finalize(ins);
            ok = ok && Exec(db, "COMMIT") == SQLITE_OK;
        }
        ok = sqlite3_close(db) == SQLITE_OK && ok;
        if (ok) {
            int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
            ok = fd >= 0 && ::fsync(fd) == 0;
            if (fd >= 0) ::close(fd);
        }
        if (ok) {
            // A log left by an earlier file of this name must never be applied to the new one.
            ::unlink((path + "-wal").c_str());
            ::unlink((path + "-shm").c_str());
            ok = ::rename(temp.c_str(), path.c_str()) == 0;
        }
        if (!ok) {
            ::unlink(temp.c_str());
            ::unlink((temp + "-wal").c_str());
            ::unlink((temp + "-shm").c_str());
            return Done(rp, kCreateIoError);
        }
        std::string dir = path.substr(0, path.find_last_of('/') + 1);
        int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        rp.dataLength = rq.dataLength;
        return Done(rp, kOk);
    }

    Outcome Stat(const Request& rq, Reply& rp, Handle& h) {
        OpenFile& f = *h.file;
        std::vector<uint8_t> out = f.specBytes;
        FileSpecBlock block;
        std::memcpy(&block, out.data(), sizeof block);
        block.recordCount = uint32_t(std::min<int64_t>(f.recordCount, UINT32_MAX));
        std::memcpy(out.data(), &block, sizeof block);
        if (rq.dataLength < out.size()) return Done(rp, kDataBufferTooShort);
        std::memcpy(rp.data, out.data(), out.size());
        rp.dataBytes = rp.dataLength = uint16_t(out.size());
        return Done(rp, kOk);
    }

    Outcome GetPosition(const Request& rq, Reply& rp, const PositionState& pos, Handle& h) {
        if (pos.where != kOnRecord) return Done(rp, kInvalidPositioning);
        int16_t st = FetchRow(*h.file, kRById, pos.record);
        if (st == kEndOfFile) return Done(rp, kInvalidPositioning);
        if (st != kOk) return Done(rp, st);
        if (rq.dataLength < 4) return Done(rp, kDataBufferTooShort);
        uint32_t at = uint32_t(pos.record);
        std::memcpy(rp.data, &at, 4);
        rp.dataBytes = rp.dataLength = 4;
        return Done(rp, kOk);
    }

    Outcome Execute(SessionId s, const Request& rq, Reply& rp) {
        rp.status = kOk;
        rp.dataLength = rq.dataLength;
        rp.dataBytes = 0;
        rp.keyBytes = 0;
        rp.hasPosition = false;
        if (!sessions.count(s)) sessions[s];
        Outcome out = Dispatch(s, rq, rp);
        if (out != Outcome::kWait) waitingFor.erase(s);
        return out;
    }

    Outcome Dispatch(SessionId s, const Request& rq, Reply& rp) {
        DecodedOp op = DecodeOp(rq.operation);
        if (!op.valid) return Done(rp, kInvalidOperation);
        switch (op.base) {
        case kOpVersion: {
            if (rq.dataLength < sizeof(VersionInfo)) return Done(rp, kDataBufferTooShort);
            VersionInfo v{kVersion, kRevision, 'L'};
            std::memcpy(rp.data, &v, sizeof v);
            rp.dataBytes = rp.dataLength = sizeof v;
            return Done(rp, kOk);
        }
        case kOpStop:
            return Outcome::kEndSession;
        case kOpCreate:
            return Create(rq, rp);
        case kOpOpen:
            if (!rq.hasPosition) return Done(rp, kBadPositionBlock);
            return Open(s, rq, rp);
        default:
            break;
        }
        if (!rq.hasPosition) return Done(rp, kBadPositionBlock);
        PositionState pos = LoadPosition(rq.position);
        uint32_t hid = 0;
        Handle* h = HandleFor(s, pos, hid);
        if (!h) return Done(rp, kFileNotOpen);
        switch (op.base) {
        case kOpClose:
            CloseHandle(hid);
            std::memset(rp.position, 0, sizeof rp.position);
            rp.hasPosition = true;
            return Done(rp, kOk);
        case kOpInsert: return Insert(rq, rp, pos, *h);
        case kOpUpdate: return Update(rq, rp, pos, hid, *h);
        case kOpDelete: return Delete(rq, rp, pos, hid, *h);
        case kOpStat: return Stat(rq, rp, *h);
        case kOpGetPosition: return GetPosition(rq, rp, pos, *h);
        default: return Get(s, op, rq, rp, pos, hid, *h);
        }
    }
};

Engine::Engine() : impl_(std::make_unique<Impl>()) {
    std::random_device rd;
    impl_->instance = rd() ^ uint32_t(::getpid()) << 16;
    if (impl_->instance == 0) impl_->instance = 1;
}

Engine::~Engine() = default;

SessionId Engine::OpenSession() {
    SessionId id = impl_->nextSession++;
    impl_->sessions[id];
    return id;
}

void Engine::CloseSession(SessionId session) { impl_->EndSession(session); }

size_t Engine::SessionCount() const { return impl_->sessions.size(); }

Outcome Engine::Execute(SessionId session, const Request& request, Reply& reply) {
    return impl_->Execute(session, request, reply);
}

uint64_t Engine::LockEpoch() const { return impl_->lockEpoch; }

bool Engine::CheckpointDue() const {
    for (auto& [path, f] : impl_->files)
        if (f->walPages > 0) return true;
    return false;
}

void Engine::Checkpoint() {
    for (auto& [path, f] : impl_->files) {
        if (f->walPages == 0 || !f->db) continue;
        sqlite3_wal_checkpoint_v2(f->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        f->walPages = 0;
    }
}

void Engine::SetIdleFileLimit(size_t limit) {
    impl_->idleLimit = limit;
    while (impl_->idle.size() > limit) impl_->Unload(impl_->idle.front());
}

}  // namespace recmgr
