// Drive mapping through the DOS redirector (interrupt 21h, 5F02h, 5F03h, 5F04h).
#include <cstdio>
#include <cstring>

#include "netlib/env.h"
#include "netlib/lists.h"
#include "netlib/redirector/redirector.h"
#include "platform/dos/dos.h"

namespace redirector {

bool IsPrinter(const char* device) {
    return UpperAscii(device[0]) == 'L' && UpperAscii(device[1]) == 'P' && UpperAscii(device[2]) == 'T';
}

int FindRedirection(const char* device, char (&network)[128]) {
    constexpr uint16_t kNoMoreEntries = 18;
    char dev[17];
    CopyText(dev, sizeof dev, device);
    for (uint16_t index = 0;; ++index) {
        char local[16] = {};
        network[0] = '\0';
        dos::Regs r;
        r.ax = 0x5F02;
        r.bx = index;
        r.ptr = local;
        r.ptr2 = network;
        dos::Int86(0x21, r);
        if (r.carry) {
            network[0] = '\0';
            return r.ax == kNoMoreEntries ? 0 : -1;
        }
        local[sizeof local - 1] = '\0';
        network[sizeof network - 1] = '\0';
        if (EqualNoCase(local, dev)) return 1;
    }
}

int16_t GetListedMapping(const char* device, char* out, int16_t size) {
    char network[128];
    const int found = FindRedirection(device, network);
    if (found == 0 && out && size > 0) out[0] = '\0';
    if (found != 1) return 0;
    if (out && size > 0) CopyText(out, size_t(size < 128 ? size : 128), network);
    return 1;
}

int16_t Redirect(const char* device, char* remote) {
    dos::Regs r;
    r.ax = 0x5F03;
    r.setBl(IsPrinter(device) ? 3 : 4);
    r.cx = 0;
    r.ptr = const_cast<char*>(device);
    r.ptr2 = remote;
    dos::Int86(0x21, r);
    return r.carry ? 0 : 1;
}

int16_t EnterDirectory(const char* device, const char* subdir, int16_t (*unmap)(const char*)) {
    char path[160];
    std::snprintf(path, sizeof path, "%s%s", device, subdir);
    dos::Regs cd;
    cd.ax = 0x3B00;
    cd.ptr = path;
    dos::Int86(0x21, cd);
    if (!cd.carry) return 1;
    unmap(device);  // no drive is left redirected by a mapping that failed
    return 0;
}

int16_t GetDriveMapping(const char* device, char* out, int16_t size) {
    char network[128];
    const int found = FindRedirection(device, network);
    if (found == 0 && out && size > 0) out[0] = '\0';
    if (found != 1) return 0;
    // Without its leading backslashes, trimmed, '\' turned into '/'.
    if (network[0]) network[0] = ' ';
    if (network[1]) network[1] = ' ';
    Trim(network);
    for (char* c = network; *c; ++c)
        if (*c == '\\') *c = '/';
    if (out && size > 0) CopyText(out, size_t(size < 128 ? size : 128), network);
    return 1;
}

int16_t MapDrive(const char* device, const char* networkPath, const char* options) {
    OptionListEntry table[2] = {{"ROOT", 0, 0, nullptr}, {"", 0, 0, nullptr}};
    ParseOptionList(options, table);
    bool root = table[0].seen != 0;

    char dev[17];
    CopyText(dev, sizeof dev, device);
    // "\\" and at most 126 characters of the path, then the password (empty).
    char remote[130] = {};
    std::snprintf(remote, 129, "\\\\%.126s", networkPath ? networkPath : "");
    Trim(remote);
    for (char* c = remote; *c; ++c)
        if (*c == '/') *c = '\\';
    Trim(remote);
    size_t len = std::strlen(remote);
    if (len && remote[len - 1] == ':') remote[--len] = '\0';
    for (char* c = remote; *c; ++c)
        if (*c == ':') *c = '\\';

    // Without ROOT the redirection is made to the share; the rest, with its
    // leading backslash, becomes the drive's current directory.
    char subdir[130] = {};
    if (!root) {
        char* afterServer = std::strchr(remote + 2, '\\');
        char* afterShare = afterServer ? std::strchr(afterServer + 1, '\\') : nullptr;
        if (afterShare) {
            CopyText(subdir, sizeof subdir, afterShare);
            *afterShare = '\0';
        }
    }

    if (!Redirect(dev, remote)) return 0;  // remote is followed by its NUL and the empty password's
    return subdir[0] ? EnterDirectory(dev, subdir, UnmapDrive) : 1;
}

int16_t UnmapDrive(const char* device) {
    char dev[17];
    CopyText(dev, sizeof dev, device);
    dos::Regs r;
    r.ax = 0x5F04;
    r.ptr = dev;
    dos::Int86(0x21, r);
    return r.carry ? 0 : 1;
}

int16_t ShutdownNetwork() { return 1; }

int16_t Fill(NetOps& ops) {
    ops.InGroupList = generic::InGroupList;
    ops.InUserList = generic::InUserList;
    ops.MapDrive = MapDrive;
    ops.ShutdownNetwork = ShutdownNetwork;
    ops.GetDriveMapping = GetDriveMapping;
    ops.UnmapDrive = UnmapDrive;
    return 1;
}

}  // namespace redirector
