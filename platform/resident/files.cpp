// File services of the resident code: raw system calls, region locks, file
// status, the clock, the lock between threads, and whole reads and writes
// through the C library. Nothing here allocates: the host uses it all inside
// every hooked process.
#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include "platform/resident/internal.h"
#include "platform/resident/resident.h"

namespace resident {

static_assert(kCurrentDirectory == AT_FDCWD);
static_assert(sizeof(pthread_mutex_t) <= sizeof(Mutex::opaque) && alignof(pthread_mutex_t) <= alignof(Mutex));
static_assert(sizeof(off_t) == sizeof(int64_t));

namespace {

long long MonotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A zero-filled pthread_mutex_t is PTHREAD_MUTEX_INITIALIZER.
pthread_mutex_t* Native(Mutex& m) { return reinterpret_cast<pthread_mutex_t*>(m.opaque); }

uint8_t DosAttributesOf(mode_t mode) {
    if (S_ISDIR(mode)) return 0x10 | ((mode & 0222) ? 0 : 0x01);
    return 0x20 | ((mode & 0222) ? 0 : 0x01);
}

void Fill(const raw::Facts& facts, FileStatus& out) {
    out.size = facts.size;
    out.dosAttributes = DosAttributesOf(facts.mode);
}

}  // namespace

long long CoarseMonotonicMs() {
    struct timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

namespace raw {
int Open(const char* path, int flags, int mode) {
    long r;
    do {
        r = ::syscall(SYS_openat, AT_FDCWD, path, flags, mode);
    } while (r < 0 && errno == EINTR);
    return static_cast<int>(r);
}
int OpenReadWrite(const char* path) { return Open(path, O_RDWR | O_CLOEXEC); }
int Close(int fd) { return static_cast<int>(::syscall(SYS_close, fd)); }
long Pread(int fd, void* buffer, size_t size, int64_t offset) {
    long r;
    do {
        r = ::syscall(SYS_pread64, fd, buffer, size, offset);
    } while (r < 0 && errno == EINTR);
    return r;
}
long Pwrite(int fd, const void* buffer, size_t size, int64_t offset) {
    long r;
    do {
        r = ::syscall(SYS_pwrite64, fd, buffer, size, offset);
    } while (r < 0 && errno == EINTR);
    return r;
}
bool FactsOf(int dir, const char* name, bool noFollow, Facts& out) {
    // Set once statx is known not to be there (a kernel before it, or a
    // system call filter that refuses it).
    static bool noStatx = false;
    const int flags = (name[0] ? 0 : AT_EMPTY_PATH) | (noFollow ? AT_SYMLINK_NOFOLLOW : 0);
    if (!__atomic_load_n(&noStatx, __ATOMIC_RELAXED)) {
        struct statx sx;  // filled by the kernel
        if (::syscall(SYS_statx, dir, name, flags, STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE, &sx) == 0) {
            out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
            out.inode = sx.stx_ino;
            out.size = static_cast<int64_t>(sx.stx_size);
            out.mode = sx.stx_mode;
            return true;
        }
        if (errno != ENOSYS && errno != EPERM) return false;
        __atomic_store_n(&noStatx, true, __ATOMIC_RELAXED);
    }
    struct stat st{};
    if (::syscall(SYS_newfstatat, dir, name, &st, flags) != 0) return false;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.size = st.st_size;
    out.mode = st.st_mode;
    return true;
}
int Unlink(const char* path) { return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, path, 0)); }
long Getcwd(char* out, size_t size) { return ::syscall(SYS_getcwd, out, size); }
}  // namespace raw

bool LockRegion(int fd, int64_t start, int64_t length, int waitMs) {
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    const long long deadline = MonotonicMs() + waitMs;
    long pauseNs = 20000;
    for (;;) {
        if (::syscall(SYS_fcntl, fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
        if (MonotonicMs() >= deadline) return false;
        // Holders keep the lock for a few calls: short pauses first.
        timespec ts{0, pauseNs};
        ::nanosleep(&ts, nullptr);
        if (pauseNs < 2000000) pauseNs *= 2;
    }
}

void UnlockRegion(int fd, int64_t start, int64_t length) {
    struct flock fl{};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    ::syscall(SYS_fcntl, fd, F_OFD_SETLK, &fl);
}

bool StatusOf(int fd, FileStatus& out) {
    raw::Facts facts;
    if (fd < 0 || !raw::FactsOf(fd, facts)) return false;
    Fill(facts, out);
    return true;
}

bool StatusOf(int dir, const char* name, FileStatus& out) {
    raw::Facts facts;
    // An empty name is no file here (it would stand for dir itself).
    if (!name || !name[0] || !raw::FactsOf(dir, name, false, facts)) return false;
    Fill(facts, out);
    return true;
}

void LocalTime(std::time_t t, std::tm& out) { ::localtime_r(&t, &out); }

void Lock(Mutex& m) { pthread_mutex_lock(Native(m)); }
void Unlock(Mutex& m) { pthread_mutex_unlock(Native(m)); }

int OpenFile(const char* path) { return ::open(path, O_RDWR | O_CLOEXEC); }
int CreateNewFile(const char* path) { return ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
bool CloseFile(int fd) { return ::close(fd) == 0; }
bool RemoveFile(const char* path) { return ::unlink(path) == 0; }
bool CurrentDirectory(char* out, size_t size) { return ::getcwd(out, size) != nullptr; }

size_t ReadFull(int fd, void* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, static_cast<uint8_t*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t PreadFull(int fd, void* buffer, size_t size, int64_t offset) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, static_cast<uint8_t*>(buffer) + done, size - done,
                            offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool PwriteFull(int fd, const void* buffer, size_t size, int64_t offset) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(fd, static_cast<const uint8_t*>(buffer) + done, size - done,
                             offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

long ReadOnce(int fd, void* buffer, size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

long WriteOnce(int fd, const void* buffer, size_t size) {
    ssize_t n;
    do {
        n = ::write(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

long PreadOnce(int fd, void* buffer, size_t size, int64_t offset) {
    ssize_t n;
    do {
        n = ::pread(fd, buffer, size, offset);
    } while (n < 0 && errno == EINTR);
    return n;
}

int64_t Seek(int fd, int64_t offset, Whence from) {
    const int whence = from == Whence::kStart ? SEEK_SET : from == Whence::kCurrent ? SEEK_CUR : SEEK_END;
    return ::lseek(fd, offset, whence);
}

bool Truncate(int fd, int64_t length) { return ::ftruncate(fd, length) == 0; }

bool AppendMode(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    return flags < 0 || (flags & O_APPEND) != 0;
}

}  // namespace resident
