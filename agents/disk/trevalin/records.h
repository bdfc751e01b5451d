#pragma once
// The disk agent's record-manager classes over WBTRCALL: a record file that
// starts and stops the record manager for the program, key specifications for
// a create, cursors with positions of their own, and a write-behind cache of
// records (a sorted array, binary search, eviction of the least recently put
// entry).
#include <cstddef>
#include <cstdint>

namespace trevalin {

constexpr size_t kPositionBlockSize = 128;
constexpr int kMaxKeys = 50;
constexpr size_t kSegmentSize = 16;
constexpr size_t kStatisticsSize = 1632;

// Record-manager operations the classes use.
enum : int16_t {
    kOpOpen = 0, kOpClose = 1, kOpInsert = 2, kOpUpdate = 3, kOpDelete = 4, kOpGetEqual = 5, kOpGetNext = 6,
    kOpGetGreater = 8, kOpGetGreaterOrEqual = 9, kOpGetLess = 10, kOpGetFirst = 12, kOpGetLast = 13,
    kOpCreate = 14, kOpStat = 15, kOpGetPosition = 22, kOpGetDirect = 23, kOpStepNext = 24, kOpStepFirst = 33,
};
constexpr int16_t kLockNoWait = 200;
constexpr int16_t kStatusKeyNotFound = 4;
constexpr int16_t kStatusDuplicateKey = 5;
constexpr int16_t kStatusEndOfFile = 9;
constexpr int16_t kStatusRecordLocked = 84;
constexpr int16_t kStatusFileLocked = 85;

// Segment flags and extended types of a key.
constexpr uint16_t kSegExtended = 0x100, kSegSegmented = 0x10, kSegModifiable = 0x02, kSegDuplicates = 0x01;
constexpr uint8_t kTypeText = 11, kTypeUnsigned = 14, kTypeAutoIncrement = 15;

// The record-manager functions of WBTRCALL, bound once; tests may put others in.
struct RecordManagerCalls {
    int16_t (*call)(int16_t, void*, void*, uint16_t*, void*, uint8_t, int8_t) = nullptr;
    int16_t (*startEngine)(const char*) = nullptr;
    int16_t (*startRequester)(const char*) = nullptr;
    int16_t (*stop)() = nullptr;
    int16_t (*checkAccess)(const char*, int16_t) = nullptr;  // KRTL's NetCheckAccess
    long (*seconds)() = nullptr;                             // the clock of the waits
};
RecordManagerCalls& Calls();
// Binds WBTRCALL and KRTL's access test; false when one is missing.
bool BindRecordManager();

class KeySpec {
public:
    explicit KeySpec(int16_t capacity);
    // A key of one segment (position counted from 0).
    KeySpec(int16_t position, int16_t length, uint16_t flags, uint8_t type);
    ~KeySpec();
    KeySpec(const KeySpec&) = delete;
    KeySpec& operator=(const KeySpec&) = delete;
    // The new count, 0 when full.
    int16_t AddSegment(int16_t position, int16_t length, uint16_t flags, uint8_t type);
    int16_t Count() const { return count_; }
    const uint8_t* Segment(int16_t i) const { return segments_ + size_t(i) * kSegmentSize; }

private:
    int16_t capacity_;
    int16_t count_ = 0;
    uint8_t* segments_;
};

class RecordFile {
public:
    RecordFile(int16_t requester = 0, const char* options = nullptr);
    virtual ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    int16_t AddKey(KeySpec* key);  // takes the key over; 0 when 50 are held
    int16_t Create(const char* path, int16_t recordLength, int16_t pageSize, int16_t compress);
    int16_t Open(const char* path, int16_t mode);
    int16_t Call(int16_t operation, void* position, void* data, uint16_t* length, void* key, int16_t keyNumber,
                 int16_t lock);
    int16_t LastStatus() const { return lastStatus_; }
    uint8_t* PositionBlock() { return position_; }
    bool IsOpen() const { return opened_ == 1; }
    // The record length the first cursor's statistics gave (0 until then); it stays while the file is open.
    int16_t KnownRecordLength() const { return recordLength_; }
    void KnowRecordLength(int16_t length) { recordLength_ = length; }
    static int16_t LiveCount();

private:
    uint8_t position_[kPositionBlockSize] = {};
    KeySpec* keys_[kMaxKeys] = {};
    int16_t keyCount_ = 0;
    int16_t lastStatus_ = 0;
    int16_t lockWait_ = 5;
    int16_t openCalled_ = 0;  // Open was called: later calls answer its first result
    int16_t openResult_ = 0;
    int16_t opened_ = 0;      // the record manager opened the file
    int16_t recordLength_ = 0;
};

class VolumeFile : public RecordFile {};
class DirectoryFile : public RecordFile {};
class OwnerFile : public RecordFile {};

class RecordCursor {
public:
    RecordCursor(RecordFile* file, int16_t keyNumber, int16_t extra = 0);
    virtual ~RecordCursor();
    RecordCursor(const RecordCursor&) = delete;
    RecordCursor& operator=(const RecordCursor&) = delete;

    uint8_t* GetEqual(void* key, int16_t lock = 0) { return Read(kOpGetEqual, key, lock); }
    uint8_t* GetGreater(void* key, int16_t lock = 0) { return Read(kOpGetGreater, key, lock); }
    uint8_t* GetGreaterOrEqual(void* key, int16_t lock = 0) { return Read(kOpGetGreaterOrEqual, key, lock); }
    uint8_t* GetLess(void* key, int16_t lock = 0) { return Read(kOpGetLess, key, lock); }
    uint8_t* GetFirst(int16_t lock = 0) { return Read(kOpGetFirst, nullptr, lock); }
    uint8_t* GetLast(int16_t lock = 0) { return Read(kOpGetLast, nullptr, lock); }
    uint8_t* GetNext(int16_t lock = 0) { return Read(kOpGetNext, nullptr, lock); }
    uint8_t* StepFirst(int16_t lock = 0) { return Read(kOpStepFirst, nullptr, lock); }
    uint8_t* StepNext(int16_t lock = 0) { return Read(kOpStepNext, nullptr, lock); }
    uint8_t* GetDirect(uint32_t position, int16_t lock = 0);
    uint32_t GetPosition();
    uint32_t RecordCount();
    int16_t Insert(void* data);  // an autoincrement key's value comes back in data
    int16_t Update(void* data);
    int16_t Delete();
    int16_t RecordLength() const { return length_; }
    uint8_t* Buffer() { return buffer_; }

private:
    uint8_t* Read(int16_t operation, void* key, int16_t lock);
    int16_t Write(int16_t operation, void* data, void* key);
    int16_t keyNumber_;
    int16_t length_ = 0;  // 0 when the file's statistics could not be read
    uint8_t* buffer_ = nullptr;
    size_t bufferSize_ = 0;
    uint8_t position_[kPositionBlockSize] = {};
    RecordFile* file_;
};

class CachedRecord {
public:
    virtual ~CachedRecord() = default;
    virtual int16_t IsGreater(const CachedRecord& other) const = 0;
    virtual int16_t IsEqual(const CachedRecord& other) const = 0;
    virtual CachedRecord& Assign(const CachedRecord& other) = 0;
    virtual void Merge(CachedRecord& other) = 0;
    virtual CachedRecord* Clone() const = 0;

    uint16_t stamp = 0;
    int16_t pinned = 0;
    int16_t dirty = 0;
};

class RecordCache {
public:
    explicit RecordCache(int16_t capacity);
    virtual ~RecordCache();
    RecordCache(const RecordCache&) = delete;
    RecordCache& operator=(const RecordCache&) = delete;

    virtual int16_t Store(CachedRecord& record) = 0;
    virtual int16_t Load(CachedRecord& record) = 0;

    int16_t Put(CachedRecord& record, int16_t writeThrough);
    int16_t Flush(int16_t n);
    int16_t Contains(const CachedRecord& record) const;
    int16_t Find(CachedRecord& record);

    int16_t Count() const { return count_; }
    int16_t Capacity() const { return capacity_; }
    CachedRecord* Entry(int16_t i) const { return entries_[i]; }
    int16_t LastStatus() const { return lastStatus_; }
    uint16_t NextStamp() const { return nextStamp_; }

protected:
    int16_t lastStatus_ = 0;
    // An entry met again after it was written out to make room: the stored
    // record's totals are taken in before the new one is kept (nothing by default).
    virtual void Rejoin(CachedRecord& record) {}
    // Destroys every entry without storing it.
    void Clear();

private:
    // The index of the equal entry (found) or where it would go.
    int16_t Search(const CachedRecord& record, bool& found) const;

    uint16_t nextStamp_ = 0;
    uint16_t putCount_ = 0;
    uint16_t evictionCount_ = 0;
    int16_t count_ = 0;
    int16_t capacity_;
    CachedRecord** entries_;
};

}  // namespace trevalin
