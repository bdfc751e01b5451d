// The "STATIC" class: texts, icons, filled rectangles and frames; and the
// "SCROLLBAR" class, which tells its parent what the person did with it and
// leaves the moving of its thumb to the parent.
#include <algorithm>

#include "platform/win/internal.h"

namespace win::detail {
namespace {

struct StaticState : ControlState {
    HICON icon = 0;
};

void PaintStatic(HWND hwnd, StaticState& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    const DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    const DWORD type = style & SS_TYPEMASK;
    switch (type) {
        case SS_ICON:
            if (s.icon) DrawIcon(hdc, 0, 0, s.icon);
            break;
        case SS_BLACKRECT: FillRect(hdc, &r, SystemColorBrush(COLOR_WINDOWFRAME)); break;
        case SS_GRAYRECT: FillRect(hdc, &r, SystemColorBrush(COLOR_BACKGROUND)); break;
        case SS_WHITERECT: FillRect(hdc, &r, SystemColorBrush(COLOR_WINDOW)); break;
        case SS_BLACKFRAME: FrameRect(hdc, &r, SystemColorBrush(COLOR_WINDOWFRAME)); break;
        case SS_GRAYFRAME: FrameRect(hdc, &r, SystemColorBrush(COLOR_BACKGROUND)); break;
        case SS_WHITEFRAME: FrameRect(hdc, &r, SystemColorBrush(COLOR_WINDOW)); break;
        default: {
            HBRUSH brush = ControlColor(hwnd, hdc, CTLCOLOR_STATIC);
            if (type != SS_SIMPLE) FillRect(hdc, &r, brush);
            HGDIOBJ old = SelectObject(hdc, ControlFont(hwnd));
            SetBkMode(hdc, TRANSPARENT);
            if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
            UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
            if (type == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
            else if (type == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
            else if (type == SS_LEFT) format |= DT_LEFT | DT_WORDBREAK;
            else format |= DT_LEFT | DT_SINGLELINE;
            Window* w = GetWindowObject(hwnd);
            DrawText(hdc, w->text.c_str(), -1, &r, format);
            SelectObject(hdc, old);
            break;
        }
    }
    EndPaint(hwnd, &ps);
}

struct ScrollState : ControlState {
    bool thumb = false;  // the thumb is being dragged
};

bool Vertical(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0; }

void Tell(HWND hwnd, WPARAM code, int pos) {
    SendMessage(GetParent(hwnd), Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, code, MAKELPARAM(WORD(pos), hwnd));
}

// The arrows' size and where the thumb begins, along the bar.
void Geometry(HWND hwnd, int& length, int& arrow, int& thumb) {
    RECT r;
    GetClientRect(hwnd, &r);
    const bool v = Vertical(hwnd);
    length = v ? r.bottom : r.right;
    arrow = std::min(v ? r.right : r.bottom, length / 3);
    int lo, hi;
    GetScrollRange(hwnd, SB_CTL, &lo, &hi);
    const int span = std::max(length - 3 * arrow, 0);
    const int pos = GetScrollPos(hwnd, SB_CTL);
    thumb = arrow + (hi > lo ? span * (pos - lo) / (hi - lo) : 0);
}

void PaintScroll(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(hdc, &r, ControlColor(hwnd, hdc, CTLCOLOR_SCROLLBAR));
    int length, arrow, thumb;
    Geometry(hwnd, length, arrow, thumb);
    auto box = [&](int from, int size) {
        if (Vertical(hwnd)) Rectangle(hdc, 0, from, r.right, from + size);
        else Rectangle(hdc, from, 0, from + size, r.bottom);
    };
    box(0, arrow);
    box(length - arrow, arrow);
    box(thumb, arrow);
    EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    if (!w->control) w->control = std::make_unique<StaticState>();
    StaticState& s = *ControlOf<StaticState>(hwnd);
    const bool icon = (w->style & SS_TYPEMASK) == SS_ICON;
    switch (message) {
        case WM_NCCREATE:
            if (icon) {
                auto* cs = PointerParam<CREATESTRUCT>(lParam);
                if (cs && cs->lpszName) s.icon = LoadIcon(cs->hInstance, cs->lpszName);
                SIZE size = IconSize(s.icon);
                if (s.icon) SetRect(&w->rect, w->rect.left, w->rect.top, w->rect.left + size.cx, w->rect.top + size.cy);
                return TRUE;
            }
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_PAINT: PaintStatic(hwnd, s); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT:
            w->font = HFONT(wParam);
            if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return w->font;
        case WM_SETTEXT: {
            LRESULT r = icon ? TRUE : DefWindowProc(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return r;
        }
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case WM_GETDLGCODE: return DLGC_STATIC;
        case STM_SETICON: {
            HICON old = s.icon;
            s.icon = HICON(wParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return old;
        }
        case STM_GETICON: return s.icon;
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    if (!w->control) w->control = std::make_unique<ScrollState>();
    ScrollState& s = *ControlOf<ScrollState>(hwnd);
    switch (message) {
        case WM_PAINT: PaintScroll(hwnd); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_LBUTTONDOWN: {
            int length, arrow, thumb;
            Geometry(hwnd, length, arrow, thumb);
            const int at = Vertical(hwnd) ? int(int16_t(HIWORD(DWORD(lParam)))) : int(int16_t(LOWORD(DWORD(lParam))));
            const int pos = GetScrollPos(hwnd, SB_CTL);
            if (at < arrow) Tell(hwnd, SB_LINEUP, pos);
            else if (at >= length - arrow) Tell(hwnd, SB_LINEDOWN, pos);
            else if (at < thumb) Tell(hwnd, SB_PAGEUP, pos);
            else if (at >= thumb + arrow) Tell(hwnd, SB_PAGEDOWN, pos);
            else {
                s.thumb = true;
                Tell(hwnd, SB_THUMBTRACK, pos);
            }
            SetCapture(hwnd);
            return 0;
        }
        case WM_LBUTTONUP: {
            if (GetCapture() != hwnd) return 0;
            ReleaseCapture();
            if (s.thumb) {
                s.thumb = false;
                Tell(hwnd, SB_THUMBPOSITION, GetScrollPos(hwnd, SB_CTL));
            }
            Tell(hwnd, SB_ENDSCROLL, GetScrollPos(hwnd, SB_CTL));
            return 0;
        }
        case SBM_SETPOS: return SetScrollPos(hwnd, SB_CTL, int(int16_t(wParam)), lParam != 0);
        case SBM_GETPOS: return GetScrollPos(hwnd, SB_CTL);
        case SBM_SETRANGE: SetScrollRange(hwnd, SB_CTL, int(int16_t(wParam)), int(lParam), FALSE); return 0;
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace win::detail
