// The disk records, their caches, the data-file module and the threshold file.
#include "agents/disk/trevalin/disk.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "dataset/dataset.h"
#include "platform/dos/dos.h"

namespace trevalin {
namespace {

int Text(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n); }

template <typename T>
const T& As(const CachedRecord& r) {
    return static_cast<const T&>(r);
}

}  // namespace

// ---- Cached records -----------------------------------------------------------------------

int16_t CachedVolume::IsEqual(const CachedRecord& other) const {
    const VolumeRecord& o = As<CachedVolume>(other).rec;
    return rec.scanTime == o.scanTime && Text(rec.server, o.server, 32) == 0 &&
           Text(rec.info.volumeName, o.info.volumeName, 64) == 0;
}
int16_t CachedVolume::IsGreater(const CachedRecord& other) const {
    const VolumeRecord& o = As<CachedVolume>(other).rec;
    if (rec.scanTime != o.scanTime) return rec.scanTime > o.scanTime;
    if (int c = Text(rec.server, o.server, 32)) return c > 0;
    return Text(rec.info.volumeName, o.info.volumeName, 64) > 0;
}
void CachedVolume::Merge(CachedRecord& other) { rec = As<CachedVolume>(other).rec; }
CachedRecord* CachedVolume::Clone() const {
    auto* c = new (std::nothrow) CachedVolume;
    if (c) c->Assign(*this);
    return c;
}

int16_t CachedDirectory::IsEqual(const CachedRecord& other) const {
    const DirectoryRecord& o = As<CachedDirectory>(other).rec;
    return rec.scanTime == o.scanTime && Text(rec.path, o.path, 128) == 0 && rec.volumeId == o.volumeId;
}
int16_t CachedDirectory::IsGreater(const CachedRecord& other) const {
    const DirectoryRecord& o = As<CachedDirectory>(other).rec;
    if (rec.scanTime != o.scanTime) return rec.scanTime > o.scanTime;
    if (int c = Text(rec.path, o.path, 128)) return c > 0;
    return rec.volumeId > o.volumeId;
}
void CachedDirectory::Merge(CachedRecord& other) {
    auto& o = static_cast<CachedDirectory&>(other);
    rec.entries = AddSaturated(rec.entries, o.rec.entries);
    rec.bytes = AddSaturated(rec.bytes, o.rec.bytes);
    o.Assign(*this);
}
CachedRecord* CachedDirectory::Clone() const {
    auto* c = new (std::nothrow) CachedDirectory;
    if (c) c->Assign(*this);
    return c;
}

int16_t CachedOwner::IsEqual(const CachedRecord& other) const {
    const OwnerRecord& o = As<CachedOwner>(other).rec;
    return rec.scanTime == o.scanTime && Text(rec.owner, o.owner, 128) == 0 && rec.volumeId == o.volumeId;
}
int16_t CachedOwner::IsGreater(const CachedRecord& other) const {
    const OwnerRecord& o = As<CachedOwner>(other).rec;
    if (rec.scanTime != o.scanTime) return rec.scanTime > o.scanTime;
    if (int c = Text(rec.owner, o.owner, 128)) return c > 0;
    return rec.volumeId > o.volumeId;
}
void CachedOwner::Merge(CachedRecord& other) {
    auto& o = static_cast<CachedOwner&>(other);
    rec.files = AddSaturated(rec.files, o.rec.files);
    rec.bytes = AddSaturated(rec.bytes, o.rec.bytes);
    o.Assign(*this);
}
CachedRecord* CachedOwner::Clone() const {
    auto* c = new (std::nothrow) CachedOwner;
    if (c) c->Assign(*this);
    return c;
}

// ---- Lookups --------------------------------------------------------------------------------

uint8_t* FindVolume(RecordCursor& cursor, const VolumeRecord& rec) {
    uint8_t key[256] = {};
    std::memcpy(key, &rec.scanTime, 4);
    std::memcpy(key + 4, rec.server, 32);
    std::memcpy(key + 36, rec.info.volumeName, 64);
    return cursor.GetEqual(key);
}

uint8_t* FindOwner(RecordCursor& cursor, const OwnerRecord& rec) {
    uint8_t key[256] = {};
    std::memcpy(key, &rec.scanTime, 4);
    std::memcpy(key + 4, rec.owner, 128);
    for (uint8_t* r = cursor.GetEqual(key); r; r = cursor.GetNext()) {
        const auto* o = reinterpret_cast<const OwnerRecord*>(r);
        if (o->scanTime != rec.scanTime || std::strncmp(o->owner, rec.owner, 128) != 0) return nullptr;
        if (o->volumeId == rec.volumeId) return r;
    }
    return nullptr;
}

int16_t StoreVolume(RecordFile& file, CachedVolume& entry, int16_t& status) {
    RecordCursor cursor(&file, 1);
    int16_t ok;
    if (uint8_t* found = FindVolume(cursor, entry.rec)) {
        std::memcpy(&entry.rec.id, found, 4);
        ok = cursor.Update(&entry.rec);
    } else {
        entry.rec.id = 0;
        ok = cursor.Insert(&entry.rec);
    }
    status = file.LastStatus();
    return ok;
}

int16_t LoadVolume(RecordFile& file, CachedVolume& record, int16_t& status) {
    RecordCursor cursor(&file, 1);
    uint8_t* found = FindVolume(cursor, record.rec);
    status = file.LastStatus();
    if (!found) return 0;
    std::memcpy(&record.rec, found, sizeof record.rec);
    return 1;
}

// ---- Caches -----------------------------------------------------------------------------------

DirectoryCache::DirectoryCache(const char* dataset, int16_t capacity) : RecordCache(capacity) {
    OpenDirectoryFile(file_, dataset);
}
DirectoryCache::~DirectoryCache() { Clear(); }

int16_t DirectoryCache::Store(CachedRecord& record) {
    auto& e = static_cast<CachedDirectory&>(record);
    RecordCursor cursor(&file_, 0);
    uint8_t key[256] = {};
    std::memcpy(key, &e.rec, kDirectoryKeySize);
    // A directory is put once a scan: the insert comes first, and only a record already
    // there (duplicate key) is found and updated.
    int16_t ok = cursor.Insert(&e.rec);
    if (!ok && file_.LastStatus() == kStatusDuplicateKey) ok = cursor.GetEqual(key) ? cursor.Update(&e.rec) : 0;
    lastStatus_ = file_.LastStatus();
    return ok;
}

int16_t DirectoryCache::Load(CachedRecord& record) {
    auto& e = static_cast<CachedDirectory&>(record);
    RecordCursor cursor(&file_, 0);
    uint8_t key[256] = {};
    std::memcpy(key, &e.rec, kDirectoryKeySize);
    uint8_t* found = cursor.GetEqual(key);
    lastStatus_ = file_.LastStatus();
    if (!found) return 0;
    std::memcpy(&e.rec, found, sizeof e.rec);
    return 1;
}

OwnerCache::OwnerCache(const char* dataset, int16_t capacity) : RecordCache(capacity) { OpenOwnerFile(file_, dataset); }
OwnerCache::~OwnerCache() { Clear(); }

int16_t OwnerCache::Store(CachedRecord& record) {
    auto& e = static_cast<CachedOwner&>(record);
    RecordCursor cursor(&file_, 1);
    int16_t ok;
    if (uint8_t* found = FindOwner(cursor, e.rec)) {
        std::memcpy(&e.rec.id, found, 4);
        ok = cursor.Update(&e.rec);
    } else {
        e.rec.id = 0;
        ok = cursor.Insert(&e.rec);
    }
    lastStatus_ = file_.LastStatus();
    return ok;
}

int16_t OwnerCache::Load(CachedRecord& record) {
    auto& e = static_cast<CachedOwner&>(record);
    RecordCursor cursor(&file_, 1);
    uint8_t* found = FindOwner(cursor, e.rec);
    lastStatus_ = file_.LastStatus();
    if (!found) return 0;
    std::memcpy(&e.rec, found, sizeof e.rec);
    return 1;
}

// An owner written out to make room and met again: its stored totals are
// taken in, so that the record ends with the whole volume's.
void OwnerCache::Rejoin(CachedRecord& record) {
    auto& e = static_cast<CachedOwner&>(record);
    CachedOwner stored;
    stored.rec = e.rec;
    if (!Load(stored)) return;
    e.rec.id = stored.rec.id;
    e.rec.files = AddSaturated(e.rec.files, stored.rec.files);
    e.rec.bytes = AddSaturated(e.rec.bytes, stored.rec.bytes);
}

// ---- The data-file module ---------------------------------------------------------------------
namespace {

bool FileName(const char* dataset, const char* extension, int16_t number, char (&out)[kDatasetFileNameSize]) {
    return dataset && MakeDatasetFileName(dataset, out, extension, number) == 1;
}

int16_t OpenNumbered(RecordFile& file, const char* dataset, int16_t number) {
    char name[kDatasetFileNameSize];
    return FileName(dataset, "b", number, name) ? file.Open(name, 0) : 0;
}

int16_t DeleteNumbered(const char* dataset, const char* extension, int16_t number) {
    char name[kDatasetFileNameSize];
    if (!FileName(dataset, extension, number, name)) return 0;
    return dos::RemoveFile(name) ? 1 : 0;
}

struct Segment {
    int16_t position, length;
    uint8_t type;
};

int16_t CreateNumbered(RecordFile& file, const char* dataset, int16_t number, int16_t recordLength,
                       std::initializer_list<std::initializer_list<Segment>> keys, uint16_t key1Flags) {
    char name[kDatasetFileNameSize];
    if (!FileName(dataset, "b", number, name)) return 0;
    int k = 0;
    for (const auto& key : keys) {
        auto* spec = new KeySpec(int16_t(key.size()));
        size_t i = 0;
        for (const Segment& s : key) {
            uint16_t flags = kSegExtended | (k == 1 ? key1Flags : 0);
            if (++i < key.size()) flags |= kSegSegmented;
            spec->AddSegment(s.position, s.length, flags, s.type);
        }
        if (!file.AddKey(spec)) delete spec;
        ++k;
    }
    return file.Create(name, recordLength, 4096, 1);
}

template <typename File>
int16_t CopyNumbered(RecordFile& source, const CopyRequest& request, int16_t number) {
    char src[65] = {}, dst[65] = {};
    std::memcpy(src, request.source, 64);
    std::memcpy(dst, request.destination, 64);
    File destination;
    if (!OpenNumbered(source, src, number) || !OpenNumbered(destination, dst, number)) return 0;
    RecordCursor in(&source, 0);
    RecordCursor out(&destination, 0);
    for (uint8_t* r = in.GetFirst(); r; r = in.GetNext()) {
        // The source record goes only once the destination holds it.
        if (out.Insert(r) && request.move) in.Delete();
    }
    return 1;
}

}  // namespace

int16_t OpenVolumeFile(RecordFile& file, const char* dataset) { return OpenNumbered(file, dataset, VolumeFileNumber); }
int16_t OpenDirectoryFile(RecordFile& file, const char* dataset) {
    return OpenNumbered(file, dataset, DirectoryFileNumber);
}
int16_t OpenOwnerFile(RecordFile& file, const char* dataset) { return OpenNumbered(file, dataset, OwnerFileNumber); }

int16_t CreateVolumeFile(RecordFile& file, const char* dataset) {
    return CreateNumbered(file, dataset, VolumeFileNumber, 128,
                          {{{0, 4, kTypeAutoIncrement}}, {{4, 4, kTypeUnsigned}, {8, 32, kTypeText}, {64, 64, kTypeText}}},
                          0);
}
int16_t CreateDirectoryFile(RecordFile& file, const char* dataset) {
    return CreateNumbered(file, dataset, DirectoryFileNumber, 152,
                          {{{0, 4, kTypeUnsigned}, {4, 128, kTypeText}, {132, 4, kTypeUnsigned}}}, 0);
}
int16_t CreateOwnerFile(RecordFile& file, const char* dataset) {
    return CreateNumbered(file, dataset, OwnerFileNumber, 276,
                          {{{0, 4, kTypeAutoIncrement}}, {{4, 4, kTypeUnsigned}, {8, 128, kTypeText}}},
                          kSegDuplicates | kSegModifiable);
}

int16_t DeleteVolumeFile(const char* dataset) { return DeleteNumbered(dataset, "b", VolumeFileNumber); }
int16_t DeleteDirectoryFile(const char* dataset) { return DeleteNumbered(dataset, "b", DirectoryFileNumber); }
int16_t DeleteOwnerFile(const char* dataset) { return DeleteNumbered(dataset, "b", OwnerFileNumber); }

int16_t CopyVolumeFile(RecordFile& file, const CopyRequest& r) { return CopyNumbered<VolumeFile>(file, r, 22); }
int16_t CopyDirectoryFile(RecordFile& file, const CopyRequest& r) { return CopyNumbered<DirectoryFile>(file, r, 23); }
int16_t CopyOwnerFile(RecordFile& file, const CopyRequest& r) { return CopyNumbered<OwnerFile>(file, r, 24); }

int OpenThresholdFile(const char* dataset) {
    char name[kDatasetFileNameSize];
    if (!FileName(dataset, "dat", VolumeFileNumber, name)) return -1;
    return dos::OpenReadWrite(name);
}

int16_t DeleteThresholdFile(const char* dataset) { return DeleteNumbered(dataset, "dat", VolumeFileNumber); }

int16_t CreateThresholdFile(const char* dataset) {
    char name[kDatasetFileNameSize];
    if (!FileName(dataset, "dat", VolumeFileNumber, name)) return 0;
    const int fd = dos::Create(name);
    if (fd < 0) return 0;
    const uint8_t zeros[12] = {};
    const bool ok = dos::Write(fd, zeros, sizeof zeros) == int(sizeof zeros);
    dos::Close(fd);
    return ok ? 1 : 0;
}

}  // namespace trevalin
