// The program's heap that the LAN Manager callers' buffers come from. It is
// not part of the client: a build without the client keeps it.
#include <cstdlib>

#include "platform/net/lan.h"
#include "platform/net/lanman.h"

void* LanManBufferAlloc(size_t size) {
    if (lan::EnterCall("LanManBufferAlloc")) return nullptr;  // exhausted (tests)
    return std::malloc(size ? size : 1);
}

void LanManBufferFree(void* buffer) { std::free(buffer); }
