// The LAN's state directory: one JSON document per concern, changed under one
// exclusive lock of the directory and written whole by rename, so that a
// reader never sees half a document and no change is lost between processes.
//
// The directory is the user's: made 0700, and one that exists is used only
// when it belongs to the user (write for group and others is taken away).
// Documents are written 0600 through a temporary file made afresh, never
// through what a name left there points to, and read only when they are
// regular files of a bounded size. What was read is kept with the file's
// identity (device, inode, size, times), so a document is read again only when
// it changed; while a change watch says nothing reached the file since, its
// identity is not even looked at.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/watch.h"
#include "platform/net/lan.h"
#include "platform/workstation/workstation.h"

namespace lan {
namespace {

using nlohmann::json;

std::string ModeText(const struct stat& st) {
    char text[64];
    std::snprintf(text, sizeof text, "owner %u, mode %04o", unsigned(st.st_uid), unsigned(st.st_mode & 07777));
    return text;
}

// The state directory made when missing; one that exists must be a directory
// of the user's, and loses write for group and others (through the directory
// itself, never what a name points to).
bool MakeDirectory(const std::string& dir, std::string* error) {
    struct stat st{};
    if (::stat(dir.c_str(), &st) != 0) {
        // Missing parents too.
        for (size_t pos = 1; pos <= dir.size(); ++pos) {
            if (pos != dir.size() && dir[pos] != '/') continue;
            std::string part = dir.substr(0, pos);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                if (error) *error = "LAN state " + dir + ": cannot be made: " + std::strerror(errno);
                return false;
            }
        }
    }
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = "LAN state " + dir + (errno == ENOTDIR ? ": not a directory" : ": cannot be opened: " + std::string(std::strerror(errno)));
        return false;
    }
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && st.st_uid != ::geteuid()) {
        if (error) *error = "LAN state " + dir + ": is not the user's own (" + ModeText(st) + ")";
        ok = false;
    } else if (ok && (st.st_mode & 022) && ::fchmod(fd, st.st_mode & 07755) != 0) {
        if (error) *error = "LAN state " + dir + ": cannot be closed to others (" + ModeText(st) + ")";
        ok = false;
    }
    ::close(fd);
    return ok;
}

std::string DocumentPath(const Description& lan, const std::string& name) { return lan.stateDir + "/" + name + ".json"; }

// What tells one version of a file from another.
struct Identity {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const Identity& o) const {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtimeSec == o.mtimeSec &&
               mtimeNsec == o.mtimeNsec && ctimeSec == o.ctimeSec && ctimeNsec == o.ctimeNsec;
    }
};

Identity IdentityOf(const struct stat& st) {
    Identity id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    id.ctimeSec = st.st_ctim.tv_sec;
    id.ctimeNsec = st.st_ctim.tv_nsec;
    return id;
}

// The identity a name has now; false (and errno) when it cannot be told.
bool IdentityOfPath(const std::string& path, Identity& out) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0) {
        out = IdentityOf(st);
        return true;
    }
    if (errno != ENOENT) return false;
    out = Identity{};
    return true;
}

std::string Refused(const std::string& path, const std::string& what) {
    return "LAN state " + path + ": " + what + " (remove it to start the LAN afresh)";
}

// The text of a document, "{}" when it does not exist, and the identity it was read with.
bool ReadFile(const std::string& path, std::string& out, Identity& id, std::string* error) {
    struct stat st{};
    switch (ws::ReadBoundedFile(path, size_t(kMaxStateDocument), out, st)) {
    case ws::ReadWhole::Read:
        id = IdentityOf(st);
        Count("state read");
        return true;
    case ws::ReadWhole::Missing:
        out = "{}";
        id = Identity{};
        return true;
    case ws::ReadWhole::NotRegular:
        if (error) *error = Refused(path, "is not a regular file");
        return false;
    case ws::ReadWhole::TooLarge:
        if (error) *error = Refused(path, "is larger than " + std::to_string(kMaxStateDocument >> 20) + " MiB");
        return false;
    case ws::ReadWhole::Failed:
        break;
    }
    if (error) *error = "LAN state " + path + ": cannot be read: " + std::strerror(errno);
    return false;
}

// ---- What this process read ----------------------------------------------------------

struct Cached {
    Identity id;
    std::shared_ptr<const std::string> text;
    uint64_t version = 0;
    uint64_t batch = 0;  // the batch it was last checked in
    uint64_t epoch = 0;  // the change watch's number before the identity was taken
};

std::mutex g_lock;
std::map<std::string, Cached>& Cache() {
    static std::map<std::string, Cached> cache;
    return cache;
}
std::atomic<uint64_t> g_versions{0};
std::atomic<uint64_t> g_batches{0};
thread_local int t_batchDepth = 0;
thread_local uint64_t t_batch = 0;

// The document's text: the one kept while the file has the identity it was
// read with, else read afresh. Within a batch a document is checked once.
bool CachedText(const std::string& path, std::shared_ptr<const std::string>& out, uint64_t& version,
                std::string* error) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = Cache().find(path);
        if (it != Cache().end() && t_batchDepth > 0 && it->second.batch == t_batch) {
            out = it->second.text;
            version = it->second.version;
            return true;
        }
    }
    const uint64_t epoch = dos::WatchEpoch(path);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = Cache().find(path);
        if (it != Cache().end() && epoch && it->second.epoch == epoch) {
            it->second.batch = t_batchDepth > 0 ? t_batch : 0;
            out = it->second.text;
            version = it->second.version;
            return true;
        }
    }
    Identity now;
    if (!IdentityOfPath(path, now)) {
        if (error) *error = "LAN state " + path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = Cache().find(path);
        if (it != Cache().end() && it->second.id == now) {
            it->second.batch = t_batchDepth > 0 ? t_batch : 0;
            it->second.epoch = epoch;
            out = it->second.text;
            version = it->second.version;
            return true;
        }
    }
    auto text = std::make_shared<std::string>();
    Identity id;
    if (!ReadFile(path, *text, id, error)) return false;
    std::lock_guard<std::mutex> hold(g_lock);
    Cached& c = Cache()[path];
    c.id = id;
    c.text = text;
    c.version = ++g_versions;
    c.batch = t_batchDepth > 0 ? t_batch : 0;
    c.epoch = epoch;
    out = c.text;
    version = c.version;
    return true;
}

// Keeps what this process wrote, with the identity the name has now (under the lock).
void Remember(const std::string& path, std::string text) {
    Identity id;
    std::lock_guard<std::mutex> hold(g_lock);
    if (!IdentityOfPath(path, id)) {
        Cache().erase(path);
        return;
    }
    Cached& c = Cache()[path];
    c.id = id;
    c.text = std::make_shared<const std::string>(std::move(text));
    c.version = ++g_versions;
    c.batch = t_batchDepth > 0 ? t_batch : 0;
    c.epoch = 0;  // its identity is looked at next time
}

bool Parse(const std::string& path, const std::string& text, json& out, std::string* error) {
    out = json::parse(text, nullptr, false);
    if (out.is_discarded() || !out.is_object()) {
        if (error) *error = Refused(path, "is not a state document");
        return false;
    }
    return true;
}

// Writes the document whole: a temporary file of its own, made afresh (never
// opened through a name left there), then renamed over the document.
bool Write(const std::string& path, const std::string& text, std::string* error) {
    const int failed = ws::WriteFileWhole(path, text);
    if (failed && error)
        *error = "LAN state " + path + ": cannot be written" + (failed > 0 ? ": " + std::string(std::strerror(failed)) : "");
    return failed == 0;
}

}  // namespace

StateBatch::StateBatch() {
    if (t_batchDepth++ == 0) t_batch = ++g_batches;
}

StateBatch::~StateBatch() { --t_batchDepth; }

bool UpdateState(const Description& lan, const std::string& name, const std::function<bool(json&)>& change,
                 std::string* error) {
    if (!MakeDirectory(lan.stateDir, error)) return false;
    std::string lockPath = lan.stateDir + "/lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = "LAN state " + lockPath + ": cannot be opened: " + std::strerror(errno);
        return false;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::string path = DocumentPath(lan, name);
    bool ok;
    {
        // Under the lock no other process writes: a batch's check would not
        // see what one wrote just before the lock was taken.
        int depth = t_batchDepth;
        t_batchDepth = 0;
        std::shared_ptr<const std::string> text;
        uint64_t version = 0;
        json doc;
        ok = CachedText(path, text, version, error) && Parse(path, *text, doc, error);
        t_batchDepth = depth;
        if (ok && change(doc)) {
            std::string out = doc.dump(1) + "\n";
            ok = Write(path, out, error);
            if (ok) Remember(path, std::move(out));
        }
    }
    ::close(fd);
    return ok;
}

bool ReadState(const Description& lan, const std::string& name, json& out, std::string* error) {
    std::shared_ptr<const std::string> text;
    uint64_t version = 0;
    std::string path = DocumentPath(lan, name);
    return CachedText(path, text, version, error) && Parse(path, *text, out, error);
}

bool ReadStateText(const Description& lan, const std::string& name, std::string& out, std::string* error) {
    std::shared_ptr<const std::string> text;
    uint64_t version = 0;
    if (!CachedText(DocumentPath(lan, name), text, version, error)) return false;
    out = *text;
    return true;
}

bool ReadStateShared(const Description& lan, const std::string& name, std::shared_ptr<const std::string>& out,
                     uint64_t& version, std::string* error) {
    return CachedText(DocumentPath(lan, name), out, version, error);
}

}  // namespace lan
