// Drive redirections (interrupt 21h, 5F02h/5F03h/5F04h). None yet.
#include "platform/dos/internal.h"

namespace dos {

std::string RedirectedDriveRoot(char) { return ""; }
std::string DriveCurrentDir(char) { return ""; }
bool RedirectorInt21(Regs&) { return false; }

}  // namespace dos
