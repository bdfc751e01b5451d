// NetWare operations of both back-ends on files and volumes: the access test,
// the volume's figures and the owner of a file or directory.
#include <cstdio>
#include <string>

#include "netlib/env.h"
#include "netlib/netware/internal.h"
#include "netlib/netware/netware.h"
#include "platform/dos/dos.h"
#include "platform/net/lan.h"
#include "platform/net/netware.h"

namespace netware {
namespace {

constexpr size_t kPathBuffer = 80;  // at most 79 characters

// The access call alone: the file exists and, for writing, is not read-only.
bool DosAccess(const std::string& path, int16_t mode) {
    if (!dos::FileExists(path)) return false;
    return !(mode & 2) || !dos::IsReadOnly(path);
}

int InnerCheckAccess(const char* path, int16_t mode) {
    // A path that does not fit is refused: cut short it could name another file.
    if (!path || ::strnlen(path, kPathBuffer) >= kPathBuffer) return 1;
    char text[kPathBuffer];
    CopyCut(text, sizeof text, path);
    Trim(text);
    const std::string asGiven = text;
    UpperInPlace(text);
    std::string full = dos::FullPath(text);
    // A native path, or one outside every drive, lies on no NetWare drive.
    if (full.empty()) return DosAccess(asGiven, mode) ? 0 : 1;
    if (full.size() >= kPathBuffer) return 1;
    char absolute[kPathBuffer];
    CopyCut(absolute, sizeof absolute, full.c_str());
    UpperInPlace(absolute);
    std::string drive, dir, name, ext;
    dos::SplitPath(absolute, drive, dir, name, ext);
    if (drive.empty() || dir.empty()) return 1;

    uint16_t conn = 0;
    uint8_t handle = 0;
    char nwPath[kNwPathSize] = {};
    uint16_t code = NwSplitNetWarePath(absolute, &conn, &handle, nwPath);
    if (code == kNwNotNetWarePath) return DosAccess(absolute, mode) ? 0 : 1;
    if (code) return 1;
    uint8_t major = 0, minor = 0;
    if (NWGetFileServerInformation(conn, nullptr, &major, &minor, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr))
        return 1;
    if (major * 256 + minor < 0x030B) return DosAccess(absolute, mode) ? 0 : 1;
    uint16_t rights = 0;
    if (NwRightsOfPath(conn, handle, nwPath, &rights)) return 1;
    if (!DosAccess(absolute, mode)) return 1;
    if ((mode & 4) && !(rights & 0x01)) return 1;
    if ((mode & 2) && !(rights & 0x02)) return 1;
    return 0;
}

// The volume's figures through the temporary handle (released by the caller).
int FillVolumeInfo(uint16_t conn, uint8_t temp, const char* nwPath, VolumeInfo* out) {
    char volume[kNwVolumeNameSize] = {};
    const char* colon = std::strchr(nwPath, ':');
    size_t len = colon ? size_t(colon - nwPath) : std::strlen(nwPath);
    if (len >= sizeof volume) return 1;
    std::memcpy(volume, nwPath, len);
    uint16_t number = 0;
    if (NwVolumeNumberOf(conn, volume, &number)) return 1;
    uint8_t major = 0;
    if (NWGetFileServerInformation(conn, nullptr, &major, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr))
        return 1;
    if (major >= 3) {
        NwVolumeSpace space{};
        if (NwDirSpaceLimits(conn, 0, number, &space)) return 1;
        out->totalBlocks = space.totalBlocks;
        out->usedBlocks = space.totalBlocks - space.availableBlocks;
        out->extraCount1 = space.totalDirEntries;
        out->extraCount2 = space.availableDirEntries;
        out->bytesPerBlock = uint16_t(space.sectorsPerBlock * 512u);
        out->extraWord1 = out->extraWord2 = out->extraWord3 = 0;
        char name[sizeof space.name + 1] = {};
        std::memcpy(name, space.name, space.nameLength < sizeof space.name ? space.nameLength : sizeof space.name);
        CopyCut(out->volumeName, sizeof out->volumeName, name);
        return 0;
    }
    char name[kNwVolumeNameSize] = {};
    uint16_t total = 0, spb = 0, available = 0, dirs = 0, freeDirs = 0, removable = 0;
    if (NwVolumeInfoOfHandle(conn, temp, name, &total, &spb, &available, &dirs, &freeDirs, &removable)) return 1;
    out->totalBlocks = total;
    out->usedBlocks = uint32_t(total) - available;
    out->extraCount1 = dirs;
    out->extraCount2 = freeDirs;
    out->bytesPerBlock = uint16_t(spb * 512u);
    out->extraWord1 = out->extraWord2 = 0;
    out->extraWord3 = removable;
    CopyCut(out->volumeName, sizeof out->volumeName, name);
    // The caching and hashing flags, when they can be had.
    NwVolumeUsageReply usage{};
    if (NwVolumeNumberOf(conn, name, &number) == 0 && NwVolumeUsage(conn, number, &usage) == 0) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&usage);
        out->extraWord1 = bytes[21];
        out->extraWord2 = bytes[20];
    }
    return 0;
}

int InnerGetVolumeInfo(const char* text, VolumeInfo* out) {
    if (!text || !out) return 1;
    char path[kPathBuffer + 2];
    size_t len = ::strnlen(text, kPathBuffer);
    if (len >= kPathBuffer) return 1;
    std::memcpy(path, text, len);
    path[len] = '\0';
    // F: and F both name F:\.
    std::strcat(path, len && path[len - 1] == ':' ? "\\" : ":\\");
    uint16_t conn = 0;
    uint8_t handle = 0, temp = 0, rights = 0;
    char nwPath[kNwPathSize] = {};
    if (NwSplitNetWarePath(path, &conn, &handle, nwPath)) return 1;
    if (NwTempDirHandle(conn, 0, nwPath, &temp, &rights)) return 1;
    int rc = FillVolumeInfo(conn, temp, nwPath, out);
    NwReleaseDirHandle(conn, temp);
    return rc;
}

void FreshSequence(uint8_t sequence[16]) {
    std::memset(sequence, 0, 16);
    std::memset(sequence, 0xFF, 4);
}

int OwnerName(uint16_t conn, uint32_t id, char* owner) {
    char name[256] = {};
    uint16_t type = 0;
    if (NwBinderyObjectName(conn, id, name, &type)) return 1;
    CopyCut(owner, 256, name);
    return 0;
}

int InnerGetFileOwner(const char* path, char* owner) {
    lan::StateBatch batch;  // its calls look at one state of the LAN
    uint16_t conn = 0;
    uint8_t handle = 0;
    char nwPath[kNwPathSize] = {};
    if (!path || !owner || NwSplitNetWarePath(path, &conn, &handle, nwPath)) return 1;
    uint8_t sequence[16];
    FreshSequence(sequence);
    NwFileEntry file{};
    if (NwScanFileEntries(conn, 0, nwPath, 6, sequence, &file, 0) == 0) return OwnerName(conn, file.ownerId, owner);
    FreshSequence(sequence);
    NwDirEntry dir{};
    uint32_t ownerId = 0;
    if (NwScanDirEntries(conn, 0, nwPath, sequence, &dir, &ownerId) == 0) return OwnerName(conn, ownerId, owner);
    return 1;
}

}  // namespace

int16_t CheckAccess(const char* path, int16_t mode) { return Slot(InnerCheckAccess(path, mode)); }
int16_t GetVolumeInfo(const char* path, VolumeInfo* out) { return Slot(InnerGetVolumeInfo(path, out)); }
int16_t GetFileOwner(const char* path, char* owner) { return Slot(InnerGetFileOwner(path, owner)); }

}  // namespace netware
