// The directory client's NWDSRead and NWDSSearch: an iteration over the
// replies of a read of one object or of a search below a base, each reply
// holding what fits in its buffer.
#include <climits>

#include "platform/net/ndsbuffer.h"

using namespace lan::nds;

namespace {

struct Split {
    int objects = -1, values = 0;
};

Split& NextSplit() {
    static Split s;
    return s;
}

// The attributes of an object that the iteration asks for, in the object's order.
std::vector<Attribute> Asked(const Context& ctx, const lan::DirectoryTree& tree, const Iteration& it, int index) {
    std::vector<Attribute> all = Attributes(ctx, tree, index);
    if (it.all) return all;
    std::vector<Attribute> out;
    for (Attribute& a : all)
        for (const std::string& n : it.names)
            if (lan::SameName(a.name, n)) {
                out.push_back(std::move(a));
                break;
            }
    return out;
}

// Fills a reply from where the iteration stands. more: whether a further
// reply follows.
int32_t Fill(const Context& ctx, const lan::DirectoryTree& tree, Iteration& it, int maxObjects, NdsBuffer& reply,
             bool& more) {
    reply.objects.clear();
    reply.replyOf = it.search ? kNdsSearch : kNdsRead;
    reply.object = it.search ? -1 : 0;
    reply.attribute = -1;
    reply.value = 0;
    const int splitObjects = NextSplit().objects, splitValues = NextSplit().values;
    NextSplit().objects = -1;  // one reply only
    const size_t startObject = it.object, startAttribute = it.attribute, startValue = it.value;
    size_t used = kReplyHeader;
    int whole = 0;
    bool full = false;
    if (!it.search) reply.objects.emplace_back();
    while (it.object < it.objects.size() && !full) {
        if (it.search && maxObjects > 0 && int(reply.objects.size()) >= maxObjects) break;
        const int index = it.objects[it.object];
        std::vector<Attribute> attrs = Asked(ctx, tree, it, index);
        NdsBuffer::Object* o = it.search ? nullptr : &reply.objects.back();
        if (it.search) {
            NdsBuffer::Object fresh;
            fresh.name = OutName(ctx, tree, index);
            FillInfo(tree, index, &fresh.info);
            size_t header = kObjectHeader + fresh.name.size() + 1;
            if (used + header > reply.size) break;
            used += header;
            reply.objects.push_back(fresh);
            o = &reply.objects.back();
        }
        int valuesLeft = splitObjects >= 0 && whole == splitObjects ? splitValues : INT_MAX;
        for (; it.attribute < attrs.size() && !full; ++it.attribute, it.value = 0) {
            const Attribute& a = attrs[it.attribute];
            size_t header = kAttributeHeader + a.name.size() + 1;
            if (used + header > reply.size || valuesLeft <= 0) {
                full = true;
                break;
            }
            NdsBuffer::Attr out{a.name, a.syntax, {}};
            size_t taken = header;
            if (it.infoType == kNdsNamesOnly) {
                --valuesLeft;
            } else {
                for (; it.value < a.values.size(); ++it.value) {
                    size_t size = kValueHeader + a.values[it.value].size() + 1;
                    if (used + taken + size > reply.size || valuesLeft <= 0) {
                        full = true;
                        break;
                    }
                    taken += size;
                    --valuesLeft;
                    out.values.push_back(a.values[it.value]);
                }
            }
            if (full && out.values.empty()) break;  // not even its first value: all of it in the next reply
            used += taken;
            o->attributes.push_back(out);
            if (full) break;
        }
        if (full) break;
        ++whole;
        ++it.object;
        it.attribute = 0;
        it.value = 0;
        if (!it.search) break;
    }
    const bool moved = it.object != startObject || it.attribute != startAttribute || it.value != startValue;
    const bool split = splitObjects >= 0;
    if (!moved && !split && it.object < it.objects.size()) return kNdsInsufficientBuffer;
    more = it.object < it.objects.size() || (split && whole == splitObjects);
    return 0;
}

// The iteration a call goes on with, or a new one made by start.
template <class Start>
int32_t IterationOf(Context& ctx, int32_t* handle, bool search, Start start, int32_t& key) {
    if (!handle) return kNdsInvalidParameter;
    if (*handle == kNdsIterationStart) {
        Iteration it;
        it.search = search;
        if (int32_t e = start(it)) return e;
        key = ctx.nextIteration++;
        ctx.iterations[key] = std::move(it);
        return 0;
    }
    auto found = ctx.iterations.find(*handle);
    if (found == ctx.iterations.end() || found->second.search != search) return kNdsInvalidHandle;
    key = *handle;
    return 0;
}

}  // namespace

int32_t NWDSRead(NdsContext context, const char* object, uint32_t infoType, uint8_t allAttributes, NdsBuffer* names,
                 int32_t* iteration, NdsBuffer* reply) {
    if (int32_t f = EnterDs("NWDSRead")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    if (!Known(reply)) return kNdsInvalidHandle;
    if (infoType != kNdsNamesOnly && infoType != kNdsNamesAndValues) return kNdsInvalidParameter;
    int32_t key = 0;
    int32_t e = IterationOf(
        *ctx, iteration, false,
        [&](Iteration& it) -> int32_t {
            int at = ResolveName(*ctx, *tree, object);
            if (at < 0) return kNdsNoSuchEntry;
            it.all = allAttributes != 0;
            if (!it.all) {
                if (!Known(names)) return kNdsInvalidHandle;
                if (names->operation != kNdsRead) return kNdsBadVerb;
                it.names = names->names;
            }
            it.infoType = infoType;
            it.objects = {at};
            return Asked(*ctx, *tree, it, at).empty() ? kNdsNoSuchAttribute : 0;
        },
        key);
    if (e) return e;
    Iteration& it = ctx->iterations[key];
    bool more = false;
    e = Fill(*ctx, *tree, it, 0, *reply, more);
    if (e || !more) {
        ctx->iterations.erase(key);
        if (!e) *iteration = kNdsIterationStart;
        return e;
    }
    *iteration = key;
    return 0;
}

int32_t NWDSSearch(NdsContext context, const char* base, int scope, uint8_t searchAliases, NdsBuffer* filter,
                   uint32_t infoType, uint8_t allAttributes, NdsBuffer* names, int32_t* iteration, int32_t maxObjects,
                   int32_t* searched, NdsBuffer* reply) {
    (void)searchAliases;  // the tree has no aliases
    if (int32_t f = EnterDs("NWDSSearch")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    if (!Known(reply)) return kNdsInvalidHandle;
    if (infoType != kNdsNamesOnly && infoType != kNdsNamesAndValues) return kNdsInvalidParameter;
    if (scope != kNdsScopeBase && scope != kNdsScopeOneLevel && scope != kNdsScopeSubtree) return kNdsInvalidParameter;
    int32_t key = 0;
    int32_t e = IterationOf(
        *ctx, iteration, true,
        [&](Iteration& it) -> int32_t {
            int at = ResolveName(*ctx, *tree, base ? base : "");
            if (at == kNone) return kNdsNoSuchEntry;
            if (filter && !Known(filter)) return kNdsInvalidHandle;
            if (filter && filter->operation != kNdsSearchFilter) return kNdsBadVerb;
            it.all = allAttributes != 0;
            if (!it.all && names) {
                if (!Known(names)) return kNdsInvalidHandle;
                if (names->operation != kNdsSearch) return kNdsBadVerb;
                it.names = names->names;
            }
            it.infoType = infoType;
            for (int i = 0; i < int(tree->objects.size()); ++i) {
                bool inScope = scope == kNdsScopeBase      ? i == at
                               : scope == kNdsScopeOneLevel ? tree->objects[size_t(i)].parent == at
                                                            : tree->Below(i, at, true);
                if (!inScope) continue;
                if (filter && filter->hasFilter) {
                    std::vector<Attribute> attrs = Attributes(*ctx, *tree, i);
                    if (!FilterPasses(filter->filter, attrs)) continue;
                }
                it.objects.push_back(i);
            }
            return 0;
        },
        key);
    if (e) return e;
    Iteration& it = ctx->iterations[key];
    bool more = false;
    e = Fill(*ctx, *tree, it, maxObjects, *reply, more);
    if (searched) *searched = int32_t(reply->objects.size());
    if (e || !more) {
        ctx->iterations.erase(key);
        if (!e) *iteration = kNdsIterationStart;
        return e;
    }
    *iteration = key;
    return 0;
}

namespace lan::nds {

void SplitNextReply(int objects, int values) {
    NextSplit().objects = objects;
    NextSplit().values = values;
}

}  // namespace lan::nds
