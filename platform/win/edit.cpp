// The "EDIT" class: a text the person types into, one line or several, with a
// selection, a limit, case conversion, a password form and a read-only form.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/win/internal.h"

namespace win::detail {
namespace {

constexpr size_t kDefaultLimit = 32767;

struct EditState : ControlState {
    std::string text;
    size_t anchor = 0;  // where the selection began
    size_t caret = 0;   // where it ends
    size_t limit = kDefaultLimit;
    bool modified = false;
    char password = 0;
    bool focus = false;
};

DWORD Style(HWND hwnd) { return DWORD(GetWindowLong(hwnd, GWL_STYLE)); }

size_t SelStart(const EditState& s) { return std::min(s.anchor, s.caret); }
size_t SelEnd(const EditState& s) { return std::max(s.anchor, s.caret); }

std::string Converted(HWND hwnd, std::string text) {
    const DWORD style = Style(hwnd);
    for (char& c : text) {
        if (style & ES_UPPERCASE) c = char(std::toupper(static_cast<unsigned char>(c)));
        else if (style & ES_LOWERCASE) c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

void Changed(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
    Notify(hwnd, EN_UPDATE);
    if (IsWindow(hwnd)) Notify(hwnd, EN_CHANGE);
}

// Puts text in place of the selection, cut to the limit; false when nothing fitted.
bool Replace(HWND hwnd, EditState& s, const std::string& text) {
    const size_t start = SelStart(s), end = SelEnd(s);
    const size_t kept = s.text.size() - (end - start);
    std::string insert = Converted(hwnd, text);
    if (kept + insert.size() > s.limit) {
        insert.resize(s.limit > kept ? s.limit - kept : 0);
        Notify(hwnd, EN_MAXTEXT);
        if (insert.empty() && start == end) return false;
    }
    s.text.replace(start, end - start, insert);
    s.anchor = s.caret = start + insert.size();
    s.modified = true;
    return true;
}

void Paint(HWND hwnd, EditState& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HBRUSH brush = ControlColor(hwnd, hdc, CTLCOLOR_EDIT);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(hdc, &r, brush);
    HGDIOBJ old = SelectObject(hdc, ControlFont(hwnd));
    if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    int h, w;
    FontMetrics(ControlFont(hwnd), h, w);
    std::string shown = s.password ? std::string(s.text.size(), s.password) : s.text;
    if (Style(hwnd) & ES_MULTILINE) {
        int y = 1;
        size_t start = 0;
        for (;;) {
            size_t nl = shown.find('\n', start);
            std::string line = shown.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) TextOut(hdc, 1, y, line.c_str(), int(line.size()));
            y += h;
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    } else if (!shown.empty()) {
        TextOut(hdc, 1, 1, shown.c_str(), int(shown.size()));
    }
    SelectObject(hdc, old);
    EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    if (!w->control) {
        auto st = std::make_unique<EditState>();
        if (w->style & ES_PASSWORD) st->password = '*';
        w->control = std::move(st);
    }
    EditState& s = *ControlOf<EditState>(hwnd);
    const bool readOnly = (Style(hwnd) & ES_READONLY) != 0;
    const bool multiLine = (Style(hwnd) & ES_MULTILINE) != 0;
    switch (message) {
        case WM_NCCREATE: {
            auto* cs = PointerParam<CREATESTRUCT>(lParam);
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s.text = Converted(hwnd, cs->lpszName);
            return TRUE;
        }
        case WM_SETTEXT: {
            const char* text = PointerParam<const char>(lParam);
            s.text = Converted(hwnd, text ? text : "");
            s.anchor = s.caret = 0;
            s.modified = false;
            Changed(hwnd);
            return TRUE;
        }
        case WM_GETTEXT: {
            char* out = PointerParam<char>(lParam);
            if (!out || wParam == 0) return 0;
            size_t n = std::min(s.text.size(), size_t(wParam) - 1);
            std::memcpy(out, s.text.data(), n);
            out[n] = '\0';
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: return LRESULT(s.text.size());
        case WM_PAINT: Paint(hwnd, s); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT:
            w->font = HFONT(wParam);
            if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return w->font;
        case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (multiLine ? DLGC_WANTALLKEYS : 0);
        case WM_SETFOCUS:
            s.focus = true;
            Notify(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s.focus = false;
            Notify(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN: {
            SetFocus(hwnd);
            int h, cw;
            FontMetrics(ControlFont(hwnd), h, cw);
            int x = int(int16_t(LOWORD(DWORD(lParam))));
            size_t at = x <= 1 ? 0 : size_t((x - 1 + cw / 2) / std::max(cw, 1));
            s.anchor = s.caret = std::min(at, s.text.size());
            return 0;
        }
        case WM_CHAR: {
            const unsigned char c = static_cast<unsigned char>(wParam);
            if (readOnly) {
                MessageBeep(0);
                return 0;
            }
            bool changed = false;
            if (c == 0x08) {
                if (SelStart(s) != SelEnd(s)) {
                    Replace(hwnd, s, "");
                    changed = true;
                } else if (s.caret > 0) {
                    s.text.erase(s.caret - 1, 1);
                    s.anchor = --s.caret;
                    s.modified = changed = true;
                }
            } else if (c == '\r' || c == '\n') {
                if (multiLine) changed = Replace(hwnd, s, "\r\n");
            } else if (c == '\t') {
                if (multiLine) changed = Replace(hwnd, s, "\t");
            } else if (c >= 0x20) {
                changed = Replace(hwnd, s, std::string(1, char(c)));
            }
            if (changed) Changed(hwnd);
            return 0;
        }
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_LEFT: s.anchor = s.caret = s.caret > 0 ? s.caret - 1 : 0; break;
                case VK_RIGHT: s.anchor = s.caret = std::min(s.caret + 1, s.text.size()); break;
                case VK_HOME: s.anchor = s.caret = 0; break;
                case VK_END: s.anchor = s.caret = s.text.size(); break;
                case VK_DELETE:
                    if (readOnly) break;
                    if (SelStart(s) != SelEnd(s)) Replace(hwnd, s, "");
                    else if (s.caret < s.text.size()) s.text.erase(s.caret, 1);
                    else break;
                    s.modified = true;
                    Changed(hwnd);
                    break;
                default: break;
            }
            return 0;
        case EM_GETSEL: return LRESULT(MAKELONG(WORD(SelStart(s)), WORD(SelEnd(s))));
        case EM_SETSEL: {
            const WORD lo = LOWORD(DWORD(lParam)), hi = HIWORD(DWORD(lParam));
            if (lo == 0xFFFF) {
                s.anchor = s.caret;  // no selection
                return 0;
            }
            s.anchor = std::min<size_t>(lo, s.text.size());
            s.caret = hi == 0xFFFF ? s.text.size() : std::min<size_t>(hi, s.text.size());
            return 0;
        }
        case EM_REPLACESEL: {
            if (readOnly) return 0;
            const char* text = PointerParam<const char>(lParam);
            if (Replace(hwnd, s, text ? text : "")) Changed(hwnd);
            return 0;
        }
        case EM_LIMITTEXT:
            s.limit = wParam ? size_t(wParam) : 65535;
            return 0;
        case EM_GETMODIFY: return s.modified ? TRUE : FALSE;
        case EM_SETMODIFY: s.modified = wParam != 0; return 0;
        case EM_GETLINECOUNT: return multiLine ? LRESULT(std::count(s.text.begin(), s.text.end(), '\n') + 1) : 1;
        case EM_SETPASSWORDCHAR:
            s.password = char(wParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case EM_SETREADONLY:
            if (wParam) w->style |= ES_READONLY;
            else w->style &= ~ES_READONLY;
            return TRUE;
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace win::detail
