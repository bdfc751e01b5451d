// The NetWare fill of the operation table.
#include "netlib/detect.h"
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

int16_t Fill(NetOps& ops) {
    if (!IpxPresent() || NwClientStartup() != 0) return 0;
    FillCommon(ops);
    // The LAN has no directory tree: the bindery serves.
    bindery::Fill(ops);
    return 1;
}

}  // namespace netware
