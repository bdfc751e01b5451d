// The dialog manager: dialogs made from templates in dialog units, their modal
// loop, the dialog keys, the default dialog procedure.
#include <algorithm>

#include "platform/win/internal.h"

namespace win::detail {
namespace {

int Scale(int units, int base, int per) { return (units * base + per / 2) / per; }

bool TakesTab(HWND c) {
    const LONG_PTR style = GetWindowLong(c, GWL_STYLE);
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

HWND MakeDialog(HINSTANCE instance, const DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
    if (!t) return 0;
    HFONT font = 0;
    int baseX = 8, baseY = 16;
    if ((t->style & DS_SETFONT) && t->fontFace) {
        const int height = (t->fontPoints * 96 + 36) / 72;
        font = CreateFont(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, t->fontFace);
        FontMetrics(font, baseY, baseX);
    }
    RECT client{0, 0, Scale(t->cx, baseX, 4), Scale(t->cy, baseY, 8)};
    RECT nc = NonClient(t->style, (t->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    POINT at{Scale(t->x, baseX, 4), Scale(t->y, baseY, 8)};
    if (owner) ClientToScreen(owner, &at);
    const char* cls = t->className ? t->className : kDialogClass;
    HWND dialog = CreateWindowEx((t->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0, cls, t->caption,
                                 t->style & ~WS_VISIBLE, at.x, at.y, client.right + nc.left + nc.right,
                                 client.bottom + nc.top + nc.bottom, owner, 0, instance, nullptr);
    if (!dialog) {
        if (font) DeleteObject(font);
        return 0;
    }
    Window* w = GetWindowObject(dialog);
    w->dialog = true;
    w->dlgProc = proc;
    w->baseX = baseX;
    w->baseY = baseY;
    w->dlgFont = font;
    for (const DialogItem& item : t->items) {
        HWND c = CreateWindowEx(item.exStyle, item.className, item.text, item.style | WS_CHILD | WS_VISIBLE,
                                Scale(item.x, baseX, 4), Scale(item.y, baseY, 8), Scale(item.cx, baseX, 4),
                                Scale(item.cy, baseY, 8), dialog, HMENU(item.id), instance, nullptr);
        if (!c) {
            DestroyWindow(dialog);
            return 0;
        }
        if (font) SendMessage(c, WM_SETFONT, font, FALSE);
    }
    if (font) SendMessage(dialog, WM_SETFONT, font, FALSE);
    // A modal dialog's owner takes no input from the dialog's start to its end.
    if (modal && owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        w->disabledOwner = owner;
    }
    HWND first = GetNextDlgTabItem(dialog, 0, FALSE);
    if (SendMessage(dialog, WM_INITDIALOG, first, param) && IsWindow(dialog) && first && IsWindow(first)) {
        SetFocus(first);
        if (SendMessage(first, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(first, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    }
    if (!IsWindow(dialog)) {
        if (modal && owner && IsWindow(owner)) EnableWindow(owner, TRUE);
        return 0;
    }
    if (!modal && (t->style & WS_VISIBLE)) {
        ShowWindow(dialog, SW_SHOW);
        win::CurrentDesktop().DialogStarted(dialog);
    }
    return dialog;
}

LRESULT DefaultId(HWND dialog) {
    Window* w = GetWindowObject(dialog);
    if (!w) return 0;
    if (w->defId) return LRESULT(MAKELONG(w->defId, DC_HASDEFID));
    for (HWND c : w->children)
        if ((GetWindowLong(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
            (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            return LRESULT(MAKELONG(WORD(GetDlgCtrlID(c)), DC_HASDEFID));
    return 0;
}

// Chooses a button as its click would: WM_COMMAND with BN_CLICKED to the dialog.
void Choose(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessage(dialog, WM_COMMAND, WPARAM(id), MAKELPARAM(button, BN_CLICKED));
}

HWND FocusIn(HWND dialog) {
    HWND f = GetFocus();
    return f && (f == dialog || IsChild(dialog, f)) ? f : 0;
}

// The control of the dialog that holds a window (the window itself, or the control it belongs to).
HWND ControlOfDialog(HWND dialog, HWND hwnd) {
    while (hwnd && GetParent(hwnd) != dialog && IsChild(dialog, hwnd)) hwnd = GetParent(hwnd);
    return hwnd;
}

}  // namespace

void RunModalLoop(HWND dialog) {
    TaskState& s = State();
    s.modal.push_back(dialog);
    MSG msg;
    for (;;) {
        Window* w = GetWindowObject(dialog);
        if (!w || w->ended) break;
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage(int(msg.wParam));  // for the program's own loop
            if ((w = GetWindowObject(dialog)) != nullptr && !w->ended) EndModal(dialog, IDCANCEL);
            break;
        }
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    auto& m = State().modal;
    m.erase(std::remove(m.begin(), m.end(), dialog), m.end());
}

LRESULT DialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefDlgProc(hwnd, message, wParam, lParam);
}

}  // namespace win::detail

using namespace win::detail;

HWND CreateDialogIndirectParam(HINSTANCE instance, const win::DialogTemplate* dialog, HWND owner, DLGPROC proc,
                               LPARAM param) {
    return MakeDialog(instance, dialog, owner, proc, param, false);
}

HWND CreateDialogParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc, LPARAM param) {
    return CreateDialogIndirectParam(instance, win::FindDialogTemplate(instance, templateName), owner, proc, param);
}

HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc) {
    return CreateDialogParam(instance, templateName, owner, proc, 0);
}

int DialogBoxIndirectParam(HINSTANCE instance, const win::DialogTemplate* dialog, HWND owner, DLGPROC proc,
                           LPARAM param) {
    // The owner of a dialog is a top-level window.
    while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
    HWND dlg = MakeDialog(instance, dialog, owner, proc, param, true);
    if (!dlg) return -1;
    Window* w = GetWindowObject(dlg);
    const HWND disabled = w ? w->disabledOwner : 0;
    if (w && !w->ended) {
        ShowWindow(dlg, SW_SHOW);
        win::CurrentDesktop().DialogStarted(dlg);
        RunModalLoop(dlg);
    }
    w = GetWindowObject(dlg);
    const int result = w ? w->endResult : IDCANCEL;
    if (disabled && IsWindow(disabled)) EnableWindow(disabled, TRUE);
    if (w) {
        win::CurrentDesktop().DialogEnded(dlg, result);
        if (owner && IsWindow(owner)) SetActiveWindow(owner);
        DestroyWindow(dlg);
    }
    return result;
}

int DialogBoxParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc, LPARAM param) {
    return DialogBoxIndirectParam(instance, win::FindDialogTemplate(instance, templateName), owner, proc, param);
}

int DialogBox(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc) {
    return DialogBoxParam(instance, templateName, owner, proc, 0);
}

BOOL EndDialog(HWND dialog, int result) {
    Window* w = GetWindowObject(dialog);
    if (!w || !w->dialog) return FALSE;
    EndModal(dialog, result);
    const auto& modal = State().modal;
    if (std::find(modal.begin(), modal.end(), dialog) == modal.end()) ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> controls;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) controls.push_back(c);
    if (controls.empty()) return 0;
    if (previous) std::reverse(controls.begin(), controls.end());
    auto at = std::find(controls.begin(), controls.end(), control);
    const size_t start = at == controls.end() ? controls.size() - 1 : size_t(at - controls.begin());
    for (size_t k = 1; k <= controls.size(); ++k) {
        HWND c = controls[(start + k) % controls.size()];
        if (TakesTab(c)) return c;
    }
    return control;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    if (!msg || !IsWindow(dialog) || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
    if (CallMsgFilter(msg, MSGF_DIALOGBOX)) return TRUE;
    const LRESULT code = msg->hwnd ? SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, LPARAM(msg)) : 0;
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
            case VK_TAB:
                if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
                if (HWND next = GetNextDlgTabItem(dialog, ControlOfDialog(dialog, FocusIn(dialog)), FALSE)) {
                    SetFocus(next);
                    if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                        SendMessage(next, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
                }
                return TRUE;
            case VK_RETURN: {
                if (code & DLGC_WANTALLKEYS) break;
                HWND focus = FocusIn(dialog);
                int id = IDOK;
                if (focus && (SendMessage(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
                    id = GetDlgCtrlID(focus);
                } else {
                    LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
                    if (HIWORD(DWORD(def)) == DC_HASDEFID) id = LOWORD(DWORD(def));
                }
                Choose(dialog, id);
                return TRUE;
            }
            case VK_ESCAPE:
                if (code & DLGC_WANTALLKEYS) break;
                Choose(dialog, IDCANCEL);
                return TRUE;
            default: break;
        }
    }
    if (msg->message == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) &&
        (msg->wParam == '\r' || msg->wParam == 0x1B || msg->wParam == '\t'))
        return TRUE;
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = GetWindowObject(dialog);
    if (!w) return 0;
    if (w->dlgProc) {
        w->msgResult = 0;
        BOOL handled = w->dlgProc(dialog, message, wParam, lParam);
        if ((w = GetWindowObject(dialog)) == nullptr) return 0;
        if (handled) {
            switch (message) {
                case WM_CTLCOLOR:
                case WM_COMPAREITEM:
                case WM_VKEYTOITEM:
                case WM_CHARTOITEM:
                case WM_QUERYDRAGICON:
                case WM_INITDIALOG: return handled;
                default: return w->msgResult;
            }
        }
    }
    switch (message) {
        case WM_INITDIALOG: return FALSE;
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel)) MessageBeep(0);
            else PostMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
            return 0;
        }
        case WM_SETFOCUS:
            if (HWND first = GetNextDlgTabItem(dialog, 0, FALSE); first && first != dialog) SetFocus(first);
            return 0;
        case DM_GETDEFID: return DefaultId(dialog);
        case DM_SETDEFID: w->defId = wParam; return TRUE;
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_COMPAREITEM: return message == WM_COMPAREITEM ? 0 : -1;
        default: return DefWindowProc(dialog, message, wParam, lParam);
    }
}

void MapDialogRect(HWND dialog, RECT* rect) {
    Window* w = GetWindowObject(dialog);
    if (!rect) return;
    const int bx = w ? w->baseX : 8, by = w ? w->baseY : 16;
    rect->left = Scale(rect->left, bx, 4);
    rect->right = Scale(rect->right, bx, 4);
    rect->top = Scale(rect->top, by, 8);
    rect->bottom = Scale(rect->bottom, by, 8);
}
