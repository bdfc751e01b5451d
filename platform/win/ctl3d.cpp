// The 3-D controls library's registration count per instance.
#include "platform/win/ctl3d.h"

#include <map>

namespace {
std::map<HINSTANCE, int>& Registered() {
    static std::map<HINSTANCE, int> r;
    return r;
}
}  // namespace

BOOL Ctl3dRegister(HINSTANCE instance) {
    ++Registered()[instance];
    return TRUE;
}

BOOL Ctl3dAutoSubclass(HINSTANCE instance) { return win::Ctl3dRegistrations(instance) > 0; }

BOOL Ctl3dUnregister(HINSTANCE instance) {
    auto it = Registered().find(instance);
    if (it == Registered().end()) return FALSE;
    if (--it->second == 0) Registered().erase(it);
    return TRUE;
}

namespace win {
int Ctl3dRegistrations(HINSTANCE instance) {
    auto it = Registered().find(instance);
    return it == Registered().end() ? 0 : it->second;
}
}  // namespace win
