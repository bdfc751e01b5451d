// The back-end each network type binds in this build. A type without a fill
// binds no operations (every public function gives its default) and succeeds.
#include "netlib/net.h"
#include "netlib/redirector/redirector.h"

namespace {

NetFill g_fills[NET_NDS + 1] = {
    redirector::Fill,  // NET_NONE: DOS redirection
    nullptr,           // NET_NETWARE
    nullptr,           // NET_VINES
    nullptr,           // NET_LANMAN
    wfw::Fill,         // NET_WORKGROUP
    nullptr,           // NET_NDS: bound by the NetWare fill
};

}  // namespace

NetFill NetGetFill(NetType type) { return (type >= 0 && type <= NET_NDS) ? g_fills[type] : nullptr; }

void NetSetFill(NetType type, NetFill fill) {
    if (type >= 0 && type <= NET_NDS) g_fills[type] = fill;
}
