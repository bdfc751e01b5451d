#pragma once
// Shared by the parts of the directory client: the workstation's directory
// keys, its contexts, the reading of names, and the attributes each object
// shows.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/net/nds.h"
#include "platform/net/ndstree.h"
#include "platform/net/nwclient.h"

namespace lan::nds {

// Reads [netware] directory and directory_user into the client being
// started; false and the fault ("[netware] directory_user: ...").
bool ReadProfile(nw::Client& c, std::string& why);
// The user the workstation is authenticated as; nullptr when none.
const DirObject* AuthenticatedUser(const nw::Client& c);
// The name a connection of fs shows for the directory user of that typed name.
std::string ConnectionName(const nw::Client& c, const FileServer& fs, const std::string& user);

// Where an iteration of NWDSRead or NWDSSearch goes on.
struct Iteration {
    bool search = false;
    std::vector<int> objects;          // what the replies list; a read: its one object
    std::vector<std::string> names;    // the attributes asked for, unless all
    bool all = false;
    uint32_t infoType = kNdsNamesAndValues;
    size_t object = 0, attribute = 0, value = 0;  // where the next reply begins
};

struct Context {
    uint32_t flags = kNdsDefaultFlags;
    std::string nameContext;  // the typed name of a container; "" the root
    std::map<int32_t, Iteration> iterations;
    int32_t nextIteration = 1;
};

constexpr int kRoot = -1;  // the root of the tree, as ResolveName answers it
constexpr int kNone = -2;  // no object of that name

// The start of every directory call: its injected failure, else 0.
int32_t EnterDs(const char* call);
// A context of the started client's directory: 0, or kNdsInvalidHandle when
// the handle is not open or the client has no directory.
int32_t Use(NdsContext handle, Context*& ctx, const DirectoryTree*& tree);

// The object a name passed in names (see nds.h), kRoot or kNone.
int ResolveName(const Context& ctx, const DirectoryTree& tree, const char* name);
// An object's full name, typeless while the flags say so.
std::string FullName(const Context& ctx, const DirectoryTree& tree, int index);
// An object's name as the context gives names out: while the canonicalize
// flag is set, a name below the name context without the context's part,
// and another one as its full name with a leading "." (from the root).
std::string OutName(const Context& ctx, const DirectoryTree& tree, int index);
void FillInfo(const DirectoryTree& tree, int index, NdsObjectInfo* info);

struct Attribute {
    std::string name;
    uint32_t syntax;
    std::vector<std::string> values;  // texts; a name as the context gives names out
};
// What an object shows: Object Class (its base class first), its naming
// attribute (CN, OU, O or C), and a user's Group Membership and Message
// Server, a group's Member, where they have values.
std::vector<Attribute> Attributes(const Context& ctx, const DirectoryTree& tree, int index);

}  // namespace lan::nds
