// The LAN Manager workstation as the profile describes it.
#include "platform/workstation/lanman.h"

#include "platform/workstation/workstation.h"

int16_t LanManGetWkstaInfo(const char* server, int16_t level, void* buffer, uint16_t size,
                           uint16_t* needed) {
    if (!ws::ProfileInt("network", "lanman", 0, 0, 1)) return kLanManNotStarted;
    // The size of the level-1 answer ([network] lanman_info, bytes): up to the
    // real-mode address space, so that an answer can be too big for any buffer.
    long want = ws::ProfileInt("network", "lanman_info", 92, 0, 0x100000);
    if (needed) *needed = uint16_t(want > 0xFFFF ? 0xFFFF : want);
    if (long(size) < want) return kLanManMoreData;
    return 0;
}
