// Windows for Workgroups: the station's identity from SYSTEM.INI.
#include "netlib/ini.h"
#include "netlib/lists.h"
#include "netlib/redirector/redirector.h"

namespace {

constexpr const char* kSystemIni = "system.ini";

}  // namespace

namespace wfw {

int16_t GetNetworkName(char* out, int16_t size) {
    ReadIniString("boot.description", "network.drv", "", out, size, kSystemIni);
    return 1;
}

int16_t GetUserId(char* out, int16_t size) {
    ReadIniString("network", "Username", "", out, size, kSystemIni);
    return 1;
}

int16_t GetUserShortName(char* out, int16_t size) {
    ReadIniString("network", "Username", "", out, size, kSystemIni);
    return 1;
}

int16_t GetStationName(char* out, int16_t size) {
    ReadIniString("network", "ComputerName", "", out, size, kSystemIni);
    return 1;
}

int16_t EnumUserGroups(const char* server, const char* user, NetObjectCallback callback, void* userData) {
    char workgroup[64];
    ReadIniString("network", "Workgroup", "", workgroup, sizeof workgroup, kSystemIni);
    // An empty workgroup is no group: it would put an empty name in the group list.
    if (workgroup[0] && callback) callback(workgroup, nullptr, NET_OBJ_GROUP, userData);
    return 1;
}

int16_t EnumNetObjects(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                       void* userData) {
    const char* key = kind == NET_OBJ_GROUP ? "Workgroup" : kind == NET_OBJ_USER ? "Username" : nullptr;
    if (!key) return 0;
    char value[128];
    ReadIniString("network", key, "", value, sizeof value, kSystemIni);
    if (!value[0]) return 0;
    if (callback) callback(value, nullptr, kind, userData);
    return 1;
}

int16_t ShutdownNetwork() { return 1; }

int16_t Fill(NetOps& ops) {
    ops.EnumNetObjects = EnumNetObjects;
    ops.EnumUserGroups = EnumUserGroups;
    ops.InUserList = generic::InUserList;
    ops.ShutdownNetwork = ShutdownNetwork;
    ops.GetNetworkName = GetNetworkName;
    ops.GetUserShortName = GetUserShortName;
    ops.GetStationName = GetStationName;
    ops.GetUserId = GetUserId;
    return 1;
}

}  // namespace wfw
