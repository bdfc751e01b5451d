// The NetWare fill of the operation table.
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

}  // namespace netware
