// The "BUTTON" class: push buttons, check boxes, radio buttons, group boxes
// and owner-drawn buttons.
#include <algorithm>

#include "platform/win/internal.h"

namespace win::detail {
namespace {

struct ButtonState : ControlState {
    WPARAM check = BST_UNCHECKED;
    bool pushed = false;
    bool focus = false;
    bool tracking = false;  // the mouse went down on it
};

DWORD TypeOf(HWND hwnd) { return DWORD(GetWindowLong(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

bool Checkable(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE ||
           type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

std::string Text(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    return w ? w->text : std::string();
}

// The radio buttons of the group the button belongs to: from the last
// control with WS_GROUP at or before it up to the next one with WS_GROUP.
std::vector<HWND> Group(HWND button) {
    HWND parent = GetParent(button);
    std::vector<HWND> siblings;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
    auto at = std::find(siblings.begin(), siblings.end(), button);
    if (at == siblings.end()) return {};
    auto start = at;
    while (start != siblings.begin() && !(GetWindowLong(*start, GWL_STYLE) & WS_GROUP)) --start;
    std::vector<HWND> group;
    for (auto it = start; it != siblings.end(); ++it) {
        if (it != start && (GetWindowLong(*it, GWL_STYLE) & WS_GROUP)) break;
        group.push_back(*it);
    }
    return group;
}

void DrawOwner(HWND hwnd, HDC hdc, UINT action) {
    ButtonState* s = ControlOf<ButtonState>(hwnd);
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = UINT(GetDlgCtrlID(hwnd));
    dis.itemAction = action;
    dis.itemState = (s && s->pushed ? ODS_SELECTED : 0) | (s && s->focus ? ODS_FOCUS : 0) |
                    (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = hdc;
    GetClientRect(hwnd, &dis.rcItem);
    SendMessage(GetParent(hwnd), WM_DRAWITEM, 0, LPARAM(&dis));
}

void Paint(HWND hwnd) {
    ButtonState* s = ControlOf<ButtonState>(hwnd);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    const DWORD type = TypeOf(hwnd);
    if (type == BS_OWNERDRAW) {
        DrawOwner(hwnd, hdc, ODA_DRAWENTIRE);
        EndPaint(hwnd, &ps);
        return;
    }
    HBRUSH brush = ControlColor(hwnd, hdc, CTLCOLOR_BTN);
    HGDIOBJ oldFont = SelectObject(hdc, ControlFont(hwnd));
    SetBkMode(hdc, TRANSPARENT);
    if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    const std::string text = Text(hwnd);
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
        FillRect(hdc, &r, SystemColorBrush(COLOR_BTNFACE));
        Rectangle(hdc, r.left, r.top, r.right, r.bottom);
        if (type == BS_DEFPUSHBUTTON) {
            RECT inner = r;
            InflateRect(&inner, -1, -1);
            FrameRect(hdc, &inner, HBRUSH(GetStockObject(BLACK_BRUSH)));
        }
        DrawText(hdc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (s && s->focus) {
            RECT f = r;
            InflateRect(&f, -3, -3);
            DrawFocusRect(hdc, &f);
        }
    } else if (type == BS_GROUPBOX) {
        RECT frame = r;
        frame.top += 6;
        FrameRect(hdc, &frame, SystemColorBrush(COLOR_WINDOWFRAME));
        RECT label{r.left + 8, r.top, r.right - 8, r.top + 16};
        DrawText(hdc, text.c_str(), -1, &label, DT_LEFT | DT_SINGLELINE);
    } else {
        FillRect(hdc, &r, brush);
        const bool left = (GetWindowLong(hwnd, GWL_STYLE) & BS_LEFTTEXT) != 0;
        const int box = 12;
        const int top = r.top + (r.bottom - r.top - box) / 2;
        const int boxLeft = left ? r.right - box : r.left;
        Rectangle(hdc, boxLeft, top, boxLeft + box, top + box);
        const WPARAM check = s ? s->check : BST_UNCHECKED;
        if (check == BST_CHECKED) {
            if (IsRadio(type)) {
                RECT dot{boxLeft + 3, top + 3, boxLeft + box - 3, top + box - 3};
                FillRect(hdc, &dot, HBRUSH(GetStockObject(BLACK_BRUSH)));
            } else {
                MoveTo(hdc, boxLeft + 2, top + 2);
                LineTo(hdc, boxLeft + box - 2, top + box - 2);
                MoveTo(hdc, boxLeft + box - 2, top + 2);
                LineTo(hdc, boxLeft + 2, top + box - 2);
            }
        } else if (check == BST_INDETERMINATE) {
            RECT gray{boxLeft + 2, top + 2, boxLeft + box - 2, top + box - 2};
            FillRect(hdc, &gray, SystemColorBrush(COLOR_BTNSHADOW));
        }
        RECT label = r;
        if (left) label.right -= box + 4;
        else label.left += box + 4;
        DrawText(hdc, text.c_str(), -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (s && s->focus) DrawFocusRect(hdc, &label);
    }
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

void Redraw(HWND hwnd) {
    if (TypeOf(hwnd) == BS_OWNERDRAW) {
        HDC hdc = GetDC(hwnd);
        DrawOwner(hwnd, hdc, ODA_SELECT);
        ReleaseDC(hwnd, hdc);
        return;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The person's click: the automatic buttons check themselves, then the parent is told.
void Click(HWND hwnd) {
    ButtonState* s = ControlOf<ButtonState>(hwnd);
    if (!s) return;
    const DWORD type = TypeOf(hwnd);
    if (type == BS_AUTOCHECKBOX) {
        SendMessage(hwnd, BM_SETCHECK, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    } else if (type == BS_AUTO3STATE) {
        SendMessage(hwnd, BM_SETCHECK, (s->check + 1) % 3, 0);
    } else if (type == BS_AUTORADIOBUTTON) {
        for (HWND other : Group(hwnd))
            if (other != hwnd && IsRadio(TypeOf(other))) SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
    }
    Notify(hwnd, BN_CLICKED);
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    if (!w->control) w->control = std::make_unique<ButtonState>();
    ButtonState* s = ControlOf<ButtonState>(hwnd);
    const DWORD type = TypeOf(hwnd);
    switch (message) {
        case WM_PAINT: Paint(hwnd); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT:
            w->font = HFONT(wParam);
            if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return w->font;
        case WM_SETTEXT: {
            LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return r;
        }
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case WM_GETDLGCODE:
            if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            if (type == BS_GROUPBOX) return DLGC_STATIC;
            return DLGC_BUTTON;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (type == BS_GROUPBOX) return 0;
            SetCapture(hwnd);
            s->tracking = true;
            s->pushed = true;
            SetFocus(hwnd);
            if ((s = ControlOf<ButtonState>(hwnd)) != nullptr) Redraw(hwnd);
            return 0;
        case WM_LBUTTONUP: {
            if (!s->tracking) return 0;
            s->tracking = false;
            ReleaseCapture();
            s->pushed = false;
            Redraw(hwnd);
            RECT r;
            GetClientRect(hwnd, &r);
            POINT p{int(int16_t(LOWORD(DWORD(lParam)))), int(int16_t(HIWORD(DWORD(lParam))))};
            if (PtInRect(&r, p)) Click(hwnd);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_SPACE && type != BS_GROUPBOX) {
                s->pushed = true;
                Redraw(hwnd);
            }
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SPACE && s->pushed) {
                s->pushed = false;
                Redraw(hwnd);
                Click(hwnd);
            }
            return 0;
        case WM_SETFOCUS:
            s->focus = true;
            Redraw(hwnd);
            return 0;
        case WM_KILLFOCUS:
            s->focus = false;
            if (s->tracking) {
                s->tracking = false;
                s->pushed = false;
                ReleaseCapture();
            }
            Redraw(hwnd);
            return 0;
        case BM_GETCHECK: return Checkable(type) ? LRESULT(s->check) : 0;
        case BM_SETCHECK: {
            if (!Checkable(type)) return 0;
            WPARAM v = wParam;
            if (v > BST_INDETERMINATE || (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE))
                v = BST_CHECKED;
            if (v != s->check) {
                s->check = v;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        }
        case BM_GETSTATE:
            return LRESULT(Checkable(type) ? s->check : 0) | (s->pushed ? BST_PUSHED : 0) | (s->focus ? BST_FOCUS : 0);
        case BM_SETSTATE:
            s->pushed = wParam != 0;
            Redraw(hwnd);
            return 0;
        case BM_SETSTYLE:
            w->style = (w->style & ~BS_TYPEMASK) | (DWORD(wParam) & BS_TYPEMASK);
            if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case BM_CLICK:
            SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
            SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
            return 0;
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace win::detail
