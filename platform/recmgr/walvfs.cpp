// The log-gathering VFS. Every method but the writes (and the full name of a file
// named through a held directory) goes to the default VFS;
// a log file's writes that follow one another are kept in a buffer until a
// write elsewhere, a read, a size query, a truncate, a sync, a close, or
// FlushLog.
#include "platform/recmgr/walvfs.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace recmgr {
namespace {

// The default VFS writes less than 128 KiB at a time (a larger write comes out short,
// as a full disk would): a gathered write stays well below that.
constexpr size_t kGatherLimit = 64 << 10;

struct GatherFile {
    sqlite3_file base;       // pMethods: ours
    sqlite3_file* real;      // the default VFS's file, right after this struct
    bool log;                // a write-ahead log: its writes are gathered
    std::vector<unsigned char>* buffer;
    sqlite3_int64 bufferAt;  // file offset of buffer[0]
};

sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

int Flush(GatherFile* f) {
    if (!f->buffer || f->buffer->empty()) return SQLITE_OK;
    int rc = f->real->pMethods->xWrite(f->real, f->buffer->data(), int(f->buffer->size()), f->bufferAt);
    f->buffer->clear();
    return rc;
}

GatherFile* G(sqlite3_file* f) { return reinterpret_cast<GatherFile*>(f); }

int Close(sqlite3_file* file) {
    GatherFile* f = G(file);
    int rc = Flush(f);
    delete f->buffer;
    f->buffer = nullptr;
    int rc2 = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    return rc != SQLITE_OK ? rc : rc2;
}

int Read(sqlite3_file* file, void* p, int n, sqlite3_int64 off) {
    GatherFile* f = G(file);
    int rc = Flush(f);
    if (rc != SQLITE_OK) return rc;
    return f->real->pMethods->xRead(f->real, p, n, off);
}

int Write(sqlite3_file* file, const void* p, int n, sqlite3_int64 off) {
    GatherFile* f = G(file);
    if (!f->log) return f->real->pMethods->xWrite(f->real, p, n, off);
    std::vector<unsigned char>& b = *f->buffer;
    if (!b.empty() && (off != f->bufferAt + sqlite3_int64(b.size()) || b.size() + size_t(n) > kGatherLimit)) {
        int rc = Flush(f);
        if (rc != SQLITE_OK) return rc;
    }
    if (size_t(n) > kGatherLimit) return f->real->pMethods->xWrite(f->real, p, n, off);
    if (b.empty()) {
        f->bufferAt = off;
        b.reserve(kGatherLimit);
    }
    const auto* bytes = static_cast<const unsigned char*>(p);
    b.insert(b.end(), bytes, bytes + n);
    return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    GatherFile* f = G(file);
    int rc = Flush(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xTruncate(f->real, size);
}

int Sync(sqlite3_file* file, int flags) {
    GatherFile* f = G(file);
    int rc = Flush(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xSync(f->real, flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    GatherFile* f = G(file);
    int rc = Flush(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xFileSize(f->real, size);
}

int Lock(sqlite3_file* f, int l) { return G(f)->real->pMethods->xLock(G(f)->real, l); }
int Unlock(sqlite3_file* f, int l) { return G(f)->real->pMethods->xUnlock(G(f)->real, l); }
int CheckReservedLock(sqlite3_file* f, int* out) {
    return G(f)->real->pMethods->xCheckReservedLock(G(f)->real, out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    GatherFile* f = G(file);
    if (op == SQLITE_FCNTL_SIZE_HINT || op == SQLITE_FCNTL_CHUNK_SIZE) Flush(f);
    return f->real->pMethods->xFileControl(f->real, op, arg);
}
int SectorSize(sqlite3_file* f) { return G(f)->real->pMethods->xSectorSize(G(f)->real); }
int DeviceCharacteristics(sqlite3_file* f) {
    return G(f)->real->pMethods->xDeviceCharacteristics(G(f)->real);
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return G(f)->real->pMethods->xShmMap(G(f)->real, region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return G(f)->real->pMethods->xShmLock(G(f)->real, offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { G(f)->real->pMethods->xShmBarrier(G(f)->real); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return G(f)->real->pMethods->xShmUnmap(G(f)->real, deleteFlag); }

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    GatherFile* f = G(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->real->pMethods = nullptr;
    f->log = (flags & SQLITE_OPEN_WAL) != 0;
    f->buffer = nullptr;
    f->bufferAt = 0;
    f->base.pMethods = nullptr;
    int rc = g_base->xOpen(g_base, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    if (f->log) f->buffer = new std::vector<unsigned char>();
    f->base.pMethods = &g_methods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) { return g_base->xDelete(g_base, name, syncDir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_base->xAccess(g_base, name, flags, out); }
// A name through a held directory (/proc/self/fd/N/FILE) stays as it is: resolving
// it would look the directory up by its name again.
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    static constexpr char kHeld[] = "/proc/self/fd/";
    if (std::strncmp(name, kHeld, sizeof kHeld - 1) != 0) return g_base->xFullPathname(g_base, name, n, out);
    const size_t length = std::strlen(name);
    if (length >= size_t(n)) return SQLITE_CANTOPEN;
    std::memcpy(out, name, length + 1);
    return SQLITE_OK;
}
void* DlOpen(sqlite3_vfs*, const char* name) { return g_base->xDlOpen(g_base, name); }
void DlError(sqlite3_vfs*, int n, char* out) { g_base->xDlError(g_base, n, out); }
void (*DlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return g_base->xDlSym(g_base, h, sym); }
void DlClose(sqlite3_vfs*, void* h) { g_base->xDlClose(g_base, h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g_base->xRandomness(g_base, n, out); }
int SleepFor(sqlite3_vfs*, int us) { return g_base->xSleep(g_base, us); }
int CurrentTime(sqlite3_vfs*, double* out) { return g_base->xCurrentTime(g_base, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return g_base->xGetLastError ? g_base->xGetLastError(g_base, n, out) : 0; }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_base->xCurrentTimeInt64(g_base, out); }

}  // namespace

const char* GatheringVfsName() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_base = sqlite3_vfs_find(nullptr);
        g_methods = sqlite3_io_methods{};
        g_methods.iVersion = 2;
        g_methods.xClose = Close;
        g_methods.xRead = Read;
        g_methods.xWrite = Write;
        g_methods.xTruncate = Truncate;
        g_methods.xSync = Sync;
        g_methods.xFileSize = FileSize;
        g_methods.xLock = Lock;
        g_methods.xUnlock = Unlock;
        g_methods.xCheckReservedLock = CheckReservedLock;
        g_methods.xFileControl = FileControl;
        g_methods.xSectorSize = SectorSize;
        g_methods.xDeviceCharacteristics = DeviceCharacteristics;
        g_methods.xShmMap = ShmMap;
        g_methods.xShmLock = ShmLock;
        g_methods.xShmBarrier = ShmBarrier;
        g_methods.xShmUnmap = ShmUnmap;
        g_vfs = sqlite3_vfs{};
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = int(sizeof(GatherFile)) + g_base->szOsFile;
        g_vfs.mxPathname = g_base->mxPathname;
        g_vfs.zName = "kuv-gather";
        g_vfs.xOpen = Open;
        g_vfs.xDelete = Delete;
        g_vfs.xAccess = Access;
        g_vfs.xFullPathname = FullPathname;
        g_vfs.xDlOpen = DlOpen;
        g_vfs.xDlError = DlError;
        g_vfs.xDlSym = DlSym;
        g_vfs.xDlClose = DlClose;
        g_vfs.xRandomness = Randomness;
        g_vfs.xSleep = SleepFor;
        g_vfs.xCurrentTime = CurrentTime;
        g_vfs.xGetLastError = GetLastError;
        g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
        sqlite3_vfs_register(&g_vfs, 0);
    });
    return g_vfs.zName;
}

int FlushLog(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &file) != SQLITE_OK || !file ||
        file->pMethods != &g_methods)
        return SQLITE_OK;
    return Flush(G(file));
}

}  // namespace recmgr
