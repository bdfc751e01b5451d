// The NetWare fill of the operation table.
#include "netlib/detect.h"
#include "netlib/netware/nds.h"
#include "netlib/netware/netware.h"
#include "netlib/redirector/redirector.h"
#include "platform/net/netware.h"

namespace netware {

void FillCommon(NetOps& ops) {
    ops.CheckAccess = CheckAccess;
    ops.GetVolumeInfo = GetVolumeInfo;
    ops.GetFileOwner = GetFileOwner;
    ops.MapDrive = MapDrive;
    ops.ShutdownNetwork = ShutdownNetwork;
    ops.GetNetworkName = GetNetworkName;
    ops.GetDriveMapping = GetDriveMapping;
    ops.GetServerName = GetServerName;
    ops.GetStationName = GetStationName;
    ops.UnmapDrive = redirector::UnmapDrive;
    ops.ServerLogin = ServerLogin;
    ops.ServerLogout = ServerLogout;
}

bool NdsAvailable() {
    if (NWIsDSAuthenticated() != 1 || NwSelectLocale() != 0) return false;
    uint16_t country = 0, codePage = 0;
    if (NwLocaleConventions(&country, &codePage) != 0) return false;
    uint16_t tables = NwLoadUnicodeTables(country, codePage);
    return tables == 0 || tables == kNdsUnicodeLoaded;
}

int16_t Fill(NetOps& ops) {
    if (!IpxPresent() || NwClientStartup() != 0) return 0;
    FillCommon(ops);
    if (NdsAvailable()) {
        NetSetType(NET_NDS);
        nds::Fill(ops);
    } else {
        bindery::Fill(ops);
    }
    return 1;
}

}  // namespace netware
