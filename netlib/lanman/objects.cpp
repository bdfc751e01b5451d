// The LAN Manager back-end's enumerations of servers, groups, users and
// shares, object existence and the members list.
#include <cstring>

#include "netlib/lanman/internal.h"
#include "netlib/lanman/lanman.h"

namespace lanman {
namespace {

constexpr size_t kNameEntry = sizeof(LanManUserInfo0);  // users and groups
constexpr size_t kLogonEntry = sizeof(LanManLogonInfo0);
constexpr size_t kServerEntry = sizeof(LanManServerInfo0);
constexpr size_t kShareEntry = sizeof(LanManShareInfo1);

bool Given(const char* text) { return text && *text; }

bool RequestValid(int16_t kind, int16_t options, const ObjectScope& scope) {
    switch (kind) {
    case NET_OBJ_SERVER:
        return options == 0;
    case NET_OBJ_GROUP:
        return options == 0 && Given(scope.server) && (!scope.user || *scope.user);
    case NET_OBJ_USER:
        return (options == 0 || options == NET_OPT_LOGGED_IN) && Given(scope.server) && (!scope.group || *scope.group);
    case NET_OBJ_VOLUME:
        return options == 0 && Given(scope.server);
    default:
        return false;
    }
}

// Administrative shares are not reported: IPC$, ADMIN$ and a drive's X$.
bool Administrative(const char* name) {
    if (EqualNoCase(name, "IPC$") || EqualNoCase(name, "ADMIN$")) return true;
    const char c = name[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && name[1] == '$' && name[2] == '\0';
}

// Whether a name is among the entries of a logon list.
bool Among(const Enumeration& logons, const char* name) {
    char entry[32];
    for (uint16_t i = 0; i < logons.Count(); ++i)
        if (EqualNoCase(logons.Name(i, kLogonEntry - 1, entry), name)) return true;
    return false;
}

// The groups of a user, in order; false when the call failed or a callback stopped it.
bool UserGroups(const char* server, const char* user, NetObjectCallback callback, void* userData) {
    char srv[kServerNameSize];
    if (!ClientServerName(server, srv)) return false;
    Enumeration groups(kNameEntry);
    if (!groups.Run([&](void* b, uint16_t s, uint16_t* r, uint16_t* t) {
            return LanManGetUserGroups(srv, user, 0, b, s, r, t);
        }))
        return false;
    char name[32];
    for (uint16_t i = 0; i < groups.Count(); ++i)
        if (callback && callback(groups.Name(i, kNameEntry, name), nullptr, NET_OBJ_GROUP, userData) != 1) return false;
    return true;
}

// Reports the names of an enumeration from the last to the first, without
// looking at the answers; keep says which. The number reported.
template <class Keep>
int Report(const Enumeration& list, size_t width, int16_t kind, NetObjectCallback callback, void* userData, Keep keep) {
    int reported = 0;
    char name[32];
    for (uint16_t i = list.Count(); i-- > 0;) {
        list.Name(i, width, name);
        if (!keep(i, name)) continue;
        if (callback) callback(name, nullptr, kind, userData);
        ++reported;
    }
    return reported;
}

int16_t EnumServers(NetObjectCallback callback, void* userData) {
    Enumeration servers(kServerEntry);
    if (!servers.Run([](void* b, uint16_t s, uint16_t* r, uint16_t* t) {
            return LanManEnumServers(nullptr, 0, b, s, r, t, kLanManServerType, nullptr);
        }))
        return 0;
    return Report(servers, kServerEntry, NET_OBJ_SERVER, callback, userData, [](uint16_t, const char*) { return true; })
               ? 1
               : 0;
}

int16_t EnumGroups(const char* srv, NetObjectCallback callback, void* userData) {
    Enumeration groups(kNameEntry);
    if (!groups.Run([&](void* b, uint16_t s, uint16_t* r, uint16_t* t) { return LanManEnumGroups(srv, 0, b, s, r, t); }))
        return 0;
    return Report(groups, kNameEntry, NET_OBJ_GROUP, callback, userData, [](uint16_t, const char*) { return true; }) ? 1
                                                                                                                     : 0;
}

int16_t EnumUsers(const char* srv, const char* group, bool loggedOnOnly, NetObjectCallback callback, void* userData) {
    Enumeration users(kNameEntry);
    if (!users.Run([&](void* b, uint16_t s, uint16_t* r, uint16_t* t) {
            return group ? LanManGetGroupUsers(srv, group, 0, b, s, r, t) : LanManEnumUsers(srv, 0, b, s, r, t);
        }))
        return 0;
    Enumeration logons(kLogonEntry);
    if (loggedOnOnly &&
        !logons.Run([&](void* b, uint16_t s, uint16_t* r, uint16_t* t) { return LanManEnumLogons(srv, 0, b, s, r, t); }))
        return 0;
    return Report(users, kNameEntry, NET_OBJ_USER, callback, userData,
                  [&](uint16_t, const char* name) { return !loggedOnOnly || Among(logons, name); })
               ? 1
               : 0;
}

int16_t EnumShares(const char* srv, NetObjectCallback callback, void* userData) {
    Enumeration shares(kShareEntry);
    if (!shares.Run([&](void* b, uint16_t s, uint16_t* r, uint16_t* t) { return LanManEnumShares(srv, 1, b, s, r, t); }))
        return 0;
    return Report(shares, sizeof(LanManShareInfo1::name), NET_OBJ_VOLUME, callback, userData,
                  [&](uint16_t i, const char* name) {
                      LanManShareInfo1 entry;
                      std::memcpy(&entry, shares.Entry(i), sizeof entry);
                      return entry.type == kLanManShareDisk && !Administrative(name);
                  })
               ? 1
               : 0;
}

// The names of a members list, written one after another below size bytes.
struct MemberText {
    char* out;
    size_t size;
    size_t used = 0;

    // false when the name, with its NUL, does not stay below size.
    bool Put(const char* name) {
        size_t len = std::strlen(name);
        if (used + len + 1 >= size) return false;
        std::memcpy(out + used, name, len + 1);
        used += len + 1;
        out[used] = '\0';  // an empty name ends the list
        return true;
    }
};

}  // namespace

int16_t EnumUserGroups(const char* server, const char* user, NetObjectCallback callback, void* userData) {
    return UserGroups(server, user, callback, userData) ? 1 : 0;
}

int16_t EnumNetObjects(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                       void* userData) {
    if (!scope || !RequestValid(kind, options, *scope)) return 0;
    if (kind == NET_OBJ_SERVER) return EnumServers(callback, userData);
    if (kind == NET_OBJ_GROUP && scope->user) return UserGroups(scope->server, scope->user, callback, userData) ? 1 : 0;
    char srv[kServerNameSize];
    if (!ClientServerName(scope->server, srv)) return 0;
    switch (kind) {
    case NET_OBJ_GROUP: return EnumGroups(srv, callback, userData);
    case NET_OBJ_USER: return EnumUsers(srv, scope->group, options == NET_OPT_LOGGED_IN, callback, userData);
    default: return EnumShares(srv, callback, userData);
    }
}

int16_t ObjectExists(int16_t kind, const char* server, const char* name) {
    char srv[kServerNameSize];
    if (!ClientServerName(server, srv)) return 0;
    char buffer[64];
    uint16_t needed = 0;
    switch (kind) {
    case NET_OBJ_SERVER:
        return LanManGetServerInfo(srv, 0, buffer, sizeof buffer, &needed) == 0 ? 1 : 0;
    case NET_OBJ_GROUP: {
        int16_t status = LanManGetGroupInfo(srv, name, 0, buffer, sizeof buffer, &needed);
        return status == 0 || status == kLanManSpecialGroup ? 1 : 0;
    }
    case NET_OBJ_USER:
        return LanManGetUserInfo(srv, name, 0, buffer, sizeof buffer, &needed) == 0 ? 1 : 0;
    default:
        return 0;
    }
}

int16_t ListGroupMembers(const char* server, int16_t filter, char* out, int16_t size) {
    if (out && size > 0) out[0] = '\0';
    // Only the three filters are known: any other gives an empty result.
    if (filter < 0 || filter > 2 || !out || size <= 0) return 0;
    char srv[kServerNameSize];
    if (!ClientServerName(server, srv)) return 0;
    MemberText text{out, size_t(size)};
    char name[32];
    Enumeration logons(kLogonEntry);
    if (filter != 0 &&
        !logons.Run([&](void* b, uint16_t s, uint16_t* r, uint16_t* t) { return LanManEnumLogons(srv, 0, b, s, r, t); }))
        return 0;
    if (filter == 1) {
        for (uint16_t i = 0; i < logons.Count(); ++i)
            if (!text.Put(logons.Name(i, kLogonEntry - 1, name))) return 0;
        return 1;
    }
    Enumeration groups(kNameEntry);
    if (!groups.Run([&](void* b, uint16_t s, uint16_t* r, uint16_t* t) { return LanManEnumGroups(srv, 0, b, s, r, t); }))
        return 0;
    for (uint16_t g = 0; g < groups.Count(); ++g) {
        char group[32];
        groups.Name(g, kNameEntry, group);
        Enumeration members(kNameEntry);
        if (!members.Run([&](void* b, uint16_t s, uint16_t* r, uint16_t* t) {
                return LanManGetGroupUsers(srv, group, 0, b, s, r, t);
            }))
            return 0;
        for (uint16_t i = 0; i < members.Count(); ++i) {
            members.Name(i, kNameEntry, name);
            if (filter == 2 && Among(logons, name)) continue;
            if (!text.Put(name)) return 0;
        }
    }
    return 1;
}

}  // namespace lanman
