// The directory tree of the LAN description: reading and checking its
// "directory" key, and the look-ups of names in it. As with the rest of the
// description, every fault gives one line saying where it is and what is wrong.
#include <cctype>
#include <crypt.h>
#include <cstring>
#include <memory>

#include "platform/net/descread.h"
#include "platform/net/lan.h"
#include "platform/net/ndstree.h"

namespace lan {

using namespace descread;

namespace {

char Fold(char c) { return c == '_' ? ' ' : char(std::toupper(static_cast<unsigned char>(c))); }

// The class a container's naming type stands for, "" for a leaf's.
const char* ContainerClassOf(const std::string& type) {
    if (type == "C") return "Country";
    if (type == "O") return "Organization";
    if (type == "OU") return "Organizational Unit";
    return "";
}

// "a User", "an Organization".
std::string A(const std::string& word) {
    return (!word.empty() && std::strchr("AEIOaeio", word[0]) ? "an " : "a ") + word;
}

// The naming type of a class: C=, O=, OU= for the containers, CN= for the rest.
const char* NamingTypeOf(const std::string& baseClass) {
    if (baseClass == "Country") return "C";
    if (baseClass == "Organization") return "O";
    if (baseClass == "Organizational Unit") return "OU";
    return "CN";
}

std::string Joined(const std::vector<DirComponent>& name) {
    std::string out;
    for (const DirComponent& c : name) out += (out.empty() ? "" : ".") + c.type + "=" + c.value;
    return out;
}

// A typed full name as the description writes it.
std::vector<DirComponent> TypedName(const std::string& text, const std::string& where) {
    std::vector<DirComponent> name;
    if (text.empty()) Refuse(where, "the name is empty");
    if (text.size() > kMaxDirName)
        Refuse(where, "\"" + text + "\" is longer than " + std::to_string(kMaxDirName) + " characters");
    if (text[0] == '.' || !SplitDirName(text, name))
        Refuse(where, "\"" + text + "\" is not a typed name such as CN=John Doe.OU=Sales.O=Acme");
    for (const DirComponent& c : name) {
        if (c.type != "C" && c.type != "O" && c.type != "OU" && c.type != "CN")
            Refuse(where, "\"" + text + "\": every component needs its type, C=, O=, OU= or CN=");
        if (c.value.size() > kMaxDirValue)
            Refuse(where, "\"" + c.value + "\" is longer than " + std::to_string(kMaxDirValue) + " characters");
        for (char ch : c.value)
            if (static_cast<unsigned char>(ch) < ' ' || ch == '=' || ch == '\\' || ch == ',' || ch == '+')
                Refuse(where, "\"" + c.value + "\" holds a character a name may not hold ('" + std::string(1, ch) + "')");
    }
    return name;
}

// A reference to another object of the tree: a full name, typed or typeless.
int Refer(const DirectoryTree& tree, const std::string& text, const std::string& where, const char* what,
          bool (*fits)(const DirObject&)) {
    const DirObject* o = tree.FindName(text);
    if (!o || !fits(*o)) Refuse(where, "\"" + text + "\" is not " + what + " of the directory");
    return tree.IndexOf(o);
}

struct Pending {
    std::vector<std::string> groups;
    std::string messageServer, binderyContext;
    bool hasContext = false;
    std::string where;
};

}  // namespace

bool SplitDirName(const std::string& text, std::vector<DirComponent>& out) {
    out.clear();
    size_t start = !text.empty() && text[0] == '.' ? 1 : 0;
    if (start >= text.size()) return false;
    for (size_t i = start; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '.') continue;
        std::string part = text.substr(start, i - start);
        start = i + 1;
        if (part.empty()) return false;
        DirComponent c;
        auto eq = part.find('=');
        if (eq == std::string::npos) {
            c.value = part;
        } else {
            c.type = part.substr(0, eq);
            c.value = part.substr(eq + 1);
            for (char& ch : c.type) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            if (c.type.empty() || c.value.empty()) return false;
        }
        out.push_back(c);
    }
    return true;
}

bool SameDirValue(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

bool IsContainerClass(const std::string& baseClass) {
    return baseClass == "Country" || baseClass == "Organization" || baseClass == "Organizational Unit";
}

const DirObject* DirectoryTree::Find(const std::vector<DirComponent>& name) const {
    for (const DirObject& o : objects) {
        if (o.name.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; same && i < name.size(); ++i)
            same = SameDirValue(o.name[i].value, name[i].value) && (name[i].type.empty() || name[i].type == o.name[i].type);
        if (same) return &o;
    }
    return nullptr;
}

const DirObject* DirectoryTree::FindName(const std::string& name) const {
    std::vector<DirComponent> parts;
    return SplitDirName(name, parts) ? Find(parts) : nullptr;
}

std::string DirectoryTree::Typed(const DirObject& o) const { return Joined(o.name); }

std::string DirectoryTree::Typeless(const DirObject& o) const {
    std::string out;
    for (const DirComponent& c : o.name) out += (out.empty() ? "" : ".") + c.value;
    return out;
}

bool DirectoryTree::Below(int o, int c, bool self) const {
    if (o < 0) return c < 0 && self;
    if (self && o == c) return true;
    for (int p = objects[size_t(o)].parent;; p = objects[size_t(p)].parent) {
        if (p == c) return true;
        if (p < 0) return false;
    }
}

const DirObject* DirectoryTree::ServerObject(const std::string& serverName) const {
    for (const DirObject& o : objects)
        if (o.baseClass == "NCP Server" && SameName(o.server, serverName)) return &o;
    return nullptr;
}

const BinderyObject* DirectoryTree::BinderyUser(const DirObject& user, const FileServer& fs) const {
    const DirObject* server = ServerObject(fs.name);
    if (!server || user.baseClass != "User" || user.parent != server->binderyContext) return nullptr;
    std::string shortName = user.name.front().value;
    for (char& c : shortName)
        if (c == ' ') c = '_';
    return fs.FindObject(shortName, kObjectUser);
}

std::string DirectoryTree::ConnectionName(const DirObject& user, const FileServer& fs) const {
    if (const BinderyObject* b = BinderyUser(user, fs)) return b->name;
    const DirObject* server = ServerObject(fs.name);
    if (server && user.parent == server->binderyContext) {
        std::string shortName = user.name.front().value;
        for (char& c : shortName)
            if (c == ' ') c = '_';
        return shortName;
    }
    return Typed(user);
}

bool ReadDirectoryTree(const json& v, const Description& lan, std::shared_ptr<const DirectoryTree>& out,
                       std::string& error) {
    auto tree = std::make_shared<DirectoryTree>();
    try {
        if (!v.is_object()) Refuse("", std::string("an object is needed, not ") + TypeName(v));
        OnlyKeys(v, "", {"objects"});
        auto list = v.find("objects");
        if (list == v.end() || !list->is_array() || list->empty())
            Refuse("objects", "a list of at least one directory object is needed");
        std::vector<Pending> pending;
        for (size_t i = 0; i < list->size(); ++i) {
            const json& e = (*list)[i];
            std::string at = "objects[" + std::to_string(i) + "]";
            if (!e.is_object()) Refuse(at, std::string("an object is needed, not ") + TypeName(e));
            OnlyKeys(e, at, {"name", "class", "password", "groups", "messageServer", "binderyContext"});
            auto name = e.find("name");
            if (name == e.end()) Refuse(at, "\"name\" is missing");
            std::string text = Text(*name, at + ": name");
            DirObject o;
            o.name = TypedName(text, at + ": name");
            at = "object " + text;
            const std::string& type = o.name.front().type;
            const char* containerClass = ContainerClassOf(type);
            if (auto c = e.find("class"); c != e.end()) {
                o.baseClass = Text(*c, at + ": class");
                if (o.baseClass.empty()) Refuse(at + ": class", "the class is empty");
            } else {
                o.baseClass = containerClass;
                if (o.baseClass.empty()) Refuse(at, "\"class\" is missing (User, Group, NCP Server, Volume, ...)");
            }
            if (*containerClass ? o.baseClass != containerClass : IsContainerClass(o.baseClass))
                Refuse(at + ": class", A(o.baseClass) + " is named by " + NamingTypeOf(o.baseClass) + "=, not " + type + "=");
            if (tree->Find(o.name)) Refuse(at, "the name is given twice");
            Pending p;
            p.where = at;
            if (auto pw = e.find("password"); pw != e.end()) {
                if (o.baseClass != "User") Refuse(at, "only a user has a password");
                o.password = Text(*pw, at + ": password");
                CheckHash(o.password, at + ": password");
            }
            if (auto g = e.find("groups"); g != e.end()) {
                if (o.baseClass != "User") Refuse(at, "only a user belongs to groups");
                if (!g->is_array()) Refuse(at + ": groups", std::string("a list of group names is needed, not ") + TypeName(*g));
                for (const json& n : *g) p.groups.push_back(Text(n, at + ": groups"));
            }
            if (auto m = e.find("messageServer"); m != e.end()) {
                if (o.baseClass != "User") Refuse(at, "only a user has a message server");
                p.messageServer = Text(*m, at + ": messageServer");
            }
            if (auto b = e.find("binderyContext"); b != e.end()) {
                if (o.baseClass != "NCP Server") Refuse(at, "only an NCP Server has a bindery context");
                p.binderyContext = Text(*b, at + ": binderyContext");
                p.hasContext = true;
            }
            if (o.baseClass == "NCP Server") {
                const FileServer* fs = lan.FindServer(o.name.front().value);
                if (!fs) Refuse(at, "\"" + o.name.front().value + "\" is not a file server of the LAN");
                if (tree->ServerObject(fs->name)) Refuse(at, "file server " + fs->name + " has an NCP Server object already");
                o.server = fs->name;
            }
            tree->objects.push_back(o);
            pending.push_back(p);
        }
        // Containers, then the references between objects.
        for (size_t i = 0; i < tree->objects.size(); ++i) {
            DirObject& o = tree->objects[i];
            const Pending& p = pending[i];
            if (o.name.size() > 1) {
                std::vector<DirComponent> up(o.name.begin() + 1, o.name.end());
                const DirObject* parent = tree->Find(up);
                if (!parent) Refuse(p.where, "its container " + Joined(up) + " is not in the directory");
                o.parent = tree->IndexOf(parent);
            }
            const std::string parentClass = o.parent < 0 ? "" : tree->objects[size_t(o.parent)].baseClass;
            bool placed = o.baseClass == "Country"        ? o.parent < 0
                          : o.baseClass == "Organization" ? o.parent < 0 || parentClass == "Country"
                                                          : parentClass == "Organization" || parentClass == "Organizational Unit";
            if (!placed)
                Refuse(p.where, A(o.baseClass) + " cannot lie in " + (o.parent < 0 ? std::string("the root of the tree") : A(parentClass)));
        }
        for (size_t i = 0; i < tree->objects.size(); ++i) {
            DirObject& o = tree->objects[i];
            const Pending& p = pending[i];
            for (const std::string& g : p.groups) {
                int group = Refer(*tree, g, p.where + ": groups", "a group", [](const DirObject& x) { return x.baseClass == "Group"; });
                for (int have : o.groups)
                    if (have == group) Refuse(p.where + ": groups", "\"" + g + "\" is given twice");
                o.groups.push_back(group);
            }
            if (!p.messageServer.empty())
                o.messageServer = Refer(*tree, p.messageServer, p.where + ": messageServer", "an NCP Server",
                                        [](const DirObject& x) { return x.baseClass == "NCP Server"; });
            if (o.baseClass == "NCP Server")
                o.binderyContext = p.hasContext ? Refer(*tree, p.binderyContext, p.where + ": binderyContext",
                                                        "an organization or organizational unit",
                                                        [](const DirObject& x) {
                                                            return x.baseClass == "Organization" || x.baseClass == "Organizational Unit";
                                                        })
                                                : o.parent;
        }
        // A group's members: the users that name it, in the order of the objects.
        for (size_t g = 0; g < tree->objects.size(); ++g)
            for (size_t u = 0; u < tree->objects.size(); ++u)
                for (int member : tree->objects[u].groups)
                    if (member == int(g)) tree->objects[g].members.push_back(int(u));
    } catch (const Fault& f) {
        error = f.text;
        return false;
    }
    out = tree;
    error.clear();
    return true;
}

}  // namespace lan
