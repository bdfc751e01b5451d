// State files made and judged by a resident program's start: publishing a
// new one whole, and why one found may not be used. These allocate, and are
// never part of the host.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/resident/internal.h"
#include "platform/resident/resident.h"

namespace resident {

std::string StateRefusal(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : path + ": " + std::strerror(errno);
    if (PrivateStateFile(st)) return "";
    char why[96];
    if (S_ISLNK(st.st_mode)) std::snprintf(why, sizeof why, "a symbolic link");
    else if (!S_ISREG(st.st_mode)) std::snprintf(why, sizeof why, "not a regular file");
    else
        std::snprintf(why, sizeof why, "owner %u, mode %04o; it must be owner %u, mode 0600", unsigned(st.st_uid),
                      unsigned(st.st_mode & 07777), unsigned(::geteuid()));
    return "resident state " + path + " is not the user's own (" + why + ")";
}

bool PublishState(const std::string& path, const void* data, size_t size, bool (*replaceable)(const char* path)) {
    // Written whole under another name, then linked in: a copy appears complete or not at all.
    const std::string temp = path + ".new" + std::to_string(::getpid());
    raw::Unlink(temp.c_str());
    int fd = raw::Open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Mode 0600 whatever the umask: a state file of another mode is not used.
    bool ok = fd >= 0 && ::fchmod(fd, 0600) == 0 && raw::Pwrite(fd, data, size, 0) == static_cast<ssize_t>(size);
    if (fd >= 0) raw::Close(fd);
    if (ok && ::syscall(SYS_linkat, AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), 0) != 0) {
        ok = false;
        if (errno == EEXIST)
            ok = replaceable && replaceable(path.c_str()) &&
                 ::syscall(SYS_renameat, AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str()) == 0;
    }
    raw::Unlink(temp.c_str());
    return ok;
}

}  // namespace resident
