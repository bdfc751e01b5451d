// The runtime directory's name and the test of whether it is the user's own.
// Nothing here allocates or makes anything: the interposer library of
// platform/resident names and checks the directory with these too, inside
// every hooked process.
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/workstation/workstation.h"

namespace ws {

size_t RuntimeDirName(char* out, size_t size) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    int n = (xdg && xdg[0] == '/') ? std::snprintf(out, size, "%s/kuv", xdg)
                                   : std::snprintf(out, size, "/tmp/kuv-%u", unsigned(::getuid()));
    if (n < 0) {
        if (out && size) out[0] = '\0';
        return size;
    }
    return size_t(n);
}

bool RuntimeDirPrivate(unsigned mode, unsigned owner) {
    return S_ISDIR(mode) && owner == ::geteuid() && (mode & 0777) == 0700;
}

}  // namespace ws
