// The record-manager engine's operations and their dispatch.
//
// All currency lives in the caller's position block (open-file handle, key
// number, current record), so a byte copy of a block is an independent cursor
// on the same open file. Every write is committed and its log bytes written
// before its reply is made; a file found damaged answers every later read and
// write with an I/O error until it is loaded again.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/recmgr/engine.h"
#include "platform/recmgr/engine_internal.h"
#include "platform/recmgr/filespec.h"
#include "platform/recmgr/status.h"

namespace recmgr {
using namespace detail;
namespace {

constexpr size_t kMaxHandlesPerSession = 1024;
constexpr size_t kMaxGhosts = 65536;
constexpr int64_t kMaxPosition = 0xFFFFFFFFLL;

}  // namespace

Engine::Impl::~Impl() {
    while (!sessions.empty()) EndSession(sessions.begin()->first);
    while (!files.empty()) Unload(files.begin()->second.get());
}

Outcome Engine::Impl::Get(SessionId s, const DecodedOp& op, const Request& rq, Reply& rp, PositionState& pos,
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
        switch (TakeLock(s, f, hid, id, op.lock)) {
        case LockTake::kTaken: break;
        case LockTake::kHeld: return Done(rp, kRecordLocked);
        case LockTake::kDeadlock: return Done(rp, kDeadlock);
        case LockTake::kWait: return Outcome::kWait;
        }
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

void Engine::Impl::BindKeys(OpenFile& f, sqlite3_stmt* s, const uint8_t* rec) {
    for (size_t k = 0; k < f.spec.keys.size(); ++k) {
        const Key& key = f.spec.keys[k];
        uint8_t* enc = f.keyScratch.data() + k * kMaxKeyLength;
        EncodeRecordKey(key, rec, enc);
        sqlite3_bind_blob(s, int(k + 3), enc, key.length, SQLITE_STATIC);
    }
}

Outcome Engine::Impl::Insert(const Request& rq, Reply& rp, PositionState& pos, Handle& h) {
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

Outcome Engine::Impl::Update(const Request& rq, Reply& rp, PositionState& pos, uint32_t hid, Handle& h) {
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

Outcome Engine::Impl::Delete(const Request& rq, Reply& rp, PositionState& pos, uint32_t hid, Handle& h) {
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

Outcome Engine::Impl::Open(SessionId s, const Request& rq, Reply& rp) {
    const int8_t mode = rq.keyNumber;
    if (mode != 0 && mode != 1 && mode != -1 && mode != -2 && mode != -4) return Done(rp, kInvalidOpenMode);
    std::string given;
    if (!ValidPathText(rq.key, rq.keyBytes, given, rq.root >= 0)) return Done(rp, kInvalidFileName);
    Session& session = sessions[s];
    if (session.handles.size() >= kMaxHandlesPerSession) return Done(rp, kFileTableFull);
    Place place;
    if (int err = Locate(rq, given, true, place); err != 0)
        return Done(rp, err == EACCES ? kAccessDenied : err == ELOOP || err == EXDEV ? kInvalidFileName : kFileNotFound);
    struct stat st;
    int fd = ::openat(place.dir, place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Done(rp, errno == EACCES ? kAccessDenied : kFileNotFound);
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool allowed = regular && ::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), R_OK | W_OK) == 0;
    ::close(fd);
    if (!regular) return Done(rp, kFileNotFound);
    if (!allowed) return Done(rp, kAccessDenied);

    const std::string path = place.path;
    OpenFile* f = nullptr;
    auto it = Loaded(path, st);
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
        int16_t status = Load(place, st, f);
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

Outcome Engine::Impl::Stat(const Request& rq, Reply& rp, Handle& h) {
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

Outcome Engine::Impl::GetPosition(const Request& rq, Reply& rp, const PositionState& pos, Handle& h) {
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

Outcome Engine::Impl::Execute(SessionId s, const Request& rq, Reply& rp) {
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

Outcome Engine::Impl::Dispatch(SessionId s, const Request& rq, Reply& rp) {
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
    case kOpGetNextExtended: return GetNextExtended(s, op, rq, rp, pos, hid, *h);
    default: return Get(s, op, rq, rp, pos, hid, *h);
    }
}

Engine::Engine() : impl_(std::make_unique<Impl>()) {
    std::random_device rd;
    impl_->instance = rd() ^ uint32_t(::getpid()) << 16;
    if (impl_->instance == 0) impl_->instance = 1;
}

Engine::~Engine() = default;

Outcome Engine::Execute(SessionId session, const Request& request, Reply& reply) {
    return impl_->Execute(session, request, reply);
}

}  // namespace recmgr
