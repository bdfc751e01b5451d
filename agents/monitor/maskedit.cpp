// The masked edit: an edit control subclassed to let the person fill only the
// placeholders of a picture template, each with a character of its class.
// Its state is a global block named by the window property "picde".
#include <cstring>

#include "agents/meter/picture.h"
#include "agents/monitor/monitor.h"
#include "netlib/netlib.h"

namespace talvorwn {
namespace {

constexpr const char* kProperty = "picde";
constexpr size_t kMaskSize = 64;

struct MaskState {
    char mask[kMaskSize];  // empty: no mask
    int cursor;
    int length;
    WNDPROC original;
};

MaskState* Lock(HWND edit, HGLOBAL& block) {
    block = GetProp(edit, kProperty);
    return block ? static_cast<MaskState*>(GlobalLock(block)) : nullptr;
}

// Puts the selection on the one character under the cursor.
void SelectCursor(HWND edit, MaskState& s) {
    CallWindowProc(s.original, edit, EM_SETSEL, 0, MAKELPARAM(WORD(s.cursor), WORD(s.cursor + 1)));
}

int Last(const MaskState& s) { return s.length > 0 ? s.length - 1 : 0; }

LRESULT MaskProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    HGLOBAL block = 0;
    MaskState* s = Lock(edit, block);
    if (!s) return DefWindowProc(edit, message, wParam, lParam);
    const WNDPROC original = s->original;
    LRESULT result = 0;
    const bool masked = s->mask[0] != '\0';
    if (message == WM_CHAR && wParam < 32) {
        result = 0;  // control characters are swallowed
    } else if (message == WM_CHAR && masked) {
        const char c = char(wParam);
        const int at = s->cursor;
        if (at < s->length && PictureAccepts(uint8_t(s->mask[at]), c)) {
            // The edit replaces the selected character; what it notifies may
            // look at the selection meanwhile.
            CallWindowProc(original, edit, message, wParam, lParam);
            s->cursor = at + 1 > Last(*s) ? Last(*s) : at + 1;
            s->cursor = SkipLiterals(s->mask, s->length, s->cursor);
            SelectCursor(edit, *s);
        } else {
            MessageBeep(0);
        }
    } else if (message == WM_KEYDOWN && masked) {
        switch (wParam) {
            case VK_END: s->cursor = Last(*s); break;
            case VK_HOME: s->cursor = 0; break;
            case VK_LEFT:
            case VK_UP: s->cursor = s->cursor > 0 ? s->cursor - 1 : 0; break;
            case VK_RIGHT:
            case VK_DOWN: s->cursor = s->cursor < Last(*s) ? s->cursor + 1 : Last(*s); break;
            default: break;
        }
        SelectCursor(edit, *s);
        result = 0;  // every key-down is swallowed
    } else if (message == EM_GETSEL || !masked) {
        result = CallWindowProc(original, edit, message, wParam, lParam);
    } else {
        result = CallWindowProc(original, edit, message, wParam, lParam);
        // A selection moved from outside (a click) takes the cursor along.
        if (message != WM_NCDESTROY && IsWindow(edit)) {
            const DWORD sel = DWORD(CallWindowProc(original, edit, EM_GETSEL, 0, 0));
            const int start = LOWORD(sel), end = HIWORD(sel);
            if (start != s->cursor || end != s->cursor + 1) {
                // A click leaves a caret, which the cursor follows; a wider
                // selection (the whole text, as the focus gives it) keeps the cursor.
                if (end - start <= 1) s->cursor = start > Last(*s) ? Last(*s) : start;
                SelectCursor(edit, *s);
            }
        }
    }
    if (IsWindow(edit) && GetProp(edit, kProperty) == block) GlobalUnlock(block);
    return result;
}

}  // namespace

bool AttachMask(HWND edit, const char* templ) {
    if (!IsWindow(edit) || GetProp(edit, kProperty)) return false;
    HGLOBAL block = GlobalAlloc(GHND, sizeof(MaskState));
    auto* s = block ? static_cast<MaskState*>(GlobalLock(block)) : nullptr;
    if (!s) return false;
    char text[kMaskSize] = {};
    if (!templ || std::strcmp(templ, "[None]") == 0) {
        s->mask[0] = '\0';
    } else {
        char compiled[kMaskSize * 2] = {};
        CopyText(compiled, sizeof compiled, templ);
        CompilePicture(compiled, text, sizeof text);
        CopyText(s->mask, sizeof s->mask, compiled);
        s->length = int(std::strlen(text));
        s->cursor = FirstPlaceholder(s->mask);
    }
    s->original = reinterpret_cast<WNDPROC>(GetWindowLong(edit, GWL_WNDPROC));
    SetProp(edit, kProperty, block);
    SetWindowText(edit, text);
    SetWindowLong(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&MaskProc));
    if (s->mask[0]) SelectCursor(edit, *s);
    GlobalUnlock(block);
    return true;
}

void RemoveMask(HWND edit) {
    HGLOBAL block = GetProp(edit, kProperty);
    if (!block) return;
    if (auto* s = static_cast<MaskState*>(GlobalLock(block))) {
        SetWindowLong(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(s->original));
        GlobalUnlock(block);
    }
    RemoveProp(edit, kProperty);
    GlobalFree(block);
}

bool MaskComplete(HWND edit) {
    char text[kMaskSize * 2] = {};
    GetWindowText(edit, text, int(sizeof text));
    if (!text[0]) return false;
    HGLOBAL block = GetProp(edit, kProperty);
    auto* s = block ? static_cast<MaskState*>(GlobalLock(block)) : nullptr;
    bool complete = true;
    if (s && s->mask[0]) {
        const size_t n = std::strlen(s->mask);
        for (size_t i = 0; text[i]; ++i)
            if (text[i] == kPictureBlank && !(i < n && s->mask[i] == kPictureBlank)) complete = false;
    }
    if (s) GlobalUnlock(block);
    return complete;
}

}  // namespace talvorwn
