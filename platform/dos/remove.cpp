// Deleting a file.
#include "platform/dos/remove.h"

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

}  // namespace dos
