// The VINES fill of the operation table (network type 2).
#include "netlib/lists.h"
#include "netlib/redirector/redirector.h"
#include "netlib/vines/vines.h"

namespace vines {

int16_t Fill(NetOps& ops) {
    ops.GetVolumeInfo = VinesGetVolumeInfo;
    ops.EnumNetObjects = VinesEnumNetObjects;
    ops.EnumUserGroups = VinesEnumUserGroups;
    ops.InGroupList = VinesInGroupList;
    ops.VerifyPassword = VinesCheckPassword;
    ops.InUserList = generic::InUserList;
    ops.MapDrive = VinesMapDrive;
    ops.ShutdownNetwork = redirector::ShutdownNetwork;  // only returns 1
    ops.GetNetworkName = VinesGetNetworkName;
    ops.GetDriveMapping = VinesGetDriveMapping;
    ops.GetUserShortName = VinesGetUserShortName;
    ops.GetServerName = VinesGetServerName;
    ops.GetStationName = VinesGetStationName;
    ops.GetUserId = VinesGetUserId;
    ops.SendNetMessage = VinesSendNetMessage;
    ops.UnmapDrive = redirector::UnmapDrive;  // cancel redirection (5F04h) of the device's first 16 characters
    ops.ObjectExists = VinesObjectExists;
    ops.ListGroupMembers = VinesListGroupMembers;
    return 1;
}

}  // namespace vines
