// Host files: their real paths, and state files of the user's own, read only as
// regular files of a bounded size, written whole under a name of their own and
// renamed into place.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/workstation/workstation.h"

namespace ws {

std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return "";
    std::string out = real;
    std::free(real);
    return out;
}

ReadWhole ReadBoundedFile(const std::string& path, size_t max, std::string& out, struct stat& st) {
    // Never through a symbolic link, never waiting on a FIFO.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadWhole::Missing : errno == ELOOP ? ReadWhole::NotRegular : ReadWhole::Failed;
    ReadWhole result = ReadWhole::Read;
    if (::fstat(fd, &st) != 0) result = ReadWhole::Failed;
    else if (!S_ISREG(st.st_mode)) result = ReadWhole::NotRegular;
    else if (st.st_size < 0 || size_t(st.st_size) > max) result = ReadWhole::TooLarge;
    if (result == ReadWhole::Read) {
        // Sized by fstat, one more byte to see whether it grew.
        out.resize(size_t(st.st_size) + 1);
        size_t done = 0;
        for (;;) {
            if (done == out.size()) {
                if (out.size() > max) {
                    result = ReadWhole::TooLarge;
                    break;
                }
                out.resize(out.size() < max / 2 ? out.size() * 2 : max + 1);
            }
            ssize_t n = ::read(fd, &out[done], out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = ReadWhole::Failed;
                break;
            }
            if (n == 0) break;
            done += size_t(n);
        }
        out.resize(result == ReadWhole::Read ? done : 0);
    }
    int saved = errno;
    ::close(fd);
    errno = saved;
    return result;
}

int WriteFileWhole(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    int fd = -1;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // One left by a process of the same id that ended before it could
        // rename it: the directory is the user's.
        if (fd < 0 && errno == EEXIST && attempt == 0) ::unlink(tmp.c_str());
    }
    if (fd < 0) return errno;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(tmp.c_str());
        return -1;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmp.c_str());
        return saved;
    }
    return 0;
}

}  // namespace ws
