// NetWare client: connections, attaching, logging in and out, the servers'
// and the shell's figures.
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/net/ndsclient.h"
#include "platform/net/nwclient.h"

using namespace lan::nw;

uint16_t NWGetDefaultConnectionID(uint16_t* conn) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NWGetDefaultConnectionID", c)) return e;
    State s;
    if (!Read(s)) return kNwFailure;
    auto st = s.stations.find(c->station);
    if (st == s.stations.end()) return kNwInvalidConnection;
    Target t;
    // The primary connection; when it is gone, the first one left.
    int handle = Resolve(*c, s, uint16_t(st->second.primary), t) == 0 ? st->second.primary : 0;
    for (auto it = st->second.table.begin(); !handle && it != st->second.table.end(); ++it)
        if (Resolve(*c, s, uint16_t(it->first), t) == 0) handle = it->first;
    if (!handle) return kNwInvalidConnection;
    if (conn) *conn = uint16_t(handle);
    return 0;
}

uint16_t NWGetConnectionHandle(const char* server, uint16_t reserved, uint16_t* conn, uint16_t* scope) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NWGetConnectionHandle", c)) return e;
    State s;
    if (!server || !Read(s)) return kNwInvalidConnection;
    int handle = HandleOf(*c, s, server);
    if (!handle) return kNwInvalidConnection;
    if (conn) *conn = uint16_t(handle);
    if (scope) *scope = 0;
    return 0;
}

uint16_t NwConnectionNumber(uint16_t conn, uint16_t* number) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwConnectionNumber", c)) return e;
    State s;
    Target t;
    if (!Read(s)) return kNwFailure;
    if (uint16_t e = Resolve(*c, s, conn, t)) return e;
    if (number) *number = uint16_t(t.number);
    return 0;
}

uint16_t NwConnectionInfo(uint16_t conn, uint16_t number, char* name, uint16_t* type, uint32_t* id,
                          uint8_t loginTime[7]) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwConnectionInfo", c)) return e;
    State s;
    Target t;
    if (!Read(s)) return kNwFailure;
    if (uint16_t e = Resolve(*c, s, conn, t)) return e;
    if (number < 1 || number > t.server->maxConnections) return kNwInvalidParameter;
    const lan::BinderyObject* o = nullptr;
    std::string shown;  // a directory user without a bindery object there: the name the directory gives
    int64_t when = 0;
    auto conns = s.servers.find(Key(t.server->name));
    if (conns != s.servers.end()) {
        auto it = conns->second.find(number);
        if (it != conns->second.end() && it->second.object) {
            o = t.server->ObjectId(it->second.object);
            when = it->second.loginTime;
        } else if (it != conns->second.end() && !it->second.directory.empty()) {
            shown = lan::nds::ConnectionName(*c, *t.server, it->second.directory);
            when = it->second.loginTime;
        }
    }
    Put(name, kNwConnectionNameSize, o ? o->name : shown);
    if (type) *type = o || !shown.empty() ? (o ? Swap(o->type) : kNwUser) : 0;
    if (id) *id = o ? o->id : 0;
    if (loginTime) {
        std::memset(loginTime, 0, 7);
        if (o || !shown.empty()) {
            std::tm tm = dos::LocalTime(std::time_t(when));
            const int parts[7] = {tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
            for (int i = 0; i < 7; ++i) loginTime[i] = uint8_t(parts[i]);
        }
    }
    return 0;
}

uint16_t NwConnectionAddress(uint16_t conn, uint16_t number, uint8_t address[12]) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwConnectionAddress", c)) return e;
    State s;
    Target t;
    if (!Read(s)) return kNwFailure;
    if (uint16_t e = Resolve(*c, s, conn, t)) return e;
    auto conns = s.servers.find(Key(t.server->name));
    if (conns == s.servers.end()) return kNwFailure;
    auto it = conns->second.find(number);
    if (it == conns->second.end() || it->second.station.size() != 12) return kNwFailure;
    if (address) {
        std::memcpy(address, t.server->network, 4);
        for (int i = 0; i < 6; ++i) {
            char pair[3] = {it->second.station[2 * i], it->second.station[2 * i + 1], 0};
            address[4 + i] = uint8_t(std::strtoul(pair, nullptr, 16));
        }
        address[10] = 0x40;  // the shell's socket 4003h, high byte first
        address[11] = 0x03;
    }
    return 0;
}

uint16_t NwServerNameOfConnection(uint16_t conn, char* name) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwServerNameOfConnection", c)) return e;
    State s;
    Target t;
    if (!Read(s)) return kNwFailure;
    if (uint16_t e = Resolve(*c, s, conn, t)) return e;
    Put(name, kNwNameSize, t.server->name);
    return 0;
}

uint16_t NWGetFileServerInformation(uint16_t conn, char* serverName, uint8_t* major, uint8_t* minor,
                                    uint8_t* revision, uint16_t* maxConnections, uint16_t* peakConnections,
                                    uint16_t* connectionsInUse, uint16_t* volumes, uint8_t* sftLevel,
                                    uint8_t* ttsLevel) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NWGetFileServerInformation", c)) return e;
    State s;
    Target t;
    if (!Read(s)) return kNwFailure;
    if (uint16_t e = Resolve(*c, s, conn, t)) return e;
    const lan::FileServer& fs = *t.server;
    auto conns = s.servers.find(Key(fs.name));
    uint16_t inUse = conns == s.servers.end() ? 0 : uint16_t(conns->second.size());
    Put(serverName, kNwNameSize, fs.name);
    if (major) *major = uint8_t(fs.major);
    if (minor) *minor = uint8_t(fs.minor);
    if (revision) *revision = uint8_t(fs.revision);
    if (maxConnections) *maxConnections = uint16_t(fs.maxConnections);
    if (peakConnections) *peakConnections = inUse;
    if (connectionsInUse) *connectionsInUse = inUse;
    if (volumes) *volumes = uint16_t(fs.volumeSlots);
    if (sftLevel) *sftLevel = 0;
    if (ttsLevel) *ttsLevel = 0;
    return 0;
}

uint16_t NwShellVersion(uint8_t* major, uint8_t* minor, uint8_t* revision) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwShellVersion", c)) return e;
    if (major) *major = uint8_t(c->section.major);
    if (minor) *minor = uint8_t(c->section.minor);
    if (revision) *revision = c->section.revision;
    return 0;
}

uint16_t NWAttachToFileServer(const char* server, uint16_t scope, uint16_t* conn) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NWAttachToFileServer", c)) return e;
    const lan::FileServer* fs = server ? c->lan->FindServer(server) : nullptr;
    if (!fs) return kNwUnknownServer;
    int handle = 0;
    uint16_t code = Change([&](State& s) -> uint16_t {
        if (HandleOf(*c, s, fs->name)) return kNwAlreadyAttached;
        Station& st = s.stations[c->station];
        // Entries whose connection is gone are free again.
        for (auto it = st.table.begin(); it != st.table.end();) {
            Target t;
            it = Resolve(*c, s, uint16_t(it->first), t) == 0 ? std::next(it) : st.table.erase(it);
        }
        for (handle = 1; handle <= kStationConnections && st.table.count(handle); ++handle) {
        }
        if (handle > kStationConnections) return kNwNoConnectionSlots;
        auto& conns = s.servers[Key(fs->name)];
        int number = 1;
        while (number <= fs->maxConnections && conns.count(number)) ++number;
        if (number > fs->maxConnections) return kNwServerFull;
        Connection fresh;
        fresh.station = c->station;
        conns[number] = fresh;
        st.table[handle] = StationConnection{fs->name, number};
        if (!st.primary || !st.table.count(st.primary)) st.primary = handle;
        return 0;
    });
    if (code) return code;
    lan::Count("attach");
    if (conn) *conn = uint16_t(handle);
    return 0;
}

uint16_t NwLoginServer(uint16_t conn, const char* name, uint16_t type, const char* password) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwLoginServer", c)) return e;
    return Change([&](State& s) -> uint16_t {
        Target t;
        if (uint16_t e = Resolve(*c, s, conn, t)) return e;
        const lan::BinderyObject* o = name ? t.server->FindObject(name, Swap(type)) : nullptr;
        if (!o || !PasswordMatches(*o, password)) return kNwFailure;
        Connection& target = s.servers[Key(t.server->name)][t.number];
        target.object = o->id;
        target.directory.clear();
        target.loginTime = int64_t(dos::Now());
        return 0;
    });
}

uint16_t NwLogoutServer(uint16_t conn) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwLogoutServer", c)) return e;
    return Change([&](State& s) -> uint16_t {
        Target t;
        if (uint16_t e = Resolve(*c, s, conn, t)) return e;
        Connection& target = s.servers[Key(t.server->name)][t.number];
        target.object = 0;
        target.directory.clear();
        target.loginTime = 0;
        return 0;
    });
}

uint16_t NwDetachServer(uint16_t conn) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwDetachServer", c)) return e;
    uint16_t code = Change([&](State& s) -> uint16_t {
        Target t;
        if (uint16_t e = Resolve(*c, s, conn, t)) return e;
        s.servers[Key(t.server->name)].erase(t.number);
        s.stations[c->station].table.erase(conn);
        return 0;
    });
    if (code == 0) lan::Count("detach");
    return code;
}
