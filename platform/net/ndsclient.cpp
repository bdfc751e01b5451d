// The directory client: the workstation's authentication, its contexts, and
// the calls on names and objects (who am I, canonical names, object
// information, passwords, bindery contexts), answered from the LAN
// description's directory tree.
#include <cctype>
#include <crypt.h>
#include <cstring>
#include <memory>

#include "platform/net/ndsclient.h"
#include "platform/workstation/workstation.h"

namespace lan::nds {
namespace {

struct Contexts {
    std::map<NdsContext, Context> open;
    NdsContext next = 1;
};

Contexts& Open() {
    static Contexts c;
    return c;
}

const DirectoryTree* TreeOf(const nw::Client* c) { return c && c->lan ? c->lan->directory.get() : nullptr; }

void PutName(char* out, const std::string& text) {
    if (out) nw::Put(out, kNdsNameSize, text);
}

std::vector<std::string> ClassChain(const std::string& baseClass) {
    if (baseClass == "User") return {"User", "Organizational Person", "Person", "Top"};
    if (baseClass == "NCP Server") return {"NCP Server", "Server", "Top"};
    if (baseClass == "Volume") return {"Volume", "Resource", "Top"};
    return {baseClass, "Top"};
}

// The full name of a name whose components are not all in the directory:
// the types its components lack by the default rules.
std::string DefaultTyped(const std::vector<DirComponent>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string type = parts[i].type;
        if (type.empty()) type = i == 0 ? "CN" : i + 1 == parts.size() ? "O" : "OU";
        out += (i ? "." : "") + type + "=" + parts[i].value;
    }
    return out;
}

// The text of a name passed in, made full: from the root, or from the name context.
std::string FullText(const Context& ctx, const std::string& name) {
    if (!name.empty() && name[0] == '.') return name.substr(1);
    if ((ctx.flags & kNdsCanonicalizeNames) && !ctx.nameContext.empty()) return name + "." + ctx.nameContext;
    return name;
}

}  // namespace

bool ReadProfile(nw::Client& c, std::string& why) {
    std::string loaded = ws::ProfileString("netware", "directory", "");
    if (!loaded.empty() && loaded != "0" && loaded != "1") {
        why = "[netware] directory: \"" + loaded + "\" is neither 0 nor 1";
        return false;
    }
    c.directory = loaded == "1";
    c.directoryUser = -1;
    std::string user = ws::ProfileString("netware", "directory_user", "");
    if (user.empty()) return true;
    if (!c.directory) {
        why = "[netware] directory_user: the directory client is not loaded (directory=1)";
        return false;
    }
    if (!c.section.user.empty()) {
        why = "[netware] user and directory_user both name the user logged in at start: give one";
        return false;
    }
    const DirectoryTree* tree = TreeOf(&c);
    if (!tree) {
        why = "[netware] directory_user: the LAN description " + c.lan->path + " has no directory";
        return false;
    }
    const DirObject* o = tree->FindName(user);
    if (!o || o->baseClass != "User") {
        why = "[netware] directory_user " + user + " is not a user of the directory of " + c.lan->path;
        return false;
    }
    c.directoryUser = tree->IndexOf(o);
    return true;
}

const DirObject* AuthenticatedUser(const nw::Client& c) {
    const DirectoryTree* tree = TreeOf(&c);
    if (!tree || !c.directory || c.directoryUser < 0 || size_t(c.directoryUser) >= tree->objects.size()) return nullptr;
    return &tree->objects[size_t(c.directoryUser)];
}

std::string ConnectionName(const nw::Client& c, const FileServer& fs, const std::string& user) {
    const DirectoryTree* tree = TreeOf(&c);
    const DirObject* o = tree ? tree->FindName(user) : nullptr;
    return o ? tree->ConnectionName(*o, fs) : user;
}

int32_t EnterDs(const char* call) { return lan::EnterCall(call); }

int32_t Use(NdsContext handle, Context*& ctx, const DirectoryTree*& tree) {
    auto it = Open().open.find(handle);
    tree = TreeOf(nw::Started());
    if (it == Open().open.end() || !tree) return kNdsInvalidHandle;
    ctx = &it->second;
    return 0;
}

int ResolveName(const Context& ctx, const DirectoryTree& tree, const char* name) {
    if (!name) return kNone;
    std::string text = name;
    if (text.empty()) text = ctx.nameContext.empty() ? "[Root]" : "." + ctx.nameContext;
    if (SameName(text, "[Root]") || SameName(text, ".[Root]")) return kRoot;
    if (text.size() > kMaxDirName + 1) return kNone;
    const DirObject* o = tree.FindName(FullText(ctx, text));
    return o ? tree.IndexOf(o) : kNone;
}

std::string FullName(const Context& ctx, const DirectoryTree& tree, int index) {
    if (index < 0) return "[Root]";
    const DirObject& o = tree.objects[size_t(index)];
    return (ctx.flags & kNdsTypelessNames) ? tree.Typeless(o) : tree.Typed(o);
}

std::string OutName(const Context& ctx, const DirectoryTree& tree, int index) {
    std::string full = FullName(ctx, tree, index);
    if (index < 0 || !(ctx.flags & kNdsCanonicalizeNames) || ctx.nameContext.empty()) return full;
    const DirObject* context = tree.FindName(ctx.nameContext);
    if (!context || !tree.Below(index, tree.IndexOf(context), false)) return "." + full;
    // The components above the name context's.
    size_t keep = tree.objects[size_t(index)].name.size() - context->name.size();
    size_t at = 0;
    for (size_t dots = 0; at < full.size() && dots < keep; ++at)
        if (full[at] == '.' && ++dots == keep) break;
    return full.substr(0, at);
}

void FillInfo(const DirectoryTree& tree, int index, NdsObjectInfo* info) {
    if (!info) return;
    std::memset(info, 0, sizeof *info);
    for (const DirObject& o : tree.objects)
        if (o.parent == index) ++info->subordinates;
    if (index >= 0) nw::Put(info->baseClass, sizeof info->baseClass, tree.objects[size_t(index)].baseClass);
}

std::vector<Attribute> Attributes(const Context& ctx, const DirectoryTree& tree, int index) {
    const DirObject& o = tree.objects[size_t(index)];
    std::vector<Attribute> out;
    out.push_back({"Object Class", kNdsSyntaxClassName, ClassChain(o.baseClass)});
    out.push_back({o.name.front().type, kNdsSyntaxCaseIgnore, {o.name.front().value}});
    auto names = [&](const std::vector<int>& list) {
        std::vector<std::string> v;
        for (int i : list) v.push_back(OutName(ctx, tree, i));
        return v;
    };
    if (!o.groups.empty()) out.push_back({"Group Membership", kNdsSyntaxDistName, names(o.groups)});
    if (!o.members.empty()) out.push_back({"Member", kNdsSyntaxDistName, names(o.members)});
    if (o.messageServer >= 0) out.push_back({"Message Server", kNdsSyntaxDistName, names({o.messageServer})});
    return out;
}

}  // namespace lan::nds

using namespace lan::nds;

uint16_t NWIsDSAuthenticated() {
    if (int32_t f = EnterDs("NWIsDSAuthenticated")) return uint16_t(f);
    const lan::nw::Client* c = lan::nw::Started();
    return c && AuthenticatedUser(*c) ? 1 : 0;
}

NdsContext NwDsOpenContext() {
    if (int32_t f = EnterDs("NwDsOpenContext")) return NdsContext(f);
    const lan::nw::Client* c = lan::nw::Started();
    if (!c || !c->directory || !TreeOf(c)) return NdsContext(kNdsContextCreation);
    Context ctx;
    if (const lan::DirObject* user = AuthenticatedUser(*c); user && user->parent >= 0)
        ctx.nameContext = c->lan->directory->Typed(c->lan->directory->objects[size_t(user->parent)]);
    Contexts& all = Open();
    NdsContext handle = all.next++;
    all.open[handle] = ctx;
    lan::Count("nds-contexts");
    return handle;
}

int32_t NWDSFreeContext(NdsContext context) {
    if (int32_t f = EnterDs("NWDSFreeContext")) return f;
    if (!Open().open.erase(context)) return kNdsInvalidHandle;
    lan::Count("nds-contexts", -1);
    return 0;
}

int32_t NWDSGetContext(NdsContext context, int key, void* value) {
    if (int32_t f = EnterDs("NWDSGetContext")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    if (!value) return kNdsInvalidParameter;
    if (key == kNdsKeyFlags) {
        std::memcpy(value, &ctx->flags, sizeof ctx->flags);
        return 0;
    }
    if (key == kNdsKeyNameContext) {
        PutName(static_cast<char*>(value), ctx->nameContext.empty() ? "[Root]" : ctx->nameContext);
        return 0;
    }
    return kNdsBadKey;
}

int32_t NWDSSetContext(NdsContext context, int key, const void* value) {
    if (int32_t f = EnterDs("NWDSSetContext")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    if (!value) return kNdsInvalidParameter;
    if (key == kNdsKeyFlags) {
        std::memcpy(&ctx->flags, value, sizeof ctx->flags);
        return 0;
    }
    if (key == kNdsKeyNameContext) {
        std::string text = static_cast<const char*>(value);
        Context fromRoot;
        fromRoot.flags = 0;
        int at = ResolveName(fromRoot, *tree, text.empty() ? "[Root]" : text.c_str());
        if (at == kNone) return kNdsNoSuchEntry;
        if (at >= 0 && !lan::IsContainerClass(tree->objects[size_t(at)].baseClass)) return kNdsInvalidName;
        ctx->nameContext = at < 0 ? "" : tree->Typed(tree->objects[size_t(at)]);
        return 0;
    }
    return kNdsBadKey;
}

int32_t NWDSWhoAmI(NdsContext context, char* name) {
    if (int32_t f = EnterDs("NWDSWhoAmI")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    const lan::DirObject* user = AuthenticatedUser(*lan::nw::Started());
    if (!user) return kNdsNotAuthenticated;
    if (!name) return kNdsInvalidParameter;
    PutName(name, OutName(*ctx, *tree, tree->IndexOf(user)));
    return 0;
}

int32_t NWDSCanonicalizeName(NdsContext context, const char* name, char* out) {
    if (int32_t f = EnterDs("NWDSCanonicalizeName")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    if (!name || !out) return kNdsInvalidParameter;
    int at = ResolveName(*ctx, *tree, name);
    std::string full;
    if (at >= 0) {
        full = tree->Typed(tree->objects[size_t(at)]);
    } else if (at == kRoot) {
        full = "[Root]";
    } else {
        std::vector<lan::DirComponent> parts;
        if (!lan::SplitDirName(FullText(*ctx, name), parts)) return kNdsInvalidName;
        full = DefaultTyped(parts);
    }
    if (full.size() > lan::kMaxDirName) return kNdsInvalidName;
    PutName(out, full);
    return 0;
}

int32_t NWDSReadObjectInfo(NdsContext context, const char* name, char* distName, NdsObjectInfo* info) {
    if (int32_t f = EnterDs("NWDSReadObjectInfo")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    int at = ResolveName(*ctx, *tree, name);
    if (at < 0) return kNdsNoSuchEntry;
    PutName(distName, OutName(*ctx, *tree, at));
    FillInfo(*tree, at, info);
    return 0;
}

int32_t NWDSGetSyntaxID(NdsContext context, const char* attribute, uint32_t* syntax) {
    if (int32_t f = EnterDs("NWDSGetSyntaxID")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    static const std::pair<const char*, uint32_t> kSchema[] = {
        {"Object Class", kNdsSyntaxClassName}, {"CN", kNdsSyntaxCaseIgnore},    {"OU", kNdsSyntaxCaseIgnore},
        {"O", kNdsSyntaxCaseIgnore},           {"C", kNdsSyntaxCaseIgnore},     {"Group Membership", kNdsSyntaxDistName},
        {"Member", kNdsSyntaxDistName},        {"Message Server", kNdsSyntaxDistName},
    };
    for (const auto& [name, id] : kSchema)
        if (attribute && lan::SameName(attribute, name)) {
            if (syntax) *syntax = id;
            return 0;
        }
    return kNdsNoSuchAttribute;
}

int32_t NwDsCheckPassword(NdsContext context, uint32_t options, const char* name, const char* password) {
    if (int32_t f = EnterDs("NwDsCheckPassword")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    if (options != 0) return kNdsInvalidParameter;
    int at = ResolveName(*ctx, *tree, name);
    if (at < 0 || tree->objects[size_t(at)].baseClass != "User") return kNdsNoSuchEntry;
    const std::string& hash = tree->objects[size_t(at)].password;
    std::string given = password ? password : "";
    if (hash.empty()) return given.empty() ? 0 : kNdsFailedAuthentication;
    auto data = std::make_unique<crypt_data>();
    const char* out = ::crypt_rn(given.c_str(), hash.c_str(), data.get(), sizeof *data);
    return out && out[0] != '*' && hash == out ? 0 : kNdsFailedAuthentication;
}

int32_t NWDSGetBinderyContext(NdsContext context, uint16_t conn, char* out) {
    if (int32_t f = EnterDs("NWDSGetBinderyContext")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    lan::nw::State s;
    lan::nw::Target t;
    if (!lan::nw::Read(s) || lan::nw::Resolve(*lan::nw::Started(), s, conn, t)) return kNdsInvalidHandle;
    const lan::DirObject* server = tree->ServerObject(t.server->name);
    if (!server) return kNdsNoSuchEntry;
    PutName(out, FullName(*ctx, *tree, server->binderyContext));
    return 0;
}

uint16_t NwConnectionLimit(uint16_t* count) {
    const lan::nw::Client* c = nullptr;
    if (uint16_t e = lan::nw::Enter("NwConnectionLimit", c)) return e;
    if (count) *count = lan::nw::kStationConnections;
    return 0;
}

uint16_t NWGetConnectionList(uint16_t mode, uint16_t* list, uint16_t size, uint16_t* count) {
    const lan::nw::Client* c = nullptr;
    if (uint16_t e = lan::nw::Enter("NWGetConnectionList", c)) return e;
    if (mode != 0) return kNwInvalidParameter;
    lan::nw::State s;
    if (!lan::nw::Read(s)) return kNwFailure;
    uint16_t n = 0;
    auto st = s.stations.find(c->station);
    if (st != s.stations.end())
        for (const auto& [handle, e] : st->second.table) {
            lan::nw::Target t;
            if (n < size && lan::nw::Resolve(*c, s, uint16_t(handle), t) == 0) {
                if (list) list[n] = uint16_t(handle);
                ++n;
            }
        }
    if (count) *count = n;
    return 0;
}

namespace {
bool g_unicodeLoaded = false;
}

uint16_t NwSelectLocale() { return uint16_t(EnterDs("NwSelectLocale")); }

uint16_t NwLocaleConventions(uint16_t* country, uint16_t* codePage) {
    if (int32_t f = EnterDs("NwLocaleConventions")) return uint16_t(f);
    if (country) *country = 1;
    if (codePage) *codePage = 437;
    return 0;
}

uint16_t NwLoadUnicodeTables(uint16_t country, uint16_t codePage) {
    if (int32_t f = EnterDs("NwLoadUnicodeTables")) return uint16_t(f);
    if (country != 1 || codePage != 437) return kNwFailure;  // the only tables the workstation has
    if (g_unicodeLoaded) return kNdsUnicodeLoaded;
    g_unicodeLoaded = true;
    return 0;
}
