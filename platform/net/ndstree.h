#pragma once
// The directory tree of the LAN description (its "directory" key): containers
// (countries, organizations, organizational units) and the objects in them,
// each with a typed name ("CN=John Doe.OU=Sales.O=Acme"), a base class and the
// attributes the directory client reads.
//
// Names are dot-separated components, most specific first; a component is
// TYPE=VALUE or, typeless, VALUE alone. Values are compared without regard to
// case, a blank and "_" counting as the same character.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lan {

struct Description;
struct FileServer;
struct BinderyObject;

constexpr size_t kMaxDirName = 255;   // characters of a full name
constexpr size_t kMaxDirValue = 64;   // characters of one component's value

struct DirComponent {
    std::string type;   // upper case; empty when the name gave none
    std::string value;
};

// Splits a name ("CN=John Doe.OU=Sales", "John Doe.Sales") into its
// components; a leading "." is not part of it. false for an empty name, an
// empty component, or a component with an empty type or value.
bool SplitDirName(const std::string& name, std::vector<DirComponent>& out);
// Two values alike: without regard to case, a blank and "_" the same.
bool SameDirValue(const std::string& a, const std::string& b);

struct DirObject {
    std::vector<DirComponent> name;  // typed, most specific first
    std::string baseClass;           // "User", "Group", "NCP Server", "Volume", "Organization", ...
    int parent = -1;                 // index of its container; -1: the tree's root
    std::string password;            // a user's crypt(3) hash; empty: none
    std::vector<int> groups;         // a user's groups (Group Membership), in the order written
    std::vector<int> members;        // a group's members (Member), in the order of the objects
    int messageServer = -1;          // a user's NCP Server (Message Server); -1: none
    int binderyContext = -1;         // an NCP Server's bindery context (a container)
    std::string server;              // an NCP Server: the LAN's file server of that name
};

struct DirectoryTree {
    std::vector<DirObject> objects;  // in the order written

    // The object a full name names, from the root ("[Root]" is none of them);
    // typed components must agree in type. nullptr when there is none.
    const DirObject* Find(const std::vector<DirComponent>& name) const;
    const DirObject* FindName(const std::string& name) const;  // a leading "." allowed
    int IndexOf(const DirObject* o) const { return o ? int(o - objects.data()) : -1; }
    // "CN=John Doe.OU=Sales.O=Acme" and "John Doe.Sales.Acme".
    std::string Typed(const DirObject& o) const;
    std::string Typeless(const DirObject& o) const;
    // Whether o lies in (or, with self, is) the container c; c -1 is the root.
    bool Below(int o, int c, bool self) const;
    // The NCP Server object of a file server; nullptr when the tree has none.
    const DirObject* ServerObject(const std::string& serverName) const;
    // The bindery user of a file server that a directory user stands for: the
    // user of its own short name (blanks as "_") when the user lies in the
    // server's bindery context. nullptr when there is none.
    const BinderyObject* BinderyUser(const DirObject& user, const FileServer& fs) const;
    // The name a connection of fs shows for a directory user: its short name
    // (blanks as "_") when it lies in the server's bindery context, else its
    // typed full name.
    std::string ConnectionName(const DirObject& user, const FileServer& fs) const;
};

bool IsContainerClass(const std::string& baseClass);

// Reads the "directory" key of a description whose servers are read already.
// false and the fault ("object CN=X.O=Acme: groups: ...") when it cannot be used.
bool ReadDirectoryTree(const nlohmann::json& v, const Description& lan, std::shared_ptr<const DirectoryTree>& out,
                       std::string& error);

}  // namespace lan
