// Reading and checking the LAN Manager domain of the LAN description. Every
// fault gives one line that says where it is and what is wrong.
#include <crypt.h>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "platform/net/descread.h"
#include "platform/net/lan.h"
#include "platform/workstation/workstation.h"

namespace lan {

using namespace descread;

namespace {

std::string Name(const json& v, const std::string& where, size_t max) {
    std::string name = Text(v, where);
    std::string fault = ws::LanManNameFault(name, max);
    if (!fault.empty()) Refuse(where, "\"" + name + "\" " + fault);
    return name;
}

std::string Remark(const json& obj, const std::string& where) {
    auto it = obj.find("remark");
    if (it == obj.end()) return "";
    std::string text = Text(*it, where + ": remark");
    if (text.size() > kMaxRemark)
        Refuse(where + ": remark", "it is longer than " + std::to_string(kMaxRemark) + " characters");
    for (char c : text)
        if (static_cast<unsigned char>(c) < ' ') Refuse(where + ": remark", "it holds a control character");
    return text;
}

std::string Directory(const std::string& base, const std::string& dir, const std::string& where) {
    if (dir.empty()) Refuse(where, "the directory is empty");
    std::string host = dir[0] == '/' ? dir : base + dir;
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0) Refuse(where, "directory " + host + " does not exist");
    if (!S_ISDIR(st.st_mode)) Refuse(where, host + " is not a directory");
    if (host.find_first_of("\t\r\n") != std::string::npos)
        Refuse(where, "directory " + host + " holds a tab or a line end");
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    return host;
}

LanManShare ReadShare(const json& v, const std::string& base, const std::string& where0) {
    Object(v, where0);
    OnlyKeys(v, where0, {"name", "type", "remark", "directory"});
    LanManShare share;
    share.name = Name(Need(v, "name", where0), where0 + ": name", kMaxShareName);
    std::string where = where0.substr(0, where0.rfind(": ")) + ": share " + share.name;
    std::string type = Text(Need(v, "type", where), where + ": type");
    if (type == "disk") share.type = kShareDisk;
    else if (type == "printer") share.type = kSharePrinter;
    else if (type == "ipc") share.type = kShareIpc;
    else Refuse(where + ": type", "\"" + type + "\" is not a share type (disk, printer or ipc)");
    share.remark = Remark(v, where);
    auto dir = v.find("directory");
    if (share.type == kShareDisk) {
        if (dir == v.end()) Refuse(where, "a disk share needs its \"directory\"");
        share.directory = Directory(base, Text(*dir, where + ": directory"), where);
    } else if (dir != v.end()) {
        Refuse(where, "only a disk share has a directory");
    }
    return share;
}

LanManServer ReadServer(const json& v, const std::string& base, const std::string& where0) {
    Object(v, where0);
    OnlyKeys(v, where0, {"name", "remark", "shares"});
    LanManServer server;
    server.name = Name(Need(v, "name", where0), where0 + ": name", ws::kLanManComputerMax);
    std::string where = "server " + server.name;
    server.remark = Remark(v, where);
    if (auto it = v.find("shares"); it != v.end()) {
        const json& list = List(*it, where + ": shares");
        for (size_t i = 0; i < list.size(); ++i) {
            LanManShare share = ReadShare(list[i], base, where + ": shares[" + std::to_string(i) + "]");
            if (server.FindShare(share.name)) Refuse(where + ": share " + share.name, "the share name is given twice");
            server.shares.push_back(share);
        }
    }
    return server;
}

void ReadDomain(const json& v, const std::string& base, LanManDomain& d) {
    Object(v, "");
    OnlyKeys(v, "", {"domain", "servers", "groups", "users"});
    d.name = "DOMAIN";
    if (auto it = v.find("domain"); it != v.end()) d.name = Name(*it, "domain", ws::kLanManComputerMax);
    const json& servers = List(Need(v, "servers", ""), "servers");
    if (servers.empty()) Refuse("servers", "a list of at least one server is needed");
    for (size_t i = 0; i < servers.size(); ++i) {
        LanManServer s = ReadServer(servers[i], base, "servers[" + std::to_string(i) + "]");
        if (d.FindServer(s.name)) Refuse("server " + s.name, "the server name is given twice");
        d.servers.push_back(s);
    }
    if (auto it = v.find("groups"); it != v.end()) {
        const json& list = List(*it, "groups");
        for (size_t i = 0; i < list.size(); ++i) {
            std::string where = "groups[" + std::to_string(i) + "]";
            Object(list[i], where);
            OnlyKeys(list[i], where, {"name", "special"});
            LanManGroup g;
            g.name = Name(Need(list[i], "name", where), where + ": name", ws::kLanManUserMax);
            where = "group " + g.name;
            if (auto sp = list[i].find("special"); sp != list[i].end()) {
                if (!sp->is_boolean())
                    Refuse(where + ": special", std::string("true or false is needed, not ") + TypeName(*sp));
                g.special = sp->get<bool>();
            }
            if (d.FindGroup(g.name)) Refuse(where, "the group name is given twice");
            d.groups.push_back(g);
        }
    }
    if (auto it = v.find("users"); it != v.end()) {
        const json& list = List(*it, "users");
        for (size_t i = 0; i < list.size(); ++i) {
            std::string where = "users[" + std::to_string(i) + "]";
            Object(list[i], where);
            OnlyKeys(list[i], where, {"name", "password", "groups"});
            LanManUser u;
            u.name = Name(Need(list[i], "name", where), where + ": name", ws::kLanManUserMax);
            where = "user " + u.name;
            if (d.FindUser(u.name)) Refuse(where, "the user name is given twice");
            if (d.FindGroup(u.name)) Refuse(where, "\"" + u.name + "\" is a group's name already");
            if (auto pw = list[i].find("password"); pw != list[i].end()) {
                u.password = Text(*pw, where + ": password");
                CheckHash(u.password, where + ": password");
            }
            if (auto gs = list[i].find("groups"); gs != list[i].end()) {
                for (const json& g : List(*gs, where + ": groups")) {
                    std::string name = Text(g, where + ": groups");
                    const LanManGroup* group = d.FindGroup(name);
                    if (!group) Refuse(where + ": groups", "\"" + name + "\" is not a group of the domain");
                    for (const std::string& have : u.groups)
                        if (SameName(have, name)) Refuse(where + ": groups", "\"" + name + "\" is given twice");
                    u.groups.push_back(group->name);
                }
            }
            d.users.push_back(u);
        }
    }
}

}  // namespace

const LanManShare* LanManServer::FindShare(const std::string& n) const {
    for (const LanManShare& s : shares)
        if (SameName(s.name, n)) return &s;
    return nullptr;
}

const LanManServer* LanManDomain::FindServer(const std::string& n) const {
    for (const LanManServer& s : servers)
        if (SameName(s.name, n)) return &s;
    return nullptr;
}

const LanManGroup* LanManDomain::FindGroup(const std::string& n) const {
    for (const LanManGroup& g : groups)
        if (SameName(g.name, n)) return &g;
    return nullptr;
}

const LanManUser* LanManDomain::FindUser(const std::string& n) const {
    for (const LanManUser& u : users)
        if (SameName(u.name, n)) return &u;
    return nullptr;
}

std::vector<const LanManUser*> LanManDomain::Members(const std::string& group) const {
    std::vector<const LanManUser*> out;
    for (const LanManUser& u : users)
        for (const std::string& g : u.groups)
            if (SameName(g, group)) out.push_back(&u);
    return out;
}

bool ReadLanManDomain(const json& value, const std::string& base, LanManDomain& out, std::string& error) {
    out = LanManDomain{};
    try {
        ReadDomain(value, base, out);
    } catch (const Fault& f) {
        out = LanManDomain{};
        error = f.text;
        return false;
    } catch (const json::exception& e) {
        out = LanManDomain{};
        error = e.what();
        return false;
    }
    out.present = true;
    error.clear();
    return true;
}

}  // namespace lan
