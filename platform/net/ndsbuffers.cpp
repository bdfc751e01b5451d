// The directory client's buffers: their allocation, the attribute names
// put into a request, and the reading of a reply object by object,
// attribute by attribute, value by value.
#include <cstring>
#include <set>

#include "platform/net/ndsbuffer.h"

using namespace lan::nds;

namespace {

constexpr size_t kMaxBuffer = 0x10000;

std::set<NdsBuffer*>& Buffers() {
    static std::set<NdsBuffer*> b;
    return b;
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

}  // namespace

bool lan::nds::Known(NdsBuffer* b) { return b && Buffers().count(b); }

int32_t NWDSAllocBuf(size_t size, NdsBuffer** buffer) {
    if (int32_t f = EnterDs("NWDSAllocBuf")) return f;
    if (!buffer || size == 0 || size > kMaxBuffer) return kNdsInvalidParameter;
    auto* b = new NdsBuffer;
    b->size = size;
    Buffers().insert(b);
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
    Buffers().erase(buffer);
    delete buffer;
    lan::Count("nds-buffers", -1);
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
