// The resident capture hooks: guards, the name test, records started before
// the call and finished after it, completion at close and commit, the size
// limit and the handle table.
#include "agents/fileact/resident/hook.h"

#include <cstring>
#include <string_view>

namespace fileact {
namespace {

// Bits of the copies that are working on a call in this thread.
__attribute__((tls_model("initial-exec"))) thread_local uint8_t t_busy = 0;
// The local time of the last second a record was timed in, in this thread:
// working it out costs more than the rest of a record's making.
__attribute__((tls_model("initial-exec"))) thread_local std::time_t t_timedSecond = -1;
__attribute__((tls_model("initial-exec"))) thread_local CaptureTime t_timed = {};

enum class Kind { kNone, kOpen, kClose, kRead, kWrite, kDelete, kDuplicate, kExecute, kRename, kCommit };

Kind Classify(uint8_t ah) {
    switch (ah) {
        case kDosCreate:
        case kDosOpen:
        case kDosCreateTemporary:
        case kDosCreateNew:
        case kDosExtendedOpen: return Kind::kOpen;
        case kDosClose: return Kind::kClose;
        case kDosRead: return Kind::kRead;
        case kDosWrite: return Kind::kWrite;
        case kDosDelete: return Kind::kDelete;
        case kDosDuplicate: return Kind::kDuplicate;
        case kDosExecute: return Kind::kExecute;
        case kDosRename: return Kind::kRename;
        case kDosCommit: return Kind::kCommit;
        default: return Kind::kNone;
    }
}

bool NameTested(Kind k) {
    return k == Kind::kOpen || k == Kind::kDelete || k == Kind::kExecute || k == Kind::kRename;
}

std::string_view Text(const char* s) {
    // Counted strings hold at most 255 bytes; the codec cuts further.
    return s ? std::string_view(s, ::strnlen(s, 255)) : std::string_view();
}

struct Lock {
    explicit Lock(ResidentCopy& c) : c_(c) { resident::Lock(c_.lock); }
    ~Lock() { resident::Unlock(c_.lock); }
    ResidentCopy& c_;
};

// Fresh masks from the shared state when they changed.
void RefreshMasks(ResidentCopy& c) {
    uint32_t seq = StateSequence(c.state);
    if (seq == c.maskSequence) return;
    StateMasks m;
    if (ReadStateMasks(c.state, seq, m)) {
        c.masks = m;
        c.maskSequence = seq;
    }
}

CaptureTime TimeNow(const ResidentCopy& c) {
    std::time_t t = c.clock ? c.clock() : std::time(nullptr);
    if (t != t_timedSecond) {
        std::tm local{};
        resident::LocalTime(t, local);
        t_timed = MakeCaptureTime(local);
        t_timedSecond = t;
    }
    return t_timed;
}

uint32_t Size32(int64_t size) { return size < 0 ? 0 : size > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(size); }

// The drive a name lies on: its own letter, else the NetWare drive whose
// host directory holds it (the current directory's for a relative name or
// none); -1 when none.
int DriveOf(const NetWareShell& n, const char* name, int nameDir) {
    if (name && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':')
        return (name[0] | 0x20) - 'a';
    char path[kHostPathMax];
    size_t len = 0;
    if (!name || name[0] != '/') {
        if (nameDir != resident::kCurrentDirectory && name) return -1;  // relative to another directory: unknown
        long r = resident::raw::Getcwd(path, sizeof path);
        if (r <= 0) return -1;
        len = ::strnlen(path, sizeof path);
        if (name && len + 1 + ::strnlen(name, sizeof path) < sizeof path) {
            path[len++] = '/';
            std::memcpy(path + len, name, ::strnlen(name, sizeof path) + 1);
            len = ::strnlen(path, sizeof path);
        }
    } else {
        len = ::strnlen(name, sizeof path - 1);
        std::memcpy(path, name, len);
        path[len] = '\0';
    }
    int best = -1;
    size_t bestLength = 0;
    for (int d = 0; d < kNetWareDrives; ++d) {
        const NetWareDrive& drive = n.drives[d];
        size_t rl = ::strnlen(drive.hostRoot, sizeof drive.hostRoot);
        if (!drive.server || rl == 0 || rl > len || rl <= bestLength) continue;
        if (std::memcmp(path, drive.hostRoot, rl) != 0) continue;
        if (len > rl && path[rl] != '/' && drive.hostRoot[rl - 1] != '/') continue;
        best = d;
        bestLength = rl;
    }
    return best;
}

// The record being built: fixed part and up to five strings.
struct RecordDraft {
    CaptureFixed fixed{};
    std::string_view strings[5];
    int count = 0;
};

// The network fields and the user, server and path strings.
void AddNetworkStrings(const ResidentState* s, RecordDraft& r, const char* name, int nameDir) {
    std::string_view user, server, path;
    if (s->netwarePresent) {
        const NetWareShell& n = s->netware;
        int d = DriveOf(n, name, nameDir);
        if (d >= 0 && n.drives[d].server >= 1 && n.drives[d].server <= kNetWareServers) {
            const NetWareDrive& drive = n.drives[d];
            std::memcpy(r.fixed.node, n.node, sizeof n.node);
            r.fixed.connection = n.connection;
            user = std::string_view(n.user, ::strnlen(n.user, sizeof n.user));
            const char* sv = n.servers[drive.server - 1];
            server = std::string_view(sv, ::strnlen(sv, kNetWareServerName));
            path = std::string_view(drive.path, drive.pathLength);
        }
    }
    r.strings[r.count++] = user;
    r.strings[r.count++] = server;
    r.strings[r.count++] = path;
}

void StartRecord(const ResidentCopy& c, Kind k, const Int21Call& call, RecordDraft& r) {
    r.fixed.operationTime = TimeNow(c);
    if (k == Kind::kDelete) {
        resident::FileStatus st;
        if (call.name && resident::StatusOf(call.nameDir, call.name, st)) r.fixed.dosAttributes = st.dosAttributes;
    }
    r.strings[r.count++] = k == Kind::kDuplicate ? std::string_view() : Text(call.name);
    if (k == Kind::kExecute) r.strings[r.count++] = std::string_view(call.tail ? call.tail : "", call.tail ? (call.tailLength < 255 ? call.tailLength : 255) : 0);
    if (k == Kind::kRename) r.strings[r.count++] = Text(call.newName);
    AddNetworkStrings(c.state, r, k == Kind::kDuplicate ? nullptr : call.name, call.nameDir);
}

// The capture file's descriptor for one record, with the file's size; -1
// when it cannot be had: the record is dropped.
int CaptureFile(ResidentCopy& c, bool update, long long& size) {
    return resident::TakeRecordFile(c.files, c.state->captureHost, update, c.recheckMs, kCaptureLockWaitMs, size);
}

void ReleaseCaptureFile(const ResidentCopy& c, int fd) { resident::ReleaseRecordFile(c.files, fd); }

// Whether a record of this copy not completed yet, found by its hash, is the
// same as this one (under the copy's lock).
bool AwaitsLikeRecord(const ResidentCopy& c, size_t size, uint64_t hash) {
    for (const HandleEntry& e : c.handles)
        if (e.offset != 0 && e.after && e.size == size && e.hash == hash) return true;
    return false;
}

// Finishing and appending: the size test, the handle entry, one write.
void AppendRecord(ResidentCopy& c, Kind k, RecordDraft& r, long handle, bool readOnly) {
    uint8_t type = k == Kind::kExecute ? kCaptureProgramStart
                 : k == Kind::kDelete ? kCaptureDelete
                 : k == Kind::kRename ? kCaptureRename
                 : k == Kind::kDuplicate ? kCaptureDuplicate : kCaptureOpen;
    r.fixed.type = type;
    if (type == kCaptureOpen) {
        resident::FileStatus st;
        if (resident::StatusOf(int(handle), st)) {
            r.fixed.sizeAtOpen = Size32(st.size);
            r.fixed.dosAttributes = st.dosAttributes;
        }
    }
    uint8_t record[kMaxCaptureRecord];
    size_t size = BuildCaptureRecord(r.fixed, r.strings, r.count, record);
    if (!size) return;

    Lock lock(c);
    // Capture may have gone off (or the copy away) while the call itself ran.
    if (!CopyCapturing(c)) return;
    long long fileSize = 0;
    int fd = CaptureFile(c, false, fileSize);
    if (fd < 0) return;  // dropped
    if (fileSize / 1024 >= StateSizeLimit(c.state)) {
        SetStateEnabled(c.state, 0);
    } else {
        // Only a record the handle table points at needs its offset.
        const bool entered = (type == kCaptureOpen || type == kCaptureDuplicate) && handle >= 0 &&
                             handle < kHandleTableSize;
        int64_t offset = 0;
        const uint64_t hash = entered ? CaptureRecordHash(record, size) : 0;
        // A record found by its hash must differ from this copy's others not completed yet.
        bool after = entered && !AwaitsLikeRecord(c, size, hash);
        // Offsets in the handle table are 32-bit: the file ends before 4 GiB.
        if (fileSize + int64_t(size) > int64_t(UINT32_MAX) ||
            !resident::AppendToRecordFile(c.files, fd, record, size, entered ? &offset : nullptr,
                                          after ? &after : nullptr) ||
            offset + int64_t(size) > int64_t(UINT32_MAX)) {
            Int24Quiet(c);
        } else if (entered) {
            HandleEntry& e = c.handles[handle];
            e.offset = uint32_t(offset);
            e.readOnly = readOnly;
            e.after = after;
            e.size = uint16_t(size);
            e.hash = hash;
            __atomic_store_n(&e.flags, uint16_t(kAccessOpened), __ATOMIC_RELAXED);
        }
    }
    ReleaseCaptureFile(c, fd);
}

// A handle opened for reading only and never written keeps its size at open:
// the size at close needs no look at the file.
bool SizeAsAtOpen(const HandleEntry& e) { return e.readOnly && !(e.flags & kAccessWritten); }

void CompleteRecord(ResidentCopy& c, HandleEntry entry, uint32_t sizeAtClose) {
    if (entry.offset == 0) return;
    CaptureTime closed = TimeNow(c);
    Lock lock(c);
    if (!CopyCapturing(c)) return;
    long long fileSize = 0;
    int fd = CaptureFile(c, true, fileSize);
    if (fd < 0) return;
    // The completion descriptor is the record file's own, never in append mode.
    const uint16_t flags = uint16_t(kAccessClosed | entry.flags);
    int64_t at = 0;
    if (!entry.after)
        CompleteCaptureRecord(fd, entry.offset, sizeAtClose, closed, flags, true, SizeAsAtOpen(entry));
    else if (CompleteCaptureRecordFrom(fd, entry.offset, entry.size, entry.hash, sizeAtClose, closed, flags,
                                       SizeAsAtOpen(entry), at))
        resident::NoteRecordBoundary(c.files, at + entry.size);
    ReleaseCaptureFile(c, fd);
}

// An entry's fields but its flags, which calls of other threads set without the lock.
void CopyFields(const HandleEntry& from, HandleEntry& to) {
    to.offset = from.offset;
    to.readOnly = from.readOnly;
    to.after = from.after;
    to.size = from.size;
    to.hash = from.hash;
}

// Takes a handle's entry out of the table.
HandleEntry TakeEntry(ResidentCopy& c, long handle) {
    HandleEntry e{};
    if (handle < 0 || handle >= kHandleTableSize) return e;
    Lock lock(c);
    CopyFields(c.handles[handle], e);
    e.flags = __atomic_exchange_n(&c.handles[handle].flags, uint16_t(0), __ATOMIC_RELAXED);
    c.handles[handle].offset = 0;
    return e;
}

HandleEntry PeekEntry(ResidentCopy& c, long handle) {
    HandleEntry e{};
    if (handle < 0 || handle >= kHandleTableSize) return e;
    Lock lock(c);
    CopyFields(c.handles[handle], e);
    e.flags = __atomic_load_n(&c.handles[handle].flags, __ATOMIC_RELAXED);
    return e;
}

void PutEntry(ResidentCopy& c, long handle, HandleEntry e) {
    if (handle < 0 || handle >= kHandleTableSize || e.offset == 0) return;
    Lock lock(c);
    CopyFields(e, c.handles[handle]);
    __atomic_fetch_or(&c.handles[handle].flags, e.flags, __ATOMIC_RELAXED);
}

}  // namespace

void ForgetCaptureFiles(ResidentCopy& c) { resident::ForgetRecordFile(c.files); }

bool HookBusy(const ResidentCopy& copy) { return (t_busy & copy.busyBit) != 0; }
void SetHookBusy(const ResidentCopy& copy, bool busy) {
    if (busy) t_busy = uint8_t(t_busy | copy.busyBit);
    else t_busy = uint8_t(t_busy & ~copy.busyBit);
}

bool CopyCapturing(const ResidentCopy& copy) {
    return copy.state && StateEnabled(copy.state) && !StateRemoved(copy.state);
}

bool HandleTracked(const ResidentCopy& copy, long handle) {
    return handle >= 0 && handle < kHandleTableSize &&
           __atomic_load_n(&copy.handles[handle].offset, __ATOMIC_RELAXED) != 0;
}

void PaddedName(const char* name, char (&out)[11]) {
    std::memset(out, ' ', sizeof out);
    if (!name) return;
    const char* last = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
    const char* p = last;
    for (int k = 0; *p && *p != '.'; ++p)
        if (k < 8) out[k++] = (*p >= 'a' && *p <= 'z') ? char(*p - 32) : *p;
    if (*p == '.') {
        ++p;
        for (int k = 0; *p && k < 3; ++p) out[8 + k++] = (*p >= 'a' && *p <= 'z') ? char(*p - 32) : *p;
    }
}

bool NamePasses(const StateMasks& m, const char* name) {
    if (m.includeCount == 0 && m.excludeCount == 0) return true;
    char padded[11];
    PaddedName(name, padded);
    auto matches = [&](const char* mask) {
        for (int k = 0; k < 11; ++k)
            if (mask[k] != '?' && mask[k] != padded[k]) return false;
        return true;
    };
    for (int k = 0; k < m.includeCount; ++k)
        if (matches(m.masks[k])) return true;
    for (int k = 0; k < m.excludeCount; ++k)
        if (matches(m.masks[m.excludeStart + k])) return false;
    return !(m.includeCount > 0 && m.excludeCount == 0);
}

void Int24Quiet(ResidentCopy& copy) {
    if (copy.state) SetStateEnabled(copy.state, 0);
}

void Int2AHook(ResidentCopy& copy, dos::Regs& r) {
    switch (r.ah()) {
        case 0x80: copy.criticalSum = uint8_t(copy.criticalSum + r.al()); break;
        case 0x81: copy.criticalSum = uint8_t(copy.criticalSum - r.al()); break;
        case 0x82: copy.criticalSum = 0; break;
        default: break;
    }
}

void Int21Hook(ResidentCopy& c, Int21Call& call, Int21Handler previous, void* context) {
    const uint8_t ah = uint8_t(call.ax >> 8);
    if (HookBusy(c) || c.criticalSum || !CopyCapturing(c) || ah < 0x3C || ah >= 0x6D) {
        previous(call, context);
        return;
    }
    const Kind k = Classify(ah);
    if (k == Kind::kNone) {
        previous(call, context);
        return;
    }
    if (NameTested(k)) {
        RefreshMasks(c);
        if (!NamePasses(c.masks, call.name)) {
            previous(call, context);
            return;
        }
    }
    // A close or commit of a handle without a record completes nothing.
    if (c.inDos || ((k == Kind::kClose || k == Kind::kCommit) && !HandleTracked(c, call.bx))) {
        previous(call, context);
        return;
    }

    SetHookBusy(c, true);
    RecordDraft r;
    HandleEntry taken{};
    uint32_t sizeAtClose = 0;
    // The size at close, read before the handle goes, unless the entry keeps it.
    auto sizeOf = [&](long handle, const HandleEntry& e) {
        resident::FileStatus st;
        if (!SizeAsAtOpen(e) && handle >= 0 && resident::StatusOf(int(handle), st)) sizeAtClose = Size32(st.size);
    };
    // A plain open for reading only (a duplicate's record holds no size at open).
    bool readOnly = false;
    switch (k) {
        case Kind::kRead:
        case Kind::kWrite: break;
        case Kind::kClose:
            // Out of the table before the handle can be given out again.
            taken = TakeEntry(c, call.bx);
            sizeOf(call.bx, taken);
            break;
        case Kind::kCommit: sizeOf(call.bx, PeekEntry(c, call.bx)); break;
        default:
            StartRecord(c, k, call, r);
            if (k == Kind::kOpen) readOnly = ah == kDosOpen && (call.ax & 0x07) == 0;
            break;
    }
    // The handle a duplicate replaces is closed by it: its record is completed.
    const bool replaces = k == Kind::kDuplicate && call.closes >= 0 && call.closes != call.bx;
    if (replaces && HandleTracked(c, call.closes)) {
        taken = TakeEntry(c, call.closes);
        sizeOf(call.closes, taken);
    }

    if (k == Kind::kExecute) {
        // Recorded before the call, whatever its outcome.
        AppendRecord(c, k, r, -1, false);
        SetHookBusy(c, false);
        previous(call, context);
        return;
    }

    previous(call, context);
    const int error = call.error;
    if (call.carry) {
        if (k == Kind::kClose) PutEntry(c, call.bx, taken);
        if (replaces) PutEntry(c, call.closes, taken);
        SetHookBusy(c, false);
        return;
    }
    switch (k) {
        case Kind::kRead:
        case Kind::kWrite:
            if (HandleTracked(c, call.bx))
                __atomic_fetch_or(&c.handles[call.bx].flags, uint16_t(k == Kind::kRead ? kAccessRead : kAccessWritten),
                                  __ATOMIC_RELAXED);
            break;
        case Kind::kClose: CompleteRecord(c, taken, sizeAtClose); break;
        case Kind::kCommit: CompleteRecord(c, TakeEntry(c, call.bx), sizeAtClose); break;
        default:
            if (replaces) CompleteRecord(c, taken, sizeAtClose);
            AppendRecord(c, k, r, call.result, readOnly);
            break;
    }
    call.error = error;
    SetHookBusy(c, false);
}

}  // namespace fileact
