// The back-end each network type binds in this build. A type without a fill
// binds no operations (every public function gives its default) and succeeds.
#include "netlib/lanman/lanman.h"
#include "netlib/lists.h"
#include "netlib/net.h"
#include "netlib/netware/netware.h"
#include "netlib/redirector/redirector.h"

namespace {

int16_t ShutdownNetwork() { return 1; }

// VINES brings its own group test, so its group slot stays empty.
int16_t VinesFill(NetOps& ops) {
    ops.InUserList = generic::InUserList;
    ops.ShutdownNetwork = ShutdownNetwork;
    return 1;
}

NetFill g_fills[NET_NDS + 1] = {
    redirector::Fill,  // NET_NONE: DOS redirection
    netware::Fill,     // NET_NETWARE: the common operations and the bindery's
    VinesFill,         // NET_VINES
    lanman::Fill,      // NET_LANMAN: LAN Manager, LAN Server, 3Com, PathWORKS
    wfw::Fill,         // NET_WORKGROUP
    nullptr,           // NET_NDS: bound by the NetWare fill
};

}  // namespace

NetFill NetGetFill(NetType type) { return (type >= 0 && type <= NET_NDS) ? g_fills[type] : nullptr; }

void NetSetFill(NetType type, NetFill fill) {
    if (type >= 0 && type <= NET_NDS) g_fills[type] = fill;
}
