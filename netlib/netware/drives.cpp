// NetWare operations of both back-ends on drives: mapping a drive to a
// volume and telling what a drive is mapped to.
#include <cstdio>

#include "netlib/netware/internal.h"
#include "netlib/netware/netware.h"
#include "platform/dos/dos.h"
#include "platform/net/netware.h"

namespace netware {
namespace {

constexpr uint16_t kIgnoredDriveBits = 0x0800 | 0x1000;

int InnerMapDrive(const char* device, const char* networkPath) {
    if (!device || !*device) return 0;  // nothing to map
    char dev[64] = {};
    CopyCut(dev, sizeof dev, device);
    UpperInPlace(dev);
    dev[1] = ':';
    const uint16_t drive = uint16_t(uint8_t(dev[0]) - 0x40);
    // The letter alone names the drive, whatever followed it.
    const char letter[3] = {dev[0], ':', '\0'};

    // Every answer is tested; outputs that a failing call leaves stay zero.
    uint16_t status = 0, conn = 0;
    char root[kNwRootPathSize] = {}, relative[kNwRootPathSize] = {}, full[kNwPathSize] = {};
    if (NwDriveState(drive, 0, &status, &conn, root, relative, full)) return 1;
    if (status & ~kIgnoredDriveBits) return 1;  // in use

    if (!networkPath || ::strnlen(networkPath, kNwPathSize) >= kNwPathSize) return 1;
    char path[kNwPathSize];
    CopyCut(path, sizeof path, networkPath);
    UpperInPlace(path);
    char server[kNwNameSize] = {}, volume[kNwVolumeNameSize + 1] = {}, dir[kNwPathSize] = {};
    uint16_t volumeConn = 0;
    if (NwSplitServerPath(path, server, &volumeConn, volume, dir)) return 1;
    std::strcat(volume, ":");
    if (NwMapDriveBase(drive, volumeConn, 0, volume, 0)) return 1;

    if (dir[0]) {
        char cd[kNwPathSize + 3];
        std::snprintf(cd, sizeof cd, "%c:%s", letter[0], dir);
        dos::Regs r;
        r.ax = 0x3B00;
        r.ptr = cd;
        dos::Int86(0x21, r);
        if (r.carry) {
            NetUnmapDrive(letter);  // by its letter in capitals, so that the mapping goes
            return 1;
        }
    }
    return 0;
}

int InnerGetDriveMapping(const char* device, char* out, int16_t size) {
    if (out && size > 0) out[0] = '\0';
    if (!device || !out || size <= 0) return 1;
    uint16_t status = 0, conn = 0;
    char root[kNwRootPathSize] = {};
    // The letter as given: a lower-case one names no drive.
    if (NwDriveState(uint16_t(uint8_t(device[0]) - 0x40), 0, &status, &conn, root, nullptr, nullptr)) return 1;
    if (!(status & 0x8000)) return 1;
    char server[kNwNameSize] = {};
    if (NwServerNameOfConnection(conn, server)) return 1;
    char text[kNwNameSize + 1 + kNwRootPathSize] = {};
    std::snprintf(text, sizeof text, "%s/%s", server, root);
    size_t len = std::strlen(text);
    if (len && text[len - 1] == ':') text[--len] = '\0';
    for (char* c = text; *c; ++c)
        if (*c == '\\' || *c == ':') *c = '/';
    CopyCut(out, size_t(size), text);
    return 0;
}

}  // namespace

int16_t MapDrive(const char* device, const char* networkPath, const char* options) {
    return Slot(InnerMapDrive(device, networkPath));
}

int16_t GetDriveMapping(const char* device, char* out, int16_t size) {
    return Slot(InnerGetDriveMapping(device, out, size));
}

}  // namespace netware
