// The VINES back-end's StreetTalk objects: a user's group, enumerations of
// servers, organizations, volumes, groups and users, whether a name exists,
// and the members of a group.
#include <cstring>
#include <string>

#include "netlib/env.h"
#include "netlib/vines/internal.h"
#include "netlib/vines/vines.h"

namespace vines {
namespace {

bool Given(const char* text) { return text && *text; }

// An enumeration's pattern, name class, mode and selection block for a kind.
struct Request {
    std::string pattern;
    uint16_t nameClass = 0, mode = 0;
    uint16_t selection[7] = {};
};

Request RequestFor(int16_t kind, const ObjectScope& scope) {
    Request r;
    switch (kind) {
    case NET_OBJ_SERVER:
    case NET_OBJ_VOLUME:
        r.pattern = "*@*@*";
        r.nameClass = kVinesItems;
        r.mode = 2;
        r.selection[1] = 1;
        r.selection[2] = kind == NET_OBJ_SERVER ? 1 : 2;
        break;
    case NET_OBJ_GROUP:
        r.pattern = std::string("*@") + scope.server;
        r.nameClass = kVinesGroups;
        break;
    case NET_OBJ_USER:
        r.pattern = Given(scope.group) ? std::string("*@") + scope.group + "@" + scope.server
                                       : std::string("*@*@") + scope.server;
        r.nameClass = kVinesItems;
        r.mode = 1;
        break;
    default:  // NET_OBJ_ORGANIZATION
        r.pattern = "*";
        r.nameClass = kVinesOrganizations;
        break;
    }
    return r;
}

}  // namespace

bool VinesScopeValid(int16_t kind, int16_t options, const ObjectScope* scope) {
    switch (kind) {
    case NET_OBJ_SERVER:
    case NET_OBJ_ORGANIZATION:
    case NET_OBJ_VOLUME:
        return options == 0;
    case NET_OBJ_GROUP:
        return options == 0 && scope && Given(scope->server) && (!scope->user || *scope->user);
    case NET_OBJ_USER:
        return (options == 0 || options == NET_OPT_LOGGED_IN) && scope && Given(scope->server) &&
               (!scope->group || *scope->group);
    default:
        return false;
    }
}

int16_t VinesEnumUserGroups(const char*, const char* user, NetObjectCallback callback, void* userData) {
    OwnSession session;
    if (!session.opened) return 0;
    char name[kVinesNameSize] = {};
    uint16_t length = sizeof name;
    if (VinesResolveItemName(&session.record, user, name, &length) != 0) return 0;
    char* group = std::strchr(name, '@');
    if (!group) return 0;
    ++group;
    if (char* end = std::strchr(group, '@')) *end = '\0';
    if (callback) callback(group, nullptr, NET_OBJ_GROUP, userData);
    return 1;
}

int16_t VinesLoggedIn(const char* name) {
    VinesLoginList list{};
    return VinesListLogins(nullptr, nullptr, name, &list) == 0 && list.count != 0 ? 1 : 0;
}

int16_t VinesEnumNetObjects(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                            void* userData) {
    if (!VinesScopeValid(kind, options, scope)) return 0;
    if (kind == NET_OBJ_GROUP && scope->user) return VinesEnumUserGroups(nullptr, scope->user, callback, userData);
    static const ObjectScope kNone{};
    Request r = RequestFor(kind, scope ? *scope : kNone);
    OwnSession session;
    if (!session.opened) return 0;
    int reported = 0;
    VinesEnumByPattern(&session.record, r.pattern.c_str(), r.nameClass, r.mode, r.selection, [&](const char* name) {
        if (kind == NET_OBJ_USER && options == NET_OPT_LOGGED_IN && !VinesLoggedIn(name)) return true;
        if (callback) callback(name, nullptr, kind, userData);
        ++reported;
        return true;
    });
    return reported ? 1 : 0;
}

int16_t VinesObjectExists(int16_t kind, const char*, const char* name) {
    OwnSession session;
    if (!session.opened) return 0;
    char canonical[kVinesNameSize];
    uint16_t length = sizeof canonical;
    if (kind == NET_OBJ_GROUP) return VinesResolveGroupName(&session.record, name, canonical, &length) == 0 ? 1 : 0;
    VinesValue value{};
    uint8_t data[1024];
    uint16_t dataLength = sizeof data;
    return VinesReadAttribute(&session.record, 0, name, 0, &value, canonical, &length, data, &dataLength) == 0 ? 1 : 0;
}

bool VinesGroupNameValid(const char* group) {
    if (!group || group[0] == '@') return false;
    const char* at = std::strchr(group, '@');
    return at && !std::strchr(at + 1, '@');
}

int16_t VinesListGroupMembers(const char* group, int16_t filter, char* out, int16_t size) {
    if (!VinesGroupNameValid(group) || !out || size <= 0) return 0;
    out[0] = '\0';
    OwnSession session;
    if (!session.opened) return 0;
    const std::string pattern = std::string("*@") + group;
    size_t used = 0;
    int written = 0;
    bool whole = VinesEnumByPattern(&session.record, pattern.c_str(), kVinesItems, 1, nullptr, [&](const char* name) {
        if (filter == 1 && !VinesLoggedIn(name)) return true;
        if (filter == 2 && VinesLoggedIn(name)) return true;
        // VinesAppendMember: the item part and its NUL, while the text stays below size.
        const char* at = std::strchr(name, '@');
        if (!at) return false;
        size_t n = size_t(at - name);
        if (used + n + 1 >= size_t(size)) return false;
        std::memcpy(out + used, name, n);
        used += n;
        out[used++] = '\0';
        out[used] = '\0';  // the list ends in an empty name
        ++written;
        return true;
    });
    return whole && written ? 1 : 0;
}

}  // namespace vines
