// The record file, key specifications and cursors over WBTRCALL.
#include "agents/disk/trevalin/records.h"

#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "platform/win/wbtrcall/wbtrcall.h"
#include "platform/win/win.h"

namespace trevalin {
namespace {

int16_t g_liveFiles = 0;

long SystemSeconds() { return long(std::time(nullptr)); }

void PutWord(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

}  // namespace

RecordManagerCalls& Calls() {
    static RecordManagerCalls calls;
    return calls;
}

bool BindRecordManager() {
    RecordManagerCalls& c = Calls();
    if (!c.seconds) c.seconds = SystemSeconds;
    if (c.call && c.startEngine && c.startRequester && c.stop && c.checkAccess) return true;
    const HINSTANCE lib = LoadLibrary("WBTRCALL");
    const HINSTANCE krtl = LoadLibrary("KRTL");
    if (lib <= 32 || krtl <= 32) return false;
    c.call = reinterpret_cast<wbtrcall::CallFunction>(GetProcAddress(lib, MAKEINTRESOURCE(wbtrcall::kCallOrdinal)));
    c.startEngine = reinterpret_cast<wbtrcall::StartFunction>(
        GetProcAddress(lib, MAKEINTRESOURCE(wbtrcall::kStartEngineOrdinal)));
    c.startRequester = reinterpret_cast<wbtrcall::StartFunction>(
        GetProcAddress(lib, MAKEINTRESOURCE(wbtrcall::kStartRequesterOrdinal)));
    c.stop = reinterpret_cast<wbtrcall::StopFunction>(GetProcAddress(lib, MAKEINTRESOURCE(wbtrcall::kStopOrdinal)));
    c.checkAccess = reinterpret_cast<int16_t (*)(const char*, int16_t)>(GetProcAddress(krtl, MAKEINTRESOURCE(31)));
    return c.call && c.startEngine && c.startRequester && c.stop && c.checkAccess;
}

// ---- KeySpec ----------------------------------------------------------------------------

KeySpec::KeySpec(int16_t capacity)
    : capacity_(capacity > 0 ? capacity : 0), segments_(new uint8_t[size_t(capacity_ ? capacity_ : 1) * kSegmentSize]()) {}

KeySpec::KeySpec(int16_t position, int16_t length, uint16_t flags, uint8_t type) : KeySpec(1) {
    AddSegment(position, length, flags, type);
}

KeySpec::~KeySpec() { delete[] segments_; }

int16_t KeySpec::AddSegment(int16_t position, int16_t length, uint16_t flags, uint8_t type) {
    if (count_ >= capacity_) return 0;
    uint8_t* s = segments_ + size_t(count_) * kSegmentSize;
    std::memset(s, 0, kSegmentSize);
    PutWord(s, uint16_t(position + 1));
    PutWord(s + 2, uint16_t(length));
    PutWord(s + 4, flags);
    s[10] = type;
    return ++count_;
}

// ---- RecordFile -------------------------------------------------------------------------

RecordFile::RecordFile(int16_t requester, const char* options) {
    if (g_liveFiles++ == 0) {
        RecordManagerCalls& c = Calls();
        if (!BindRecordManager()) {
            lastStatus_ = 20;  // no record manager
            return;
        }
        char text[128] = {};
        const char* given = options;
        if (!given) {
            GetProfileString("btrieve", "options", "", text, int(sizeof text));
            if (!text[0]) {
                WriteProfileString("btrieve", "options", "/m:48 /p:4096 /u:4");
                std::strcpy(text, "/m:48 /p:4096 /u:4");
            }
            given = text;
        }
        lastStatus_ = requester ? c.startRequester(given) : c.startEngine(given);
    }
}

RecordFile::~RecordFile() {
    for (int16_t i = 0; i < keyCount_; ++i) delete keys_[i];
    if (opened_) {
        uint16_t length = 0;
        uint8_t key[256] = {};
        Call(kOpClose, position_, nullptr, &length, key, 0, 0);
    }
    if (--g_liveFiles == 0 && Calls().stop) Calls().stop();
}

int16_t RecordFile::LiveCount() { return g_liveFiles; }

int16_t RecordFile::AddKey(KeySpec* key) {
    if (!key || keyCount_ >= kMaxKeys) return 0;
    keys_[keyCount_++] = key;
    return 1;
}

int16_t RecordFile::Create(const char* path, int16_t recordLength, int16_t pageSize, int16_t compress) {
    std::vector<uint8_t> spec(16, 0);
    PutWord(spec.data(), uint16_t(recordLength));
    PutWord(spec.data() + 2, uint16_t(pageSize));
    PutWord(spec.data() + 4, uint16_t(keyCount_));
    spec[10] = compress ? 8 : 0;
    for (int16_t k = 0; k < keyCount_; ++k)
        for (int16_t s = 0; s < keys_[k]->Count(); ++s)
            spec.insert(spec.end(), keys_[k]->Segment(s), keys_[k]->Segment(s) + kSegmentSize);
    char key[256] = {};
    std::strncpy(key, path ? path : "", sizeof key - 1);
    uint16_t length = uint16_t(spec.size());
    uint8_t position[kPositionBlockSize] = {};
    return Call(kOpCreate, position, spec.data(), &length, key, 0, 0);
}

int16_t RecordFile::Open(const char* path, int16_t mode) {
    if (openCalled_) return openResult_;
    openCalled_ = 1;
    RecordManagerCalls& c = Calls();
    if (!c.checkAccess || !path || !c.checkAccess(path, 6)) return openResult_ = 0;
    char key[256] = {};
    std::strncpy(key, path, sizeof key - 1);
    const long start = c.seconds();
    for (;;) {
        uint16_t length = 0;
        Call(kOpOpen, position_, nullptr, &length, key, mode, 0);
        if (lastStatus_ != kStatusFileLocked || c.seconds() - start >= lockWait_) break;
    }
    opened_ = lastStatus_ == 0 ? 1 : 0;
    return openResult_ = opened_;
}

int16_t RecordFile::Call(int16_t operation, void* position, void* data, uint16_t* length, void* key,
                         int16_t keyNumber, int16_t lock) {
    RecordManagerCalls& c = Calls();
    if (!c.call) {
        lastStatus_ = 20;
        return 0;
    }
    uint16_t none = 0;
    if (!length) length = &none;
    if (!lock) {
        lastStatus_ = c.call(operation, position, data, length, key, 255, int8_t(keyNumber));
        return lastStatus_ == 0 ? 1 : 0;
    }
    const uint16_t asked = *length;
    const long start = c.seconds ? c.seconds() : 0;
    for (;;) {
        *length = asked;
        lastStatus_ = c.call(int16_t(operation + kLockNoWait), position, data, length, key, 255, int8_t(keyNumber));
        if ((lastStatus_ != kStatusRecordLocked && lastStatus_ != kStatusFileLocked) ||
            (c.seconds ? c.seconds() : 0) - start >= lockWait_)
            break;
    }
    return lastStatus_ == 0 ? 1 : 0;
}

// ---- RecordCursor -----------------------------------------------------------------------

RecordCursor::RecordCursor(RecordFile* file, int16_t keyNumber, int16_t extra) : keyNumber_(keyNumber), file_(file) {
    if (file_) std::memcpy(position_, file_->PositionBlock(), sizeof position_);
    // The statistics are asked for once per open file; later cursors take the length it gave.
    if (file_ && file_->IsOpen() && file_->KnownRecordLength() > 0) {
        length_ = file_->KnownRecordLength();
    } else {
        std::vector<uint8_t> stats(kStatisticsSize, 0);
        uint16_t length = uint16_t(stats.size());
        uint8_t key[256] = {};
        if (file_ && file_->IsOpen() && file_->Call(kOpStat, position_, stats.data(), &length, key, keyNumber_, 0) &&
            length >= 2)
            length_ = int16_t(uint16_t(stats[0] | (stats[1] << 8)) & 0x7FFF);
        if (file_ && length_ > 0) file_->KnowRecordLength(length_);
    }
    bufferSize_ = size_t(length_) + size_t(extra > 0 ? extra : 0);
    if (bufferSize_ < 4) bufferSize_ = 4;  // the direct read's position
    buffer_ = new uint8_t[bufferSize_]();
}

RecordCursor::~RecordCursor() { delete[] buffer_; }

uint8_t* RecordCursor::Read(int16_t operation, void* key, int16_t lock) {
    if (!file_ || length_ == 0) return nullptr;
    uint8_t scratch[256] = {};
    uint16_t length = uint16_t(length_);
    return file_->Call(operation, position_, buffer_, &length, key ? key : scratch, keyNumber_, lock) ? buffer_
                                                                                                      : nullptr;
}

uint8_t* RecordCursor::GetDirect(uint32_t position, int16_t lock) {
    if (!file_ || length_ == 0) return nullptr;
    std::memcpy(buffer_, &position, 4);
    uint8_t scratch[256] = {};
    uint16_t length = uint16_t(length_);
    return file_->Call(kOpGetDirect, position_, buffer_, &length, scratch, keyNumber_, lock) ? buffer_ : nullptr;
}

uint32_t RecordCursor::GetPosition() {
    if (!file_ || length_ == 0) return 0;
    uint32_t at = 0;
    uint16_t length = 4;
    return file_->Call(kOpGetPosition, position_, &at, &length, nullptr, keyNumber_, 0) ? at : 0;
}

uint32_t RecordCursor::RecordCount() {
    if (!file_ || length_ == 0) return 0;
    std::vector<uint8_t> stats(kStatisticsSize, 0);
    uint16_t length = uint16_t(stats.size());
    uint8_t scratch[256] = {};
    if (!file_->Call(kOpStat, position_, stats.data(), &length, scratch, keyNumber_, 0)) return 0;
    uint32_t n;
    std::memcpy(&n, stats.data() + 6, 4);
    return n;
}

int16_t RecordCursor::Write(int16_t operation, void* data, void* key) {
    if (!file_ || length_ == 0 || !data) return 0;
    uint8_t scratch[256] = {};
    uint16_t length = uint16_t(length_);
    return file_->Call(operation, position_, data, &length, key ? key : scratch, keyNumber_, 0);
}

int16_t RecordCursor::Insert(void* data) { return Write(kOpInsert, data, nullptr); }
int16_t RecordCursor::Update(void* data) { return Write(kOpUpdate, data, buffer_); }
int16_t RecordCursor::Delete() {
    if (!file_ || length_ == 0) return 0;
    uint16_t length = 0;
    return file_->Call(kOpDelete, position_, nullptr, &length, nullptr, keyNumber_, 0);
}

// ---- RecordCache ------------------------------------------------------------------------

RecordCache::RecordCache(int16_t capacity)
    : capacity_(capacity > 0 ? capacity : 0), entries_(new CachedRecord*[size_t(capacity_ ? capacity_ : 1)]()) {}

RecordCache::~RecordCache() {
    Clear();
    delete[] entries_;
}

void RecordCache::Clear() {
    for (int16_t i = 0; i < count_; ++i) {
        delete entries_[i];
        entries_[i] = nullptr;
    }
    count_ = 0;
}

int16_t RecordCache::Search(const CachedRecord& record, bool& found) const {
    int lo = 0, hi = count_ - 1;
    found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const CachedRecord& e = *entries_[mid];
        if (record.IsEqual(e)) {
            found = true;
            return int16_t(mid);
        }
        if (record.IsGreater(e)) lo = mid + 1;
        else hi = mid - 1;
    }
    return int16_t(lo);  // the first entry greater than the record
}

int16_t RecordCache::Put(CachedRecord& record, int16_t writeThrough) {
    if (capacity_ == 0) return Store(record);
    ++putCount_;
    int16_t result = 1;
    bool found = false;
    int16_t at = count_ ? Search(record, found) : 0;
    if (found) {
        CachedRecord& entry = *entries_[at];
        entry.Merge(record);
        entry.stamp = nextStamp_++;
        entry.dirty = 1;
        if (writeThrough) {
            result = Store(entry);
            entry.dirty = 0;
        }
        return result;
    }
    if (count_ >= capacity_) {
        int victim = -1;
        for (int i = 0; i < count_; ++i)
            if (!entries_[i]->pinned && (victim < 0 || entries_[i]->stamp < entries_[victim]->stamp)) victim = i;
        if (victim < 0) return Store(record);  // every entry pinned: written at once, nothing kept
        if (entries_[victim]->dirty) result = Store(*entries_[victim]);
        delete entries_[victim];
        for (int i = victim; i + 1 < count_; ++i) entries_[i] = entries_[i + 1];
        entries_[--count_] = nullptr;
        ++evictionCount_;
        at = Search(record, found);
    }
    if (evictionCount_) Rejoin(record);
    record.stamp = nextStamp_++;
    record.dirty = 1;
    if (writeThrough) {
        result = Store(record);
        record.dirty = 0;
    }
    CachedRecord* copy = record.Clone();
    if (!copy) return result;  // nothing kept: no empty slot
    for (int i = count_; i > at; --i) entries_[i] = entries_[i - 1];
    entries_[at] = copy;
    ++count_;
    return result;
}

int16_t RecordCache::Flush(int16_t n) {
    if (count_ == 0) return 0;
    const int16_t down = (n == 0 || n > count_) ? 0 : int16_t(count_ - n);
    while (count_ > down) {
        CachedRecord* e = entries_[count_ - 1];
        if (e->dirty) Store(*e);
        delete e;
        entries_[--count_] = nullptr;
    }
    return 1;
}

int16_t RecordCache::Contains(const CachedRecord& record) const {
    if (count_ == 0) return 0;
    bool found = false;
    Search(record, found);
    return found ? 1 : 0;
}

int16_t RecordCache::Find(CachedRecord& record) {
    bool found = false;
    const int16_t at = count_ ? Search(record, found) : 0;
    if (found) {
        record.Assign(*entries_[at]);
        return 1;
    }
    return Load(record);
}

}  // namespace trevalin
