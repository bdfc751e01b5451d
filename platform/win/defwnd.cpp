// The default window procedure, and the update areas that painting works through.
#include <algorithm>
#include <cstring>

#include "platform/win/sessionimpl.h"

using namespace win::detail;

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    switch (message) {
        case WM_NCCREATE: {
            auto* cs = PointerParam<CREATESTRUCT>(lParam);
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
            return TRUE;
        }
        case WM_SETTEXT: {
            const char* text = PointerParam<const char>(lParam);
            w->text = text ? text : "";
            if (!w->parent) win::session::WindowRetitled(hwnd);
            return TRUE;
        }
        case WM_GETTEXT: {
            char* out = PointerParam<char>(lParam);
            if (!out || wParam == 0) return 0;
            size_t n = std::min(w->text.size(), size_t(wParam) - 1);
            std::memcpy(out, w->text.data(), n);
            out[n] = '\0';
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH brush = ClassBrush(w->cls->wc.hbrBackground);
            if (!brush) return 0;
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(HDC(wParam), &r, brush);
            return 1;
        }
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
                case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
                case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
                default: break;
            }
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) {
                HWND focus = GetFocus();
                if (focus != hwnd && !IsChild(hwnd, focus)) SetFocus(hwnd);
            }
            return 0;
        case WM_CTLCOLOR: {
            HDC hdc = HDC(wParam);
            SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
            return SystemColorBrush(COLOR_WINDOW);
        }
        case WM_QUERYENDSESSION: return TRUE;
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM: return -1;
        case WM_QUERYDRAGICON: return w->cls->wc.hIcon;
        default: return 0;
    }
}

// ---- Update areas ------------------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    RECT client;
    GetClientRect(hwnd, &client);
    RECT r = client;
    if (rect) IntersectRect(&r, rect, &client);
    if (rect && IsRectEmpty(&r)) return TRUE;
    if (w->invalid) UnionRect(&w->update, &w->update, &r);
    else w->update = r;
    w->invalid = true;
    if (erase) w->erase = true;
    // The controls on it show through: they paint again too.
    if (!rect)
        for (HWND c : w->children)
            if (Window* cw = GetWindowObject(c); cw && (cw->style & WS_VISIBLE)) InvalidateRect(c, nullptr, erase);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    if (!rect) {
        w->invalid = false;
        w->erase = false;
        SetRectEmpty(&w->update);
    }
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    if (w->invalid && IsWindowVisible(hwnd)) SendMessage(hwnd, WM_PAINT, 0, 0);
    if ((w = GetWindowObject(hwnd)) == nullptr) return TRUE;
    std::vector<HWND> children = w->children;
    for (HWND c : children) UpdateWindow(c);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    if (out) {
        if (w->invalid) *out = w->update;
        else SetRectEmpty(out);
    }
    return w->invalid ? TRUE : FALSE;
}
