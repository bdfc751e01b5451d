// NetWare client: the bindery of a connection's server, read from the LAN
// description, and who is logged in where, from the LAN's state.
#include <cctype>
#include <cstring>

#include "platform/net/nwclient.h"

using namespace lan::nw;

namespace {

// DOS-style name patterns: * any run of characters, ? one character, others
// without regard to case.
bool Matches(const char* pattern, const char* name) {
    for (; *pattern; ++pattern, ++name) {
        if (*pattern == '*') {
            for (const char* rest = name;; ++rest) {
                if (Matches(pattern + 1, rest)) return true;
                if (!*rest) return false;
            }
        }
        if (!*name) return false;
        if (*pattern != '?' &&
            std::toupper(static_cast<unsigned char>(*pattern)) != std::toupper(static_cast<unsigned char>(*name)))
            return false;
    }
    return *name == '\0';
}

// The server of a connection handle.
uint16_t ServerOf(const char* call, uint16_t conn, const lan::FileServer*& fs, State* state = nullptr) {
    const Client* c = nullptr;
    if (uint16_t e = Enter(call, c)) return e;
    std::shared_ptr<const State> s = Read();
    Target t;
    if (!s) return kNwFailure;
    if (uint16_t e = Resolve(*c, *s, conn, t)) return e;
    fs = t.server;
    if (state) *state = *s;
    return 0;
}

}  // namespace

uint16_t NwBinderyScanObjects(uint16_t conn, const char* pattern, uint16_t type, uint32_t* lastId, char* name,
                              uint16_t* objectType, uint8_t* hasProperties, uint8_t* flags, uint8_t* security) {
    const lan::FileServer* fs = nullptr;
    if (uint16_t e = ServerOf("NwBinderyScanObjects", conn, fs)) return e;
    if (!lastId || !pattern) return kNwInvalidParameter;
    size_t start = 0;
    if (*lastId != 0xFFFFFFFFu) {
        const lan::BinderyObject* last = fs->ObjectId(*lastId);
        if (!last) return kNwNoSuchObject;
        start = size_t(last - fs->objects.data()) + 1;
    }
    for (size_t i = start; i < fs->objects.size(); ++i) {
        const lan::BinderyObject& o = fs->objects[i];
        if (type != kNwAnyType && Swap(type) != o.type) continue;
        if (!Matches(pattern, o.name.c_str())) continue;
        *lastId = o.id;
        Put(name, kNwNameSize, o.name);
        if (objectType) *objectType = Swap(o.type);
        if (hasProperties) *hasProperties = (o.type == lan::kObjectUser || o.type == lan::kObjectGroup) ? 0xFF : 0;
        if (flags) *flags = 0;        // static
        if (security) *security = 0x31;
        return 0;
    }
    return kNwNoSuchObject;
}

uint16_t NwBinderyReadProperty(uint16_t conn, const char* object, uint16_t type, const char* property,
                               uint8_t segment, uint8_t data[128], uint8_t* more, uint8_t* propertyFlags) {
    const lan::FileServer* fs = nullptr;
    if (uint16_t e = ServerOf("NwBinderyReadProperty", conn, fs)) return e;
    const lan::BinderyObject* o = object ? fs->FindObject(object, Swap(type)) : nullptr;
    if (!o) return kNwNoSuchObject;
    const std::vector<uint32_t>* ids = nullptr;
    if (property && o->type == lan::kObjectUser && lan::SameName(property, "GROUPS_I'M_IN")) ids = &o->groups;
    if (property && o->type == lan::kObjectGroup && lan::SameName(property, "GROUP_MEMBERS")) ids = &o->members;
    if (!ids) return kNwNoSuchProperty;
    size_t first = size_t(segment - 1) * 32;
    if (segment == 0 || (segment > 1 && first >= ids->size())) return kNwNoSuchSegment;
    if (data) {
        std::memset(data, 0, 128);
        for (size_t k = 0; k < 32 && first + k < ids->size(); ++k) std::memcpy(data + 4 * k, &(*ids)[first + k], 4);
    }
    if (more) *more = first + 32 < ids->size() ? 0xFF : 0;
    if (propertyFlags) *propertyFlags = 0x02;  // a set property
    return 0;
}

uint16_t NwBinderyObjectName(uint16_t conn, uint32_t id, char* name, uint16_t* type) {
    const lan::FileServer* fs = nullptr;
    if (uint16_t e = ServerOf("NwBinderyObjectName", conn, fs)) return e;
    const lan::BinderyObject* o = fs->ObjectId(id);
    if (!o) return kNwNoSuchObject;
    Put(name, kNwNameSize, o->name);
    if (type) *type = Swap(o->type);
    return 0;
}

uint16_t NwBinderyObjectId(uint16_t conn, const char* name, uint16_t type, uint32_t* id) {
    const lan::FileServer* fs = nullptr;
    if (uint16_t e = ServerOf("NwBinderyObjectId", conn, fs)) return e;
    const lan::BinderyObject* o = name ? fs->FindObject(name, Swap(type)) : nullptr;
    if (!o) return kNwNoSuchObject;
    if (id) *id = o->id;
    return 0;
}

uint16_t NwObjectConnections(uint16_t conn, const char* name, uint16_t type, uint16_t* count, uint16_t* list,
                             uint16_t listSize) {
    const lan::FileServer* fs = nullptr;
    State s;
    if (uint16_t e = ServerOf("NwObjectConnections", conn, fs, &s)) return e;
    const lan::BinderyObject* o = name ? fs->FindObject(name, Swap(type)) : nullptr;
    if (!o) return kNwNoSuchObject;
    uint16_t n = 0;
    auto conns = s.servers.find(Key(fs->name));
    if (conns != s.servers.end())
        for (const auto& [number, connection] : conns->second)
            if (connection.object == o->id && n < listSize) {
                if (list) list[n] = uint16_t(number);
                ++n;
            }
    if (count) *count = n;
    return 0;
}

uint16_t NwCheckBinderyPassword(uint16_t conn, const char* name, uint16_t type, const char* password) {
    const lan::FileServer* fs = nullptr;
    if (uint16_t e = ServerOf("NwCheckBinderyPassword", conn, fs)) return e;
    const lan::BinderyObject* o = name ? fs->FindObject(name, Swap(type)) : nullptr;
    if (!o) return kNwNoSuchObject;
    return PasswordMatches(*o, password) ? 0 : kNwFailure;
}

uint16_t NwVolumeNameOf(uint16_t conn, uint16_t number, char* name) {
    const lan::FileServer* fs = nullptr;
    if (uint16_t e = ServerOf("NwVolumeNameOf", conn, fs)) return e;
    int highest = -1;
    for (const lan::Volume& v : fs->volumes)
        if (v.number > highest) highest = v.number;
    if (int(number) > highest) return kNwFailure;
    const lan::Volume* v = fs->VolumeNumber(number);
    Put(name, kNwVolumeNameSize, v ? v->name : "");
    return 0;
}
