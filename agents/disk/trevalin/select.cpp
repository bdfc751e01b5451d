// The selection dialog: the volumes of every server the network lists, owner
// detection, and the dataset from the recent ones or a file selection.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "agents/disk/kuvmisc/kuvmisc.h"
#include "agents/disk/trevalin/trevalin.h"

namespace trevalin {
namespace {

constexpr int kDatasetBox = 101, kBrowse = 102, kOwnerCheck = 103, kVolumeList = 104, kHelp = 105;
constexpr const char* kHelpFile = "TREVALIH.HLP";

HICON g_icon = 0;
HHOOK g_hook = 0;
int16_t g_widest = 0;  // the widest volume text so far, for the whole run
char g_server[64] = {};

void* UserData(HWND dialog, int id) { return reinterpret_cast<void*>(uintptr_t(MAKELONG(WORD(id), dialog))); }
HWND DialogOf(void* user) { return HWND(HIWORD(DWORD(uintptr_t(user)))); }
int ListOf(void* user) { return LOWORD(DWORD(uintptr_t(user))); }

void EnableStart(HWND dialog) {
    const LRESULT selected = SendDlgItemMessage(dialog, kVolumeList, LB_GETSELCOUNT, 0, 0);
    EnableWindow(GetDlgItem(dialog, IDOK), State().dataset[0] && selected > 0);
}

void SetDataset(const char* text) {
    const size_t n = text ? strnlen(text, kDatasetSize - 1) : 0;
    std::memcpy(State().dataset, text ? text : "", n);
    State().dataset[n] = '\0';
}

void FillVolumes(HWND dialog) {
    const NetType type = Net().NetGetType ? Net().NetGetType() : NET_NONE;
    ObjectScope scope{};
    scope.server = "";
    if (Net().NetEnumObjects) {
        if (type == NET_NETWARE || type == NET_NDS)
            Net().NetEnumObjects(NET_OBJ_SERVER, NET_OPT_ATTACHED, &scope, SERVERCALLBACK, UserData(dialog, kVolumeList));
        else if (type == NET_VINES || type == NET_LANMAN)
            Net().NetEnumObjects(NET_OBJ_SERVER, 0, &scope, SERVERCALLBACK, UserData(dialog, kVolumeList));
    }
    for (size_t i = 0; i < kVolumeEntries && State().volumes[i][0]; ++i) {
        const LRESULT at = SendDlgItemMessage(dialog, kVolumeList, LB_FINDSTRING, WPARAM(-1), LPARAM(State().volumes[i]));
        if (at >= 0) SendDlgItemMessage(dialog, kVolumeList, LB_SETSEL, 1, MAKELPARAM(WORD(at), 0));
    }
}

void FillDatasets(HWND dialog) {
    SendDlgItemMessage(dialog, kDatasetBox, CB_ADDSTRING, 0, LPARAM(State().dataset));
    SendDlgItemMessage(dialog, kDatasetBox, CB_SETCURSEL, 0, 0);
    SetDlgItemText(dialog, kDatasetBox, State().dataset);
    char key[32] = "Default";
    for (int n = -1;; ++n) {
        if (n >= 0) std::snprintf(key, sizeof key, "Dataset%d", n);
        char value[80] = {};
        if (!GetProgramSetting("TREVALIH", key, "", value, int16_t(sizeof value))) break;
        if (SendDlgItemMessage(dialog, kDatasetBox, CB_FINDSTRING, WPARAM(-1), LPARAM(value)) < 0)
            SendDlgItemMessage(dialog, kDatasetBox, CB_ADDSTRING, 0, LPARAM(value));
    }
}

// The chosen volumes, in list order, become the program's list (99 at most, each cut to 59 characters).
void TakeVolumes(HWND dialog) {
    std::memset(State().volumes, 0, sizeof State().volumes);
    const LRESULT n = SendDlgItemMessage(dialog, kVolumeList, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        if (SendDlgItemMessage(dialog, kVolumeList, LB_GETSEL, WPARAM(i), 0) <= 0) continue;
        const LRESULT len = SendDlgItemMessage(dialog, kVolumeList, LB_GETTEXTLEN, WPARAM(i), 0);
        if (len < 0 || len > 255) continue;
        char text[256] = {};
        SendDlgItemMessage(dialog, kVolumeList, LB_GETTEXT, WPARAM(i), LPARAM(text));
        if (!AddVolumeEntry(text)) break;
    }
}

void Finish(HWND dialog, int result) {
    if (g_icon) DestroyIcon(g_icon);
    g_icon = 0;
    if (g_hook) RemoveHelpHook(g_hook, 3);
    g_hook = 0;
    EndDialog(dialog, result);
}

BOOL SelectProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            g_icon = LoadIcon(State().instance, "trevlin");
            FillVolumes(dialog);
            FillDatasets(dialog);
            const NetType type = Net().NetGetType ? Net().NetGetType() : NET_NONE;
            if (type != NET_NETWARE && type != NET_NDS) EnableWindow(GetDlgItem(dialog, kOwnerCheck), FALSE);
            if (State().ownerDetection) CheckDlgButton(dialog, kOwnerCheck, 1);
            if (Net().CenterDialog) Net().CenterDialog(dialog, GetDesktopWindow());
            EnableStart(dialog);
            SendDlgItemMessage(dialog, kVolumeList, LB_SETHORIZONTALEXTENT, WPARAM(g_widest), 0);
            g_hook = InstallHelpHook(0, 0, dialog, State().instance, GetCurrentTask());
            SetHelpHookFile(g_hook, kHelpFile);
            return TRUE;
        }
        case WM_PAINT: {
            if (!IsIconic(dialog)) return FALSE;
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(dialog, &ps);
            if (g_icon) DrawIcon(hdc, 0, 0, g_icon);
            EndPaint(dialog, &ps);
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const WORD code = HIWORD(DWORD(lParam));
            switch (id) {
                case kDatasetBox:
                    if (code == CBN_EDITCHANGE) {
                        char text[kDatasetSize] = {};
                        GetDlgItemText(dialog, kDatasetBox, text, int(sizeof text));
                        SetDataset(text);
                        EnableStart(dialog);
                    } else if (code == CBN_SELCHANGE) {
                        const LRESULT at = SendDlgItemMessage(dialog, kDatasetBox, CB_GETCURSEL, 0, 0);
                        const LRESULT len = at >= 0 ? SendDlgItemMessage(dialog, kDatasetBox, CB_GETLBTEXTLEN, WPARAM(at), 0) : -1;
                        if (len >= 0) {
                            std::string text(size_t(len) + 1, '\0');
                            SendDlgItemMessage(dialog, kDatasetBox, CB_GETLBTEXT, WPARAM(at), LPARAM(text.data()));
                            SetDataset(text.c_str());
                        }
                        EnableStart(dialog);
                    }
                    return TRUE;
                case kVolumeList:
                    if (code == LBN_SELCHANGE) EnableStart(dialog);
                    return TRUE;
                case kBrowse: {
                    char title[64] = {}, filter[64] = {};
                    LoadString(State().instance, 106, title, int(sizeof title));
                    LoadString(State().instance, 107, filter, int(sizeof filter));
                    char path[128] = {};
                    std::memcpy(path, State().dataset, strnlen(State().dataset, sizeof path - 1));
                    if (BrowseDataset(dialog, title, filter, path, IsValidDatasetPath)) {
                        SetDataset(path);
                        const LRESULT at = SendDlgItemMessage(dialog, kDatasetBox, CB_ADDSTRING, 0, LPARAM(path));
                        SendDlgItemMessage(dialog, kDatasetBox, CB_SETCURSEL, WPARAM(at), 0);
                    }
                    EnableStart(dialog);
                    return TRUE;
                }
                case kOwnerCheck:
                    State().ownerDetection = IsDlgButtonChecked(dialog, kOwnerCheck) ? 1 : 0;
                    return TRUE;
                case kHelp: WinHelp(dialog, kHelpFile, HELP_INDEX, 0); return TRUE;
                case IDOK:
                    if (IsValidDataset(State().dataset, nullptr, 0)) {
                        TakeVolumes(dialog);
                        Finish(dialog, 1);
                    } else {
                        ResourceMessageBox(State().instance, 110, State().dataset);
                    }
                    return TRUE;
                case IDCANCEL: Finish(dialog, 0); return TRUE;
                default: return FALSE;
            }
        }
        default: return FALSE;
    }
}

}  // namespace

int16_t SERVERCALLBACK(const char* name, const char*, int16_t, void* user) {
    if (!name || !*name) return 0;
    const NetType type = Net().NetGetType ? Net().NetGetType() : NET_NONE;
    char scopeServer[64] = {};
    switch (type) {
        case NET_NETWARE:
        case NET_NDS:
            std::snprintf(g_server, sizeof g_server, "%.31s", name);
            std::snprintf(scopeServer, sizeof scopeServer, "%.31s", name);
            break;
        case NET_VINES: std::snprintf(g_server, sizeof g_server, "%.31s", name); break;
        case NET_LANMAN:
            std::snprintf(g_server, sizeof g_server, "\\\\%.31s", name);
            std::snprintf(scopeServer, sizeof scopeServer, "\\\\%.31s", name);
            break;
        default: return 1;
    }
    ObjectScope scope{};
    scope.server = scopeServer;
    if (Net().NetEnumObjects) Net().NetEnumObjects(NET_OBJ_VOLUME, 0, &scope, VOLUMECALLBACK, user);
    return 1;
}

int16_t VOLUMECALLBACK(const char* name, const char*, int16_t, void* user) {
    if (!name || !*name) return 0;
    char text[256] = {};
    FormatVolumeName(text, g_server, name);
    const HWND dialog = DialogOf(user);
    const HWND list = GetDlgItem(dialog, ListOf(user));
    if (list) {
        HDC dc = GetDC(list);
        const int width = LOWORD(GetTextExtent(dc, text, int(std::strlen(text)))) + LOWORD(GetTextExtent(dc, "MM", 2));
        ReleaseDC(list, dc);
        if (width > g_widest) g_widest = int16_t(width);
    }
    SendDlgItemMessage(dialog, ListOf(user), LB_ADDSTRING, 0, LPARAM(text));
    return 1;
}

int16_t SelectVolumes() { return int16_t(DialogBox(State().instance, "SELECT", 0, SelectProc)); }

}  // namespace trevalin
