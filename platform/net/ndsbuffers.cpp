// The directory client's buffers and filters, and the calls that fill and
// read them: NWDSRead and NWDSSearch with their iterations, and the reading
// of a reply object by object, attribute by attribute, value by value.
//
// A reply counts its bytes as the client's buffer would hold them (a count,
// then per object its header and name, per attribute its header and name,
// per value its length and text), so that what does not fit goes on in the
// next reply of the iteration, an object split over two replies among it.
#include <cctype>
#include <climits>
#include <cstring>
#include <set>

#include "platform/net/ndsclient.h"

using namespace lan::nds;

struct NdsFilter {
    struct Token {
        uint16_t token;
        void* value;
        uint32_t syntax;
    };
    std::vector<Token> tokens;
};

struct NdsBuffer {
    struct Item {  // a filter token put
        uint16_t token;
        std::string text;
    };
    struct Attr {
        std::string name;
        uint32_t syntax = 0;
        std::vector<std::string> values;
    };
    struct Object {
        std::string name;
        NdsObjectInfo info{};
        std::vector<Attr> attributes;
    };

    size_t size = 0;
    uint32_t operation = 0;          // as initialised; 0: not yet
    size_t used = 0;                 // bytes of the names put
    std::vector<std::string> names;  // attribute names put
    bool hasFilter = false;
    std::vector<Item> filter;
    uint32_t replyOf = 0;            // kNdsRead or kNdsSearch once it holds a reply
    std::vector<Object> objects;
    int object = -1;                 // the object being read (a read reply: 0)
    int attribute = -1;              // the attribute being read
    size_t value = 0;                // its next value
};

namespace {

constexpr size_t kReplyHeader = 4;
constexpr size_t kObjectHeader = 28;     // its length, information and attribute count
constexpr size_t kAttributeHeader = 12;  // its length, syntax and value count
constexpr size_t kValueHeader = 4;
constexpr size_t kMaxBuffer = 0x10000;

struct Live {
    std::set<NdsBuffer*> buffers;
    std::set<NdsFilter*> filters;
    int splitObjects = -1, splitValues = 0;
};

Live& L() {
    static Live l;
    return l;
}

bool Known(NdsBuffer* b) { return b && L().buffers.count(b); }
bool Known(NdsFilter* f) { return f && L().filters.count(f); }

void FreeFilter(NdsFilter* f, NdsFreeValue freeValue) {
    if (freeValue)
        for (const NdsFilter::Token& t : f->tokens)
            if (t.value) freeValue(t.syntax, t.value);
    L().filters.erase(f);
    delete f;
    lan::Count("nds-filters", -1);
}

char Fold(char c) { return c == '_' ? ' ' : char(std::toupper(static_cast<unsigned char>(c))); }

// DOS-style patterns: * any run of characters; otherwise without regard to
// case, a blank and "_" alike.
bool Matches(const char* pattern, const char* text) {
    for (; *pattern; ++pattern, ++text) {
        if (*pattern == '*') {
            for (const char* rest = text;; ++rest) {
                if (Matches(pattern + 1, rest)) return true;
                if (!*rest) return false;
            }
        }
        if (!*text || Fold(*pattern) != Fold(*text)) return false;
    }
    return *text == '\0';
}

// A filter: expression := term { | term }; term := factor { & factor };
// factor := ( expression ) | name = value. With no attributes given it only
// checks the form.
class Filter {
public:
    Filter(const std::vector<NdsBuffer::Item>& items, const std::vector<Attribute>* attrs) : items_(items), attrs_(attrs) {}
    // Whether the whole filter has the form, up to its end token.
    bool Valid() {
        pos_ = 0;
        ok_ = true;
        Expression();
        return ok_ && Next() == kNdsTokEnd && pos_ + 1 == items_.size();
    }
    bool Passes() {
        pos_ = 0;
        ok_ = true;
        return Expression() && ok_;
    }

private:
    const std::vector<NdsBuffer::Item>& items_;
    const std::vector<Attribute>* attrs_;
    size_t pos_ = 0;
    bool ok_ = true;

    uint16_t Next() const { return pos_ < items_.size() ? items_[pos_].token : uint16_t(0xFFFF); }
    bool Expression() {
        bool any = Term();
        while (ok_ && Next() == kNdsTokOr) {
            ++pos_;
            any = Term() || any;
        }
        return any;
    }
    bool Term() {
        bool all = Factor();
        while (ok_ && Next() == kNdsTokAnd) {
            ++pos_;
            all = Factor() && all;
        }
        return all;
    }
    bool Factor() {
        if (Next() == kNdsTokLeftParen) {
            ++pos_;
            bool v = Expression();
            if (Next() != kNdsTokRightParen) ok_ = false;
            ++pos_;
            return v;
        }
        if (Next() != kNdsTokName || pos_ + 2 >= items_.size() || items_[pos_ + 1].token != kNdsTokEquals ||
            items_[pos_ + 2].token != kNdsTokValue) {
            ok_ = false;
            return false;
        }
        const std::string& name = items_[pos_].text;
        const std::string& value = items_[pos_ + 2].text;
        pos_ += 3;
        if (!attrs_) return false;
        for (const Attribute& a : *attrs_)
            if (lan::SameName(a.name, name))
                for (const std::string& v : a.values)
                    if (Matches(value.c_str(), v.c_str())) return true;
        return false;
    }
};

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
    const int splitObjects = L().splitObjects, splitValues = L().splitValues;
    L().splitObjects = -1;  // one reply only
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

// Where the next attribute or value of a reply is read; a code when there is none.
int32_t Current(NdsBuffer* reply, NdsBuffer::Object*& o) {
    if (!Known(reply)) return kNdsInvalidHandle;
    if (!reply->replyOf) return kNdsBadVerb;
    if (reply->object < 0 || size_t(reply->object) >= reply->objects.size()) return kNdsBufferEmpty;
    o = &reply->objects[size_t(reply->object)];
    return 0;
}

int32_t CurrentAttribute(NdsBuffer* reply, NdsBuffer::Attr*& a) {
    NdsBuffer::Object* o = nullptr;
    if (int32_t e = Current(reply, o)) return e;
    if (reply->attribute < 0 || size_t(reply->attribute) >= o->attributes.size()) return kNdsBufferEmpty;
    a = &o->attributes[size_t(reply->attribute)];
    if (reply->value >= a->values.size()) return kNdsBufferEmpty;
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

int32_t NWDSAllocBuf(size_t size, NdsBuffer** buffer) {
    if (int32_t f = EnterDs("NWDSAllocBuf")) return f;
    if (!buffer || size == 0 || size > kMaxBuffer) return kNdsInvalidParameter;
    auto* b = new NdsBuffer;
    b->size = size;
    L().buffers.insert(b);
    lan::Count("nds-buffers");
    *buffer = b;
    return 0;
}

int32_t NWDSInitBuf(NdsContext context, uint32_t operation, NdsBuffer* buffer) {
    if (int32_t f = EnterDs("NWDSInitBuf")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    if (!Known(buffer)) return kNdsInvalidHandle;
    if (operation != kNdsRead && operation != kNdsSearch && operation != kNdsSearchFilter) return kNdsBadVerb;
    size_t size = buffer->size;
    *buffer = NdsBuffer{};
    buffer->size = size;
    buffer->operation = operation;
    buffer->used = kReplyHeader;
    return 0;
}

int32_t NWDSPutAttrName(NdsContext context, NdsBuffer* buffer, const char* name) {
    if (int32_t f = EnterDs("NWDSPutAttrName")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    if (!Known(buffer)) return kNdsInvalidHandle;
    if (buffer->operation != kNdsRead && buffer->operation != kNdsSearch) return kNdsBadVerb;
    if (!name || !*name) return kNdsInvalidParameter;
    size_t size = kValueHeader + std::strlen(name) + 1;
    if (buffer->used + size > buffer->size) return kNdsBufferFull;
    buffer->used += size;
    buffer->names.push_back(name);
    return 0;
}

void NwDsReleaseBuffer(NdsBuffer* buffer) {
    if (!Known(buffer)) return;
    L().buffers.erase(buffer);
    delete buffer;
    lan::Count("nds-buffers", -1);
}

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
                    if (!Filter(filter->filter, &attrs).Passes()) continue;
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

int32_t NWDSGetObjectCount(NdsContext context, NdsBuffer* reply, uint32_t* count) {
    if (int32_t f = EnterDs("NWDSGetObjectCount")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    if (!Known(reply)) return kNdsInvalidHandle;
    if (reply->replyOf != kNdsSearch) return kNdsBadVerb;
    if (count) *count = uint32_t(reply->objects.size());
    return 0;
}

int32_t NWDSGetObjectName(NdsContext context, NdsBuffer* reply, char* name, uint32_t* attributes, NdsObjectInfo* info) {
    if (int32_t f = EnterDs("NWDSGetObjectName")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    if (!Known(reply)) return kNdsInvalidHandle;
    if (reply->replyOf != kNdsSearch) return kNdsBadVerb;
    if (reply->object + 1 >= int(reply->objects.size())) return kNdsBufferEmpty;
    ++reply->object;
    reply->attribute = -1;
    reply->value = 0;
    const NdsBuffer::Object& o = reply->objects[size_t(reply->object)];
    if (name) lan::nw::Put(name, kNdsNameSize, o.name);
    if (attributes) *attributes = uint32_t(o.attributes.size());
    if (info) *info = o.info;
    return 0;
}

int32_t NWDSGetAttrCount(NdsContext context, NdsBuffer* reply, uint32_t* count) {
    if (int32_t f = EnterDs("NWDSGetAttrCount")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    NdsBuffer::Object* o = nullptr;
    if (int32_t e = Current(reply, o)) return e;
    if (count) *count = uint32_t(o->attributes.size());
    return 0;
}

int32_t NWDSGetAttrName(NdsContext context, NdsBuffer* reply, char* name, uint32_t* values, uint32_t* syntax) {
    if (int32_t f = EnterDs("NWDSGetAttrName")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    NdsBuffer::Object* o = nullptr;
    if (int32_t e = Current(reply, o)) return e;
    if (reply->attribute + 1 >= int(o->attributes.size())) return kNdsBufferEmpty;
    ++reply->attribute;
    reply->value = 0;
    const NdsBuffer::Attr& a = o->attributes[size_t(reply->attribute)];
    if (name) lan::nw::Put(name, kNdsNameSize, a.name);
    if (values) *values = uint32_t(a.values.size());
    if (syntax) *syntax = a.syntax;
    return 0;
}

int32_t NWDSComputeAttrValSize(NdsContext context, NdsBuffer* reply, uint32_t syntax, uint32_t* size) {
    if (int32_t f = EnterDs("NWDSComputeAttrValSize")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    NdsBuffer::Attr* a = nullptr;
    if (int32_t e = CurrentAttribute(reply, a)) return e;
    if (syntax != a->syntax) return kNdsInvalidParameter;
    if (size) *size = uint32_t(a->values[reply->value].size() + 1);
    return 0;
}

int32_t NWDSGetAttrVal(NdsContext context, NdsBuffer* reply, uint32_t syntax, void* value) {
    if (int32_t f = EnterDs("NWDSGetAttrVal")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    NdsBuffer::Attr* a = nullptr;
    if (int32_t e = CurrentAttribute(reply, a)) return e;
    if (syntax != a->syntax || !value) return kNdsInvalidParameter;
    const std::string& v = a->values[reply->value++];
    std::memcpy(value, v.c_str(), v.size() + 1);
    return 0;
}

int32_t NWDSAllocFilter(NdsFilter** cursor) {
    if (int32_t f = EnterDs("NWDSAllocFilter")) return f;
    if (!cursor) return kNdsInvalidParameter;
    auto* f = new NdsFilter;
    L().filters.insert(f);
    lan::Count("nds-filters");
    *cursor = f;
    return 0;
}

int32_t NWDSAddFilterToken(NdsFilter* cursor, uint16_t token, void* value, uint32_t syntax) {
    if (int32_t f = EnterDs("NWDSAddFilterToken")) return f;
    if (!Known(cursor)) return kNdsInvalidHandle;
    if (!cursor->tokens.empty() && cursor->tokens.back().token == kNdsTokEnd) return kNdsBadToken;
    switch (token) {
    case kNdsTokName:
    case kNdsTokValue:
        if (!value) return kNdsInvalidParameter;
        break;
    case kNdsTokEnd:
    case kNdsTokOr:
    case kNdsTokAnd:
    case kNdsTokLeftParen:
    case kNdsTokRightParen:
    case kNdsTokEquals:
        value = nullptr;  // a delimiter carries none
        break;
    default:
        return kNdsBadToken;
    }
    cursor->tokens.push_back({token, value, syntax});
    return 0;
}

int32_t NWDSPutFilter(NdsContext context, NdsBuffer* buffer, NdsFilter* cursor, NdsFreeValue freeValue) {
    if (int32_t f = EnterDs("NWDSPutFilter")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    if (!Known(buffer) || !Known(cursor)) return kNdsInvalidHandle;
    if (buffer->operation != kNdsSearchFilter) return kNdsBadVerb;
    std::vector<NdsBuffer::Item> items;
    size_t bytes = kReplyHeader;
    for (const NdsFilter::Token& t : cursor->tokens) {
        items.push_back({t.token, t.value ? static_cast<const char*>(t.value) : ""});
        bytes += kValueHeader + items.back().text.size() + 1;
    }
    // No token at all, or only the end: no filter, every object passes.
    bool empty = items.empty() || (items.size() == 1 && items[0].token == kNdsTokEnd);
    if (!empty && !Filter(items, nullptr).Valid()) return kNdsBadToken;
    if (bytes > buffer->size) return kNdsBufferFull;
    buffer->hasFilter = !empty;
    buffer->filter = empty ? std::vector<NdsBuffer::Item>{} : items;
    FreeFilter(cursor, freeValue);
    return 0;
}

void NwDsReleaseFilter(NdsFilter* cursor, NdsFreeValue freeValue) {
    if (Known(cursor)) FreeFilter(cursor, freeValue);
}

namespace lan::nds {

void SplitNextReply(int objects, int values) {
    L().splitObjects = objects;
    L().splitValues = values;
}

std::vector<std::pair<uint16_t, std::string>> FilterTokens(const NdsFilter* cursor) {
    std::vector<std::pair<uint16_t, std::string>> out;
    if (!cursor || !L().filters.count(const_cast<NdsFilter*>(cursor))) return out;
    for (const NdsFilter::Token& t : cursor->tokens)
        out.emplace_back(t.token, t.value ? static_cast<const char*>(t.value) : "");
    return out;
}

}  // namespace lan::nds
