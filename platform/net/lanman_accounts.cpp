// LAN Manager client: the domain's servers, groups, users and logons, read
// from the LAN description and (the logons) the LAN's state.
#include <cstring>

#include "platform/net/lmclient.h"

using namespace lan::lm;

namespace {

// The start of a call on the accounts of a server.
int16_t Accounts(const char* call, const char* server, int16_t level, const Client*& c) {
    if (int16_t e = Enter(call, c)) return e;
    const lan::LanManServer* s = nullptr;
    if (int16_t e = ServerOf(*c, server, s)) return e;
    return level == 0 ? 0 : kLanManInvalidLevel;
}

// One entry of entrySize bytes for a name, or kLanManBufferTooSmall.
int16_t PutOne(const std::string& name, size_t entrySize, void* buffer, uint16_t size, uint16_t* needed) {
    if (needed) *needed = uint16_t(entrySize);
    if (size < entrySize) return kLanManBufferTooSmall;
    uint16_t read = 0, total = 0;
    return PutNames({name}, entrySize, buffer, size, &read, &total);
}

}  // namespace

int16_t LanManGetUserGroups(const char* server, const char* user, int16_t level, void* buffer, uint16_t size,
                            uint16_t* read, uint16_t* total) {
    const Client* c = nullptr;
    if (int16_t e = Accounts("LanManGetUserGroups", server, level, c)) return e;
    const lan::LanManUser* u = user ? c->domain->FindUser(user) : nullptr;
    if (!u) return kLanManUserNotFound;
    return PutNames(u->groups, sizeof(LanManGroupInfo0), buffer, size, read, total);
}

int16_t LanManEnumServers(const char* server, int16_t level, void* buffer, uint16_t size, uint16_t* read,
                          uint16_t* total, uint32_t serverType, const char* domain) {
    const Client* c = nullptr;
    if (int16_t e = Enter("LanManEnumServers", c)) return e;
    if (server) {
        const lan::LanManServer* s = nullptr;
        if (int16_t e = ServerOf(*c, server, s)) return e;
    }
    if (level != 0) return kLanManInvalidLevel;
    std::vector<std::string> names;
    bool ours = c->domain && (!domain || !*domain || lan::SameName(domain, c->domain->name));
    if (ours && (serverType & kLanManServerType))
        for (const lan::LanManServer& s : c->domain->servers) names.push_back(s.name);
    return PutNames(names, sizeof(LanManServerInfo0), buffer, size, read, total);
}

int16_t LanManEnumGroups(const char* server, int16_t level, void* buffer, uint16_t size, uint16_t* read,
                         uint16_t* total) {
    const Client* c = nullptr;
    if (int16_t e = Accounts("LanManEnumGroups", server, level, c)) return e;
    std::vector<std::string> names;
    for (const lan::LanManGroup& g : c->domain->groups) names.push_back(g.name);
    return PutNames(names, sizeof(LanManGroupInfo0), buffer, size, read, total);
}

int16_t LanManGetGroupUsers(const char* server, const char* group, int16_t level, void* buffer, uint16_t size,
                            uint16_t* read, uint16_t* total) {
    const Client* c = nullptr;
    if (int16_t e = Accounts("LanManGetGroupUsers", server, level, c)) return e;
    const lan::LanManGroup* g = group ? c->domain->FindGroup(group) : nullptr;
    if (!g) return kLanManGroupNotFound;
    std::vector<std::string> names;
    for (const lan::LanManUser* u : c->domain->Members(g->name)) names.push_back(u->name);
    return PutNames(names, sizeof(LanManUserInfo0), buffer, size, read, total);
}

int16_t LanManEnumUsers(const char* server, int16_t level, void* buffer, uint16_t size, uint16_t* read,
                        uint16_t* total) {
    const Client* c = nullptr;
    if (int16_t e = Accounts("LanManEnumUsers", server, level, c)) return e;
    std::vector<std::string> names;
    for (const lan::LanManUser& u : c->domain->users) names.push_back(u.name);
    return PutNames(names, sizeof(LanManUserInfo0), buffer, size, read, total);
}

int16_t LanManEnumLogons(const char* server, int16_t level, void* buffer, uint16_t size, uint16_t* read,
                         uint16_t* total) {
    const Client* c = nullptr;
    if (int16_t e = Accounts("LanManEnumLogons", server, level, c)) return e;
    State s;
    if (!Read(*c, s)) return kLanManInternalError;
    return PutNames(LoggedOn(s), sizeof(LanManLogonInfo0), buffer, size, read, total);
}

int16_t LanManGetServerInfo(const char* server, int16_t level, void* buffer, uint16_t size, uint16_t* needed) {
    const Client* c = nullptr;
    if (int16_t e = Accounts("LanManGetServerInfo", server, level, c)) return e;
    const lan::LanManServer* s = nullptr;
    ServerOf(*c, server, s);
    return PutOne(s->name, sizeof(LanManServerInfo0), buffer, size, needed);
}

int16_t LanManGetGroupInfo(const char* server, const char* group, int16_t level, void* buffer, uint16_t size,
                           uint16_t* needed) {
    const Client* c = nullptr;
    if (int16_t e = Accounts("LanManGetGroupInfo", server, level, c)) return e;
    const lan::LanManGroup* g = group ? c->domain->FindGroup(group) : nullptr;
    if (!g) return kLanManGroupNotFound;
    if (g->special) return kLanManSpecialGroup;
    return PutOne(g->name, sizeof(LanManGroupInfo0), buffer, size, needed);
}

int16_t LanManGetUserInfo(const char* server, const char* user, int16_t level, void* buffer, uint16_t size,
                          uint16_t* needed) {
    const Client* c = nullptr;
    if (int16_t e = Accounts("LanManGetUserInfo", server, level, c)) return e;
    const lan::LanManUser* u = user ? c->domain->FindUser(user) : nullptr;
    if (!u) return kLanManUserNotFound;
    return PutOne(u->name, sizeof(LanManUserInfo0), buffer, size, needed);
}
