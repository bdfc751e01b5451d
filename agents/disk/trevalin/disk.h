#pragma once
// The disk agent's records in files 22 (volumes), 23 (directories) and 24
// (owners), their cached forms and caches, the module that opens, creates,
// deletes and copies the files, and the threshold file beside them.
#include <cstddef>
#include <cstdint>

#include "agents/disk/trevalin/diskrecords.h"
#include "agents/disk/trevalin/records.h"

namespace trevalin {

// Key 1 of the volume file: scan time, server, volume name.
constexpr size_t kVolumeKey1Size = 4 + 32 + 64;
// Key 1 of the owner file: scan time, owner name.
constexpr size_t kOwnerKey1Size = 4 + 128;
// Key 0 of the directory file: scan time, path, volume id.
constexpr size_t kDirectoryKeySize = 136;

// A count or a byte total grows to FFFFFFFFh and stays there.
inline uint32_t AddSaturated(uint32_t total, uint32_t more) {
    return more > UINT32_MAX - total ? UINT32_MAX : total + more;
}

template <typename Record>
class CachedOf : public CachedRecord {
public:
    CachedOf() : rec{} {}
    CachedRecord& Assign(const CachedRecord& other) override {
        const auto& o = static_cast<const CachedOf&>(other);
        stamp = o.stamp;
        pinned = o.pinned;
        dirty = o.dirty;
        rec = o.rec;
        return *this;
    }
    alignas(8) Record rec;  // the record's numbers at their natural alignment
};

class CachedVolume : public CachedOf<VolumeRecord> {
public:
    int16_t IsGreater(const CachedRecord& other) const override;
    int16_t IsEqual(const CachedRecord& other) const override;
    void Merge(CachedRecord& other) override;
    CachedRecord* Clone() const override;
};
class CachedDirectory : public CachedOf<DirectoryRecord> {
public:
    int16_t IsGreater(const CachedRecord& other) const override;
    int16_t IsEqual(const CachedRecord& other) const override;
    void Merge(CachedRecord& other) override;
    CachedRecord* Clone() const override;
};
class CachedOwner : public CachedOf<OwnerRecord> {
public:
    int16_t IsGreater(const CachedRecord& other) const override;
    int16_t IsEqual(const CachedRecord& other) const override;
    void Merge(CachedRecord& other) override;
    CachedRecord* Clone() const override;
};

// The file of a dataset: open, create (its keys added first), delete, copy.
struct CopyRequest {
    char source[64];
    char destination[64];
    int16_t unused;
    int16_t move;
};
int16_t OpenVolumeFile(RecordFile& file, const char* dataset);
int16_t CreateVolumeFile(RecordFile& file, const char* dataset);
int16_t DeleteVolumeFile(const char* dataset);
int16_t CopyVolumeFile(RecordFile& file, const CopyRequest& request);
int16_t OpenDirectoryFile(RecordFile& file, const char* dataset);
int16_t CreateDirectoryFile(RecordFile& file, const char* dataset);
int16_t DeleteDirectoryFile(const char* dataset);
int16_t CopyDirectoryFile(RecordFile& file, const CopyRequest& request);
int16_t OpenOwnerFile(RecordFile& file, const char* dataset);
int16_t CreateOwnerFile(RecordFile& file, const char* dataset);
int16_t DeleteOwnerFile(const char* dataset);
int16_t CopyOwnerFile(RecordFile& file, const CopyRequest& request);

// The threshold file: open for reading and writing (-1 when missing), delete, create (12 zero bytes).
int OpenThresholdFile(const char* dataset);
int16_t DeleteThresholdFile(const char* dataset);
int16_t CreateThresholdFile(const char* dataset);

// Finds the volume record with the entry's scan time, server and volume name
// (key 1) through the cursor; the cursor is then positioned on it.
uint8_t* FindVolume(RecordCursor& cursor, const VolumeRecord& rec);
// Finds the owner record with the entry's scan time, name and volume id.
uint8_t* FindOwner(RecordCursor& cursor, const OwnerRecord& rec);

class DirectoryCache : public RecordCache {
public:
    explicit DirectoryCache(const char* dataset, int16_t capacity = 500);
    ~DirectoryCache() override;
    int16_t Store(CachedRecord& record) override;
    int16_t Load(CachedRecord& record) override;
    DirectoryFile& File() { return file_; }

private:
    DirectoryFile file_;
};

class OwnerCache : public RecordCache {
public:
    explicit OwnerCache(const char* dataset, int16_t capacity = 500);
    ~OwnerCache() override;
    int16_t Store(CachedRecord& record) override;
    int16_t Load(CachedRecord& record) override;
    OwnerFile& File() { return file_; }

protected:
    void Rejoin(CachedRecord& record) override;

private:
    OwnerFile file_;
};

// The volume cache's Store and Load, over the volume file given.
int16_t StoreVolume(RecordFile& file, CachedVolume& entry, int16_t& status);
int16_t LoadVolume(RecordFile& file, CachedVolume& record, int16_t& status);

}  // namespace trevalin
