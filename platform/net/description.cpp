// Reading and checking the LAN description. Every fault a person may make in
// the file gives one line that says where it is and what is wrong; nothing of
// a description that fails is used.
#include <cctype>
#include <cerrno>
#include <crypt.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "platform/net/descread.h"
#include "platform/net/lan.h"
#include "platform/net/ndstree.h"
#include "platform/workstation/workstation.h"

namespace lan {

using namespace descread;

namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A name of the bindery or a server: 1 to 47 characters, none of them a
// control character, a blank or one of the characters that separate paths,
// lists and patterns.
std::string ObjectName(const json& v, const std::string& where, size_t max) {
    std::string name = Text(v, where);
    if (name.empty()) Refuse(where, "the name is empty");
    if (name.size() > max) Refuse(where, "\"" + name + "\" is longer than " + std::to_string(max) + " characters");
    for (char c : name)
        if (static_cast<unsigned char>(c) <= ' ' || std::strchr("/\\:,*?;", c))
            Refuse(where, "\"" + name + "\" holds a character a name may not hold ('" + std::string(1, c) + "')");
    return name;
}

// Hexadecimal digits of exactly the given number of bytes.
void HexBytes(const json& v, const std::string& where, uint8_t* out, size_t bytes) {
    std::string text = Text(v, where);
    if (text.size() != bytes * 2) Refuse(where, "\"" + text + "\" is not " + std::to_string(bytes * 2) + " hexadecimal digits");
    for (size_t i = 0; i < bytes; ++i) {
        char pair[3] = {text[2 * i], text[2 * i + 1], 0};
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
            Refuse(where, "\"" + text + "\" is not " + std::to_string(bytes * 2) + " hexadecimal digits");
        out[i] = uint8_t(std::strtoul(pair, nullptr, 16));
    }
}

// An object id: a whole number, or a text of up to eight hexadecimal digits.
uint32_t ObjectId(const json& v, const std::string& where) {
    unsigned long long id = 0;
    if (v.is_string()) {
        std::string t = v.get<std::string>();
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t = t.substr(2);
        bool hex = !t.empty() && t.size() <= 8;
        for (char c : t) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        if (!hex) Refuse(where, "\"" + v.get<std::string>() + "\" is not an object id (up to eight hexadecimal digits)");
        id = std::strtoull(t.c_str(), nullptr, 16);
    } else {
        id = static_cast<unsigned long long>(Number(v, where, 1, 0xFFFFFFFEL));
    }
    if (id == 0 || id == 0xFFFFFFFFull) Refuse(where, "an object id may be neither 0 nor FFFFFFFF");
    return uint32_t(id);
}

std::string Hex8(uint32_t id) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", id);
    return text;
}

uint16_t Rights(const json& v, const std::string& where) {
    std::string text = Upper(Text(v, where));
    if (text == "ALL") return kAllRights;
    uint16_t rights = 0;
    for (char c : text) {
        const char* letters = "RWCEMFAS";
        const uint16_t bits[] = {kRightRead,   kRightWrite,    kRightCreate,        kRightErase,
                                 kRightModify, kRightFileScan, kRightAccessControl, kRightSupervisory};
        const char* at = c ? std::strchr(letters, c) : nullptr;
        if (!at) Refuse(where, "\"" + text + "\" is not a set of rights (letters of RWCEMFAS, or ALL)");
        rights = uint16_t(rights | bits[at - letters]);
    }
    return rights;
}

std::string Directory(const std::string& base, const std::string& dir, const std::string& where) {
    if (dir.empty()) Refuse(where, "the directory is empty");
    std::string host = dir[0] == '/' ? dir : base + dir;
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0) Refuse(where, "directory " + host + " does not exist");
    if (!S_ISDIR(st.st_mode)) Refuse(where, host + " is not a directory");
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    return host;
}

void ReadVolumes(const json& list, FileServer& fs, const std::string& base, const std::string& where) {
    if (!list.is_array()) Refuse(where + ": volumes", std::string("a list is needed, not ") + TypeName(list));
    int highest = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& v = list[i];
        std::string at = where + ": volumes[" + std::to_string(i) + "]";
        if (!v.is_object()) Refuse(at, std::string("an object is needed, not ") + TypeName(v));
        OnlyKeys(v, at, {"number", "name", "directory", "sectorsPerBlock", "removable", "hashed", "cached"});
        Volume vol;
        vol.name = ObjectName(Need(v, "name", at), at + ": name", kMaxVolumeName);
        at = where + ": volume " + vol.name;
        vol.number = int(Number(Need(v, "number", at), at + ": number", 0, 255));
        vol.directory = Directory(base, Text(Need(v, "directory", at), at + ": directory"), at);
        if (auto it = v.find("sectorsPerBlock"); it != v.end()) {
            long spb = Number(*it, at + ": sectorsPerBlock", 1, 0x7FFFFFFF);
            if (spb > kMaxSectorsPerBlock)
                Refuse(at + ": sectorsPerBlock", std::to_string(spb) + " is more than " +
                                                     std::to_string(kMaxSectorsPerBlock) +
                                                     " (a block of more than 32 KB does not fit the 16-bit bytes-per-block field)");
            vol.sectorsPerBlock = int(spb);
        }
        vol.removable = Flag(v, "removable", false, at);
        vol.hashed = Flag(v, "hashed", true, at);
        vol.cached = Flag(v, "cached", true, at);
        for (const Volume& other : fs.volumes) {
            if (SameName(other.name, vol.name)) Refuse(at, "the volume name is given twice");
            if (other.number == vol.number)
                Refuse(at, "volume number " + std::to_string(vol.number) + " is " + other.name + "'s already");
        }
        if (vol.number > highest) highest = vol.number;
        fs.volumes.push_back(vol);
    }
    if (fs.volumeSlots <= highest) fs.volumeSlots = highest + 1;
}

void ReadObjects(const json& list, FileServer& fs, const std::string& where) {
    if (!list.is_array()) Refuse(where + ": objects", std::string("a list is needed, not ") + TypeName(list));
    std::vector<std::vector<std::string>> groupNames;
    std::vector<std::string> places;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& v = list[i];
        std::string at = where + ": objects[" + std::to_string(i) + "]";
        if (!v.is_object()) Refuse(at, std::string("an object is needed, not ") + TypeName(v));
        OnlyKeys(v, at, {"id", "name", "type", "password", "groups"});
        BinderyObject o;
        o.name = ObjectName(Need(v, "name", at), at + ": name", kMaxObjectName);
        at = where + ": object " + o.name;
        o.id = ObjectId(Need(v, "id", at), at + ": id");
        const json& type = Need(v, "type", at);
        if (type.is_string()) {
            std::string t = type.get<std::string>();
            if (t == "user") o.type = kObjectUser;
            else if (t == "group") o.type = kObjectGroup;
            else if (t == "server") o.type = kObjectFileServer;
            else Refuse(at + ": type", "\"" + t + "\" is not a type (user, group, server, or a bindery type number)");
        } else {
            o.type = uint16_t(Number(type, at + ": type", 1, 0xFFFE));
        }
        if (auto it = v.find("password"); it != v.end()) {
            if (o.type != kObjectUser) Refuse(at, "only a user has a password");
            o.password = Text(*it, at + ": password");
            CheckHash(o.password, at + ": password");
        }
        std::vector<std::string> groups;
        if (auto it = v.find("groups"); it != v.end()) {
            if (o.type != kObjectUser) Refuse(at, "only a user belongs to groups");
            if (!it->is_array()) Refuse(at + ": groups", std::string("a list of group names is needed, not ") + TypeName(*it));
            for (const json& g : *it) groups.push_back(Text(g, at + ": groups"));
        }
        for (const BinderyObject& other : fs.objects) {
            if (other.id == o.id)
                Refuse(at, "object id " + Hex8(o.id) + " is " + other.name + "'s already (ids must differ)");
            if (other.type == o.type && SameName(other.name, o.name)) Refuse(at, "the name is given twice for one type");
        }
        fs.objects.push_back(o);
        groupNames.push_back(groups);
        places.push_back(at);
    }
    for (size_t i = 0; i < fs.objects.size(); ++i) {
        for (const std::string& g : groupNames[i]) {
            const BinderyObject* group = fs.FindObject(g, kObjectGroup);
            if (!group) Refuse(places[i] + ": groups", "\"" + g + "\" is not a group of this server");
            for (uint32_t have : fs.objects[i].groups)
                if (have == group->id) Refuse(places[i] + ": groups", "\"" + g + "\" is given twice");
            fs.objects[i].groups.push_back(group->id);
        }
    }
    // A group's members: the users that name it, in the order of the objects.
    for (BinderyObject& group : fs.objects) {
        if (group.type != kObjectGroup) continue;
        for (const BinderyObject& user : fs.objects)
            for (uint32_t g : user.groups)
                if (g == group.id) group.members.push_back(user.id);
    }
}

// A user or group of the bindery by name.
uint32_t TrusteeId(const FileServer& fs, const std::string& name, const std::string& where) {
    const BinderyObject* user = fs.FindObject(name, kObjectUser);
    const BinderyObject* group = fs.FindObject(name, kObjectGroup);
    if (user && group) Refuse(where, "\"" + name + "\" is both a user and a group");
    if (!user && !group) Refuse(where, "\"" + name + "\" is neither a user nor a group of this server");
    return user ? user->id : group->id;
}

void ReadTrustees(const json& list, FileServer& fs, const std::string& where) {
    if (!list.is_array()) Refuse(where + ": trustees", std::string("a list is needed, not ") + TypeName(list));
    for (size_t i = 0; i < list.size(); ++i) {
        const json& v = list[i];
        std::string at = where + ": trustees[" + std::to_string(i) + "]";
        if (!v.is_object()) Refuse(at, std::string("an object is needed, not ") + TypeName(v));
        OnlyKeys(v, at, {"path", "object", "rights"});
        std::string path = Text(Need(v, "path", at), at + ": path");
        auto colon = path.find(':');
        if (colon == std::string::npos || colon == 0)
            Refuse(at + ": path", "\"" + path + "\" is not a volume path such as SYS:PUBLIC");
        Trustee t;
        const Volume* vol = fs.FindVolume(path.substr(0, colon));
        if (!vol) Refuse(at + ": path", "\"" + path.substr(0, colon) + "\" is not a volume of this server");
        t.volume = int(vol - fs.volumes.data());
        t.path = PathComponents(path.substr(colon + 1));
        t.object = TrusteeId(fs, Text(Need(v, "object", at), at + ": object"), at + ": object");
        t.rights = Rights(Need(v, "rights", at), at + ": rights");
        fs.trustees.push_back(t);
    }
}

void ReadOwners(const json& map, FileServer& fs, const std::string& where) {
    if (!map.is_object())
        Refuse(where + ": owners", std::string("an object of host user names and bindery users is needed, not ") + TypeName(map));
    for (auto it = map.begin(); it != map.end(); ++it) {
        std::string at = where + ": owners: " + it.key();
        std::string user = Text(it.value(), at);
        const BinderyObject* o = fs.FindObject(user, kObjectUser);
        if (!o) Refuse(at, "\"" + user + "\" is not a user of this server");
        fs.owners[it.key()] = o->id;
    }
}

void ReadVersion(const json& v, FileServer& fs, const std::string& where) {
    std::string text = Text(v, where);
    auto dot = text.find('.');
    bool good = dot != std::string::npos && dot > 0 && dot + 1 < text.size() && dot <= 3 && text.size() - dot - 1 <= 2;
    for (size_t i = 0; good && i < text.size(); ++i) good = i == dot || std::isdigit(static_cast<unsigned char>(text[i]));
    if (!good) Refuse(where, "\"" + text + "\" is not a NetWare version such as 3.11 or 2.15");
    fs.major = std::atoi(text.substr(0, dot).c_str());
    fs.minor = std::atoi(text.substr(dot + 1).c_str());
    if (fs.major > 255) Refuse(where, "\"" + text + "\" is not a NetWare version such as 3.11 or 2.15");
}

FileServer ReadServer(const json& v, const std::string& base, const std::string& where0) {
    if (!v.is_object()) Refuse(where0, std::string("an object is needed, not ") + TypeName(v));
    OnlyKeys(v, where0, {"name", "version", "revision", "maxConnections", "network", "node", "volumes", "volumeSlots",
                         "objects", "trustees", "owners"});
    FileServer fs;
    fs.name = ObjectName(Need(v, "name", where0), where0 + ": name", kMaxObjectName);
    std::string where = "server " + fs.name;
    if (auto it = v.find("version"); it != v.end()) ReadVersion(*it, fs, where + ": version");
    if (auto it = v.find("revision"); it != v.end()) fs.revision = int(Number(*it, where + ": revision", 0, 255));
    if (auto it = v.find("maxConnections"); it != v.end())
        fs.maxConnections = int(Number(*it, where + ": maxConnections", 1, 255));
    if (auto it = v.find("network"); it != v.end()) HexBytes(*it, where + ": network", fs.network, 4);
    if (auto it = v.find("node"); it != v.end()) HexBytes(*it, where + ": node", fs.node, 6);
    if (auto it = v.find("volumeSlots"); it != v.end()) fs.volumeSlots = int(Number(*it, where + ": volumeSlots", 0, 256));
    int slots = fs.volumeSlots;
    if (auto it = v.find("volumes"); it != v.end()) ReadVolumes(*it, fs, base, where);
    if (v.contains("volumeSlots") && fs.volumeSlots != slots)
        Refuse(where + ": volumeSlots", std::to_string(slots) + " slots do not hold volume number " +
                                            std::to_string(fs.volumeSlots - 1));
    if (auto it = v.find("objects"); it != v.end()) ReadObjects(*it, fs, where);
    if (auto it = v.find("trustees"); it != v.end()) ReadTrustees(*it, fs, where);
    if (auto it = v.find("owners"); it != v.end()) ReadOwners(*it, fs, where);
    return fs;
}

std::string DirectoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::vector<std::string> PathComponents(const std::string& path) {
    std::vector<std::string> out;
    std::string part;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (!part.empty()) out.push_back(Upper(part));
            part.clear();
        } else {
            part += path[i];
        }
    }
    return out;
}

const Volume* FileServer::FindVolume(const std::string& n) const {
    for (const Volume& v : volumes)
        if (SameName(v.name, n)) return &v;
    return nullptr;
}

const Volume* FileServer::VolumeNumber(int number) const {
    for (const Volume& v : volumes)
        if (v.number == number) return &v;
    return nullptr;
}

const BinderyObject* FileServer::FindObject(const std::string& n, uint16_t type) const {
    for (const BinderyObject& o : objects)
        if ((type == 0xFFFF || o.type == type) && SameName(o.name, n)) return &o;
    return nullptr;
}

const BinderyObject* FileServer::ObjectId(uint32_t id) const {
    for (const BinderyObject& o : objects)
        if (o.id == id) return &o;
    return nullptr;
}

const BinderyObject* FileServer::Supervisor() const { return FindObject("SUPERVISOR", kObjectUser); }

const FileServer* Description::FindServer(const std::string& n) const {
    for (const FileServer& s : servers)
        if (SameName(s.name, n)) return &s;
    return nullptr;
}

bool LoadDescription(const std::string& path, Description& out, std::string& error) {
    out = Description{};
    const std::string prefix = "LAN description " + path + ": ";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = prefix + "cannot be read: " + std::strerror(errno);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    json doc;
    try {
        doc = json::parse(text.str());
    } catch (const json::exception& e) {
        std::string what = e.what();
        auto close = what.find("] ");
        error = prefix + "is not valid JSON: " + (close == std::string::npos ? what : what.substr(close + 2));
        return false;
    }
    try {
        if (!doc.is_object()) Refuse("", std::string("the description is an object, not ") + TypeName(doc));
        OnlyKeys(doc, "", {"servers", "lanman", "directory", "vines"});
        std::string base = DirectoryOf(path);
        if (auto it = doc.find("lanman"); it != doc.end()) {
            std::string fault;
            if (!ReadLanManDomain(*it, base, out.lanman, fault)) Refuse("lanman", fault);
        }
        // File servers: none on a LAN that has only a LAN Manager domain or a VINES network.
        const bool otherNetwork = out.lanman.present || doc.contains("vines");
        const json& servers = otherNetwork && !doc.contains("servers") ? json::array() : Need(doc, "servers", "");
        if (!servers.is_array() || (servers.empty() && !otherNetwork))
            Refuse("servers", "a list of at least one file server is needed");
        for (size_t i = 0; i < servers.size(); ++i) {
            FileServer fs = ReadServer(servers[i], base, "servers[" + std::to_string(i) + "]");
            if (out.FindServer(fs.name)) Refuse("server " + fs.name, "the server name is given twice");
            out.servers.push_back(std::move(fs));
        }
        if (auto it = doc.find("directory"); it != doc.end()) {
            std::string fault;
            if (!ReadDirectoryTree(*it, out, out.directory, fault)) Refuse("directory", fault);
        }
        if (auto it = doc.find("vines"); it != doc.end())
            if (std::string fault = ReadVinesDescription(*it, out.vines); !fault.empty()) Refuse("vines", fault);
    } catch (const Fault& f) {
        out = Description{};
        error = prefix + f.text;
        return false;
    } catch (const json::exception& e) {
        out = Description{};
        error = prefix + e.what();
        return false;
    }
    out.path = path;
    error.clear();
    return true;
}

namespace {

struct Current {
    bool read = false;
    bool good = false;
    std::string named;  // the description and state paths the profile named when it was read
    Description lan;
    std::string error;
};

Current& CurrentState() {
    static Current c;
    return c;
}

}  // namespace

const Description* CurrentLan(std::string* error) {
    Current& c = CurrentState();
    std::string path = ws::LanDescriptionPath();
    std::string named = path + "\n" + ws::LanStatePath();
    if (!c.read || c.named != named) {
        c = Current{};
        c.read = true;
        c.named = named;
        if (!path.empty()) {
            c.good = LoadDescription(path, c.lan, c.error);
            if (c.good) c.lan.stateDir = ws::LanStatePath();
        }
    }
    if (error) *error = c.error;
    return c.good ? &c.lan : nullptr;
}

void ForgetLan() { CurrentState() = Current{}; }

}  // namespace lan
