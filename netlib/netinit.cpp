// The operation table, NetInit and NetEnd, the identity caches and the group list.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "netlib/detect.h"
#include "netlib/env.h"
#include "netlib/hardware.h"
#include "netlib/net.h"
#include "platform/dos/dos.h"
#include "platform/workstation/workstation.h"

namespace {

struct GroupNode {
    GroupNode* next;
    char name[1];  // allocated to the name's length
};

struct NetState {
    NetOps ops{};
    NetType type = NET_NONE;
    char userId[kNetIdentitySize] = {};
    char shortName[kNetIdentitySize] = {};
    char server[kNetIdentitySize] = {};
    char station[kNetIdentitySize] = {};
    char networkName[kNetIdentitySize] = {};
    char groupText[kNetGroupTextMax + 2] = {};
    GroupNode* groups = nullptr;
    GroupNode** groupsTail = &groups;
    bool groupAllocFailed = false;
};

NetState& S() {
    static NetState s;
    return s;
}

void FreeGroups() {
    NetState& s = S();
    for (GroupNode* n = s.groups; n;) {
        GroupNode* next = n->next;
        std::free(n);
        n = next;
    }
    s.groups = nullptr;
    s.groupsTail = &s.groups;
}

int16_t AppendGroup(const char* name, const char*, int16_t, void*) {
    NetState& s = S();
    if (!name) name = "";
    size_t len = std::strlen(name);
    auto* node = static_cast<GroupNode*>(std::malloc(sizeof(GroupNode) + len));
    if (!node) {
        s.groupAllocFailed = true;
        return 0;
    }
    node->next = nullptr;
    std::memcpy(node->name, name, len + 1);
    *s.groupsTail = node;
    s.groupsTail = &node->next;
    return 1;
}

// Builds the group list: the network's groups of the user, then V_GROUPS. A
// build that fails leaves no list, so the next call builds it again.
int16_t BuildGroups(const char* user) {
    NetState& s = S();
    FreeGroups();
    s.groupAllocFailed = false;
    if (s.ops.EnumUserGroups && s.ops.EnumUserGroups(NetGetServerName(), user, AppendGroup, nullptr) != 1) {
        FreeGroups();
        return 0;
    }
    EnumLocalGroups(AppendGroup, nullptr);
    if (s.groupAllocFailed) {
        FreeGroups();
        return 0;
    }
    return 1;
}

// Appends a name to the group text, a comma between names (userData counts them).
int16_t AppendGroupText(const char* name, const char*, int16_t, void* userData) {
    NetState& s = S();
    auto* count = static_cast<int*>(userData);
    if (!name) name = "";
    size_t have = std::strlen(s.groupText);
    size_t add = std::strlen(name) + (*count ? 1 : 0);
    if (have + add > kNetGroupTextMax) return 0;
    if (*count) s.groupText[have++] = ',';
    std::memcpy(s.groupText + have, name, std::strlen(name) + 1);
    ++*count;
    return 1;
}

// The NetBIOS adapter's address as twelve lower-case hexadecimal digits.
bool NetBiosStation(char* out, size_t size) {
    dos::Vector v = dos::GetVector(0x5C);
    if (v.segment == 0 && v.offset == 0) return false;

    netbios::Ncb probe{};
    probe.command = netbios::kInvalidCommand;
    probe.retcode = netbios::kRcPending;
    probe.cmdCplt = netbios::kRcPending;
    dos::Regs r;
    r.ptr = &probe;
    dos::Int86(0x5C, r);
    if (probe.cmdCplt != netbios::kRcInvalidCommand) return false;

    uint8_t answer[348] = {};
    netbios::Ncb status{};
    status.command = netbios::kAdapterStatus;
    status.retcode = netbios::kRcPending;
    status.cmdCplt = netbios::kRcPending;
    status.length = sizeof answer;
    std::memset(status.callname, ' ', sizeof status.callname);
    status.callname[0] = '*';
    dos::Regs q;
    q.ptr = &status;
    q.ptr2 = answer;
    dos::Int86(0x5C, q);
    if (status.cmdCplt != netbios::kRcOk) return false;
    std::snprintf(out, size, "%02x%02x%02x%02x%02x%02x", answer[0], answer[1], answer[2], answer[3], answer[4],
                  answer[5]);
    return true;
}

// The slot's text into a cache of kNetIdentitySize bytes, kept terminated.
void FromSlot(int16_t (*slot)(char*, int16_t), char* cache, bool emptyOnZero) {
    if (!slot) return;
    int16_t r = slot(cache, int16_t(kNetIdentitySize));
    cache[kNetIdentitySize - 1] = '\0';
    if (emptyOnZero && r == 0) cache[0] = '\0';
}

void FromMaster(const char* name, char* cache) {
    if (!cache[0]) GetMasterEnvVar(name, cache, int16_t(kNetIdentitySize));
}

void FromDefault(const char* text, char* cache) {
    if (!cache[0]) CopyText(cache, kNetIdentitySize, text);
}

}  // namespace

// ---- Binding ------------------------------------------------------------------------

NetOps& NetOpsTable() { return S().ops; }
void NetSetType(NetType type) { S().type = type; }
NetType NetGetType() { return S().type; }

int16_t NetInit() {
    NetState& s = S();
    FreeGroups();
    s.ops = NetOps{};
    s.userId[0] = s.shortName[0] = s.station[0] = s.server[0] = s.groupText[0] = s.networkName[0] = '\0';

    DetectHardware();
    NetType type = DetectNetworkType();
    s.type = type;
    if (type < NET_NONE || type > NET_WORKGROUP) return 0;

    NetFill fill = NetGetFill(type);
    int16_t filled = fill ? fill(s.ops) : 1;
    if (type == NET_NETWARE || type == NET_VINES || type == NET_LANMAN) {
        if (!filled) {
            s.type = NET_NONE;
            s.ops = NetOps{};
            return filled;
        }
        NetGetUserGroups();
        return 1;
    }
    if (!filled) s.ops = NetOps{};
    return filled;
}

int16_t NetEnd() {
    NetState& s = S();
    return s.ops.ShutdownNetwork ? s.ops.ShutdownNetwork() : 0;
}

// ---- Identity -----------------------------------------------------------------------

const char* NetGetServerName() {
    NetState& s = S();
    if (!s.server[0]) {
        FromSlot(s.ops.GetServerName, s.server, false);
        FromMaster("V_SERVER", s.server);
        FromDefault("server", s.server);
    }
    return s.server;
}

const char* NetGetUserId() {
    NetState& s = S();
    if (!s.userId[0]) {
        FromSlot(s.ops.GetUserId, s.userId, true);
        FromMaster("V_USER", s.userId);
        FromDefault("userid", s.userId);
    }
    return s.userId;
}

const char* NetGetUserShortName() {
    NetState& s = S();
    if (!s.shortName[0]) {
        FromSlot(s.ops.GetUserShortName, s.shortName, true);
        if (!s.shortName[0]) CopyText(s.shortName, kNetIdentitySize, NetGetUserId());
    }
    return s.shortName;
}

const char* NetGetStationName() {
    NetState& s = S();
    if (!s.station[0]) {
        FromSlot(s.ops.GetStationName, s.station, false);
        FromMaster("V_STATION", s.station);
        if (!s.station[0] && !NetBiosStation(s.station, kNetIdentitySize)) s.station[0] = '\0';
        FromDefault("station", s.station);
    }
    return s.station;
}

int16_t NetGetNetworkName(char* out, int16_t size) {
    NetState& s = S();
    if (!s.networkName[0]) {
        FromSlot(s.ops.GetNetworkName, s.networkName, false);
        if (!s.networkName[0])
            CopyText(s.networkName, kNetIdentitySize, dos::ProcessEnv("V_NETWORK").c_str());
        FromDefault("None", s.networkName);
    }
    if (out && size > 0) CopyText(out, size_t(size), s.networkName);
    return 1;
}

// ---- Groups -------------------------------------------------------------------------

int16_t EnumLocalGroups(NetObjectCallback callback, void* userData) {
    char groups[255];
    GetMasterEnvVar("V_GROUPS", groups, sizeof groups);
    void* state = nullptr;
    for (char* name = NextToken(groups, ",", &state); name; name = NextToken(nullptr, ",", &state))
        if (callback) callback(name, nullptr, NET_OBJ_GROUP, userData);
    std::free(state);
    return 1;
}

int16_t NetEnumUserGroups(const char* user, NetObjectCallback callback, void* userData) {
    NetState& s = S();
    if (!s.groups && !BuildGroups(user)) return 0;
    for (GroupNode* n = s.groups; n; n = n->next)
        if (callback && callback(n->name, nullptr, NET_OBJ_GROUP, userData) != 1) return 0;
    return 1;
}

const char* NetGetUserGroups() {
    NetState& s = S();
    if (!s.groupText[0]) {
        char user[kNetIdentitySize];
        CopyText(user, sizeof user, NetGetUserId());
        int count = 0;
        NetEnumUserGroups(user, AppendGroupText, &count);
    }
    return s.groupText;
}

// ---- Public functions over the table ------------------------------------------------

int16_t NetCheckAccess(const char* path, int16_t mode) {
    NetState& s = S();
    if (s.ops.CheckAccess) return s.ops.CheckAccess(path, mode);
    if (!path) return 0;
    constexpr size_t kMaxPath = 128;
    if (::strnlen(path, kMaxPath + 1) > kMaxPath) return 0;  // a path cut short would name another file
    char copy[kMaxPath + 1];
    CopyText(copy, sizeof copy, path);
    if (!dos::FileExists(copy)) return 0;
    if (mode & 2) {
        if (dos::IsReadOnly(copy)) return 0;
        if (!dos::OpensForWriting(copy)) return 0;
    }
    return 1;
}

int16_t NetGetVolumeInfo(const char* path, VolumeInfo* out) {
    auto slot = S().ops.GetVolumeInfo;
    return slot && slot(path, out) == 1 ? 1 : 0;
}

int16_t NetEnumObjects(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                       void* userData) {
    auto slot = S().ops.EnumNetObjects;
    if (!slot || !scope) return 0;
    return slot(kind, options, scope, callback, userData) == 1 ? 1 : 0;
}

int16_t NetGetFileOwner(const char* path, char* owner) {
    auto slot = S().ops.GetFileOwner;
    return slot && slot(path, owner) == 1 ? 1 : 0;
}

int16_t NetVerifyPassword(const char* password) {
    auto slot = S().ops.VerifyPassword;
    return slot ? slot(password) : 0;
}

int16_t NetMapDrive(const char* device, const char* networkPath, const char* options) {
    auto slot = S().ops.MapDrive;
    return slot ? slot(device, networkPath, options) : 0;
}

int16_t NetGetDriveMapping(const char* device, char* out, int16_t size) {
    auto slot = S().ops.GetDriveMapping;
    return slot ? slot(device, out, size) : 0;
}

int16_t NetGetBroadcastMessage(const char* server, char* out, int16_t size) {
    auto slot = S().ops.GetBroadcastMessage;
    return slot ? slot(server, out, size) : 0;
}

int16_t NetSendMessage(const char* recipients, const char* text, const char* reserved) {
    auto slot = S().ops.SendNetMessage;
    return slot ? slot(text, recipients, reserved) : 0;
}

int16_t NetUnmapDrive(const char* device) {
    char mapping[258] = {};
    if (NetGetDriveMapping(device, mapping, int16_t(sizeof mapping)) != 1) return 0;
    auto slot = S().ops.UnmapDrive;
    return slot ? slot(device) : 0;
}

int16_t NetObjectExists(int16_t kind, const char* server, const char* name) {
    auto slot = S().ops.ObjectExists;
    return slot && slot(kind, server, name) == 1 ? 1 : 0;
}

int16_t NetServerLogin(const char* server, const char* user, const char* password) {
    auto slot = S().ops.ServerLogin;
    return slot ? slot(server, user, password) : 0;
}

int16_t NetServerLogout(const char* server) {
    auto slot = S().ops.ServerLogout;
    if (!slot) return 0;
    // The back-end gets an upper-cased copy; the caller's text stays as it is.
    std::string upper = server ? server : "";
    for (char& c : upper) c = UpperAscii(c);
    return slot(server ? upper.c_str() : nullptr);
}

int16_t NetListGroupMembers(const char* scope, int16_t filter, char* out, int16_t size) {
    auto slot = S().ops.ListGroupMembers;
    return slot ? slot(scope, filter, out, size) : 0;
}

int16_t NetInUserList(const char* list) {
    auto slot = S().ops.InUserList;
    return slot ? slot(list) : 1;
}

int16_t NetInGroupList(const char* list) {
    auto slot = S().ops.InGroupList;
    return slot ? slot(list) : 1;
}

int16_t NetInContextList(const char* list) {
    auto slot = S().ops.InContextList;
    return slot ? slot(list) : 0;
}
