// Interrupt 21h, 36h: the free space of a drive, from the host file system
// that holds its root, in the counts a DOS of 16-bit cluster numbers reports.
#include <cstdint>
#include <sys/statvfs.h>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"

namespace dos {
namespace {

constexpr uint16_t kBytesPerSector = 512;
constexpr uint32_t kMaxSectorsPerCluster = 64;
constexpr uint64_t kMaxClusters = 0xFFFF;

void FreeSpace(Regs& r) {
    r.carry = false;
    char letter = 0;
    if (r.dx & 0xFF) {
        unsigned drive = r.dx & 0xFF;
        if (drive <= 26) letter = char('A' + drive - 1);
    } else {
        std::string here = FullPath(".");  // the current drive: the one that holds the current directory
        if (!here.empty()) letter = here[0];
    }
    std::string root = letter ? DriveRoot(letter) : std::string();
    struct statvfs st{};
    if (root.empty() || ::statvfs(root.c_str(), &st) != 0) {
        r.ax = 0xFFFF;
        return;
    }
    const uint64_t total = uint64_t(st.f_blocks) * st.f_frsize;
    const uint64_t avail = uint64_t(st.f_bavail) * st.f_frsize;
    uint32_t sectors = 1;
    while (sectors < kMaxSectorsPerCluster && total / (uint64_t(sectors) * kBytesPerSector) > kMaxClusters)
        sectors *= 2;
    const uint64_t cluster = uint64_t(sectors) * kBytesPerSector;
    const uint64_t clusters = total / cluster < kMaxClusters ? total / cluster : kMaxClusters;
    const uint64_t free = avail / cluster < clusters ? avail / cluster : clusters;
    r.ax = uint16_t(sectors);
    r.bx = uint16_t(free);
    r.cx = kBytesPerSector;
    r.dx = uint16_t(clusters);
}

}  // namespace

bool DiskInt21(Regs& r) {
    if (r.ah() != 0x36) return false;
    FreeSpace(r);
    return true;
}

}  // namespace dos
