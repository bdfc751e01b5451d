// The engine's files over SQLite: loading and checking them, creating them,
// the files kept open while idle, and the write-ahead log.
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
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "platform/recmgr/engine_internal.h"
#include "platform/recmgr/filespec.h"
#include "platform/recmgr/status.h"
#include "platform/recmgr/walvfs.h"
#include "platform/workstation/workstation.h"

namespace recmgr {
using namespace detail;
namespace {

constexpr uint32_t kApplicationId = 0x4B555652;  // "KUVR", in the database header
constexpr const char* kFormat = "kuv record file 1";
// Log pages at most between checkpoints: each costs two syncs, so not too few; and
// the log file is kept at that size (not cut shorter), so that it is written over
// rather than grown anew after each one.
constexpr int kMaxWalPages = 4096;
// A smaller log waits for an idle server only once it holds this many: a log copied
// back is started anew by the next write, with a sync of its header, so copying a
// few pages back at every quiet moment would put that sync into most agent runs.
constexpr int kIdleWalPages = 1024;
constexpr const char* kLogSizeLimit = "PRAGMA journal_size_limit=16777216";

// Records the log's size after each commit; a log past the bound is copied back at
// once, one past kIdleWalPages when the server is idle (Engine::Checkpoint).
int WalHook(void* ctx, sqlite3* db, const char*, int pages) {
    auto* f = static_cast<OpenFile*>(ctx);
    f->walPages = pages;
    if (pages >= kMaxWalPages) {
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        f->walPages = 0;
    }
    return SQLITE_OK;
}

uint32_t ReadBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Splits path at its last '/' into the directory (dot for none) and the name.
bool SplitLast(const std::string& path, std::string& dir, std::string& name) {
    const auto slash = path.find_last_of('/');
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    return !name.empty() && name != "." && name != "..";
}

// The directory dir below root: each component looked up from the one before,
// none a link, none leading out.
int OpenBeneath(int root, const std::string& dir) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return int(::syscall(SYS_openat2, root, dir.c_str(), &how, sizeof how));
}

}  // namespace

namespace detail {

bool ValidPathText(const uint8_t* key, uint16_t bytes, std::string& out, bool rooted) {
    if (!key || bytes == 0 || bytes >= kMaxPath) return false;
    out.assign(reinterpret_cast<const char*>(key), bytes);
    if (out.find('\0') != std::string::npos) return false;
    return (out[0] == '/') != rooted;
}

Place::~Place() {
    if (dir >= 0) ::close(dir);
}

std::string Place::Held(const std::string& suffix) const {
    return "/proc/self/fd/" + std::to_string(dir) + "/" + name + suffix;
}

int Locate(const Request& rq, const std::string& given, bool existing, Place& out) {
    std::string dir;
    if (rq.root >= 0) {
        if (!SplitLast(given, dir, out.name)) return ENOENT;
        out.dir = OpenBeneath(rq.root, dir);
        if (out.dir < 0) return errno;
        char at[PATH_MAX];
        ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(out.dir)).c_str(), at, sizeof at);
        if (n <= 0 || size_t(n) >= sizeof at) return ENAMETOOLONG;
        out.path.assign(at, size_t(n));
        if (out.path.back() != '/') out.path += '/';
        out.path += out.name;
        return 0;
    }
    // A host path: the file resolved as it stands, or (to be created) its directory.
    std::string name;
    if (existing) {
        out.path = ws::RealPath(given);
        if (out.path.empty()) return errno;
        if (!SplitLast(out.path, dir, out.name)) return ENOENT;
    } else {
        if (!SplitLast(given, dir, name)) return ENOENT;
        out.path = ws::RealPath(dir);
        if (out.path.empty()) return errno;
        dir = out.path;
        if (out.path.back() != '/') out.path += '/';
        out.path += name;
        out.name = name;
    }
    out.dir = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return out.dir < 0 ? errno : 0;
}

}  // namespace detail

void Engine::Impl::Finalize(OpenFile& f) {
    sqlite3_finalize(f.insert);
    sqlite3_finalize(f.update);
    sqlite3_finalize(f.remove);
    sqlite3_finalize(f.setHighWater);
    for (auto* s : f.rows) sqlite3_finalize(s);
    for (auto& k : f.keyQueries)
        for (auto* s : k) sqlite3_finalize(s);
    for (auto& [name, s] : f.filterQueries) sqlite3_finalize(s);
    f.filterQueries.clear();
    f.insert = f.update = f.remove = f.setHighWater = nullptr;
    for (auto*& s : f.rows) s = nullptr;
    f.keyQueries.clear();
}

void Engine::Impl::Unload(OpenFile* f) {
    if (f->idle) {
        idle.erase(f->idleAt);
        f->idle = false;
    }
    Finalize(*f);
    if (f->db) sqlite3_close_v2(f->db);
    f->db = nullptr;
    if (f->dir >= 0) ::close(f->dir);
    f->dir = -1;
    const std::string path = f->path;  // the entry owns f
    files.erase(path);
    ShareCache();
}

void Engine::Impl::ShareCache() {
    if (files.empty()) return;
    const size_t share = std::max(cacheBudget / files.size(), Engine::kMinFileCache) >> 10;
    for (auto& [path, f] : files) {
        if (!f->db || f->cacheKiB == share) continue;
        // A smaller size gives the pages beyond it back at once.
        Exec(f->db, ("PRAGMA cache_size=-" + std::to_string(share)).c_str());
        f->cacheKiB = share;
    }
}

// A write's log bytes leave the process before its reply does.
int16_t Engine::Impl::Commit(OpenFile& f) {
    if (FlushLog(f.db) == SQLITE_OK) return kOk;
    f.damaged = true;  // the connection believes in bytes the log does not hold
    return kIoError;
}

int16_t Engine::Impl::SqlStatus(OpenFile& f, int rc) {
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

bool Engine::Impl::Prepare(sqlite3* db, const std::string& sql, sqlite3_stmt** out) {
    return sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, out, nullptr) ==
           SQLITE_OK;
}

// Reads the header without SQLite: only files made by this engine are handed to it.
int16_t Engine::Impl::CheckHeader(const Place& place) {
    int fd = ::open(place.Held().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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
        bool hasLog = ::lstat(place.Held("-wal").c_str(), &wal) == 0 && wal.st_size > 0;
        if (!hasLog && uint64_t(st.st_size) < pages * pageSize) return kIoError;
    }
    return kOk;
}

int16_t Engine::Impl::Load(Place& place, const struct stat& st, OpenFile*& out) {
    int16_t status = CheckHeader(place);
    if (status != kOk) return status;
    auto f = std::make_unique<OpenFile>();
    f->path = place.path;
    f->dev = st.st_dev;
    f->ino = st.st_ino;
    // SQLite opens the file and its log through the held directory, never following a link.
    int rc = sqlite3_open_v2(place.Held().c_str(), &f->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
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
    Exec(f->db, kLogSizeLimit);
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
    f->dir = place.dir;  // the file holds it from now on
    place.dir = -1;
    out = f.get();
    files[f->path] = std::move(f);
    ShareCache();
    return kOk;
}

Engine::Impl::FileMap::iterator Engine::Impl::Loaded(const std::string& path, const struct stat& st) {
    auto it = files.find(path);
    if (it != files.end()) return it;
    return std::find_if(files.begin(), files.end(),
                        [&](const auto& e) { return e.second->dev == st.st_dev && e.second->ino == st.st_ino; });
}

void Engine::Impl::MakeIdle(OpenFile* f) {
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

Outcome Engine::Impl::Create(const Request& rq, Reply& rp) {
    std::string given;
    if (!ValidPathText(rq.key, rq.keyBytes, given, rq.root >= 0)) return Done(rp, kInvalidFileName);
    FileSpec spec;
    if (rq.dataBytes != rq.dataLength) return Done(rp, kDataBufferTooShort);
    int16_t status = ParseFileSpec(rq.data, rq.dataBytes, spec);
    if (status != kOk) return Done(rp, status);
    Place place;
    if (int err = Locate(rq, given, false, place); err != 0)
        return Done(rp, err == ELOOP || err == EXDEV ? kInvalidFileName : kCreateIoError);
    const std::string& path = place.path;
    const std::string file = place.Held();
    // Key number -1 creates only a new file; any other replaces what has the name.
    struct stat st;
    if (rq.keyNumber == -1 && ::lstat(file.c_str(), &st) == 0) return Done(rp, kFileAlreadyExists);
    auto it = ::stat(file.c_str(), &st) == 0 ? Loaded(path, st) : files.find(path);
    if (it != files.end()) {
        if (it->second->handles > 0) return Done(rp, kFileLocked);
        Unload(it->second.get());
    }
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Done(rp, kCreateIoError);

    static unsigned counter = 0;
    const std::string tempName = place.name + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const std::string temp = place.Held(tempName.substr(place.name.size()));
    ::unlink(temp.c_str());
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             GatheringVfsName());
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
        int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        ok = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
    }
    if (ok) {
        // A log left by an earlier file of this name must never be applied to the new one.
        ::unlink(place.Held("-wal").c_str());
        ::unlink(place.Held("-shm").c_str());
        ok = ::renameat(place.dir, tempName.c_str(), place.dir, place.name.c_str()) == 0;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        ::unlink((temp + "-wal").c_str());
        ::unlink((temp + "-shm").c_str());
        return Done(rp, kCreateIoError);
    }
    int dfd = ::open(("/proc/self/fd/" + std::to_string(place.dir)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    rp.dataLength = rq.dataLength;
    return Done(rp, kOk);
}

bool Engine::CheckpointDue() const {
    for (auto& [path, f] : impl_->files)
        if (f->walPages >= kIdleWalPages) return true;
    return false;
}

void Engine::Checkpoint() {
    for (auto& [path, f] : impl_->files) {
        if (f->walPages < kIdleWalPages || !f->db) continue;
        sqlite3_wal_checkpoint_v2(f->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        f->walPages = 0;
    }
}

void Engine::SetCacheBudget(size_t bytes) {
    impl_->cacheBudget = bytes;
    for (auto& [path, f] : impl_->files) f->cacheKiB = 0;
    impl_->ShareCache();
}

void Engine::SetIdleFileLimit(size_t limit) {
    impl_->idleLimit = limit;
    while (impl_->idle.size() > limit) impl_->Unload(impl_->idle.front());
}

}  // namespace recmgr
