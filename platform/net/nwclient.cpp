// The NetWare client's start-up, its state document and the look-ups the
// calls share.
#include <cctype>
#include <crypt.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/dos/dos.h"
#include "platform/net/ndsclient.h"
#include "platform/net/nwclient.h"

namespace lan::nw {
namespace {

using nlohmann::json;

struct ClientState {
    bool started = false;
    Client client;
};

ClientState& Process() {
    static ClientState s;
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string NodeText(const uint8_t node[6]) {
    char text[13];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", node[0], node[1], node[2], node[3], node[4], node[5]);
    return text;
}

State FromJson(const json& doc) {
    State s;
    if (auto servers = doc.find("servers"); servers != doc.end()) {
        for (auto it = servers->begin(); it != servers->end(); ++it) {
            auto& conns = s.servers[it.key()];
            for (auto c = it->begin(); c != it->end(); ++c) {
                Connection conn;
                conn.station = c->value("station", "");
                conn.object = c->value("object", uint32_t(0));
                conn.directory = c->value("directory", "");
                conn.loginTime = c->value("login", int64_t(0));
                if (auto m = c->find("messages"); m != c->end())
                    for (const json& text : *m) conn.messages.push_back(text.get<std::string>());
                if (auto h = c->find("handles"); h != c->end())
                    for (auto e = h->begin(); e != h->end(); ++e) conn.handles[std::stoi(e.key())] = e->get<std::string>();
                conns[std::stoi(c.key())] = conn;
            }
        }
    }
    if (auto stations = doc.find("stations"); stations != doc.end()) {
        for (auto it = stations->begin(); it != stations->end(); ++it) {
            Station st;
            st.boot = it->value("boot", "");
            st.primary = it->value("primary", 0);
            if (auto t = it->find("table"); t != it->end())
                for (auto e = t->begin(); e != t->end(); ++e)
                    st.table[std::stoi(e.key())] = StationConnection{e->value("server", ""), e->value("number", 0)};
            s.stations[it.key()] = st;
        }
    }
    return s;
}

json ToJson(const State& s) {
    json doc = json::object();
    json servers = json::object();
    for (const auto& [name, conns] : s.servers) {
        json list = json::object();
        for (const auto& [number, c] : conns) {
            json handles = json::object();
            for (const auto& [h, path] : c.handles) handles[std::to_string(h)] = path;
            list[std::to_string(number)] = {{"station", c.station}, {"object", c.object}, {"login", c.loginTime},
                                            {"messages", c.messages},  {"handles", handles}};
            if (!c.directory.empty()) list[std::to_string(number)]["directory"] = c.directory;
        }
        if (!list.empty()) servers[name] = list;
    }
    json stations = json::object();
    for (const auto& [node, st] : s.stations) {
        json table = json::object();
        for (const auto& [h, e] : st.table) table[std::to_string(h)] = {{"server", e.server}, {"number", e.number}};
        stations[node] = {{"boot", st.boot}, {"primary", st.primary}, {"table", table}};
    }
    doc["servers"] = servers;
    doc["stations"] = stations;
    return doc;
}

bool Decode(const json& doc, State& out) {
    try {
        out = FromJson(doc);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void Say(const std::string& line) { std::fprintf(stderr, "kuv: %s\n", line.c_str()); }

std::string ProfileFault(const std::string& what) {
    return "workstation profile " + ws::ProfilePath() + ": " + what;
}

// The start-up connection as the profile says it: a station whose profile
// says otherwise than at its last start starts anew.
std::string BootText(const Client& c) {
    std::string boot = c.section.server + "\n" + c.section.user + "\n" + std::to_string(c.section.connection);
    if (const DirObject* du = lan::nds::AuthenticatedUser(c)) boot += "\n" + c.lan->directory->Typed(*du);
    return boot;
}

// Drops every connection of the station, then gives it its start-up
// connection: the default server, at the profile's connection number or the
// lowest free one, with the user logged in (a bindery user, or the directory
// user with the bindery user it stands for there).
uint16_t Boot(State& s, const Client& c, const FileServer& fs, const BinderyObject* user, std::string& why) {
    for (auto& [server, conns] : s.servers)
        for (auto it = conns.begin(); it != conns.end();)
            it = it->second.station == c.station ? conns.erase(it) : std::next(it);
    Station st;
    st.boot = BootText(c);
    auto& conns = s.servers[Key(fs.name)];
    int number = c.section.connection;
    if (number) {
        if (number > fs.maxConnections) {
            why = ProfileFault("[netware] connection " + std::to_string(number) + " is beyond the " +
                               std::to_string(fs.maxConnections) + " connections of " + fs.name);
            return kNwNoNetwork;
        }
        if (conns.count(number)) {
            why = ProfileFault("[netware] connection " + std::to_string(number) + " of " + fs.name +
                               " is in use by station " + conns[number].station);
            return kNwNoNetwork;
        }
    } else {
        for (number = 1; number <= fs.maxConnections && conns.count(number); ++number) {
        }
        if (number > fs.maxConnections) {
            why = "server " + fs.name + " has no free connection for station " + c.station;
            return kNwNoNetwork;
        }
    }
    Connection conn;
    conn.station = c.station;
    const DirObject* directoryUser = lan::nds::AuthenticatedUser(c);
    if (directoryUser) {
        conn.directory = c.lan->directory->Typed(*directoryUser);
        user = c.lan->directory->BinderyUser(*directoryUser, fs);
    }
    if (user || directoryUser) {
        conn.object = user ? user->id : 0;
        conn.loginTime = int64_t(dos::Now());
    }
    conns[number] = conn;
    st.table[1] = StationConnection{fs.name, number};
    st.primary = 1;
    s.stations[c.station] = st;
    return 0;
}

}  // namespace

const Client* Started() { return Process().started ? &Process().client : nullptr; }

void Stop() { Process() = ClientState{}; }

uint16_t Enter(const char* call, const Client*& c) {
    if (int32_t f = lan::EnterCall(call)) return uint16_t(f);
    c = Started();
    return c ? 0 : kNwShellNotLoaded;
}

std::string Key(const std::string& serverName) { return Upper(serverName); }

std::shared_ptr<const State> Read() {
    const Client* c = Started();
    if (!c) return nullptr;
    // The document is decoded again only when its text is another than last time.
    static std::mutex lock;
    static uint64_t lastVersion = 0;
    static std::shared_ptr<const State> last;
    std::shared_ptr<const std::string> text;
    uint64_t version = 0;
    if (!ReadStateShared(*c->lan, "netware", text, version)) return nullptr;
    std::lock_guard<std::mutex> hold(lock);
    if (!last || version != lastVersion) {
        json doc = json::parse(*text, nullptr, false);
        auto decoded = std::make_shared<State>();
        if (doc.is_discarded() || !doc.is_object() || !Decode(doc, *decoded)) return nullptr;
        last = std::move(decoded);
        lastVersion = version;
    }
    return last;
}

bool Read(State& out) {
    std::shared_ptr<const State> s = Read();
    if (!s) return false;
    out = *s;
    return true;
}

uint16_t Change(const std::function<uint16_t(State&)>& change) {
    const Client* c = Started();
    if (!c) return kNwShellNotLoaded;
    uint16_t code = kNwFailure;
    bool ok = UpdateState(*c->lan, "netware", [&](json& doc) {
        State s;
        if (!Decode(doc, s)) return false;
        code = change(s);
        if (code != 0) return false;
        doc = ToJson(s);
        return true;
    });
    return ok ? code : uint16_t(kNwFailure);
}

uint16_t Resolve(const Client& c, const State& s, uint16_t handle, Target& out) {
    auto st = s.stations.find(c.station);
    if (st == s.stations.end()) return kNwInvalidConnection;
    auto e = st->second.table.find(handle);
    if (e == st->second.table.end()) return kNwInvalidConnection;
    const FileServer* fs = c.lan->FindServer(e->second.server);
    if (!fs) return kNwInvalidConnection;
    auto conns = s.servers.find(Key(fs->name));
    if (conns == s.servers.end()) return kNwInvalidConnection;
    auto conn = conns->second.find(e->second.number);
    if (conn == conns->second.end() || conn->second.station != c.station) return kNwInvalidConnection;
    out = Target{fs, e->second.number, handle, &conn->second};
    return 0;
}

int HandleOf(const Client& c, const State& s, const std::string& server) {
    auto st = s.stations.find(c.station);
    if (st == s.stations.end()) return 0;
    for (const auto& [handle, e] : st->second.table) {
        Target t;
        if (SameName(e.server, server) && Resolve(c, s, uint16_t(handle), t) == 0) return handle;
    }
    return 0;
}

bool Normalise(const FileServer& fs, const std::string& volumePath, std::string& out) {
    auto colon = volumePath.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    const Volume* v = fs.FindVolume(volumePath.substr(0, colon));
    if (!v) return false;
    std::vector<std::string> dirs;
    std::string rest = volumePath.substr(colon + 1);
    std::string part;
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && rest[i] != '\\' && rest[i] != '/') {
            part += rest[i];
            continue;
        }
        if (part == "..") {
            if (!dirs.empty()) dirs.pop_back();
        } else if (!part.empty() && part != ".") {
            dirs.push_back(part);
        }
        part.clear();
    }
    out = v->name + ":";
    for (size_t i = 0; i < dirs.size(); ++i) out += (i ? "\\" : "") + dirs[i];
    return true;
}

namespace {

// The volume a volume-form path names, nullptr when none.
const Volume* VolumeOf(const FileServer& fs, const std::string& volumePath) {
    auto colon = volumePath.find(':');
    return colon == std::string::npos ? nullptr : fs.FindVolume(volumePath.substr(0, colon));
}

std::string BelowVolume(const std::string& volumePath) { return volumePath.substr(volumePath.find(':') + 1); }

}  // namespace

std::string HostOf(const FileServer& fs, const std::string& volumePath) {
    const Volume* v = VolumeOf(fs, volumePath);
    return v ? dos::HostPathBelow(v->directory, BelowVolume(volumePath)) : "";
}

dos::HostEntry HostEntryOf(const FileServer& fs, const std::string& volumePath) {
    const Volume* v = VolumeOf(fs, volumePath);
    return v ? dos::HostEntryBelow(v->directory, BelowVolume(volumePath)) : dos::HostEntry{};
}

void Put(char* out, size_t size, const std::string& text) {
    if (!out || !size) return;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

bool PasswordMatches(const BinderyObject& o, const char* password) {
    std::string upper = Upper(password ? password : "");
    if (o.password.empty()) return upper.empty();
    auto data = std::make_unique<crypt_data>();
    const char* out = ::crypt_rn(upper.c_str(), o.password.c_str(), data.get(), sizeof *data);
    return out && out[0] != '*' && o.password == out;
}

}  // namespace lan::nw

using namespace lan::nw;

uint16_t NwClientStartup() {
    if (int32_t f = lan::EnterCall("NwClientStartup")) return uint16_t(f);
    Stop();
    std::string error;
    const lan::Description* lanDesc = lan::CurrentLan(&error);
    if (!lanDesc) {
        Say(error.empty() ? ProfileFault("[network] lan names no LAN description, so no file server answers") : error);
        return kNwNoNetwork;
    }
    Client c;
    c.lan = lanDesc;
    c.section = ws::ReadNetWareSection();
    if (!c.section.problems.empty()) {
        Say(ProfileFault(c.section.problems.front()));
        return kNwNoNetwork;
    }
    if (!c.section.shell) {
        Say(ProfileFault("[netware] shell is not 1: no NetWare shell is loaded"));
        return kNwNoNetwork;
    }
    if (!c.section.hasNode) {
        Say(ProfileFault("[netware] node is missing: the station's node address (twelve hexadecimal digits) is needed"));
        return kNwNoNetwork;
    }
    c.station = NodeText(c.section.node);
    if (lanDesc->servers.empty()) {
        Say("LAN description " + lanDesc->path + ": it has no file server (\"servers\"), so no NetWare server answers");
        return kNwNoNetwork;
    }
    const lan::FileServer* fs =
        c.section.server.empty() ? &lanDesc->servers.front() : lanDesc->FindServer(c.section.server);
    if (!fs) {
        Say(ProfileFault("[netware] server " + c.section.server + " is not a file server of " + lanDesc->path));
        return kNwNoNetwork;
    }
    const lan::BinderyObject* user = nullptr;
    if (!c.section.user.empty()) {
        user = fs->FindObject(c.section.user, lan::kObjectUser);
        if (!user) {
            Say(ProfileFault("[netware] user " + c.section.user + " is not a user of server " + fs->name));
            return kNwNoNetwork;
        }
    }
    std::string why, stateError;
    if (!lan::nds::ReadProfile(c, why)) {
        Say(ProfileFault(why));
        return kNwNoNetwork;
    }
    ClientState& p = Process();
    p.client = c;
    p.started = true;
    const std::string boot = BootText(c);
    uint16_t code = 0;
    bool ok = lan::UpdateState(
        *lanDesc, "netware",
        [&](nlohmann::json& doc) {
            State s;
            if (!Decode(doc, s)) {
                why = "LAN state " + lanDesc->stateDir + "/netware.json: is not a state document (remove it to start the LAN afresh)";
                code = kNwNoNetwork;
                return false;
            }
            auto st = s.stations.find(c.station);
            if (st != s.stations.end() && st->second.boot == boot) return false;  // started before: as it is
            code = Boot(s, c, *fs, user, why);
            if (code) return false;
            doc = ToJson(s);
            return true;
        },
        &stateError);
    if (!ok || code) {
        Stop();
        Say(!ok ? stateError : why);
        return kNwNoNetwork;
    }
    return 0;
}
