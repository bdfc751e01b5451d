// The LAN Manager client's start, its state document and the look-ups the
// calls share.
//
// The "lanman" state document:
//   {"logons": [{"computer": "WS1", "user": "JOE", "server": "SRV1"}, ...],
//    "queues": {"ANN": [{"from": "WS1", "text": "..."}, ...]}}
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/net/lmclient.h"

namespace lan::lm {
namespace {

using nlohmann::json;

constexpr int16_t kUnchanged = -1;  // a change that leaves the state as it is: not written

struct Process {
    bool started = false;
    std::string key;  // what the client was started for
    Client client;
};

Process& P() {
    static Process p;
    return p;
}

void Say(const std::string& line) { std::fprintf(stderr, "kuv: %s\n", line.c_str()); }

std::string ProfileFault(const std::string& what) { return "workstation profile " + ws::ProfilePath() + ": " + what; }

bool Decode(const json& doc, State& out) {
    try {
        State s;
        if (auto l = doc.find("logons"); l != doc.end())
            for (const json& e : *l)
                s.logons.push_back({e.at("computer").get<std::string>(), e.at("user").get<std::string>(),
                                    e.value("server", "")});
        if (auto q = doc.find("queues"); q != doc.end())
            for (auto it = q->begin(); it != q->end(); ++it)
                for (const json& m : *it)
                    s.queues[it.key()].push_back({m.value("from", ""), m.at("text").get<std::string>()});
        out = std::move(s);
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

json Encode(const State& s) {
    json logons = json::array();
    for (const Logon& l : s.logons) logons.push_back({{"computer", l.computer}, {"user", l.user}, {"server", l.server}});
    json queues = json::object();
    for (const auto& [name, list] : s.queues) {
        if (list.empty()) continue;
        json q = json::array();
        for (const Message& m : list) q.push_back({{"from", m.from}, {"text", m.text}});
        queues[name] = q;
    }
    return {{"logons", logons}, {"queues", queues}};
}

int16_t ChangeWith(const Client& c, const std::function<int16_t(State&)>& change, std::string* error) {
    if (!c.lan) return kLanManInternalError;
    int16_t code = kLanManInternalError;
    bool ok = UpdateState(
        *c.lan, "lanman",
        [&](json& doc) {
            State s;
            if (!Decode(doc, s)) {
                if (error)
                    *error = "LAN state " + c.lan->stateDir +
                             "/lanman.json: is not a state document (remove it to start the LAN afresh)";
                return false;
            }
            code = change(s);
            if (code != 0) return false;
            doc = Encode(s);
            return true;
        },
        error);
    return ok ? code : kLanManInternalError;
}

// Records the workstation's logon (or, with nobody logged on, removes it).
void RecordLogon(const Client& c, const std::string& user) {
    const ws::LanManWorkstation& w = c.workstation;
    std::string error;
    int16_t code = ChangeWith(
        c,
        [&](State& s) -> int16_t {
            auto it = s.logons.begin();
            while (it != s.logons.end() && !SameName(it->computer, w.computer)) ++it;
            if (user.empty()) {
                if (it == s.logons.end()) return kUnchanged;
                s.logons.erase(it);
                return 0;
            }
            if (it != s.logons.end() && it->user == user && it->server == w.server) return kUnchanged;
            if (it != s.logons.end()) s.logons.erase(it);
            s.logons.push_back({w.computer, user, w.server});
            return 0;
        },
        &error);
    if (code != 0 && code != kUnchanged) Say(error.empty() ? "LAN state " + c.lan->stateDir + ": cannot be used" : error);
}

void Start(Process& p, const ws::LanManWorkstation& w, const std::string& key) {
    p = Process{};
    p.started = true;
    p.key = key;
    p.client.workstation = w;
    for (const std::string& line : w.problems) Say(ProfileFault(line));
    std::string error;
    p.client.lan = CurrentLan(&error);
    if (!p.client.lan) {
        if (!error.empty()) Say(error);
        return;
    }
    if (p.client.lan->lanman.present) p.client.domain = &p.client.lan->lanman;
    const LanManDomain* d = p.client.domain;
    if (!d) return;
    std::string user = w.user;
    if (!user.empty() && !d->FindUser(user)) {
        Say(ProfileFault("[lanman] user " + user + " is not a user of the LAN Manager domain " + d->name + " of " +
                         p.client.lan->path));
        user.clear();
    }
    if (!w.server.empty() && !d->FindServer(w.server))
        Say(ProfileFault("[lanman] server " + w.server + " is not a server of the LAN Manager domain " + d->name +
                         " of " + p.client.lan->path));
    if (w.computer.empty()) {
        if (!w.user.empty())
            Say(ProfileFault("[lanman] computer is missing: the workstation's logon needs its computer name"));
        return;
    }
    RecordLogon(p.client, user);
}

}  // namespace

std::string Upper(std::string s) {
    for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

int16_t Enter(const char* call, const Client*& c) {
    if (int32_t f = EnterCall(call)) return int16_t(f);
    ws::LanManWorkstation w = ws::ReadLanManWorkstation();
    if (!w.started) return kLanManNotStarted;
    std::string key = w.computer + "\n" + w.user + "\n" + w.server + "\n" + ws::LanDescriptionPath() + "\n" +
                      ws::LanStatePath();
    for (const std::string& line : w.problems) key += "\n" + line;
    Process& p = P();
    if (!p.started || p.key != key) {
        Start(p, w, key);
    } else {
        // What the start does not depend on (lanman_info), and the description
        // read again (a test's ForgetLan): followed without a word.
        p.client.workstation = w;
        p.client.lan = CurrentLan();
        p.client.domain = p.client.lan && p.client.lan->lanman.present ? &p.client.lan->lanman : nullptr;
    }
    c = &p.client;
    return 0;
}

int16_t ServerOf(const Client& c, const char* server, const LanManServer*& out) {
    if (!server) return kLanManServerNotStarted;
    if (server[0] != '\\' || server[1] != '\\') return kLanManInvalidComputer;
    const LanManServer* s = c.domain ? c.domain->FindServer(server + 2) : nullptr;
    if (!s) return kLanManNoSuchServer;
    out = s;
    return 0;
}

bool Read(const Client& c, State& out) {
    out = State{};
    if (!c.lan) return true;
    json doc;
    return ReadState(*c.lan, "lanman", doc) && Decode(doc, out);
}

int16_t Change(const Client& c, const std::function<int16_t(State&)>& change) { return ChangeWith(c, change, nullptr); }

std::vector<std::string> LoggedOn(const State& s) {
    std::vector<std::string> names;
    for (const Logon& l : s.logons) {
        bool seen = false;
        for (const std::string& n : names) seen = seen || SameName(n, l.user);
        if (!seen) names.push_back(l.user);
    }
    return names;
}

int16_t PutNames(const std::vector<std::string>& names, size_t entrySize, void* buffer, uint16_t size,
                 uint16_t* read, uint16_t* total) {
    if (!buffer && size) return kLanManInvalidParameter;
    size_t fit = size / entrySize;
    size_t n = names.size() < fit ? names.size() : fit;
    auto* out = static_cast<char*>(buffer);
    for (size_t i = 0; i < n; ++i) {
        char* entry = out + i * entrySize;
        std::memset(entry, 0, entrySize);
        std::memcpy(entry, names[i].data(), names[i].size() < entrySize - 1 ? names[i].size() : entrySize - 1);
    }
    if (read) *read = uint16_t(n);
    if (total) *total = uint16_t(names.size() < 0xFFFF ? names.size() : 0xFFFF);
    return n < names.size() ? kLanManMoreData : 0;
}

}  // namespace lan::lm

void LanManCountryInit() {
    const lan::lm::Client* c = nullptr;
    lan::lm::Enter("LanManCountryInit", c);
}
