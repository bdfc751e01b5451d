// The monitor's dialogs: USERLIST, the current users of a program, and
// PROJID, the project code of a start in a masked edit.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "agents/meter/meter.h"
#include "agents/monitor/monitor.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"

namespace talvorwn {
namespace {

constexpr int kListId = 101;
constexpr int kGroupId = 102;
constexpr int kEditId = 101;

const win::DialogTemplate kUserList = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    .x = 20, .y = 20, .cx = 236, .cy = 140,
    .caption = "Meter List",
    .items = {
        {"BUTTON", "&Current users", kGroupId, BS_GROUPBOX, 6, 4, 224, 110},
        {"LISTBOX", "", kListId, LBS_USETABSTOPS | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 12, 16, 212, 94},
        {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 93, 120, 50, 14},
    },
};

const win::DialogTemplate kProjectId = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    .x = 40, .y = 40, .cx = 180, .cy = 70,
    .caption = "Enter Project Code",
    .items = {
        {"BUTTON", "&Project code", kGroupId, BS_GROUPBOX, 6, 4, 168, 34},
        {"EDIT", "", kEditId, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 12, 16, 156, 12},
        {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 30, 46, 50, 14},
        {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 100, 46, 50, 14},
    },
};

std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

int16_t AddUser(const CurrentUser& entry, void* context) {
    char line[256];
    UserListLine(Field(entry.user.userId, sizeof entry.user.userId).c_str(),
                 Field(entry.login.station, sizeof entry.login.station).c_str(), entry.login.startTime, line,
                 sizeof line);
    SendDlgItemMessage(*static_cast<HWND*>(context), kListId, LB_ADDSTRING, 0, TextParam(line));
    return 1;
}

struct UserListArgs {
    const char* tag;
    const char* dataset;
};

BOOL UserListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            static const int kStops[] = {64, 128};
            SendDlgItemMessage(dialog, kListId, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(kStops));
            auto* args = PointerParam<UserListArgs>(lParam);
            HWND target = dialog;
            // A walk that fails leaves the list empty.
            if (!ListCurrentUsers(args->dataset, args->tag, &AddUser, &target))
                SendDlgItemMessage(dialog, kListId, LB_RESETCONTENT, 0, 0);
            return TRUE;
        }
        case WM_COMMAND:
            if (wParam == IDOK || wParam == IDCANCEL) {
                EndDialog(dialog, wParam);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
    }
}

struct ProjectIdArgs {
    const char* templ;
    uint16_t flags;
    const char* dataset;
    char* code;  // 32 bytes
};

void UpdateOk(HWND dialog) { EnableWindow(GetDlgItem(dialog, IDOK), MaskComplete(GetDlgItem(dialog, kEditId))); }

BOOL ProjectIdProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // One PROJID is open at a time (it runs inside the start check).
    static ProjectIdArgs* current = nullptr;
    switch (message) {
        case WM_INITDIALOG:
            current = PointerParam<ProjectIdArgs>(lParam);
            AttachMask(GetDlgItem(dialog, kEditId), current->templ);
            UpdateOk(dialog);
            return TRUE;
        case WM_COMMAND:
            if (wParam == kEditId && HIWORD(DWORD(lParam)) == EN_CHANGE) {
                UpdateOk(dialog);
                return TRUE;
            }
            if (wParam == IDOK) {
                if (!MaskComplete(GetDlgItem(dialog, kEditId))) return TRUE;
                char code[32] = {};
                GetDlgItemText(dialog, kEditId, code, int(sizeof code));
                if (CheckProjectCode(code, current->dataset, current->flags)) {
                    CopyText(current->code, 32, code);
                    RemoveMask(GetDlgItem(dialog, kEditId));
                    EndDialog(dialog, 1);
                } else {
                    ShowString(kInvalidCode, code);
                    current->code[0] = '\0';
                }
                return TRUE;
            }
            if (wParam == IDCANCEL) {
                RemoveMask(GetDlgItem(dialog, kEditId));
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            RemoveMask(GetDlgItem(dialog, kEditId));
            EndDialog(dialog, 0);
            return TRUE;
        default: return FALSE;
    }
}

}  // namespace

void UserListLine(const char* userId, const char* station, int32_t startTime, char* out, size_t size) {
    const std::tm local = dos::LocalTime(std::time_t(startTime));
    char when[64] = {};
    std::strftime(when, sizeof when, "%b %d, %Y %I:%M:%S %p", &local);
    std::snprintf(out, size, "%s\t%s\t%s", userId ? userId : "", station ? station : "", when);
}

void ShowUserList(const char* tag, const char* dataset) {
    UserListArgs args{tag, dataset};
    DialogBoxIndirectParam(Instance(), &kUserList, 0, &UserListProc, reinterpret_cast<LPARAM>(&args));
}

int16_t EnterMonitorProjectCode(const char* templ, uint16_t flags, char* code, const char* dataset) {
    if (flags == kProjectCodePreset) {
        char expanded[128] = {};
        CopyText(expanded, sizeof expanded, templ ? templ : "");
        ExpandEnvVars(expanded, sizeof expanded);
        CopyText(code, 32, expanded);
        return 1;
    }
    ProjectIdArgs args{templ ? templ : "", flags, dataset, code};
    code[0] = '\0';
    const int result =
        DialogBoxIndirectParam(Instance(), &kProjectId, 0, &ProjectIdProc, reinterpret_cast<LPARAM>(&args));
    return result == 1 && code[0] ? 1 : 0;
}

}  // namespace talvorwn
