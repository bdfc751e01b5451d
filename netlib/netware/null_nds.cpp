// The null directory client of builds without the NetWare client: no station
// is authenticated to a directory, no context opens, and every other call
// writes zeros where the real one writes its answer and answers that the
// station is not authenticated, so that the NetWare fill never binds the
// directory set over it.
#include <cstring>

#include "platform/net/nds.h"
#include "platform/net/netware.h"

namespace {

constexpr int32_t kAbsent = kNdsNotAuthenticated;
constexpr uint16_t kShellAbsent = kNwShellNotLoaded;

template <class T>
void Zero(T* out) {
    if (out) std::memset(out, 0, sizeof *out);
}
void Text(char* out) {
    if (out) out[0] = '\0';
}

}  // namespace

uint16_t NWIsDSAuthenticated() { return 0; }
NdsContext NwDsOpenContext() { return 0; }
int32_t NWDSFreeContext(NdsContext) { return kAbsent; }
int32_t NWDSGetContext(NdsContext, int, void*) { return kAbsent; }
int32_t NWDSSetContext(NdsContext, int, const void*) { return kAbsent; }
int32_t NWDSWhoAmI(NdsContext, char* name) {
    Text(name);
    return kAbsent;
}
int32_t NWDSCanonicalizeName(NdsContext, const char*, char* out) {
    Text(out);
    return kAbsent;
}

int32_t NWDSAllocBuf(size_t, NdsBuffer** buffer) {
    if (buffer) *buffer = nullptr;
    return kAbsent;
}
int32_t NWDSInitBuf(NdsContext, uint32_t, NdsBuffer*) { return kAbsent; }
int32_t NWDSPutAttrName(NdsContext, NdsBuffer*, const char*) { return kAbsent; }
void NwDsReleaseBuffer(NdsBuffer*) {}

int32_t NWDSGetAttrCount(NdsContext, NdsBuffer*, uint32_t* count) {
    Zero(count);
    return kAbsent;
}
int32_t NWDSGetAttrName(NdsContext, NdsBuffer*, char* name, uint32_t* values, uint32_t* syntax) {
    Text(name);
    Zero(values);
    Zero(syntax);
    return kAbsent;
}
int32_t NWDSComputeAttrValSize(NdsContext, NdsBuffer*, uint32_t, uint32_t* size) {
    Zero(size);
    return kAbsent;
}
int32_t NWDSGetAttrVal(NdsContext, NdsBuffer*, uint32_t, void*) { return kAbsent; }
int32_t NWDSGetObjectCount(NdsContext, NdsBuffer*, uint32_t* count) {
    Zero(count);
    return kAbsent;
}
int32_t NWDSGetObjectName(NdsContext, NdsBuffer*, char* name, uint32_t* attributes, NdsObjectInfo* info) {
    Text(name);
    Zero(attributes);
    Zero(info);
    return kAbsent;
}

int32_t NWDSRead(NdsContext, const char*, uint32_t, uint8_t, NdsBuffer*, int32_t*, NdsBuffer*) { return kAbsent; }
int32_t NWDSSearch(NdsContext, const char*, int, uint8_t, NdsBuffer*, uint32_t, uint8_t, NdsBuffer*, int32_t*,
                   int32_t, int32_t* searched, NdsBuffer*) {
    Zero(searched);
    return kAbsent;
}
int32_t NWDSReadObjectInfo(NdsContext, const char*, char* distName, NdsObjectInfo* info) {
    Text(distName);
    Zero(info);
    return kAbsent;
}
int32_t NWDSGetSyntaxID(NdsContext, const char*, uint32_t* syntax) {
    Zero(syntax);
    return kAbsent;
}
int32_t NwDsCheckPassword(NdsContext, uint32_t, const char*, const char*) { return kAbsent; }
int32_t NWDSGetBinderyContext(NdsContext, uint16_t, char* out) {
    Text(out);
    return kAbsent;
}

int32_t NWDSAllocFilter(NdsFilter** cursor) {
    if (cursor) *cursor = nullptr;
    return kAbsent;
}
int32_t NWDSAddFilterToken(NdsFilter*, uint16_t, void*, uint32_t) { return kAbsent; }
int32_t NWDSPutFilter(NdsContext, NdsBuffer*, NdsFilter*, NdsFreeValue) { return kAbsent; }
void NwDsReleaseFilter(NdsFilter*, NdsFreeValue) {}

uint16_t NwConnectionLimit(uint16_t* count) {
    Zero(count);
    return kShellAbsent;
}
uint16_t NWGetConnectionList(uint16_t, uint16_t* list, uint16_t size, uint16_t* count) {
    if (list) std::memset(list, 0, size_t(size) * sizeof *list);
    Zero(count);
    return kShellAbsent;
}
uint16_t NwSelectLocale() { return kShellAbsent; }
uint16_t NwLocaleConventions(uint16_t* country, uint16_t* codePage) {
    Zero(country);
    Zero(codePage);
    return kShellAbsent;
}
uint16_t NwLoadUnicodeTables(uint16_t, uint16_t) { return kShellAbsent; }
