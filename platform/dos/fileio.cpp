// DOS file handles over host file descriptors.
#include "platform/dos/fileio.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos.h"

namespace dos {

void PackDateTime(std::time_t t, uint16_t& dosTime, uint16_t& dosDate) {
    std::tm tm = LocalTime(t);
    int year = tm.tm_year + 1900;
    if (year < 1980) {
        dosTime = 0;
        dosDate = uint16_t((1 << 5) | 1);  // 1 January 1980
        return;
    }
    if (year > 2107) {
        dosTime = uint16_t((23 << 11) | (59 << 5) | 29);
        dosDate = uint16_t((127 << 9) | (12 << 5) | 31);
        return;
    }
    dosTime = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    dosDate = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

bool FindFirst(const std::string& dosPath, FindData& out) {
    std::string host = HostPath(dosPath);
    struct stat st;
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : uint32_t(st.st_size);
    PackDateTime(st.st_mtime, out.time, out.date);
    auto slash = host.find_last_of('/');
    out.name = slash == std::string::npos ? host : host.substr(slash + 1);
    return true;
}

std::vector<FoundEntry> FindEntries(const std::string& dosPattern, uint8_t attributes) {
    std::vector<FoundEntry> found;
    DirSearch search;
    DirEntry e;
    for (bool more = search.First(dosPattern, attributes & kAttrDirectory, e); more; more = search.Next(e)) {
        const bool directory = (e.attributes & kAttrDirectory) != 0;
        if (e.name == "." || e.name == ".." || (directory && !(attributes & kAttrDirectory))) continue;
        found.push_back({e.name, directory});
    }
    return found;
}

namespace {

// Opens the host file of a DOS path; -1 when its drive is unknown or the open fails.
int OpenHost(const std::string& dosPath, int flags) {
    std::string host = HostPath(dosPath);
    if (host.empty()) return -1;
    int fd;
    do fd = ::open(host.c_str(), flags | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? -1 : fd;
}

}  // namespace

int OpenRead(const std::string& dosPath) {
    // Without waiting: a FIFO would hold the open until a writer came.
    int fd = OpenHost(dosPath, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int OpenReadWrite(const std::string& dosPath, bool exclusive) {
    int fd = OpenHost(dosPath, O_RDWR);
    if (fd < 0) return -1;
    // A write lease is granted only while no one else has the file open.
    if (exclusive && ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0 && (errno == EAGAIN || errno == EBUSY)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int Create(const std::string& dosPath) { return OpenHost(dosPath, O_RDWR | O_CREAT | O_TRUNC); }
int CreateNew(const std::string& dosPath) { return OpenHost(dosPath, O_RDWR | O_CREAT | O_EXCL); }

int Write(int handle, const void* buffer, unsigned n) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    unsigned done = 0;
    while (done < n) {
        ssize_t put = ::write(handle, p + done, n - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return done ? int(done) : -1;
        if (put == 0) break;
        done += unsigned(put);
    }
    return int(done);
}

long Seek(int handle, long offset) {
    off_t at = ::lseek(handle, off_t(offset), SEEK_SET);
    return at < 0 ? -1 : long(at);
}

bool IsReadableFile(const std::string& dosPath) {
    std::string host = HostPath(dosPath);
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(host.c_str(), R_OK) == 0;
}

int Read(int handle, void* buffer, unsigned n) {
    ssize_t got;
    do got = ::read(handle, buffer, n);
    while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : int(got);
}

long SeekEnd(int handle) {
    off_t end = ::lseek(handle, 0, SEEK_END);
    return end < 0 ? -1 : long(end);
}

bool GetFileDateTime(int handle, uint16_t& dosTime, uint16_t& dosDate) {
    struct stat st;
    if (::fstat(handle, &st) != 0) return false;
    PackDateTime(st.st_mtime, dosTime, dosDate);
    return true;
}

void Close(int handle) {
    if (handle >= 0) ::close(handle);
}

}  // namespace dos

// ---- Directory searches -------------------------------------------------------------------

namespace dos {
namespace {

// A link is the entry it is (a DOS volume has none to follow): never a
// directory, its size the link's own.
bool Fill(int dirFd, const char* name, const std::string& shown, DirEntry& out) {
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    out.name = shown;
    out.attributes = uint8_t((S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive) | ((st.st_mode & 0222) ? 0 : kAttrReadOnly));
    out.size = S_ISDIR(st.st_mode) ? 0 : st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : uint32_t(st.st_size);
    PackDateTime(st.st_mtime, out.time, out.date);
    return true;
}

bool Matches(const std::string& pattern, const char* name) {
    if (pattern == "*.*" || pattern == "*") return true;
    return ::fnmatch(pattern.c_str(), name, FNM_CASEFOLD | FNM_PERIOD) == 0;
}

}  // namespace

DirSearch::~DirSearch() { Close(); }

void DirSearch::Close() {
    if (dir_) ::closedir(static_cast<DIR*>(dir_));
    dir_ = nullptr;
}

bool DirSearch::First(const std::string& dosPattern, uint8_t attributes, DirEntry& out) {
    return First(dosPattern, attributes, out, "");
}

bool DirSearch::First(const std::string& dosPattern, uint8_t attributes, DirEntry& out, const std::string& hostDir) {
    Close();
    const size_t cut = dosPattern.find_last_of("\\/");
    const std::string dir = cut == std::string::npos ? (dosPattern.size() > 1 && dosPattern[1] == ':' ? dosPattern.substr(0, 2) : "")
                                                     : dosPattern.substr(0, cut + 1);
    pattern_ = dosPattern.substr(cut == std::string::npos ? dir.size() : cut + 1);
    attributes_ = attributes;
    host_ = hostDir.empty() ? HostPath(dir.empty() ? "." : dir) : hostDir;
    if (host_.empty()) return false;
    DIR* d = ::opendir(host_.c_str());
    if (!d) return false;
    dir_ = d;
    // Below a root: the full path has more than "X:\".
    const bool absolute = dir.size() >= 3 && dir[1] == ':' && (dir[2] == '\\' || dir[2] == '/');
    const bool root = absolute ? dir.size() == 3 : FullPath(dir.empty() ? "." : dir).size() <= 3;
    dots_ = !root && (attributes_ & kAttrDirectory) ? 2 : 0;
    return Next(out);
}

bool DirSearch::Next(DirEntry& out) {
    DIR* d = static_cast<DIR*>(dir_);
    if (!d) return false;
    while (dots_ > 0) {
        const char* name = dots_ == 2 ? "." : "..";
        --dots_;
        if (Matches(pattern_, name) || pattern_ == "*.*") {
            if (Fill(::dirfd(d), name, name, out)) return true;
        }
    }
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (!(attributes_ & kAttrDirectory) && e->d_type == DT_DIR) continue;
        if (!Matches(pattern_, e->d_name)) continue;
        if (!Fill(::dirfd(d), e->d_name, e->d_name, out)) continue;
        if ((out.attributes & kAttrDirectory) && !(attributes_ & kAttrDirectory)) continue;
        return true;
    }
    Close();
    return false;
}

}  // namespace dos
