// The LAN Manager back-end's drives: redirection to a share with its
// directory, the redirection list as DOS gives it, and a drive's space.
#include <cstdio>
#include <cstring>

#include "netlib/lanman/internal.h"
#include "netlib/lanman/lanman.h"
#include "platform/dos/dos.h"

namespace lanman {
namespace {

constexpr uint16_t kNoMoreEntries = 18;
constexpr size_t kPathMax = 128;
constexpr size_t kDeviceMax = 8;  // the use record's device field, with its NUL after it

bool IsPrinter(const char* device) {
    return UpperAscii(device[0]) == 'L' && UpperAscii(device[1]) == 'P' && UpperAscii(device[2]) == 'T';
}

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

int16_t GetDriveMapping(const char* device, char* out, int16_t size) {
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
        if (out && size > 0) CopyText(out, size_t(size < 128 ? size : 128), network);
        return 1;
    }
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
    use.assignmentType = IsPrinter(device) ? kLanManUsePrinter : kLanManUseDisk;
    if (LanManAddUse(nullptr, 1, &use, sizeof use) != 0) return 0;

    if (*subdir) {
        char path[kDeviceMax + kPathMax + 1];
        std::snprintf(path, sizeof path, "%s%s", device, subdir);
        dos::Regs cd;
        cd.ax = 0x3B00;
        cd.ptr = path;
        dos::Int86(0x21, cd);
        if (cd.carry) {
            NetUnmapDrive(device);  // no drive is left redirected by a mapping that failed
            return 0;
        }
    }
    return 1;
}

}  // namespace lanman
