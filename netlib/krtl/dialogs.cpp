// KRTL's dialog, message-box, about-box, window and font operations.
#include <algorithm>
#include <string>

#include "netlib/krtl/krtl.h"

namespace {

constexpr int kNameId = 100;
constexpr int kVersionId = 101;
constexpr int kNotice1Id = 102;
constexpr int kNotice2Id = 103;
constexpr int kIdentityId = 104;
constexpr int kIconId = 105;

struct About {
    std::string name, version, notice1, notice2, caption, identity;
    HICON icon = 0;
};

// The first icon of an instance's resources, the system's application icon without one.
HICON FirstIcon(HINSTANCE instance) {
    const win::ResourceTable* r = win::ResourcesOf(instance);
    if (r && !r->icons.empty()) return LoadIcon(instance, r->icons.front().name);
    return LoadIcon(0, MAKEINTRESOURCE(IDI_APPLICATION));
}

const win::DialogTemplate& AboutTemplate() {
    static const win::DialogTemplate t = {
        .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
        .cx = 220, .cy = 96,
        .caption = "About",
        .fontFace = "MS Sans Serif",
        .fontPoints = 8,
        .items = {
            {"STATIC", "", kIconId, SS_ICON, 8, 8, 20, 20},
            {"STATIC", "", kNameId, SS_LEFT | SS_NOPREFIX, 40, 8, 172, 10},
            {"STATIC", "", kVersionId, SS_LEFT | SS_NOPREFIX, 40, 20, 172, 10},
            {"STATIC", "", kNotice1Id, SS_LEFT | SS_NOPREFIX, 40, 36, 172, 10},
            {"STATIC", "", kNotice2Id, SS_LEFT | SS_NOPREFIX, 40, 48, 172, 10},
            {"STATIC", "", kIdentityId, SS_LEFT | SS_NOPREFIX, 40, 62, 172, 10},
            {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 90, 76, 40, 14},
        },
    };
    return t;
}

BOOL AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const About* a = PointerParam<const About>(lParam);
        SetWindowText(dialog, a->caption.c_str());
        SetDlgItemText(dialog, kNameId, a->name.c_str());
        SetDlgItemText(dialog, kVersionId, a->version.c_str());
        SetDlgItemText(dialog, kNotice1Id, a->notice1.c_str());
        SetDlgItemText(dialog, kNotice2Id, a->notice2.c_str());
        SetDlgItemText(dialog, kIdentityId, a->identity.c_str());
        SendDlgItemMessage(dialog, kIconId, STM_SETICON, a->icon, 0);
        CenterDialog(dialog, GetParent(dialog));
        return TRUE;
    }
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        EndDialog(dialog, wParam);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

BOOL CenterDialog(HWND dialog, HWND window) {
    RECT d;
    if (!GetWindowRect(dialog, &d)) return FALSE;
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    RECT over{0, 0, screenW, screenH};
    if (window && IsWindow(window)) GetWindowRect(window, &over);
    const int w = d.right - d.left, h = d.bottom - d.top;
    int x = over.left + (over.right - over.left - w) / 2;
    int y = over.top + (over.bottom - over.top - h) / 2;
    x = std::max(0, std::min(x, screenW - w));
    y = std::max(0, std::min(y, screenH - h));
    return SetWindowPos(dialog, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL DefaultDialogHandler(HINSTANCE, HWND dialog, UINT message, WPARAM, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: CenterDialog(dialog, GetParent(dialog)); return TRUE;
        case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
    }
}

int ShowAboutBox(HINSTANCE instance, const char* name, const char* version, const char* notice1,
                 const char* notice2, const char* caption, int16_t flag) {
    About a;
    a.name = name ? name : "";
    a.version = version ? version : "";
    a.notice1 = notice1 ? notice1 : "";
    a.notice2 = notice2 ? notice2 : "";
    a.caption = caption ? caption : "";
    if (flag)
        a.identity = std::string("User: ") + NetGetUserId() + "  Server: " + NetGetServerName() + "  Station: " +
                     NetGetStationName();
    a.icon = FirstIcon(instance);
    return DialogBoxIndirectParam(instance, &AboutTemplate(), GetActiveWindow(), AboutProc, LPARAM(&a));
}

void PrepareMainWindow(HWND window) {
    if (!IsWindow(window) || GetClassWord(window, GCW_HICON)) return;
    if (HICON icon = FirstIcon(HINSTANCE(GetWindowWord(window, GWW_HINSTANCE)))) SetClassWord(window, GCW_HICON, icon);
}

HFONT CreatePointFont(HDC dc, HDC resolutionDc, const char* face, int16_t points, int16_t) {
    HDC from = resolutionDc ? resolutionDc : dc;
    const int dpi = from ? GetDeviceCaps(from, LOGPIXELSY) : 96;
    const int height = (points * dpi + 36) / 72;
    return CreateFont(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, face ? face : "System");
}

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    return MessageBox(owner, text ? text : "", caption ? caption : "", style);
}

char* TrimText(char* text) { return text ? Trim(text) : text; }
