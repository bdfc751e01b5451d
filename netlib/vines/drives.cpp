// VINES drive and printer mappings through the DOS redirector (interrupt
// 21h, 5F02h and 5F03h).
#include <cstring>

#include "netlib/env.h"
#include "netlib/redirector/redirector.h"
#include "netlib/vines/vines.h"

namespace vines {

// The list's remote name as the redirector keeps it.
int16_t VinesGetDriveMapping(const char* device, char* out, int16_t size) {
    return redirector::GetListedMapping(device, out, size);
}

int16_t VinesMapDrive(const char* device, const char* networkPath, const char*) {
    char dev[17];
    CopyText(dev, sizeof dev, device);
    char path[129];
    CopyText(path, sizeof path, networkPath);
    char remote[130] = {};  // the path, its NUL and the empty stored parameter's
    std::memcpy(remote, path, std::strlen(path));
    return redirector::Redirect(dev, remote);
}

}  // namespace vines
