// flexorin's module: its resources and the procedures it exports.
#include "agents/cpanel/cpanel.h"
#include "agents/cpanel/strings.h"

namespace cpanel {
namespace {
template <class F>
FARPROC Proc(F f) {
    return reinterpret_cast<FARPROC>(f);
}
}  // namespace

const win::ModuleDefinition& Module() {
    static const win::ModuleDefinition m = {
        "FLEXORIN",
        {
            {"MAINWNDPROC", 1, Proc(&MAINWNDPROC)},
            {"STATUSWNDPROC", 2, Proc(&STATUSWNDPROC)},
            {"NEWDLGPROC", 3, Proc(&NEWDLGPROC)},
            {"PROPERTIESDLGPROC", 4, Proc(&PROPERTIESDLGPROC)},
            {"BROWSEDLGPROC", 5, Proc(&BROWSEDLGPROC)},
            {"PASSWORDDLGPROC", 6, Proc(&PASSWORDDLGPROC)},
            {"GETPASSWORDDLGPROC", 7, Proc(&GETPASSWORDDLGPROC)},
            {"PUTASSIGNDLGDATA", 8, Proc(&PUTASSIGNDLGDATA)},
            {"GETASSIGNDLGDATA", 9, Proc(&GETASSIGNDLGDATA)},
        },
        &Resources(),
    };
    return m;
}

}  // namespace cpanel
