// The 3-D controls library's registration count per instance.
#include "platform/win/ctl3d.h"

#include <map>

#include "platform/win/desktop.h"

namespace {
std::map<HINSTANCE, int>& Registered() {
    static std::map<HINSTANCE, int> r;
    return r;
}

BOOL Told(const char* call, BOOL answer) {
    win::CurrentDesktop().Ctl3dCalled(call, answer);
    return answer;
}
}  // namespace

BOOL Ctl3dRegister(HINSTANCE instance) {
    ++Registered()[instance];
    return Told("Ctl3dRegister", TRUE);
}

BOOL Ctl3dAutoSubclass(HINSTANCE instance) {
    return Told("Ctl3dAutoSubclass", win::Ctl3dRegistrations(instance) > 0);
}

BOOL Ctl3dUnregister(HINSTANCE instance) {
    auto it = Registered().find(instance);
    if (it == Registered().end()) return Told("Ctl3dUnregister", FALSE);
    if (--it->second == 0) Registered().erase(it);
    return Told("Ctl3dUnregister", TRUE);
}

namespace win {
int Ctl3dRegistrations(HINSTANCE instance) {
    auto it = Registered().find(instance);
    return it == Registered().end() ? 0 : it->second;
}
}  // namespace win
