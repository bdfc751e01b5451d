// The "COMBOBOX" class: a list box (kComboListId) with an edit (kComboEditId)
// or, for a drop-down list, a field that shows the selection. The list of a
// drop-down form shows only while it is dropped.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/win/internal.h"

namespace win::detail {
namespace {

struct ComboState : ControlState {
    HWND edit = 0;
    HWND list = 0;
    bool dropped = false;
    int fieldHeight = 22;
    bool focus = false;
};

DWORD Type(HWND hwnd) { return DWORD(GetWindowLong(hwnd, GWL_STYLE)) & CBS_TYPEMASK; }

std::string SelectedText(const ComboState& s) {
    LRESULT i = SendMessage(s.list, LB_GETCURSEL, 0, 0);
    if (i < 0) return "";
    LRESULT n = SendMessage(s.list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (n < 0) return "";
    std::string text(size_t(n) + 1, '\0');
    SendMessage(s.list, LB_GETTEXT, WPARAM(i), LPARAM(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The edit (or the field) shows what is selected.
void ShowSelection(HWND hwnd, ComboState& s) {
    if (s.edit) {
        const std::string text = SelectedText(s);
        SendMessage(s.edit, WM_SETTEXT, 0, TextParam(text.c_str()));
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Drop(HWND hwnd, ComboState& s, bool show) {
    if (Type(hwnd) == CBS_SIMPLE || show == s.dropped) return;
    if (show) {
        Notify(hwnd, CBN_DROPDOWN);
        s.dropped = true;
        ShowWindow(s.list, SW_SHOWNA);
    } else {
        s.dropped = false;
        ShowWindow(s.list, SW_HIDE);
        Notify(hwnd, CBN_CLOSEUP);
    }
}

UINT ListMessage(UINT cb) {
    switch (cb) {
        case CB_ADDSTRING: return LB_ADDSTRING;
        case CB_DELETESTRING: return LB_DELETESTRING;
        case CB_GETCOUNT: return LB_GETCOUNT;
        case CB_GETCURSEL: return LB_GETCURSEL;
        case CB_GETLBTEXT: return LB_GETTEXT;
        case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
        case CB_INSERTSTRING: return LB_INSERTSTRING;
        case CB_FINDSTRING: return LB_FINDSTRING;
        case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
        case CB_SETITEMDATA: return LB_SETITEMDATA;
        case CB_GETITEMDATA: return LB_GETITEMDATA;
        default: return 0;
    }
}

// An owner-draw record of the list, passed to the combo box's parent as the combo box's own.
template <class T>
LRESULT Forward(HWND hwnd, UINT message, LPARAM lParam) {
    T* item = PointerParam<T>(lParam);
    if (!item) return 0;
    T copy = *item;
    copy.CtlType = ODT_COMBOBOX;
    copy.CtlID = UINT(GetDlgCtrlID(hwnd));
    if constexpr (requires { copy.hwndItem; }) copy.hwndItem = hwnd;
    LRESULT r = SendMessage(GetParent(hwnd), message, 0, LPARAM(&copy));
    if constexpr (std::is_same_v<T, MEASUREITEMSTRUCT>) item->itemHeight = copy.itemHeight;
    return r;
}

void Paint(HWND hwnd, ComboState& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (Type(hwnd) == CBS_DROPDOWNLIST) {
        HBRUSH brush = ControlColor(hwnd, hdc, CTLCOLOR_EDIT);
        RECT field;
        GetClientRect(hwnd, &field);
        field.bottom = s.fieldHeight;
        FillRect(hdc, &field, brush);
        Rectangle(hdc, field.left, field.top, field.right, field.bottom);
        HGDIOBJ old = SelectObject(hdc, ControlFont(hwnd));
        const std::string text = SelectedText(s);
        RECT r{field.left + 2, field.top, field.right - 18, field.bottom};
        DrawText(hdc, text.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (s.focus) DrawFocusRect(hdc, &r);
        SelectObject(hdc, old);
    }
    EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    if (!w->control) w->control = std::make_unique<ComboState>();
    ComboState& s = *ControlOf<ComboState>(hwnd);
    const DWORD style = w->style;
    switch (message) {
        case WM_CREATE: {
            // A combo box's scroll bars are its list's, not its own.
            w->style &= ~(WS_VSCROLL | WS_HSCROLL);
            RECT r;
            GetClientRect(hwnd, &r);
            int h, cw;
            FontMetrics(ControlFont(hwnd), h, cw);
            s.fieldHeight = h + 6;
            const HINSTANCE inst = w->instance;
            if (Type(hwnd) != CBS_DROPDOWNLIST) {
                DWORD es = WS_CHILD | WS_VISIBLE | WS_BORDER | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
                s.edit = CreateWindow("EDIT", "", es, 0, 0, r.right - (Type(hwnd) == CBS_SIMPLE ? 0 : 18),
                                      s.fieldHeight, hwnd, HMENU(kComboEditId), inst, nullptr);
            }
            DWORD ls = WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
            if (style & CBS_SORT) ls |= LBS_SORT;
            if (style & CBS_OWNERDRAWFIXED) ls |= LBS_OWNERDRAWFIXED;
            if (style & CBS_OWNERDRAWVARIABLE) ls |= LBS_OWNERDRAWVARIABLE;
            if (style & CBS_HASSTRINGS) ls |= LBS_HASSTRINGS;
            if (Type(hwnd) == CBS_SIMPLE) ls |= WS_VISIBLE;
            s.list = CreateWindow("LISTBOX", "", ls, 0, s.fieldHeight, r.right, std::max(r.bottom - s.fieldHeight, 0),
                                  hwnd, HMENU(kComboListId), inst, nullptr);
            return s.list && (s.edit || Type(hwnd) == CBS_DROPDOWNLIST) ? 0 : -1;
        }
        case WM_PAINT: Paint(hwnd, s); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT:
            w->font = HFONT(wParam);
            if (s.edit) SendMessage(s.edit, WM_SETFONT, wParam, lParam);
            if (s.list) SendMessage(s.list, WM_SETFONT, wParam, lParam);
            return 0;
        case WM_GETFONT: return w->font;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
            if (s.edit) {
                SetFocus(s.edit);
            } else {
                s.focus = true;
                InvalidateRect(hwnd, nullptr, TRUE);
                Notify(hwnd, CBN_SETFOCUS);
            }
            return 0;
        case WM_KILLFOCUS:
            if (!s.edit) {
                s.focus = false;
                InvalidateRect(hwnd, nullptr, TRUE);
                Notify(hwnd, CBN_KILLFOCUS);
            }
            return 0;
        case WM_LBUTTONDOWN:
            if (Type(hwnd) != CBS_SIMPLE) {
                SetFocus(hwnd);
                if (ComboState* again = ControlOf<ComboState>(hwnd)) Drop(hwnd, *again, !again->dropped);
            }
            return 0;
        case WM_KEYDOWN:
            if (Type(hwnd) == CBS_DROPDOWNLIST && (wParam == VK_UP || wParam == VK_DOWN)) SendMessage(s.list, message, wParam, lParam);
            return 0;
        case WM_COMMAND: {
            const WORD code = HIWORD(DWORD(lParam));
            if (wParam == kComboListId) {
                if (code == LBN_SELCHANGE) {
                    ShowSelection(hwnd, s);
                    Notify(hwnd, CBN_SELCHANGE);
                    if (ComboState* again = ControlOf<ComboState>(hwnd)) Drop(hwnd, *again, false);
                } else if (code == LBN_DBLCLK) {
                    Notify(hwnd, CBN_DBLCLK);
                }
            } else if (wParam == kComboEditId) {
                if (code == EN_CHANGE) Notify(hwnd, CBN_EDITCHANGE);
                else if (code == EN_UPDATE) Notify(hwnd, CBN_EDITUPDATE);
                else if (code == EN_SETFOCUS) Notify(hwnd, CBN_SETFOCUS);
                else if (code == EN_KILLFOCUS) Notify(hwnd, CBN_KILLFOCUS);
            }
            return 0;
        }
        case WM_CTLCOLOR: return SendMessage(GetParent(hwnd), message, wParam, lParam);
        case WM_MEASUREITEM: return Forward<MEASUREITEMSTRUCT>(hwnd, message, lParam);
        case WM_DRAWITEM: return Forward<DRAWITEMSTRUCT>(hwnd, message, lParam);
        case WM_COMPAREITEM: return Forward<COMPAREITEMSTRUCT>(hwnd, message, lParam);
        case WM_DELETEITEM: return Forward<DELETEITEMSTRUCT>(hwnd, message, lParam);
        case WM_SETTEXT: {
            if (s.edit) return SendMessage(s.edit, message, wParam, lParam);
            LRESULT i = SendMessage(s.list, LB_FINDSTRINGEXACT, WPARAM(-1), lParam);
            if (i < 0) return CB_ERR;
            SendMessage(s.list, LB_SETCURSEL, WPARAM(i), 0);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case WM_GETTEXT: {
            if (s.edit) return SendMessage(s.edit, message, wParam, lParam);
            char* out = PointerParam<char>(lParam);
            if (!out || wParam == 0) return 0;
            const std::string text = SelectedText(s);
            size_t n = std::min(text.size(), size_t(wParam) - 1);
            std::memcpy(out, text.data(), n);
            out[n] = '\0';
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: return s.edit ? SendMessage(s.edit, message, 0, 0) : LRESULT(SelectedText(s).size());
        case CB_SETCURSEL: {
            LRESULT r = SendMessage(s.list, LB_SETCURSEL, wParam, 0);
            ShowSelection(hwnd, s);
            return r;
        }
        case CB_SELECTSTRING: {
            LRESULT r = SendMessage(s.list, LB_SELECTSTRING, wParam, lParam);
            if (r != LB_ERR) ShowSelection(hwnd, s);
            return r;
        }
        case CB_RESETCONTENT:
            SendMessage(s.list, LB_RESETCONTENT, 0, 0);
            if (s.edit) SendMessage(s.edit, WM_SETTEXT, 0, TextParam(""));
            InvalidateRect(hwnd, nullptr, TRUE);
            return CB_OKAY;
        case CB_SHOWDROPDOWN: Drop(hwnd, s, wParam != 0); return TRUE;
        case CB_GETDROPPEDSTATE: return s.dropped ? TRUE : FALSE;
        case CB_LIMITTEXT:
            if (!s.edit) return CB_ERR;
            SendMessage(s.edit, EM_LIMITTEXT, wParam, 0);
            return TRUE;
        case CB_GETEDITSEL: return s.edit ? SendMessage(s.edit, EM_GETSEL, 0, 0) : CB_ERR;
        case CB_SETEDITSEL: return s.edit ? (SendMessage(s.edit, EM_SETSEL, 0, lParam), TRUE) : CB_ERR;
        default:
            if (UINT lb = ListMessage(message)) return s.list ? SendMessage(s.list, lb, wParam, lParam) : CB_ERR;
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace win::detail
