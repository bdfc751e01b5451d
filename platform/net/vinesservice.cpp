// The services of the simulated VINES network: StreetTalk (class 15:
// sessions, resolving, enumerating and reading names, password checks, server
// names) and the message and login service (class 19: messages, the logins of
// a name). Each decodes the request's bytes as they travel and answers from
// the description's StreetTalk names and the "vines" state document.
//
// A reply is a data reply (word 2, the request's type, then its data), or an
// error reply (word 1, the type, the code; word 3 for a request that cannot
// be decoded).
#include <cctype>
#include <cstdint>
#include <crypt.h>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/dos/dos.h"
#include "platform/net/vineswire.h"
#include "platform/net/vinessoft.h"

namespace lan::vines {
namespace {

using nlohmann::json;

constexpr uint16_t kClassOrganization = 100, kClassGroup = 200, kClassItem = 300;
constexpr size_t kName = 63, kShort = 15;
constexpr size_t kBatch = 15;        // names of one enumeration reply (a type 5 list)
constexpr size_t kMaxLogins = 11;
constexpr size_t kMaxCandidates = 64;  // password readings tried when scrambled bytes are FFh
constexpr size_t kSessionsPerLogin = 16;
constexpr size_t kMessagesPerName = 50;

struct Answer {
    uint8_t kind = 2;
    uint16_t code = 0;
    Out data;
};

Answer Error(uint16_t code, uint8_t kind = 1) {
    Answer a;
    a.kind = kind;
    a.code = code;
    return a;
}

bool Same(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string Hex(const uint8_t id[4]) {
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", id[0], id[1], id[2], id[3]);
    return text;
}

// ISO 8859-1 bytes as UTF-8, for the state document.
std::string Utf8(const std::string& latin1) {
    std::string out;
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

uint16_t ClassOf(const StreetTalkEntry& e) {
    return e.item ? kClassItem : e.group ? kClassGroup : kClassOrganization;
}

size_t PartsOf(uint16_t nameClass) {
    return nameClass == kClassOrganization ? 1 : nameClass == kClassGroup ? 2 : 3;
}

// The login's user of a session (false when StreetTalk does not know it).
bool SessionUser(const Station& st, const uint8_t id[4], std::string& user) {
    json doc;
    if (!ReadState(*st.lan, "vines", doc)) return false;
    try {
        auto s = doc.find("sessions");
        if (s == doc.end() || !s->contains(Hex(id))) return false;
        std::string login = std::to_string((*s)[Hex(id)].value("login", uint32_t(0)));
        const json& logins = doc.at("logins");
        if (!logins.contains(login)) return false;
        user = logins[login].value("name", "");
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

// A name of the class (0: any) as StreetTalk knows it. Missing parts are the
// session user's group and organization first, then any that has the name.
bool Resolve(const VinesNetwork& net, const std::string& name, uint16_t nameClass, const std::string& user,
             StreetTalkEntry& out) {
    if (nameClass == 0)  // any: the name as written, else an item, else a group
        return net.Find(name, out) || Resolve(net, name, kClassItem, user, out) ||
               Resolve(net, name, kClassGroup, user, out);
    std::vector<std::string> p = StreetTalkParts(name);
    for (const std::string& part : p)
        if (part.empty()) return false;
    size_t want = PartsOf(nameClass);
    if (p.size() > want || p.size() > 3) return false;
    if (p.size() == want) return net.Find(name, out) && ClassOf(out) == nameClass;
    std::vector<std::string> u = StreetTalkParts(user);
    if (u.size() == 3) {
        std::string full = name;
        for (size_t i = 3 - (want - p.size()); i < 3; ++i) full += "@" + u[i];
        if (net.Find(full, out)) return true;
    }
    for (const StreetTalkOrganization& o : net.organizations) {
        if (want == 2) {
            for (const StreetTalkGroup& g : o.groups)
                if (Same(g.name, p[0])) return out = {&o, &g, nullptr}, true;
            continue;
        }
        for (const StreetTalkGroup& g : o.groups) {
            if (p.size() == 2 && !Same(g.name, p[1])) continue;
            for (const StreetTalkItem& i : g.items)
                if (Same(i.name, p[0])) return out = {&o, &g, &i}, true;
        }
    }
    return false;
}

bool Matches(const char* pattern, const char* text) {
    if (!*pattern) return !*text;
    if (*pattern == '*') return Matches(pattern + 1, text) || (*text && Matches(pattern, text + 1));
    if (!*text) return false;
    if (*pattern != '?' && std::toupper(static_cast<unsigned char>(*pattern)) != std::toupper(static_cast<unsigned char>(*text)))
        return false;
    return Matches(pattern + 1, text + 1);
}

// ---- StreetTalk requests -------------------------------------------------------------------

Answer Open(const Station& st, In& in) {
    uint8_t node[6];
    in.Raw(node, sizeof node);
    uint32_t id = in.Long(), key = in.Long();
    if (in.Bad() || !in.AtEnd()) return Error(kStBadRequest, 3);
    uint8_t session[4] = {};
    uint16_t code = ChangeState(*st.lan, [&](json& doc) -> uint16_t {
        json& logins = doc["logins"];
        std::string login = std::to_string(id);
        if (!id || !logins.is_object() || !logins.contains(login)) return kStNotLoggedIn;
        char station[13];
        std::snprintf(station, sizeof station, "%02X%02X%02X%02X%02X%02X", node[0], node[1], node[2], node[3], node[4],
                      node[5]);
        if (logins[login].value("key", uint32_t(0)) != key || logins[login].value("station", "") != station)
            return kStNotLoggedIn;
        json& sessions = doc["sessions"];
        if (!sessions.is_object()) sessions = json::object();
        // A login keeps its newest sessions; a program that held an older one
        // is told its session is unknown and opens another.
        std::string oldest;
        uint64_t oldestSeq = UINT64_MAX;
        size_t held = 0;
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            if (it->value("login", uint32_t(0)) != id) continue;
            ++held;
            uint64_t seq = it->value("seq", uint64_t(0));
            if (seq < oldestSeq) {
                oldestSeq = seq;
                oldest = it.key();
            }
        }
        if (held >= kSessionsPerLogin) sessions.erase(oldest);
        uint64_t seq = doc.value("nextSeq", uint64_t(1));
        doc["nextSeq"] = seq + 1;
        uint32_t n = TakeSessionId();
        for (int i = 0; i < 4; ++i) session[i] = uint8_t(n >> (24 - 8 * i));
        while (sessions.contains(Hex(session))) ++session[3];
        sessions[Hex(session)] = {{"login", id}, {"seq", seq}};
        return 0;
    });
    if (code) return Error(code);
    Count("streettalk session open");
    Answer a;
    a.data.Raw(session, 4);
    return a;
}

Answer Close(const Station& st, In& in) {
    uint8_t session[4];
    in.Raw(session, 4);
    if (in.Bad() || !in.AtEnd()) return Error(kStBadRequest, 3);
    uint16_t code = ChangeState(*st.lan, [&](json& doc) -> uint16_t {
        json& sessions = doc["sessions"];
        if (!sessions.is_object() || !sessions.erase(Hex(session))) return kStSessionUnknown;
        return 0;
    });
    if (code) return Error(code);
    Count("streettalk session close");
    return Answer{};
}

Answer ResolveName(const Station& st, In& in) {
    uint8_t session[4];
    in.Raw(session, 4);
    std::string name = in.Counted(kName);
    uint16_t nameClass = in.Word();
    if (in.Bad() || !in.AtEnd()) return Error(kStBadRequest, 3);
    std::string user;
    if (!SessionUser(st, session, user)) return Error(kStSessionUnknown);
    StreetTalkEntry e;
    if (!Resolve(st.lan->vines, name, nameClass, user, e)) return Error(kStNoSuchName);
    Answer a;
    a.data.Counted(e.FullName(), kName);
    return a;
}

Answer ReadAttribute(const Station& st, In& in) {
    uint8_t session[4];
    in.Raw(session, 4);
    uint16_t nameClass = in.Word();
    uint16_t attribute = in.Word();
    std::string name = in.Counted(kName);
    if (in.Bad() || !in.AtEnd()) return Error(kStBadRequest, 3);
    std::string user;
    if (!SessionUser(st, session, user)) return Error(kStSessionUnknown);
    StreetTalkEntry e;
    if (!Resolve(st.lan->vines, name, nameClass, user, e)) return Error(kStNoSuchName);
    Answer a;
    a.data.Counted(e.FullName(), kName);
    if (attribute == 0) {  // the name itself: type 4, its class and name
        a.data.Word(4);
        a.data.Word(ClassOf(e));
        a.data.Counted(e.FullName(), kName);
        return a;
    }
    if (!e.item) return Error(kStNoSuchAttribute);
    auto it = e.item->attributes.find(attribute);
    if (it == e.item->attributes.end()) return Error(kStNoSuchAttribute);
    a.data.Word(8);
    a.data.TextBlock(it->second);
    return a;
}

Answer Enumerate(const Station& st, In& in) {
    uint8_t session[4];
    in.Raw(session, 4);
    std::string pattern = in.Counted(kName);
    uint16_t nameClass = in.Word();
    uint16_t mode = in.Word();
    in.Word();  // the selection's first word
    uint16_t count = in.Word();
    std::vector<uint16_t> selection;
    for (uint16_t i = 0; i < count && !in.Bad(); ++i) selection.push_back(in.Word());
    uint16_t resume = in.Word();
    if (in.Bad() || !in.AtEnd()) return Error(kStBadRequest, 3);
    if (nameClass != kClassOrganization && nameClass != kClassGroup && nameClass != kClassItem)
        return Error(kStBadRequest, 3);
    if (mode != 0 && mode != 1 && mode != 2 && mode != 6) return Error(kStBadRequest, 3);
    std::string user;
    if (!SessionUser(st, session, user)) return Error(kStSessionUnknown);

    std::vector<std::string> p = StreetTalkParts(pattern);
    std::vector<std::string> names;
    auto take = [&](const StreetTalkEntry& e) {
        std::vector<std::string> n = StreetTalkParts(e.FullName());
        for (size_t i = 0; i < n.size(); ++i)
            if (!Matches(p[i].c_str(), n[i].c_str())) return;
        if (e.item && mode == 1 && e.item->itemClass != ItemClass::User) return;
        if (e.item && mode == 2) {
            bool chosen = false;
            for (uint16_t s : selection)
                chosen = chosen || (s == 1 && e.item->itemClass == ItemClass::Server) ||
                         (s == 2 && e.item->itemClass == ItemClass::FileService);
            if (!chosen) return;
        }
        names.push_back(e.FullName());
    };
    if (p.size() == PartsOf(nameClass)) {
        for (const StreetTalkOrganization& o : st.lan->vines.organizations) {
            if (nameClass == kClassOrganization) take({&o, nullptr, nullptr});
            for (const StreetTalkGroup& g : o.groups) {
                if (nameClass == kClassGroup) take({&o, &g, nullptr});
                if (nameClass == kClassItem)
                    for (const StreetTalkItem& i : g.items) take({&o, &g, &i});
            }
        }
    }
    if (resume >= names.size()) return Error(kStEndOfList);
    size_t end = resume + kBatch < names.size() ? resume + kBatch : names.size();
    Answer a;
    a.data.Word(uint16_t(end));
    a.data.Word(5);
    a.data.Word(uint16_t(end - resume));
    for (size_t i = resume; i < end; ++i) a.data.Counted(names[i], kName);
    return a;
}

// The password's readings: a scrambled FFh stands for a byte equal to the key
// byte or for one whose XOR with it is FFh; after the first zero every byte is
// zero.
std::vector<std::string> Readings(const uint8_t scrambled[15], const uint8_t key[16]) {
    std::vector<std::string> out{std::string()};
    std::vector<bool> ended{false};
    for (int i = 0; i < 15; ++i) {
        uint8_t choices[2];
        int n = 0;
        if (scrambled[i] == 0xFF) {
            choices[n++] = key[i];
            choices[n++] = uint8_t(key[i] ^ 0xFF);
        } else {
            choices[n++] = uint8_t(scrambled[i] ^ key[i]);
        }
        std::vector<std::string> next;
        std::vector<bool> nextEnded;
        for (size_t r = 0; r < out.size(); ++r)
            for (int c = 0; c < n; ++c) {
                if (ended[r] && choices[c] != 0) continue;
                next.push_back(ended[r] || choices[c] == 0 ? out[r] : out[r] + char(choices[c]));
                nextEnded.push_back(ended[r] || choices[c] == 0);
                if (next.size() > kMaxCandidates) return {};
            }
        out = next;
        ended = nextEnded;
    }
    return out;
}

bool PasswordIs(const StreetTalkItem& user, const std::string& password) {
    if (user.password.empty()) return password.empty();
    auto data = std::make_unique<crypt_data>();
    const char* h = ::crypt_rn(password.c_str(), user.password.c_str(), data.get(), sizeof *data);
    return h && user.password == h;
}

Answer VerifyPassword(const Station& st, In& in) {
    uint8_t session[4];
    in.Raw(session, 4);
    std::string name = in.Counted(kName);
    uint16_t one = in.Word();
    uint16_t length = in.Word();
    uint8_t scrambled[16] = {};
    if (length == 15) in.Raw(scrambled, 16);  // 15 bytes and the pad byte
    if (in.Bad() || !in.AtEnd() || one != 1 || length != 15 || scrambled[15] != 0) return Error(kStBadRequest, 3);
    std::string user;
    if (!SessionUser(st, session, user)) return Error(kStSessionUnknown);
    StreetTalkEntry e;
    if (!Resolve(st.lan->vines, name, kClassItem, user, e) || e.item->itemClass != ItemClass::User)
        return Error(kStNoSuchName);
    uint8_t key[16];
    for (int i = 0; i < 16; ++i) key[i] = session[i % 4];
    bool right = false;
    for (const std::string& reading : Readings(scrambled, key)) right = right || PasswordIs(*e.item, reading);
    std::memset(scrambled, 0, sizeof scrambled);
    if (!right) return Error(kStWrongPassword);
    Answer a;
    a.data.Counted(e.item->name, kShort);
    a.data.Counted(st.server, kShort);
    return a;
}

Answer ServerName(const Station& st, In& in) {
    uint8_t session[4], address[kAddressSize];
    in.Raw(session, 4);
    in.Raw(address, kAddressSize);
    in.Counted(kShort);
    if (in.Bad() || !in.AtEnd()) return Error(kStBadRequest, 3);
    std::string user;
    if (!SessionUser(st, session, user)) return Error(kStSessionUnknown);
    const StreetTalkItem* server = st.lan->vines.ServerOfNetwork(AddressNetwork(address));
    if (!server) return Error(kStNoSuchName);
    Answer a;
    a.data.Raw(address, kAddressSize);
    a.data.Counted(server->name, kShort);
    return a;
}

// ---- The message and login service -------------------------------------------------------------

void Message(const Station& st, In& in) {
    std::string sender = in.Counted(kName);
    uint16_t count = in.Word();
    std::vector<std::string> recipients;
    for (uint16_t i = 0; i < count && !in.Bad(); ++i) recipients.push_back(in.Counted(kName));
    std::string text = in.TextBlock();
    if (in.Bad() || !in.AtEnd()) return;  // a message is never answered
    ChangeState(*st.lan, [&](json& doc) -> uint16_t {
        json& queues = doc["messages"];
        if (!queues.is_object()) queues = json::object();
        bool any = false;
        for (const std::string& r : recipients) {
            StreetTalkEntry e;
            if (StreetTalkParts(r).size() != 3 || !st.lan->vines.Find(r, e)) continue;
            json& queue = queues[e.FullName()];
            queue.push_back({{"from", Utf8(sender)}, {"text", Utf8(text)}});
            while (queue.size() > kMessagesPerName) queue.erase(queue.begin());  // the oldest go
            any = true;
        }
        return any ? 0 : 1;
    });
}

Answer Logins(const Station& st, In& in, bool withFlags) {
    std::string name = in.Counted(kName);
    if (in.Bad() || !in.AtEnd()) return Error(kStBadRequest, 3);
    StreetTalkEntry e;
    if (StreetTalkParts(name).size() != 3 || !st.lan->vines.Find(name, e)) return Error(kStNoSuchName);
    json doc;
    if (!ReadState(*st.lan, "vines", doc)) return Error(kStNoSuchName);
    struct Entry {
        uint32_t network;
        uint16_t subnet;
        uint32_t time;
    };
    std::vector<Entry> found;
    try {
        if (auto logins = doc.find("logins"); logins != doc.end())
            for (const json& l : *logins) {
                if (!Same(l.value("name", ""), e.FullName()) || found.size() >= kMaxLogins) continue;
                std::string station = l.value("station", "");
                if (station.size() != 12 || station.find_first_not_of("0123456789ABCDEF") != std::string::npos) continue;
                found.push_back({uint32_t(std::stoul(station.substr(0, 8), nullptr, 16)),
                                 uint16_t(std::stoul(station.substr(8), nullptr, 16)),
                                 uint32_t(l.value("time", int64_t(0)))});
            }
    } catch (const json::exception&) {
        return Error(kStNoSuchName);
    }
    Answer a;
    a.data.Word(uint16_t(found.size()));
    for (const Entry& f : found) {
        uint8_t address[kAddressSize];
        MakeAddress(address, f.network, f.subnet, 0);
        a.data.Word(1);
        a.data.Raw(address, kAddressSize);
        a.data.Long(f.time);
        if (withFlags) a.data.Word(1);
    }
    return a;
}

}  // namespace

bool Serve(const Station& st, uint16_t serviceClass, const uint8_t* request, size_t length,
           std::vector<uint8_t>& reply) {
    uint16_t type = length >= 12 ? uint16_t(request[10] << 8 | request[11]) : 0;
    Answer a;
    if (length < 12) {
        a = Error(kStBadRequest, 3);
    } else {
        In in(request + 12, length - 12);
        if (serviceClass == kClassStreetTalk) {
            switch (type) {
            case 0: a = ReadAttribute(st, in); break;
            case 6: a = Enumerate(st, in); break;
            case 12: a = VerifyPassword(st, in); break;
            case 14: a = Close(st, in); break;
            case 15: a = ResolveName(st, in); break;
            case 26: a = ServerName(st, in); break;
            case 28: a = Open(st, in); break;
            default: a = Error(kUnknownRequest); break;
            }
        } else {
            switch (type) {
            case 8: Message(st, in); return false;
            case 32: a = Logins(st, in, false); break;
            case 39: a = Logins(st, in, true); break;
            default: a = Error(kUnknownRequest); break;
            }
        }
    }
    Out out;
    out.Word(a.kind);
    out.Word(type);
    if (a.kind != 2) out.Word(a.code);
    else out.Raw(a.data.bytes.data(), a.data.bytes.size());
    reply = std::move(out.bytes);
    return true;
}

}  // namespace lan::vines
