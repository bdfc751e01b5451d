// The control panel's binding of KRTL: the list tests, the expression and
// path operations of the evaluation, the icon-library loader, the dialogs' centring.
#include "agents/cpanel/system.h"

#include "agents/cpanel/cpanel.h"

namespace cpanel {

krtl::Imports& Krtl() {
    static krtl::Imports imports;
    return imports;
}

void Center(HWND dialog) {
    if (Krtl().CenterDialog) Krtl().CenterDialog(dialog, 0);
}

bool BindSystemLibrary() {
    krtl::Imports& k = Krtl();
    if (!k.NetInit && !krtl::BindKrtl(k)) return false;
    Evaluation.InUserList = k.NetInUserList;
    Evaluation.InGroupList = k.NetInGroupList;
    Evaluation.InStationList = k.NetInStationList;
    Evaluation.InNetworkList = k.NetInNetworkList;
    Evaluation.InHardwareList = k.NetInHardwareList;
    Evaluation.InContextList = k.NetInContextList;
    Evaluation.ExpandEnvVars = k.ExpandEnvVars;
    Evaluation.TrimText = k.TrimText;
    Evaluation.Evaluate = k.EvalItemExpression;
    LibraryIconLoader = k.LoadLibraryIcon;
    return true;
}

}  // namespace cpanel
