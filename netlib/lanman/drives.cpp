// The LAN Manager back-end's drives: redirection to a share with its
// directory, the redirection list as DOS gives it, and a drive's space.
#include <cstdio>
#include <cstring>

#include "netlib/lanman/internal.h"
#include "netlib/lanman/lanman.h"
#include "netlib/redirector/redirector.h"
#include "platform/dos/dos.h"

namespace lanman {
namespace {

constexpr size_t kPathMax = 128;
constexpr size_t kDeviceMax = 8;  // the use record's device field, with its NUL after it

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

int16_t GetVolumeInfo(const char* path, VolumeInfo* out) {
    if (!out) return 0;
    std::memset(out, 0, sizeof *out);
    if (!path || !IsLetter(path[0]) || path[1] != ':') return 0;
    dos::Regs r;
    r.ax = 0x3600;
    r.dx = uint16_t(UpperAscii(path[0]) - 'A' + 1);
    dos::Int86(0x21, r);
    if (r.ax == 0xFFFF) return 0;
    // A cluster of more than 65535 bytes does not fit the block field: it is
    // counted as two blocks of half its size (or four, ...), the totals unchanged.
    uint32_t bytes = uint32_t(r.ax) * r.cx;
    uint32_t parts = 1;
    while (bytes > 0xFFFF && bytes % 2 == 0) {
        bytes /= 2;
        parts *= 2;
    }
    if (bytes > 0xFFFF) return 0;
    const uint32_t used = r.dx >= r.bx ? uint32_t(r.dx - r.bx) : 0;
    out->totalBlocks = uint32_t(r.dx) * parts;
    out->usedBlocks = used * parts;
    out->bytesPerBlock = uint16_t(bytes);
    return 1;
}

// The network name as DOS lists it.
int16_t GetDriveMapping(const char* device, char* out, int16_t size) {
    return redirector::GetListedMapping(device, out, size);
}

int16_t MapDrive(const char* device, const char* networkPath, const char* options) {
    (void)options;
    // Cut short, a path or a device would name another share, directory or device.
    if (!device || !networkPath || std::strlen(networkPath) > kPathMax || std::strlen(device) > kDeviceMax) return 0;
    char current[130] = {};
    if (NetGetDriveMapping(device, current, int16_t(sizeof current)) == 1 && EqualNoCase(current, networkPath)) return 1;
    NetUnmapDrive(device);

    // \\SERVER\SHARE is the share; what follows its backslash is the directory.
    char share[kPathMax + 1];
    CopyText(share, sizeof share, networkPath);
    const char* subdir = "";
    int backslashes = 0;
    for (char* c = share; *c; ++c) {
        if (*c != '\\' || ++backslashes < 4) continue;
        *c = '\0';
        subdir = c + 1;
        break;
    }
    LanManUseInfo1 use{};
    CopyText(use.local, sizeof use.local, device);
    use.remote = share;
    use.password = nullptr;
    use.assignmentType = redirector::IsPrinter(device) ? kLanManUsePrinter : kLanManUseDisk;
    if (LanManAddUse(nullptr, 1, &use, sizeof use) != 0) return 0;

    return *subdir ? redirector::EnterDirectory(device, subdir, NetUnmapDrive) : 1;
}

}  // namespace lanman
