// Directory objects listed to a callback: found by a search of the
// directory (with its filter built from an expression), read from a user's or
// a group's membership attributes, the servers the workstation is attached
// to, and the volumes of a server.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "netlib/env.h"
#include "netlib/netware/ndsinternal.h"
#include "platform/net/netware.h"

namespace nds {
namespace {

constexpr int16_t kOptAttachedOnly = 0x01;
constexpr int16_t kOptFirstComponent = 0x02;
constexpr int16_t kOptTyped = 0x04;
constexpr int16_t kOptAsReturned = 0x08;
constexpr int16_t kOptSubtree = 0x10;
constexpr int32_t kObjectsPerSearch = 100;

struct ClassKind {
    int16_t kind;
    const char* baseClass;
};
// In the order the search expression names them.
constexpr ClassKind kClasses[] = {
    {NET_OBJ_USER, "User"},          {NET_OBJ_GROUP, "Group"},         {NET_OBJ_ORGANIZATION, "Organization"},
    {NET_OBJ_ORG_UNIT, "Organizational Unit"}, {NET_OBJ_COUNTRY, "Country"}, {NET_OBJ_SERVER, "NCP Server"},
    {NET_OBJ_DIR_VOLUME, "Volume"},
};

int16_t FreeFilterValue(uint32_t, void* value) {
    std::free(value);
    return 0;
}

// Reports a name of the directory: canonicalized unless option 8, then
// formatted by the options.
void Report(const char* name, const char* baseClass, int16_t kind, int16_t options, NetObjectCallback callback,
            void* userData) {
    char canonical[kNdsNameSize] = {};
    const char* use = name;
    if (!(options & kOptAsReturned) && NWDSCanonicalizeName(NdsGetContext(), name, canonical) == 0) {
        canonical[sizeof canonical - 1] = '\0';
        use = canonical;
    }
    int16_t format = (options & kOptTyped) ? 0 : kNdsFormatTypeless;
    if (options & kOptFirstComponent) format |= kNdsFormatFirstOnly;
    std::string shown = FormatNdsName(use, format);
    if (callback) callback(shown.c_str(), baseClass, kind, userData);
}

// An object of the search being read: its name and the first value of its Object Class.
struct Found {
    char name[kNdsNameSize] = {};
    char baseClass[kNdsTextSize] = {};
};

void ReportFound(Found& o, int16_t options, NetObjectCallback callback, void* userData) {
    Report(o.name, o.baseClass, KindOfClass(o.baseClass), options, callback, userData);
    o.baseClass[0] = '\0';
}

// The values of one attribute of an object, reply by reply, reported with kind.
int16_t ListAttribute(const char* object, const char* attribute, int16_t kind, int16_t options,
                      NetObjectCallback callback, void* userData) {
    NdsContext ctx = NdsGetContext();
    DirBuffers b;
    if (int32_t e = NWDSAllocBuf(1024, &b.names)) return Failed("NWDSAllocBuf", e);
    if (int32_t e = NWDSAllocBuf(1024, &b.reply)) return Failed("NWDSAllocBuf", e);
    if (int32_t e = NWDSInitBuf(ctx, kNdsRead, b.names)) return Failed("NWDSInitBuf", e);
    if (int32_t e = NWDSPutAttrName(ctx, b.names, attribute)) return Failed("NWDSPutAttrName", e);
    int32_t iteration = kNdsIterationStart;
    do {
        if (int32_t e = NWDSRead(ctx, object, kNdsNamesAndValues, 0, b.names, &iteration, b.reply))
            return Failed("NWDSRead", e);
        uint32_t count = 0;
        if (int32_t e = NWDSGetAttrCount(ctx, b.reply, &count)) return Failed("NWDSGetAttrCount", e);
        int16_t read = ReadValues(ctx, b.reply, count, [&](const char* name, const char* value) {
            if (EqualNoCase(name, attribute)) Report(value, nullptr, kind, options, callback, userData);
        });
        if (!read) return 0;
    } while (iteration != kNdsIterationStart);
    return 1;
}

}  // namespace

int16_t KindOfClass(const char* baseClass) {
    for (const ClassKind& c : kClasses)
        if (baseClass && EqualNoCase(baseClass, c.baseClass)) return c.kind;
    return 0;
}

int16_t EnumNetObjects(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                       void* userData) {
    HeldContext held;
    if (!held.held) return 0;
    if (kind == NET_OBJ_VOLUME) kind = NET_OBJ_DIR_VOLUME;
    const bool server = scope && Given(scope->server), user = scope && Given(scope->user),
               group = scope && Given(scope->group);
    NdsContext ctx = NdsGetContext();
    uint32_t old = 0;
    if (int32_t e = NWDSGetContext(ctx, kNdsKeyFlags, &old)) return Failed("NWDSGetContext", e);
    uint32_t flags = (options & kOptTyped) ? (old & ~kNdsTypelessNames) : (old | kNdsTypelessNames);
    flags |= kNdsCanonicalizeNames;
    if (int32_t e = NWDSSetContext(ctx, kNdsKeyFlags, &flags)) return Failed("NWDSSetContext", e);
    int16_t result;
    if ((kind & NET_OBJ_GROUP) && user) result = NdsListGroupMembership(kind, options, scope, callback, userData);
    else if (((kind & NET_OBJ_USER) || kind == NET_OBJ_GROUP) && group)
        result = NdsListMembers(kind, options, scope, callback, userData);
    else if (kind == NET_OBJ_SERVER && (options & kOptAttachedOnly))
        result = NdsListAttachedServers(kind, options, scope, callback, userData);
    else if (kind == NET_OBJ_DIR_VOLUME && server) result = NdsListServerVolumes(kind, options, scope, callback, userData);
    else result = NdsSearchObjects(kind, options, scope, callback, userData);
    if (int32_t e = NWDSSetContext(ctx, kNdsKeyFlags, &old)) return Failed("NWDSSetContext", e);
    return result;
}

int16_t NdsSearchObjects(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                         void* userData) {
    NdsContext ctx = NdsGetContext();
    DirBuffers b;
    if (int32_t e = NWDSAllocBuf(1024, &b.reply)) return Failed("NWDSAllocBuf", e);
    if (int32_t e = NWDSAllocBuf(1024, &b.names)) return Failed("NWDSAllocBuf", e);
    if (int32_t e = NWDSAllocBuf(1024, &b.filter)) return Failed("NWDSAllocBuf", e);
    std::string expression;
    for (const ClassKind& c : kClasses)
        if (kind & c.kind) expression += (expression.empty() ? "" : "|") + std::string("Object Class=") + c.baseClass;
    NdsFilter* cursor = nullptr;
    if (int32_t e = NWDSAllocFilter(&cursor)) return Failed("NWDSAllocFilter", e);
    auto dropFilter = [&](int16_t result) {
        NwDsReleaseFilter(cursor, FreeFilterValue);
        return result;
    };
    if (!BuildNdsFilter(ctx, expression.c_str(), cursor)) return dropFilter(0);
    if (int32_t e = NWDSInitBuf(ctx, kNdsSearchFilter, b.filter)) return dropFilter(Failed("NWDSInitBuf", e));
    if (int32_t e = NWDSPutFilter(ctx, b.filter, cursor, FreeFilterValue)) return dropFilter(Failed("NWDSPutFilter", e));
    if (int32_t e = NWDSInitBuf(ctx, kNdsSearch, b.names)) return Failed("NWDSInitBuf", e);
    if (int32_t e = NWDSPutAttrName(ctx, b.names, "Object Class")) return Failed("NWDSPutAttrName", e);
    if (int32_t e = NWDSInitBuf(ctx, kNdsSearch, b.reply)) return Failed("NWDSInitBuf", e);
    const char* base = scope && Given(scope->base) ? scope->base : "";
    const int depth = (options & kOptSubtree) ? kNdsScopeSubtree : kNdsScopeOneLevel;

    Found pending;
    bool hasPending = false;
    int32_t iteration = kNdsIterationStart;
    bool last = false;
    while (!last) {
        int32_t searched = 0;
        if (int32_t e = NWDSSearch(ctx, base, depth, 1, b.filter, kNdsNamesAndValues, 0, b.names, &iteration,
                                   kObjectsPerSearch, &searched, b.reply))
            return Failed("NWDSSearch", e);
        last = iteration == kNdsIterationStart;
        uint32_t count = 0;
        if (int32_t e = NWDSGetObjectCount(ctx, b.reply, &count)) return Failed("NWDSGetObjectCount", e);
        if (last && count == 0 && hasPending) {
            ReportFound(pending, options, callback, userData);
            hasPending = false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            char name[kNdsNameSize] = {};
            uint32_t attributes = 0;
            NdsObjectInfo info{};
            if (int32_t e = NWDSGetObjectName(ctx, b.reply, name, &attributes, &info)) return Failed("NWDSGetObjectName", e);
            name[sizeof name - 1] = '\0';
            if (hasPending && !EqualNoCase(pending.name, name)) {
                ReportFound(pending, options, callback, userData);
                hasPending = false;
            }
            Found current;
            if (hasPending) current = pending;  // it continues from the reply before
            else CopyText(current.name, sizeof current.name, name);
            hasPending = false;
            int16_t read = ReadValues(ctx, b.reply, attributes, [&](const char* attribute, const char* value) {
                if (!current.baseClass[0] && EqualNoCase(attribute, "Object Class"))
                    CopyText(current.baseClass, sizeof current.baseClass, value);
            });
            if (!read) return 0;
            if (i + 1 < count || last) {
                ReportFound(current, options, callback, userData);
            } else {
                pending = current;  // the next reply may go on with it
                hasPending = true;
            }
        }
    }
    return 1;
}

int16_t NdsListGroupMembership(int16_t, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                               void* userData) {
    return ListAttribute(scope->user, "Group Membership", NET_OBJ_GROUP, options, callback, userData);
}

int16_t NdsListMembers(int16_t, int16_t options, const ObjectScope* scope, NetObjectCallback callback, void* userData) {
    return ListAttribute(scope->group, "Member", 0, options, callback, userData);
}

int16_t NdsListAttachedServers(int16_t, int16_t, const ObjectScope*, NetObjectCallback callback, void* userData) {
    uint16_t slots = 0;
    if (NwConnectionLimit(&slots)) return 0;
    auto* list = static_cast<uint16_t*>(std::calloc(slots ? slots : 1, sizeof(uint16_t)));
    if (!list) {
        NdsSetLastError("malloc", 0);
        return 0;
    }
    uint16_t count = 0;
    if (uint16_t e = NWGetConnectionList(0, list, slots, &count)) {
        NdsSetLastError("NWGetConnectionList", int32_t(e));
        std::free(list);
        return 0;
    }
    if (count > slots) count = slots;
    for (int i = int(count) - 1; i >= 0; --i) {
        char name[kNwNameSize] = {};
        if (NWGetFileServerInformation(list[i], name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr))
            continue;
        if (callback) callback(name, nullptr, NET_OBJ_SERVER, userData);
    }
    std::free(list);
    return 1;
}

int16_t NdsListServerVolumes(int16_t, int16_t, const ObjectScope* scope, NetObjectCallback callback, void* userData) {
    char server[kNwNameSize + 1];
    CopyText(server, sizeof server, scope->server);
    for (char* c = server; *c; ++c) *c = UpperAscii(*c);
    uint16_t conn = 0, volumes = 0;
    if (uint16_t e = NWGetConnectionHandle(server, 0, &conn, nullptr)) {
        NdsSetLastError("NWGetConnectionHandle", int32_t(e));
        return 0;
    }
    if (uint16_t e = NWGetFileServerInformation(conn, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                &volumes, nullptr, nullptr)) {
        NdsSetLastError("NWGetFileServerInformation", int32_t(e));
        return 0;
    }
    // Up to and including the count; an empty name is reported too.
    for (uint32_t number = 0; number <= volumes; ++number) {
        char name[kNwVolumeNameSize + 1] = {};
        if (NwVolumeNameOf(conn, uint16_t(number), name) == 0 && callback) callback(name, nullptr, NET_OBJ_SERVER, userData);
    }
    return 1;
}

int16_t BuildNdsFilter(NdsContext context, const char* expression, NdsFilter* cursor) {
    if (!expression || !*expression) return 1;
    char text[kNdsFilterTextMax + 1] = {};
    size_t length = 0;
    bool expectName = true;
    uint32_t syntax = 0;
    // Adds the pending text: an attribute name or its value, as expected.
    auto flush = [&]() -> bool {
        if (length == 0) return true;
        text[length] = '\0';
        length = 0;
        char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
        if (!copy) {
            NdsSetLastError("malloc", 0);
            return false;
        }
        std::strcpy(copy, text);
        uint16_t token = kNdsTokValue;
        if (expectName) {
            if (int32_t e = NWDSGetSyntaxID(context, copy, &syntax)) {
                std::free(copy);
                NdsRecordCall("NWDSGetSyntaxID", e);
                return false;
            }
            token = kNdsTokName;
        }
        if (int32_t e = NWDSAddFilterToken(cursor, token, copy, syntax)) {
            std::free(copy);
            NdsRecordCall("NWDSAddFilterToken", e);
            return false;
        }
        expectName = !expectName;
        return true;
    };
    auto add = [&](uint16_t token) -> bool {
        if (int32_t e = NWDSAddFilterToken(cursor, token, nullptr, 0)) {
            NdsRecordCall("NWDSAddFilterToken", e);
            return false;
        }
        return true;
    };
    for (const char* c = expression; *c; ++c) {
        uint16_t token;
        switch (*c) {
        case '&': token = kNdsTokAnd; break;
        case '(': token = kNdsTokLeftParen; break;
        case ')': token = kNdsTokRightParen; break;
        case '=': token = kNdsTokEquals; break;
        case '|': token = kNdsTokOr; break;
        default:
            if (length < kNdsFilterTextMax) text[length++] = *c;  // a longer text is cut
            continue;
        }
        if (!flush() || !add(token)) return 0;
    }
    return flush() && add(kNdsTokEnd) ? 1 : 0;
}

}  // namespace nds
