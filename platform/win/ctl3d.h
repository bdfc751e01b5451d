#pragma once
// The 3-D controls library: a program registers its instance, may ask for its
// dialogs to be given the 3-D look automatically, and unregisters before it
// ends. The desktop draws every control in one look, so registration only
// counts; the calls answer as the library did, and the desktop is told of each.
#include "platform/win/types.h"

// TRUE; each call counts one registration of the instance.
BOOL Ctl3dRegister(HINSTANCE instance);
// TRUE for a registered instance: its dialogs get the 3-D look.
BOOL Ctl3dAutoSubclass(HINSTANCE instance);
// TRUE when the instance was registered; counts one registration down.
BOOL Ctl3dUnregister(HINSTANCE instance);

namespace win {
// Registrations of the instance still counted (for tests).
int Ctl3dRegistrations(HINSTANCE instance);
}  // namespace win
