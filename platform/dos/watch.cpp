// Change watches of files by inotify: one instance per process, read without
// blocking at every ask. A file is watched itself, in its directory (for its
// name) and in each directory above (for the name on the way down), so that a
// file written in place, replaced by rename, removed, or a directory on the
// way replaced, all reach it.
#include <cerrno>
#include <cstring>
#include <linux/magic.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/watch.h"

namespace dos {
namespace {

constexpr uint32_t kAbove = IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF |
                            IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_MASK_ADD;
constexpr uint32_t kDirectory = kAbove | IN_MODIFY | IN_CLOSE_WRITE;
constexpr uint32_t kFile = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW |
                           IN_MASK_ADD;

// File systems whose every change passes through this host's kernel, where
// the kernel's events show changes of other processes too.
bool Local(const std::string& dir) {
    struct statfs fs{};
    if (::statfs(dir.c_str(), &fs) != 0) return errno == ENOENT;  // one that comes is watched from above
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

struct Level {
    int wd = -1;
    std::string name;  // the entry on the way down; "" for the file's own watch
};

struct Watched {
    std::vector<Level> levels;  // "/" first, down to the file's directory, then the file when it is there
    uint64_t epoch = 0;         // 0: to be watched again
    size_t from = 0;            // the first level to be watched again
    int asks = 0;               // asks before it was first watched
    bool never = false;         // cannot be watched: asked files are looked at
};

struct Watches {
    std::mutex lock;
    int fd = -1;  // -1 not made yet, -2 none to be had
    int after = kAsksBeforeWatch;  // -1: never
    uint64_t next = 0;  // never goes back, not even in a child: what a caller kept stays told apart
    std::map<std::string, Watched> files;
};

Watches& All() {
    static Watches w;
    return w;
}

void Prepare() { All().lock.lock(); }
void Parent() { All().lock.unlock(); }
// A child of fork() shares its parent's instance: what one read the other would miss.
void Child() {
    Watches& w = All();
    if (w.fd >= 0) ::close(w.fd);
    w.fd = -1;
    w.files.clear();
    w.lock.unlock();
}

void Reset(Watches& w) {
    for (auto& [path, f] : w.files) {
        f.epoch = 0;
        f.from = 0;
    }
}

// Takes in every event queued; each one that may reach a file makes it to be watched again.
void Drain(Watches& w) {
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        ssize_t n = ::read(w.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n <= 0) {  // the instance cannot be read: no watches from now on
            ::close(w.fd);
            w.fd = -2;
            Reset(w);
            return;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += ssize_t(sizeof *e + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                Reset(w);
                continue;
            }
            for (auto& [path, f] : w.files) {
                for (size_t i = 0; i < f.levels.size() && i < f.from; ++i) {
                    const Level& l = f.levels[i];
                    if (l.wd != e->wd || (e->len && l.name != e->name)) continue;
                    f.epoch = 0;
                    // A name in a directory: what lies below it; the directory itself: from there.
                    f.from = e->len ? i + 1 : i;
                    break;
                }
            }
        }
    }
}

// Watches each directory from the root down to the file's, then the file when
// it is there, from the first level to be watched again. A directory missing
// on the way is watched for from the one above.
bool Arm(Watches& w, const std::string& path, Watched& f) {
    if (f.from < f.levels.size()) f.levels.resize(f.from);
    if (path.size() < 2 || path[0] != '/' || path.back() == '/') return false;
    std::vector<std::string> names;
    for (size_t i = 1; i <= path.size();) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string name = path.substr(i, j - i);
        if (name.empty() || name == "." || name == "..") return false;
        names.push_back(name);
        i = j + 1;
    }
    std::string dir = "/";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i >= f.levels.size()) {
            if (!Local(dir)) return false;
            int wd = ::inotify_add_watch(w.fd, dir.c_str(), i + 1 == names.size() ? kDirectory : kAbove);
            if (wd < 0) return errno == ENOENT;
            f.levels.push_back({wd, names[i]});
        }
        dir += (i ? "/" : "") + names[i];
    }
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISLNK(st.st_mode)) return false;  // what it points to is not watched
    int wd = ::inotify_add_watch(w.fd, path.c_str(), kFile);
    if (wd < 0) return errno == ENOENT;
    f.levels.push_back({wd, ""});
    return true;
}

}  // namespace

uint64_t WatchEpoch(const std::string& path) {
    Watches& w = All();
    static std::once_flag atfork;
    std::call_once(atfork, [] { pthread_atfork(Prepare, Parent, Child); });
    std::lock_guard<std::mutex> hold(w.lock);
    if (w.after < 0 || w.fd == -2) return 0;
    Watched& f = w.files[path];
    if (f.never) return 0;
    if (f.asks < w.after && !f.epoch && f.levels.empty()) {
        ++f.asks;
        return 0;
    }
    if (w.fd == -1) {
        w.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (w.fd < 0) {
            w.fd = -2;
            return 0;
        }
    }
    Drain(w);
    if (w.fd < 0) return 0;
    if (f.epoch) return f.epoch;
    if (!Arm(w, path, f)) {
        f.levels.clear();
        f.never = true;
        return 0;
    }
    f.from = f.levels.size();
    f.epoch = ++w.next;
    return f.epoch;
}

void WatchFilesFrom(int asks) {
    std::lock_guard<std::mutex> hold(All().lock);
    All().after = asks < 0 ? -1 : asks;
}

}  // namespace dos
