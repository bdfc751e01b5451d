// VINES drive and printer mappings through the DOS redirector (interrupt
// 21h, 5F02h and 5F03h).
#include <cstring>

#include "netlib/env.h"
#include "netlib/vines/vines.h"
#include "platform/dos/dos.h"

namespace vines {
namespace {

constexpr uint16_t kNoMoreEntries = 18;

bool IsPrinter(const char* device) {
    return UpperAscii(device[0]) == 'L' && UpperAscii(device[1]) == 'P' && UpperAscii(device[2]) == 'T';
}

}  // namespace

int16_t VinesGetDriveMapping(const char* device, char* out, int16_t size) {
    char dev[17];
    CopyText(dev, sizeof dev, device);
    for (uint16_t index = 0;; ++index) {
        char local[16] = {};
        char network[128] = {};
        dos::Regs r;
        r.ax = 0x5F02;
        r.bx = index;
        r.ptr = local;
        r.ptr2 = network;
        dos::Int86(0x21, r);
        if (r.carry) {
            if (r.ax == kNoMoreEntries && out && size > 0) out[0] = '\0';
            return 0;
        }
        local[sizeof local - 1] = '\0';
        network[sizeof network - 1] = '\0';
        if (!EqualNoCase(local, dev)) continue;
        if (out && size > 0) CopyText(out, size_t(size), network);  // as the redirector gives it
        return 1;
    }
}

int16_t VinesMapDrive(const char* device, const char* networkPath, const char*) {
    char dev[17];
    CopyText(dev, sizeof dev, device);
    char path[129];
    CopyText(path, sizeof path, networkPath);
    char remote[130] = {};  // the path, its NUL and the empty stored parameter's
    std::memcpy(remote, path, std::strlen(path));
    dos::Regs r;
    r.ax = 0x5F03;
    r.setBl(IsPrinter(dev) ? 3 : 4);
    r.cx = 0;
    r.ptr = dev;
    r.ptr2 = remote;
    dos::Int86(0x21, r);
    return r.carry ? 0 : 1;
}

}  // namespace vines
