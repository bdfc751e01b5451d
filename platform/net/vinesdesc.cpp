// Reading and checking the VINES part of the LAN description: every fault
// gives one line that says where it is and what is wrong.
#include <cctype>
#include <crypt.h>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/net/descread.h"
#include "platform/net/vinesdesc.h"

namespace lan {

using namespace descread;

namespace {

bool Same(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

const json& List(const json& obj, const char* key, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) Refuse(where, "\"" + std::string(key) + "\" is missing");
    if (!it->is_array()) Refuse((where.empty() ? "" : where + ": ") + key, std::string("a list is needed, not ") + TypeName(*it));
    return *it;
}

// One part of a StreetTalk name: printable ASCII, neither '@' nor the
// characters of patterns and lists, no blank at either end.
std::string Part(const json& obj, const std::string& where, size_t max) {
    auto it = obj.find("name");
    if (it == obj.end()) Refuse(where, "\"name\" is missing");
    std::string name = Text(*it, where + ": name");
    if (name.empty()) Refuse(where + ": name", "the name is empty");
    if (name.size() > max)
        Refuse(where + ": name", "\"" + name + "\" is longer than " + std::to_string(max) + " characters");
    for (char c : name)
        if (c < ' ' || c > '~' || std::strchr("@*?,;", c))
            Refuse(where + ": name", "\"" + name + "\" holds a character a StreetTalk name may not hold ('" +
                                         std::string(1, c) + "')");
    if (name.front() == ' ' || name.back() == ' ') Refuse(where + ": name", "\"" + name + "\" begins or ends with a blank");
    return name;
}

uint32_t Network(const json& v, const std::string& where) {
    std::string text = Text(v, where);
    bool hex = text.size() == 8;
    for (char c : text) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex) Refuse(where, "\"" + text + "\" is not a network number of eight hexadecimal digits");
    uint32_t n = uint32_t(std::strtoul(text.c_str(), nullptr, 16));
    if (n == 0 || n == 0xFFFFFFFF) Refuse(where, "a network number may be neither 00000000 nor FFFFFFFF");
    return n;
}

ItemClass ClassOf(const json& v, const std::string& where) {
    std::string t = Text(v, where);
    if (t == "user") return ItemClass::User;
    if (t == "server") return ItemClass::Server;
    if (t == "file service") return ItemClass::FileService;
    if (t == "service") return ItemClass::Service;
    Refuse(where, "\"" + t + "\" is not a class (user, server, file service, service)");
}

void ReadAttributes(const json& v, StreetTalkItem& item, const std::string& where) {
    if (!v.is_object()) Refuse(where, std::string("an object of attribute numbers and texts is needed, not ") + TypeName(v));
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        bool digits = !key.empty() && key.size() <= 5;
        for (char c : key) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        long number = digits ? std::strtol(key.c_str(), nullptr, 10) : 0;
        if (number < 1 || number > 0xFFFF)
            Refuse(where, "\"" + key + "\" is not an attribute number from 1 to 65535 (attribute 0 is the name's own)");
        std::string data = Text(it.value(), where + ": " + key);
        if (data.size() > kMaxAttributeData)
            Refuse(where + ": " + key, "its data is longer than " + std::to_string(kMaxAttributeData) + " bytes");
        item.attributes[uint16_t(number)] = data;
    }
}

StreetTalkItem ReadItem(const json& v, const std::string& at, const std::string& tail) {
    Object(v, at);
    OnlyKeys(v, at, {"name", "class", "password", "network", "attributes"});
    StreetTalkItem item;
    item.name = Part(v, at, kMaxStreetTalkName);
    std::string where = "item " + item.name + "@" + tail;
    if ((item.name + "@" + tail).size() > kMaxStreetTalkName)
        Refuse(where, "the whole name is longer than " + std::to_string(kMaxStreetTalkName) + " characters");
    auto cls = v.find("class");
    if (cls == v.end()) Refuse(where, "\"class\" is missing");
    item.itemClass = ClassOf(*cls, where + ": class");
    if (auto it = v.find("password"); it != v.end()) {
        if (item.itemClass != ItemClass::User) Refuse(where, "only a user has a password");
        item.password = Text(*it, where + ": password");
        CheckHash(item.password, where + ": password");
    }
    if (auto it = v.find("network"); it != v.end()) {
        if (item.itemClass != ItemClass::Server) Refuse(where, "only a server has a network number");
        item.network = Network(*it, where + ": network");
    }
    if (item.itemClass == ItemClass::Server) {
        if (!item.network) Refuse(where, "a server needs its \"network\" number");
        if (item.name.size() > kMaxVinesServerName)
            Refuse(where, "a server's name is at most " + std::to_string(kMaxVinesServerName) + " characters");
    }
    if (auto it = v.find("attributes"); it != v.end()) ReadAttributes(*it, item, where + ": attributes");
    return item;
}

StreetTalkGroup ReadGroup(const json& v, const std::string& at, const std::string& org) {
    Object(v, at);
    OnlyKeys(v, at, {"name", "items"});
    StreetTalkGroup group;
    group.name = Part(v, at, kMaxStreetTalkName);
    std::string where = "group " + group.name + "@" + org;
    if ((group.name + "@" + org).size() > kMaxStreetTalkName)
        Refuse(where, "the whole name is longer than " + std::to_string(kMaxStreetTalkName) + " characters");
    if (v.contains("items")) {
        const json& items = List(v, "items", where);
        for (size_t i = 0; i < items.size(); ++i) {
            StreetTalkItem item = ReadItem(items[i], where + ": items[" + std::to_string(i) + "]", group.name + "@" + org);
            for (const StreetTalkItem& other : group.items)
                if (Same(other.name, item.name)) Refuse("item " + item.name + "@" + group.name + "@" + org, "the name is given twice");
            group.items.push_back(std::move(item));
        }
    }
    return group;
}

StreetTalkOrganization ReadOrganization(const json& v, const std::string& at) {
    Object(v, at);
    OnlyKeys(v, at, {"name", "groups"});
    StreetTalkOrganization org;
    org.name = Part(v, at, kMaxStreetTalkName);
    std::string where = "organization " + org.name;
    if (v.contains("groups")) {
        const json& groups = List(v, "groups", where);
        for (size_t i = 0; i < groups.size(); ++i) {
            StreetTalkGroup group = ReadGroup(groups[i], where + ": groups[" + std::to_string(i) + "]", org.name);
            for (const StreetTalkGroup& other : org.groups)
                if (Same(other.name, group.name)) Refuse("group " + group.name + "@" + org.name, "the name is given twice");
            org.groups.push_back(std::move(group));
        }
    }
    return org;
}

}  // namespace

std::string StreetTalkEntry::FullName() const {
    std::string name = organization ? organization->name : "";
    if (group) name = group->name + "@" + name;
    if (item) name = item->name + "@" + name;
    return name;
}

std::vector<std::string> StreetTalkParts(const std::string& name) {
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (c == '@') parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

bool VinesNetwork::Find(const std::string& name, StreetTalkEntry& out) const {
    std::vector<std::string> p = StreetTalkParts(name);
    if (p.size() > 3) return false;
    for (const StreetTalkOrganization& o : organizations) {
        if (!Same(o.name, p.back())) continue;
        if (p.size() == 1) {
            out = {&o, nullptr, nullptr};
            return true;
        }
        for (const StreetTalkGroup& g : o.groups) {
            if (!Same(g.name, p[p.size() - 2])) continue;
            if (p.size() == 2) {
                out = {&o, &g, nullptr};
                return true;
            }
            for (const StreetTalkItem& i : g.items)
                if (Same(i.name, p[0])) {
                    out = {&o, &g, &i};
                    return true;
                }
        }
    }
    return false;
}

const StreetTalkItem* VinesNetwork::ServerOfNetwork(uint32_t network) const {
    for (const StreetTalkOrganization& o : organizations)
        for (const StreetTalkGroup& g : o.groups)
            for (const StreetTalkItem& i : g.items)
                if (i.itemClass == ItemClass::Server && i.network == network) return &i;
    return nullptr;
}

const StreetTalkItem* VinesNetwork::ServerNamed(const std::string& name, StreetTalkEntry* where) const {
    for (const StreetTalkOrganization& o : organizations)
        for (const StreetTalkGroup& g : o.groups)
            for (const StreetTalkItem& i : g.items)
                if (i.itemClass == ItemClass::Server && Same(i.name, name)) {
                    if (where) *where = {&o, &g, &i};
                    return &i;
                }
    return nullptr;
}

const StreetTalkItem* VinesNetwork::FirstServer(StreetTalkEntry* where) const {
    for (const StreetTalkOrganization& o : organizations)
        for (const StreetTalkGroup& g : o.groups)
            for (const StreetTalkItem& i : g.items)
                if (i.itemClass == ItemClass::Server) {
                    if (where) *where = {&o, &g, &i};
                    return &i;
                }
    return nullptr;
}

std::string ReadVinesDescription(const json& part, VinesNetwork& out) {
    out = VinesNetwork{};
    try {
        Object(part, "");
        OnlyKeys(part, "", {"organizations"});
        if (part.contains("organizations")) {
            const json& orgs = List(part, "organizations", "");
            for (size_t i = 0; i < orgs.size(); ++i) {
                StreetTalkOrganization org = ReadOrganization(orgs[i], "organizations[" + std::to_string(i) + "]");
                for (const StreetTalkOrganization& other : out.organizations)
                    if (Same(other.name, org.name)) Refuse("organization " + org.name, "the name is given twice");
                out.organizations.push_back(std::move(org));
            }
        }
        // Network numbers tell the servers apart.
        std::map<uint32_t, std::string> servers;
        for (const StreetTalkOrganization& o : out.organizations)
            for (const StreetTalkGroup& g : o.groups)
                for (const StreetTalkItem& i : g.items) {
                    if (i.itemClass != ItemClass::Server) continue;
                    std::string name = i.name + "@" + g.name + "@" + o.name;
                    for (const auto& [network, other] : servers)
                        if (Same(StreetTalkParts(other)[0], i.name))
                            Refuse("item " + name, "server name " + i.name + " is " + other + "'s already");
                    auto [it, fresh] = servers.emplace(i.network, name);
                    if (!fresh) Refuse("item " + name + ": network", "the network number is " + it->second + "'s already");
                }
    } catch (const Fault& f) {
        out = VinesNetwork{};
        return f.text;
    }
    out.described = true;
    return "";
}

}  // namespace lan
