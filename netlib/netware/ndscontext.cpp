// What every directory operation shares: the one directory context of the
// program with its reference count, the record of the last failing client
// call, the formatting of directory names, and a user's message server.
#include <cstdlib>
#include <cstring>

#include "netlib/env.h"
#include "netlib/netware/ndsinternal.h"
#include "platform/net/netware.h"

namespace nds {
namespace {

struct Shared {
    int16_t count = 0;
    NdsContext handle = 0;
    uint16_t connection = 0;
    char container[kNdsTextSize] = {};
};

Shared& S() {
    static Shared s;
    return s;
}

NdsError g_lastError{};

// A handle NwDsOpenContext gives for a context it could not make.
bool ValidHandle(NdsContext h) { return h != 0 && int32_t(h) > 0; }

}  // namespace

void NdsSetLastError(const char* name, int32_t code) {
    CopyText(g_lastError.name, sizeof g_lastError.name, name ? name : "");
    g_lastError.code = code;
}

void NdsRecordCall(const char* call, int32_t code) {
    char name[64];
    std::snprintf(name, sizeof name, "DOSWIN_%s", call);
    NdsSetLastError(name, code);
}

int32_t NdsGetLastErrorCode() { return g_lastError.code; }
const NdsError& NdsGetLastError() { return g_lastError; }
NdsContext NdsGetContext() { return S().handle; }
uint16_t NdsGetConnection() { return S().connection; }
const char* NdsGetUserContainer() { return S().container; }
int16_t NdsGetReferenceCount() { return S().count; }

int16_t NdsAcquireContext() {
    Shared& s = S();
    if (s.count != 0) {
        ++s.count;
        return 1;
    }
    uint16_t authenticated = NWIsDSAuthenticated();
    if (authenticated != 1) {
        NdsRecordCall("NWIsDSAuthenticated", int32_t(authenticated));
        return 0;
    }
    uint16_t conn = 0;
    if (uint16_t e = NWGetDefaultConnectionID(&conn)) {
        NdsRecordCall("NWGetDefaultConnectionID", int32_t(e));
        return 0;
    }
    s.connection = conn;
    NdsContext handle = NwDsOpenContext();
    if (!ValidHandle(handle)) {
        NdsRecordCall("NwDsOpenContext", int32_t(handle));
        return 0;
    }
    char me[kNdsNameSize] = {}, canonical[kNdsNameSize] = {};
    const char* failed = nullptr;
    int32_t code = NWDSWhoAmI(handle, me);
    if (code) failed = "NWDSWhoAmI";
    else if ((code = NWDSCanonicalizeName(handle, me, canonical)) != 0) failed = "NWDSCanonicalizeName";
    if (failed) {
        NWDSFreeContext(handle);
        s.handle = 0;
        NdsRecordCall(failed, code);
        return 0;
    }
    s.handle = handle;
    canonical[sizeof canonical - 1] = '\0';
    NdsContainerOf(canonical, s.container, sizeof s.container);
    s.count = 1;
    return 1;
}

int16_t NdsReleaseContext() {
    Shared& s = S();
    if (s.count == 0) {
        NdsSetLastError("NotInitialized", 0);
        return 0;
    }
    if (s.count > 1) {
        --s.count;
        return 1;
    }
    if (s.handle == 0) {
        s.count = 0;
        NdsSetLastError("NotInitialized", 0);
        return 0;
    }
    // Free first: a context that could not be freed stays held, so that the
    // next acquire does not make a second one over it.
    if (int32_t e = NWDSFreeContext(s.handle)) {
        NdsRecordCall("NWDSFreeContext", e);
        return 0;
    }
    s.handle = 0;
    s.count = 0;
    return 1;
}

std::string FormatNdsName(const char* name, int16_t options) {
    std::string text(name ? name : "", name ? ::strnlen(name, kNdsTextSize - 1) : 0);
    for (char& c : text)
        if (c == ' ') c = '_';
    size_t dots = 0;
    while (dots < text.size() && text[dots] == '.') ++dots;
    text.erase(0, dots);
    if (options & kNdsFormatTypeless) {
        std::string values;
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != '.') continue;
            std::string part = text.substr(start, i - start);
            auto eq = part.rfind('=');
            values += (start ? "." : "") + (eq == std::string::npos ? part : part.substr(eq + 1));
            start = i + 1;
        }
        text = values;
    }
    if (options & kNdsFormatNoFirst) {
        auto dot = text.find('.');
        text = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    }
    if (options & kNdsFormatFirstOnly) text = text.substr(0, text.find('.'));
    return text;
}

void NdsFirstComponent(const char* name, char* out, size_t size) {
    if (!out || size == 0) return;
    const char* p = name ? name : "";
    if (*p == '.') ++p;
    const char* end = std::strchr(p, '.');
    std::string part = end ? std::string(p, size_t(end - p)) : std::string(p);
    auto eq = part.find('=');
    if (eq != std::string::npos) part = part.substr(eq + 1);
    for (char& c : part) c = UpperAscii(c);
    CopyText(out, size, part);
}

void NdsContainerOf(const char* name, char* out, size_t size) {
    const char* p = name ? name : "";
    const char* dot = std::strchr(p, '.');
    CopyText(out, size, dot ? dot + 1 : p);
}

int16_t NdsReadMessageServer(const char* object, char* out) {
    NdsContext ctx = NdsGetContext();
    static const char kAttribute[] = "Message Server";
    DirBuffers b;
    if (int32_t e = NWDSAllocBuf(1024, &b.names)) return Failed("NWDSAllocBuf", e);
    if (int32_t e = NWDSAllocBuf(1024, &b.reply)) return Failed("NWDSAllocBuf", e);
    if (int32_t e = NWDSInitBuf(ctx, kNdsRead, b.names)) return Failed("NWDSInitBuf", e);
    if (int32_t e = NWDSPutAttrName(ctx, b.names, kAttribute)) return Failed("NWDSPutAttrName", e);
    int32_t iteration = kNdsIterationStart;
    if (int32_t e = NWDSRead(ctx, object, kNdsNamesAndValues, 0, b.names, &iteration, b.reply)) return Failed("NWDSRead", e);
    uint32_t count = 0;
    if (int32_t e = NWDSGetAttrCount(ctx, b.reply, &count)) return Failed("NWDSGetAttrCount", e);
    char kept[kNdsTextSize] = {};
    bool have = false;
    int16_t read = ReadValues(ctx, b.reply, count, [&](const char* name, const char* value) {
        if (!have && EqualNoCase(name, kAttribute)) {
            CopyText(kept, sizeof kept, value);  // its first value
            have = true;
        }
    });
    if (!read) return 0;
    // The server's name, CN=FS1.O=ACME, as FS1.
    NdsFirstComponent(kept, out, kNdsTextSize);
    return 1;
}

}  // namespace nds
