// The write-open test of an existing file.
#include <fcntl.h>
#include <unistd.h>

#include "platform/dos/dos.h"

namespace dos {

bool OpensForWriting(const std::string& dosPath) {
    std::string host = HostPath(dosPath);
    if (host.empty()) return false;
    // No O_CREAT, no O_TRUNC: the file is neither made nor changed.
    int fd = ::open(host.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace dos
