// The back-end each network type binds in this build. A type without a fill
// binds no operations (every public function gives its default) and succeeds.
#include "netlib/lists.h"
#include "netlib/net.h"
#include "netlib/netware/netware.h"
#include "netlib/redirector/redirector.h"
#include "netlib/vines/vines.h"

namespace {

int16_t ShutdownNetwork() { return 1; }

// LAN Manager has no back-end of its own in this build: it binds the shared
// operations it takes, and its identity comes from the V_ variables and the
// defaults.
int16_t SharedListsFill(NetOps& ops) {  // LAN Manager
    ops.InGroupList = generic::InGroupList;
    ops.InUserList = generic::InUserList;
    ops.ShutdownNetwork = ShutdownNetwork;
    return 1;
}

NetFill g_fills[NET_NDS + 1] = {
    redirector::Fill,  // NET_NONE: DOS redirection
    netware::Fill,     // NET_NETWARE: the common operations and the bindery's
    vines::Fill,       // NET_VINES: StreetTalk through the VINES client
    SharedListsFill,   // NET_LANMAN
    wfw::Fill,         // NET_WORKGROUP
    nullptr,           // NET_NDS: bound by the NetWare fill
};

}  // namespace

NetFill NetGetFill(NetType type) { return (type >= 0 && type <= NET_NDS) ? g_fills[type] : nullptr; }

void NetSetFill(NetType type, NetFill fill) {
    if (type >= 0 && type <= NET_NDS) g_fills[type] = fill;
}
