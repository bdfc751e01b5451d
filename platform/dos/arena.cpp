// The memory arena of the simulated PC. None yet.
#include "platform/dos/internal.h"

namespace dos {

bool ArenaInt21(Regs&) { return false; }

}  // namespace dos
