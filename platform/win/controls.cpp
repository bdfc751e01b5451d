// What the built-in controls share: colours from the parent, the font, and
// the dialog-item helpers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/internal.h"

namespace win::detail {

HBRUSH ControlColor(HWND control, HDC hdc, WORD kind) {
    HWND parent = GetParent(control);
    LRESULT r = parent ? SendMessage(parent, WM_CTLCOLOR, hdc, MAKELPARAM(control, kind)) : 0;
    HBRUSH brush = ClassBrush(HBRUSH(r));
    if (brush) return brush;
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    return SystemColorBrush(COLOR_WINDOW);
}

HFONT ControlFont(HWND control) {
    Window* w = GetWindowObject(control);
    return w && w->font ? w->font : SystemFont();
}

}  // namespace win::detail

using namespace win::detail;

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessage(c, message, wParam, lParam) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowText(c, text) : FALSE;
}

int GetDlgItemText(HWND dialog, int id, char* out, int size) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        if (out && size > 0) out[0] = '\0';
        return 0;
    }
    return GetWindowText(c, out, size);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned) {
    char text[64];
    if (ok) *ok = FALSE;
    if (!GetDlgItemText(dialog, id, text, sizeof text)) return 0;
    const char* p = text;
    while (*p == ' ') ++p;
    bool negative = false;
    if (isSigned && (*p == '-' || *p == '+')) negative = *p++ == '-';
    if (*p < '0' || *p > '9') return 0;
    unsigned long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + unsigned(*p - '0');
        if (n > 0xFFFFFFFFull) return 0;
    }
    while (*p == ' ') ++p;
    if (*p) return 0;
    if (isSigned && n > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return 0;
    if (ok) *ok = TRUE;
    return negative ? UINT(-int64_t(n)) : UINT(n);
}

void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    char text[32];
    if (isSigned) std::snprintf(text, sizeof text, "%d", int(value));
    else std::snprintf(text, sizeof text, "%u", value);
    SetDlgItemText(dialog, id, text);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) return FALSE;
    SendMessage(c, BM_SETCHECK, WPARAM(check), 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    return c ? UINT(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int id) {
    if (first > last) std::swap(first, last);
    for (int i = first; i <= last; ++i)
        if (HWND c = GetDlgItem(dialog, i)) SendMessage(c, BM_SETCHECK, i == id ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}
