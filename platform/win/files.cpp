// Files by handle, on DOS paths.
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/win/internal.h"

namespace win::detail {
namespace {

std::set<int>& Open() {
    static std::set<int> s;
    return s;
}

}  // namespace

void ForgetOpenFiles() {
    for (int fd : Open()) ::close(fd);
    Open().clear();
}

}  // namespace win::detail

using namespace win::detail;

HFILE _lopen(const char* path, int mode) {
    if (!path) return HFILE_ERROR;
    const std::string host = dos::HostPath(path);
    if (host.empty()) return HFILE_ERROR;
    int flags = O_CLOEXEC;
    switch (mode & 3) {
        case OF_WRITE: flags |= O_WRONLY; break;
        case OF_READWRITE: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    // A Windows volume holds no FIFOs or sockets: one is refused at once,
    // rather than waited on for its other end.
    int fd = ::open(host.c_str(), flags | O_NONBLOCK);
    if (fd < 0) return HFILE_ERROR;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return HFILE_ERROR;
    }
    Open().insert(fd);
    return fd;
}

HFILE _lcreat(const char* path, int attributes) {
    if (!path) return HFILE_ERROR;
    const std::string host = dos::HostPath(path);
    if (host.empty()) return HFILE_ERROR;
    int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, (attributes & 1) ? 0444 : 0644);
    if (fd < 0) return HFILE_ERROR;
    Open().insert(fd);
    return fd;
}

UINT _lread(HFILE file, void* buffer, UINT count) {
    if (!Open().count(file) || (!buffer && count)) return UINT(-1);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(file, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return UINT(-1);
        if (n == 0) break;
        done += size_t(n);
    }
    return UINT(done);
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    if (!Open().count(file) || (!buffer && count)) return UINT(-1);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(file, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return UINT(-1);
        done += size_t(n);
    }
    return UINT(done);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    if (!Open().count(file) || origin < 0 || origin > 2) return -1;
    off_t r = ::lseek(file, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
    return r < 0 || r > 0x7FFFFFFF ? -1 : LONG(r);
}

HFILE _lclose(HFILE file) {
    if (!Open().erase(file)) return HFILE_ERROR;
    return ::close(file) == 0 ? 0 : HFILE_ERROR;
}
