#pragma once
// Shared by the directory back-end's sources.
#include <cstdlib>

#include "netlib/netware/nds.h"

namespace nds {

// Directory buffers taken by one operation, released on every path.
struct DirBuffers {
    NdsBuffer* reply = nullptr;
    NdsBuffer* names = nullptr;
    NdsBuffer* filter = nullptr;
    DirBuffers() = default;
    DirBuffers(const DirBuffers&) = delete;
    DirBuffers& operator=(const DirBuffers&) = delete;
    ~DirBuffers() {
        for (NdsBuffer* b : {reply, names, filter})
            if (b) NwDsReleaseBuffer(b);
    }
};

// Holds the shared context for one operation: released on every path after
// a successful acquire.
struct HeldContext {
    bool held = NdsAcquireContext() == 1;
    HeldContext() = default;
    HeldContext(const HeldContext&) = delete;
    HeldContext& operator=(const HeldContext&) = delete;
    ~HeldContext() {
        if (held) NdsReleaseContext();
    }
};

// Records a failing directory call ("DOSWIN_" and its name) and answers 0.
inline int16_t Failed(const char* call, int32_t code) {
    NdsRecordCall(call, code);
    return 0;
}

inline bool Given(const char* text) { return text && *text; }

// Calls visit(attribute name, value) for every value of every attribute of
// the reply's current object (count attributes): each value is a heap copy,
// freed after the visit. 0 after recording the call that failed.
template <class Visit>
int16_t ReadValues(NdsContext ctx, NdsBuffer* reply, uint32_t count, Visit visit) {
    for (uint32_t a = 0; a < count; ++a) {
        char name[kNdsNameSize] = {};
        uint32_t values = 0, syntax = 0;
        if (int32_t e = NWDSGetAttrName(ctx, reply, name, &values, &syntax)) return Failed("NWDSGetAttrName", e);
        for (uint32_t v = 0; v < values; ++v) {
            uint32_t size = 0;
            if (int32_t e = NWDSComputeAttrValSize(ctx, reply, syntax, &size)) return Failed("NWDSComputeAttrValSize", e);
            char* value = static_cast<char*>(std::malloc(size ? size : 1));
            if (!value) {
                NdsSetLastError("malloc", 0);
                return 0;
            }
            value[0] = '\0';
            if (int32_t e = NWDSGetAttrVal(ctx, reply, syntax, value)) {
                std::free(value);
                return Failed("NWDSGetAttrVal", e);
            }
            if (size) value[size - 1] = '\0';
            visit(name, value);
            std::free(value);
        }
    }
    return 1;
}

}  // namespace nds
