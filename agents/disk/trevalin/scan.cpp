// The volume scan: the walk of each volume through its drive, the volume,
// directory and owner records it puts into its caches, and the final flush.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "agents/disk/trevalin/trevalin.h"
#include "platform/dos/dos.h"

namespace trevalin {
namespace {

constexpr size_t kOwnerBuffer = 256;  // what NetGetFileOwner may write
constexpr size_t kFieldText = 128;    // 127 characters and a NUL

void Cut(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    if (!text) return;
    const size_t n = strnlen(text, size - 1);
    std::memcpy(field, text, n);
}

std::string Loaded(UINT id) {
    char text[256] = {};
    LoadString(State().instance, id, text, int(sizeof text));
    return text;
}

// The format's first %s filled with the text, bounded.
std::string WithText(UINT id, const char* text) {
    std::string f = Loaded(id);
    const size_t at = f.find("%s");
    if (at != std::string::npos) f.replace(at, 2, text ? text : "");
    return f;
}

}  // namespace

int32_t DosTimeToSeconds(uint16_t date, uint16_t time) {
    std::tm tm{};
    tm.tm_sec = 2 * (time & 0x1F);
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_hour = (time >> 11) & 0x1F;
    tm.tm_mday = date & 0x1F;
    tm.tm_mon = ((date >> 5) & 0x0F) - 1;
    tm.tm_year = ((date >> 9) & 0x7F) + 80;
    tm.tm_isdst = 0;
    return int32_t(std::mktime(&tm));
}

namespace {
void (*g_pumpHook)() = nullptr;
}  // namespace

void SetPumpHook(void (*hook)()) { g_pumpHook = hook; }

int16_t PumpMessages() {
    if (g_pumpHook) g_pumpHook();
    if (State().cancel) return 1;
    // The queue is looked at every few milliseconds, not before every entry:
    // the user sees no difference, and the walk does not wait on the desktop.
    static std::chrono::steady_clock::time_point next;
    const auto now = std::chrono::steady_clock::now();
    if (now < next) return 0;
    next = now + std::chrono::milliseconds(10);
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

// The directory cache's puts, each a record-manager call when the cache
// writes one out, run on a thread of their own so that the walk does not wait
// for them. The cache sees the same puts in the same order as without it.
class VolumeScan::DirectoryWriter {
public:
    explicit DirectoryWriter(DirectoryCache& cache) : cache_(cache), thread_([this] { Run(); }) {}
    ~DirectoryWriter() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Put(CachedDirectory& dir) {
        auto copy = std::make_unique<CachedDirectory>();
        copy->Assign(dir);
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [this] { return queue_.size() < kQueued; });
        queue_.push_back(std::move(copy));
        wake_.notify_one();
    }
    void Drain() {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }

private:
    static constexpr size_t kQueued = 256;
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;
            std::unique_ptr<CachedDirectory> dir = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            cache_.Put(*dir, 0);
            dir.reset();
            lock.lock();
            busy_ = false;
            room_.notify_all();
        }
    }
    DirectoryCache& cache_;
    std::mutex mutex_;
    std::condition_variable wake_, room_;
    std::deque<std::unique_ptr<CachedDirectory>> queue_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
};

void VolumeScan::PutDirectory(CachedDirectory& dir) {
    if (!writer_) writer_ = std::make_unique<DirectoryWriter>(*directories_);
    writer_->Put(dir);
}

void VolumeScan::Drain() {
    if (writer_) writer_->Drain();
}

VolumeScan::VolumeScan(const char* dataset, ProgressBar* progress, int16_t ownerDetection, int16_t capacity)
    : RecordCache(capacity), ownerDetection_(ownerDetection), progress_(progress) {
    Cut(dataset_, sizeof dataset_, dataset);
    scanTime_ = int32_t(std::time(nullptr));
    volumeFile_ = new VolumeFile;
    OpenVolumeFile(*volumeFile_, dataset_);
    owners_ = new OwnerCache(dataset_, 500);
    directories_ = new DirectoryCache(dataset_, 500);
    if (ownerDetection_ && Net().NetGetUserGroups) Cut(groups_, sizeof groups_, Net().NetGetUserGroups());
}

VolumeScan::~VolumeScan() {
    writer_.reset();  // every directory put
    FinalFlush();
    delete volumeFile_;
    delete owners_;
    delete directories_;
    Clear();
}

int16_t VolumeScan::Store(CachedRecord& record) {
    return StoreVolume(*volumeFile_, static_cast<CachedVolume&>(record), lastStatus_);
}
int16_t VolumeScan::Load(CachedRecord& record) {
    return LoadVolume(*volumeFile_, static_cast<CachedVolume&>(record), lastStatus_);
}

void VolumeScan::Show(int id, const char* text) {
    if (State().status) SetDlgItemText(State().status, id, text);
}

void VolumeScan::OwnerOf(const std::string& path, char (&owner)[128]) {
    char name[kOwnerBuffer] = {};
    if (Net().NetGetFileOwner) Net().NetGetFileOwner(path.c_str(), name);
    name[kOwnerBuffer - 1] = '\0';
    Cut(owner, sizeof owner, name);
}

void VolumeScan::ScanVolume(const char* drive, const char* server, const char* volume) {
    CachedVolume vol;
    CachedOwner root;
    directories_n_ = 0;
    files_ = 0;
    const HWND status = State().status;
    if (status) {
        SetWindowText(status, WithText(108, volume).c_str());
        Show(103, WithText(109, volume).c_str());
    }
    if (PumpMessages()) return;
    Cut(vol.rec.server, sizeof vol.rec.server, server);
    if (!Net().NetGetVolumeInfo || !Net().NetGetVolumeInfo(drive, &vol.rec.info)) {
        char caption[64] = {};
        LoadString(State().instance, 104, caption, int(sizeof caption));
        MessageBox(GetActiveWindow(), WithText(119, volume).c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (progress_) {
        progress_->SetRange(vol.rec.info.usedBlocks);
        progress_->SetPosition(0);
    }
    vol.rec.scanTime = scanTime_;
    Put(vol, 1);
    {
        const double perBlock = double(vol.rec.info.bytesPerBlock);
        const double size = double(vol.rec.info.totalBlocks) * perBlock / 1e6;
        const double used = double(vol.rec.info.usedBlocks) * perBlock / 1e6;
        const double free = (double(vol.rec.info.totalBlocks) - double(vol.rec.info.usedBlocks)) * perBlock / 1e6;
        char text[256];
        std::snprintf(text, sizeof text, "%s\t%0.2f MB", volume ? volume : "", size);
        if (status) {
            MarkVolumeScanned(status, volume, text);
            std::snprintf(text, sizeof text, "%0.2f", size);
            Show(100, text);
            std::snprintf(text, sizeof text, "%0.2f", used);
            Show(101, text);
            std::snprintf(text, sizeof text, "%0.2f", free);
            Show(102, text);
        }
    }
    const std::string rootPath = std::string(drive ? drive : "") + "\\";
    if (ownerDetection_) {
        root.rec.volumeId = vol.rec.id;
        root.rec.scanTime = scanTime_;
        OwnerOf(rootPath, root.rec.owner);
        owners_->Put(root, 1);
    }
    blocks_ = 0;
    ScanDirectory(vol.rec, ownerDetection_ ? root.rec.id : 0, rootPath, scanTime_);
    if (progress_) progress_->SetPosition(progress_->Range() + 1);
}

void VolumeScan::ScanDirectory(const VolumeRecord& volume, uint32_t ownerId, const std::string& path, int32_t time) {
    Walk(volume, ownerId, path, time, "");
    Drain();
}

// One directory and its subtree; host is the directory's host path when the
// parent's search knew it ("" to resolve the DOS path).
void VolumeScan::Walk(const VolumeRecord& volume, uint32_t ownerId, const std::string& path, int32_t time,
                      const std::string& host) {
    if (PumpMessages()) return;
    CachedDirectory dir;
    dir.rec.scanTime = scanTime_;
    Cut(dir.rec.path, sizeof dir.rec.path, path.size() > 2 ? path.c_str() + 2 : "");
    dir.rec.volumeId = volume.id;
    dir.rec.ownerId = ownerId;
    dir.rec.time = time;
    const uint32_t blockSize = volume.info.bytesPerBlock ? volume.info.bytesPerBlock : 1;
    const std::string pattern = path + "*.*";
    const uint8_t attributes = dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory;
    struct Sub {
        std::string name;
        uint16_t date, time;
    };
    // The second pass goes over the subdirectories the first one found.
    std::vector<Sub> subs;
    std::string hostDir;
    dos::DirEntry e;
    {
        dos::DirSearch search;
        for (bool more = search.First(pattern, attributes, e, host); more; more = search.Next(e)) {
            blocks_ += uint32_t((e.size + blockSize - 1) / blockSize);
            if (PumpMessages()) return;
            if (e.name[0] == '.') continue;
            ++files_;
            dir.rec.entries = AddSaturated(dir.rec.entries, 1);
            dir.rec.bytes = AddSaturated(dir.rec.bytes, e.size);
            if (e.attributes & dos::kAttrDirectory) {
                subs.push_back({e.name, e.date, e.time});
                continue;
            }
            if (ownerDetection_) {
                CachedOwner owner;
                OwnerOf(path + e.name, owner.rec.owner);
                owner.rec.volumeId = volume.id;
                owner.rec.files = 1;
                owner.rec.bytes = e.size;
                owner.rec.scanTime = scanTime_;
                std::memcpy(owner.rec.groups, groups_, sizeof groups_);
                // Always put, so that the owner's totals grow; written through when first met.
                owners_->Put(owner, owners_->Contains(owner) ? 0 : 1);
            }
        }
        hostDir = search.HostDirectory();
    }
    PutDirectory(dir);
    ++directories_n_;
    if (State().status) {
        char text[32];
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(directories_n_));
        Show(105, text);
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(files_));
        Show(106, text);
        char shown[kFieldText];
        Cut(shown, sizeof shown, path.c_str());
        Show(110, shown);
    }
    if (progress_) progress_->SetPosition(blocks_);

    for (const Sub& sub : subs) {
        if (PumpMessages()) return;
        CachedOwner owner;
        const std::string subPath = path + sub.name;
        if (ownerDetection_) {
            owner.rec.volumeId = volume.id;
            owner.rec.scanTime = scanTime_;
            OwnerOf(subPath, owner.rec.owner);
            owners_->Put(owner, owners_->Contains(owner) ? 0 : 1);
        }
        const int32_t subTime = DosTimeToSeconds(sub.date, sub.time);
        const uint32_t subOwner = ownerDetection_ ? owner.rec.id : 0;
        Walk(volume, subOwner, subPath + "\\", subTime, hostDir.empty() ? "" : hostDir + "/" + sub.name);
        if (State().cancel) return;
    }
}

void VolumeScan::FinalFlush() {
    if (!PumpMessages()) {
        Show(110, Loaded(111).c_str());
        if (progress_) {
            progress_->SetRange(uint32_t(Count()) + uint32_t(owners_->Count()) + uint32_t(directories_->Count()));
            progress_->SetPosition(0);
        }
        for (RecordCache* cache : {static_cast<RecordCache*>(this), static_cast<RecordCache*>(owners_),
                                   static_cast<RecordCache*>(directories_)}) {
            bool cancelled = false;
            while (cache->Flush(1)) {
                if (progress_) progress_->Step(1);
                if (PumpMessages()) {
                    cancelled = true;
                    break;
                }
            }
            if (cancelled) break;
        }
        if (progress_) progress_->SetPosition(progress_->Range() + 1);
        Show(110, Loaded(112).c_str());
        GenerateThresholdEvents(*this);
    }
}

}  // namespace trevalin
