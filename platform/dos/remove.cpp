// Deleting a file.
#include "platform/dos/remove.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos.h"

namespace dos {

bool RemoveFile(const std::string& dosPath) {
    std::string host = HostPath(dosPath);
    struct stat st;
    if (host.empty() || ::lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // DOS refuses to delete a file with the read-only attribute.
    if ((st.st_mode & 0222) == 0) return false;
    return ::unlink(host.c_str()) == 0;
}

bool ReplaceFile(const std::string& fromDosPath, const std::string& toDosPath) {
    const std::string from = HostPath(fromDosPath), to = HostPath(toDosPath);
    struct stat st;
    if (from.empty() || to.empty() || ::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace dos
