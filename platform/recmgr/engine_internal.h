#pragma once
// What the engine's files share: an open file with its prepared statements,
// handles and sessions, and the engine's state with the work of each file.
//
//   engine_files.cpp   loading, checking and creating files, the idle files, the log
//   engine_locks.cpp   sessions, handles, record locks and waits
//   engine_cursor.cpp  reading rows by key or physical order, and where a get leaves the cursor
//   engine_extended.cpp  get next extended: the filtered walk along a key path
//   engine.cpp         the operations and their dispatch
//
// Private to the engine: nothing outside platform/recmgr/engine*.cpp includes it.
#include <cstdint>
#include <list>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/recmgr/engine.h"
#include "platform/recmgr/filespec.h"

namespace recmgr {
namespace detail {

// The statements of a key, prepared on first use.
enum KeyQuery { kQEqual, kQEqualAfter, kQEqualBefore, kQGreater, kQGreaterOrEqual, kQLess,
                kQLessOrEqual, kQFirst, kQLast,
                kQWalkEqualAfter, kQWalkGreater,  // every row from a place on, for a walk
                kQCount };
// The statements by row id, prepared when the file is loaded.
enum RowQuery { kRById, kRStepFirst, kRStepLast, kRStepNext, kRStepPrevious, kRCount };

struct OpenFile {
    std::string path;
    int dir = -1;  // the directory that holds it, held from its lookup on (see Place)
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
    std::unordered_map<std::string, sqlite3_stmt*> filterQueries;  // by index name, see engine_extended.cpp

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
    size_t cacheKiB = 0;  // the page cache's share of the budget, as last set
    std::vector<uint8_t> keyScratch;  // the encoded keys of a record being written
};

struct Handle {
    SessionId session = 0;
    OpenFile* file = nullptr;
    bool readOnly = false;
};

struct Session {
    std::unordered_set<uint32_t> handles;
};

// What asking for a record's lock came to.
enum class LockTake {
    kTaken,     // the handle holds it (also when it held it already)
    kHeld,      // another handle holds it, and the caller does not wait
    kDeadlock,  // waiting would wait for the caller itself
    kWait,      // the session's wait is parked until a lock is released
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

inline int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The records table's column of key k.
inline std::string KeyColumn(size_t k) { return "k" + std::to_string(k); }

// The host path that open and create carry: absolute, no NUL, shorter than kMaxPath
// (relative below a request's root).
bool ValidPathText(const uint8_t* key, uint16_t bytes, std::string& out, bool rooted = false);

// Where the file of an open or create lies: its directory, looked up once and held,
// and its name there. Everything after the lookup goes through the held directory,
// so what was checked is what is opened, whatever is renamed meanwhile.
struct Place {
    int dir = -1;      // O_PATH
    std::string name;  // the last component
    std::string path;  // the host path: the file's name among the loaded ones
    Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place();
    // The name of the file (with suffix) through the held directory, for SQLite and the checks.
    std::string Held(const std::string& suffix = "") const;
};

// Finds the place of the file that given names (ValidPathText): for a host path, the
// file resolved (its directory only, when it is to be created); below a request's
// root, its directory looked up beneath the root without following a link. 0, or
// the errno of the lookup (ELOOP and EXDEV: a link on the way, or a way out).
int Locate(const Request& rq, const std::string& given, bool existing, Place& out);

}  // namespace detail

struct Engine::Impl {
    using OpenFile = detail::OpenFile;
    using Handle = detail::Handle;
    using Session = detail::Session;
    using Found = detail::Found;
    using KeyQuery = detail::KeyQuery;
    using RowQuery = detail::RowQuery;
    using LockTake = detail::LockTake;
    using Place = detail::Place;

    uint32_t instance = 0;
    SessionId nextSession = 1;
    uint32_t nextHandle = 1;
    uint64_t lockEpoch = 0;
    size_t idleLimit = Engine::kDefaultIdleFiles;
    size_t cacheBudget = Engine::kDefaultCacheBudget;
    std::unordered_map<SessionId, Session> sessions;
    std::unordered_map<uint32_t, Handle> handles;
    using FileMap = std::unordered_map<std::string, std::unique_ptr<OpenFile>>;
    FileMap files;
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

    ~Impl();

    // ---- Files (engine_files.cpp) -----------------------------------------------------
    static void Finalize(OpenFile& f);
    void Unload(OpenFile* f);
    int16_t Commit(OpenFile& f);
    int16_t SqlStatus(OpenFile& f, int rc);
    bool Prepare(sqlite3* db, const std::string& sql, sqlite3_stmt** out);
    static int16_t CheckHeader(const Place& place);
    int16_t Load(Place& place, const struct stat& st, OpenFile*& out);
    // The loaded file of this name, else the one loaded under another name that is the
    // file st describes (its directory renamed since); files.end() when none.
    FileMap::iterator Loaded(const std::string& path, const struct stat& st);
    void MakeIdle(OpenFile* f);
    // Splits the cache budget among the loaded files.
    void ShareCache();
    Outcome Create(const Request& rq, Reply& rp);

    // ---- Sessions, handles and locks (engine_locks.cpp) -------------------------------
    void ReleaseLock(OpenFile& f, uint32_t handle);
    void ReleaseRecordLock(OpenFile& f, int64_t id);
    static uint32_t LockHolder(const OpenFile& f, int64_t id);
    bool WouldDeadlock(SessionId self, SessionId owner) const;
    LockTake TakeLock(SessionId s, OpenFile& f, uint32_t hid, int64_t id, LockKind kind);
    void CloseHandle(uint32_t id);
    void EndSession(SessionId s);
    Handle* HandleFor(SessionId s, const PositionState& p, uint32_t& id);

    // ---- Reading rows (engine_cursor.cpp) ---------------------------------------------
    sqlite3_stmt* KeyStmt(OpenFile& f, size_t k, KeyQuery q);
    int16_t Fetch(OpenFile& f, sqlite3_stmt* s);
    int16_t FetchKey(OpenFile& f, size_t k, KeyQuery q, const uint8_t* enc, int64_t id);
    int16_t FetchRow(OpenFile& f, RowQuery q, int64_t id);
    bool CurrentBytes(OpenFile& f, int64_t id, std::vector<uint8_t>& out);
    void EncodeRecordKey(const Key& key, const uint8_t* rec, uint8_t* out);
    int16_t SeekKeyed(OpenFile& f, size_t k, int16_t base, const PositionState& pos, const uint8_t* given);
    int16_t SeekStep(OpenFile& f, int16_t base, const PositionState& pos);
    static void PlaceAtEnd(PositionState& pos, int16_t base);

    // ---- Get next extended (engine_extended.cpp) ---------------------------------------
    // The query of the next match through the index over key k and the fields (offset,
    // length), made when missing; nullptr when it cannot be had.
    sqlite3_stmt* FilterStmt(OpenFile& f, size_t k, const std::vector<std::pair<uint16_t, uint16_t>>& fields);
    Outcome GetNextExtended(SessionId s, const DecodedOp& op, const Request& rq, Reply& rp, PositionState& pos,
                            uint32_t hid, Handle& h);

    // ---- Operations (engine.cpp) ------------------------------------------------------
    Outcome Get(SessionId s, const DecodedOp& op, const Request& rq, Reply& rp, PositionState& pos,
                uint32_t hid, Handle& h);
    void BindKeys(OpenFile& f, sqlite3_stmt* s, const uint8_t* rec);
    Outcome Insert(const Request& rq, Reply& rp, PositionState& pos, Handle& h);
    Outcome Update(const Request& rq, Reply& rp, PositionState& pos, uint32_t hid, Handle& h);
    Outcome Delete(const Request& rq, Reply& rp, PositionState& pos, uint32_t hid, Handle& h);
    Outcome Open(SessionId s, const Request& rq, Reply& rp);
    Outcome Stat(const Request& rq, Reply& rp, Handle& h);
    Outcome GetPosition(const Request& rq, Reply& rp, const PositionState& pos, Handle& h);
    Outcome Execute(SessionId s, const Request& rq, Reply& rp);
    Outcome Dispatch(SessionId s, const Request& rq, Reply& rp);

    static Outcome Done(Reply& rp, int16_t status) {
        rp.status = status;
        return Outcome::kDone;
    }
};

}  // namespace recmgr
