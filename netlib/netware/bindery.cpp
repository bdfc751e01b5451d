// The bindery back-end: objects, groups and the user of a NetWare server
// through its bindery.
#include <cstdio>

#include "netlib/lists.h"
#include "netlib/netware/internal.h"
#include "netlib/netware/netware.h"
#include "platform/net/netware.h"

namespace bindery {
namespace {

using netware::CopyCut;
using netware::Slot;

constexpr uint16_t kUser = 0x0100, kGroup = 0x0200, kFileServer = 0x0400;
constexpr uint32_t kScanStart = 0xFFFFFFFF;
constexpr const char* kGroupsImIn = "GROUPS_I'M_IN";
constexpr const char* kGroupMembers = "GROUP_MEMBERS";

bool Given(const char* text) { return text && *text; }

// The ids of a set property, segment by segment, until visit answers false;
// false when a segment read failed.
template <class Visit>
bool WalkSet(uint16_t conn, const char* object, uint16_t type, const char* property, Visit visit) {
    uint8_t more = 0xFF;
    for (unsigned segment = 1; more && segment <= 255; ++segment) {
        uint8_t data[128];
        uint8_t flags = 0;
        if (NwBinderyReadProperty(conn, object, type, property, uint8_t(segment), data, &more, &flags)) return false;
        for (int k = 0; k < 32; ++k) {
            uint32_t id;
            std::memcpy(&id, data + 4 * k, 4);
            if (id == 0) break;
            if (!visit(id)) return true;
        }
    }
    return true;
}

// Every object of a type in the server's bindery, until the scan call fails.
template <class Visit>
void ScanType(uint16_t conn, uint16_t type, Visit visit) {
    uint32_t last = kScanStart;
    char name[256];
    uint16_t got = 0;
    uint8_t hasProperties = 0, flags = 0, security = 0;
    while (NwBinderyScanObjects(conn, "*", type, &last, name, &got, &hasProperties, &flags, &security) == 0) visit(name);
}

int InnerEnumUserGroups(const char* server, const char* user, NetObjectCallback callback, void* userData) {
    uint16_t conn = 0, scope = 0;
    if (!server || NWGetConnectionHandle(server, 0, &conn, &scope)) return 1;
    bool read = WalkSet(conn, user, kUser, kGroupsImIn, [&](uint32_t id) {
        char name[256];
        if (BinderyNameOfId(conn, id, name, nullptr)) return true;  // an id without a name is skipped
        return !callback || callback(name, nullptr, NET_OBJ_GROUP, userData) != 0;
    });
    return read ? 0 : 1;
}

// The option filter of an enumeration.
bool Keep(int16_t kind, int16_t options, uint16_t conn, const char* name) {
    if (kind == NET_OBJ_SERVER && options == NET_OPT_ATTACHED) return ServerAttached(name) == 1;
    if (kind == NET_OBJ_USER && options == NET_OPT_LOGGED_IN) return ObjectLoggedIn(conn, name) == 1;
    return true;
}

bool RequestAllowed(int16_t kind, int16_t options, const ObjectScope* scope) {
    switch (kind) {
    case NET_OBJ_SERVER:
        return options == 0 || options == NET_OPT_ATTACHED;
    case NET_OBJ_GROUP:
        return options == 0 && Given(scope->server) && (!scope->user || *scope->user);
    case NET_OBJ_USER:
        return (options == 0 || options == NET_OPT_LOGGED_IN) && Given(scope->server) && (!scope->group || *scope->group);
    case NET_OBJ_VOLUME:
        return options == 0 && Given(scope->server);
    default:
        return false;
    }
}

int InnerEnumVolumes(const char* server, NetObjectCallback callback, void* userData) {
    uint16_t conn = 0, scope = 0, slots = 0;
    if (NWGetConnectionHandle(server, 0, &conn, &scope)) return 1;
    if (NWGetFileServerInformation(conn, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &slots, nullptr,
                                   nullptr))
        return 1;
    int reported = 0;
    for (uint16_t number = 0; number < slots; ++number) {
        char name[kNwVolumeNameSize + 1] = {};
        if (NwVolumeNameOf(conn, number, name)) break;  // beyond the last volume
        if (!name[0]) continue;                          // a number that holds no volume
        if (callback) callback(name, nullptr, NET_OBJ_VOLUME, userData);
        ++reported;
    }
    return reported ? 0 : 1;
}

int InnerEnumNetObjects(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                        void* userData) {
    if (!scope || !RequestAllowed(kind, options, scope)) return 1;
    if (kind == NET_OBJ_GROUP && scope->user) return InnerEnumUserGroups(scope->server, scope->user, callback, userData);
    if (kind == NET_OBJ_VOLUME) return InnerEnumVolumes(scope->server, callback, userData);
    uint16_t conn = 0, scopeOut = 0;
    if (kind == NET_OBJ_SERVER ? NWGetDefaultConnectionID(&conn) != 0
                               : NWGetConnectionHandle(scope->server, 0, &conn, &scopeOut) != 0)
        return 1;
    if (kind == NET_OBJ_USER && scope->group) {
        WalkSet(conn, scope->group, kGroup, kGroupMembers, [&](uint32_t id) {
            char name[256];
            if (BinderyNameOfId(conn, id, name, nullptr)) return true;
            if (!Keep(kind, options, conn, name)) return true;
            return !callback || callback(name, nullptr, NET_OBJ_USER, userData) != 0;
        });
        return 0;
    }
    const uint16_t type = kind == NET_OBJ_SERVER ? kFileServer : kind == NET_OBJ_GROUP ? kGroup : kUser;
    ScanType(conn, type, [&](const char* name) {
        if (Keep(kind, options, conn, name) && callback) callback(name, nullptr, kind, userData);
    });
    return 0;
}

// The object name logged in at the default connection.
int LoginName(char* name) {
    uint16_t conn = 0, number = 0, type = 0;
    uint32_t id = 0;
    uint8_t when[7];
    if (NWGetDefaultConnectionID(&conn) || NwConnectionNumber(conn, &number)) return 1;
    return NwConnectionInfo(conn, number, name, &type, &id, when) ? 1 : 0;
}

int InnerGetUserId(char* out, int16_t size) {
    char name[256] = {};
    if (LoginName(name) || !out || size <= 0) return 1;
    CopyCut(out, size_t(size), name);
    return 0;
}

int InnerGetUserShortName(char* out, int16_t size) {
    char name[256] = {};
    if (LoginName(name) || !out || size <= 0) return 1;
    const char* shortName = name;
    if (std::strncmp(name, "CN=", 3) == 0) {
        shortName = name + 3;
        if (char* dot = std::strchr(name + 3, '.')) *dot = '\0';
    }
    CopyCut(out, size_t(size), shortName);
    return 0;
}

int InnerVerifyPassword(const char* password) {
    char name[256] = {};
    uint16_t conn = 0;
    if (LoginName(name) || NWGetDefaultConnectionID(&conn)) return 1;
    // A copy in capitals: the caller's text stays as it is.
    char copy[128];
    if (!password || ::strnlen(password, sizeof copy) >= sizeof copy) return 1;
    CopyCut(copy, sizeof copy, password);
    netware::UpperInPlace(copy);
    return NwCheckBinderyPassword(conn, name, kUser, copy) ? 1 : 0;
}

int InnerObjectExists(int16_t kind, const char* server, const char* name) {
    uint16_t conn = 0, scope = 0;
    if (!server || NWGetConnectionHandle(server, 0, &conn, &scope)) return 1;
    if (kind == NET_OBJ_SERVER) return 0;
    uint16_t type = kind == NET_OBJ_GROUP ? kGroup : kind == NET_OBJ_USER ? kUser : 0;
    if (!type) return 1;
    uint32_t id = 0;
    return NwBinderyObjectId(conn, name, type, &id) ? 1 : 0;
}

int InnerListGroupMembers(const char* server, int16_t filter, char* out, int16_t size) {
    uint16_t conn = 0, scope = 0;
    if (!server || NWGetConnectionHandle(server, 0, &conn, &scope)) return 1;
    if (!out || size <= 0) return 1;
    out[0] = '\0';
    size_t used = 0;
    bool fitted = true;
    ScanType(conn, kUser, [&](const char* name) {
        if (!fitted) return;
        bool take = filter == 0 || (filter == 1 && ObjectLoggedIn(conn, name) == 1) ||
                    (filter == 2 && ObjectLoggedIn(conn, name) == 0);
        if (!take) return;
        size_t len = std::strlen(name);
        if (used + len + 1 >= size_t(size)) {
            fitted = false;  // the names before it stay, without the closing NUL
            return;
        }
        std::memcpy(out + used, name, len + 1);
        used += len + 1;
    });
    if (!fitted || used == 0) return 1;
    out[used] = '\0';  // one more NUL after the last name
    return 0;
}

}  // namespace

int16_t BinderyNameOfId(uint16_t conn, uint32_t id, char* name, uint16_t* type) {
    char got[256] = {};
    uint16_t t = 0;
    if (NwBinderyObjectName(conn, id, got, &t)) return 1;
    got[sizeof got - 1] = '\0';
    if (name) std::memcpy(name, got, sizeof got);
    if (type) *type = t;
    return 0;
}

int16_t ServerAttached(const char* server) {
    uint16_t conn = 0, scope = 0;
    return server && NWGetConnectionHandle(server, 0, &conn, &scope) == 0 ? 1 : 0;
}

int16_t ObjectLoggedIn(uint16_t conn, const char* user) {
    uint16_t count = 0, list[50];
    return NwObjectConnections(conn, user, kUser, &count, list, 50) == 0 && count > 0 ? 1 : 0;
}

int16_t EnumNetObjects(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                       void* userData) {
    return Slot(InnerEnumNetObjects(kind, options, scope, callback, userData));
}
int16_t EnumUserGroups(const char* server, const char* user, NetObjectCallback callback, void* userData) {
    return Slot(InnerEnumUserGroups(server, user, callback, userData));
}
int16_t VerifyPassword(const char* password) { return Slot(InnerVerifyPassword(password)); }
int16_t GetUserShortName(char* out, int16_t size) { return Slot(InnerGetUserShortName(out, size)); }
int16_t GetUserId(char* out, int16_t size) { return Slot(InnerGetUserId(out, size)); }
int16_t ObjectExists(int16_t kind, const char* server, const char* name) {
    return Slot(InnerObjectExists(kind, server, name));
}
int16_t ListGroupMembers(const char* server, int16_t filter, char* out, int16_t size) {
    return Slot(InnerListGroupMembers(server, filter, out, size));
}

void Fill(NetOps& ops) {
    ops.EnumNetObjects = EnumNetObjects;
    ops.EnumUserGroups = EnumUserGroups;
    ops.InGroupList = generic::InGroupList;
    ops.VerifyPassword = VerifyPassword;
    ops.InUserList = generic::InUserList;
    ops.GetBroadcastMessage = netware::GetBroadcastMessage;
    ops.GetUserShortName = GetUserShortName;
    ops.GetUserId = GetUserId;
    ops.SendNetMessage = SendNetMessage;
    ops.ObjectExists = ObjectExists;
    ops.ListGroupMembers = ListGroupMembers;
}

}  // namespace bindery
