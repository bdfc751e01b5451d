// The LAN Manager workstation as the profile describes it.
#include "platform/workstation/lanman.h"

#include "platform/workstation/workstation.h"

int16_t LanManGetWkstaInfo(const char* server, int16_t level, void* buffer, uint16_t size,
                           uint16_t* needed) {
    if (!ws::ProfileInt("network", "lanman", 0)) return kLanManNotStarted;
    // The size of the level-1 answer ([network] lanman_info, bytes).
    long want = ws::ProfileInt("network", "lanman_info", 92);
    if (want < 0) want = 0;
    if (needed) *needed = uint16_t(want > 0xFFFF ? 0xFFFF : want);
    if (long(size) < want) return kLanManMoreData;
    return 0;
}
