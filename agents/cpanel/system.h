#pragma once
// KRTL's operations as the control panel binds them (empty until BindSystemLibrary).
#include "netlib/krtl/krtl.h"

namespace cpanel {

krtl::Imports& Krtl();
// CenterDialog when bound.
void Center(HWND dialog);
// The dialog's light grey brush of the password dialogs and their colours.
HBRUSH DialogColours(HDC dc);

}  // namespace cpanel
