// The progress bar class PRO and the status dialog with its list of volumes.
#include <cstdio>
#include <cstring>
#include <map>

#include "agents/disk/kuvmisc/kuvmisc.h"
#include "agents/disk/trevalin/trevalin.h"

namespace trevalin {
namespace {

constexpr const char* kClass = "PRO";
constexpr int kStatusList = 107;

// The window's first four extra bytes name its object: a 32-bit token of this table.
std::map<int32_t, ProgressBar*>& Bars() {
    static std::map<int32_t, ProgressBar*> bars;
    return bars;
}
int32_t g_nextToken = 1;

ProgressBar* BarOf(HWND hwnd) {
    const int32_t token = int32_t(GetWindowLong(hwnd, 0));
    auto it = Bars().find(token);
    return token && it != Bars().end() ? it->second : nullptr;
}

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (ProgressBar* bar = BarOf(hwnd)) return bar->Handle(hwnd, message, wParam, lParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HFONT g_smallFont = 0;
HBITMAP g_check = 0;

// The mark: a 10 by 10 X of two-pixel strokes, blue on white on the left, black on white on the right.
HBITMAP MakeCheck() {
    uint8_t bits[10][10] = {};  // 20 pixels of 4 bits a row
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const int cx = x % 10;
            const bool on = cx == y || cx == y + 1 || cx == 9 - y || cx == 8 - y;
            const uint8_t colour = on ? (x < 10 ? 0x9 : 0x0) : 0xF;
            bits[y][x / 2] |= uint8_t(x % 2 ? colour : colour << 4);
        }
    return CreateBitmap(20, 10, 1, 4, bits);
}

void DrawMark(HDC hdc, int x, int y) {
    if (!g_check) return;
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, g_check);
    BitBlt(hdc, x, y, 10, 10, mem, 10, 0, MERGEPAINT);
    BitBlt(hdc, x, y, 10, 10, mem, 0, 0, SRCAND);
    SelectObject(mem, old);
    DeleteDC(mem);
}

void DrawListItem(const DRAWITEMSTRUCT* d) {
    char text[256] = {};
    if (d->itemID != UINT(-1)) SendMessage(d->hwndItem, LB_GETTEXT, d->itemID, LPARAM(text));
    RECT r = d->rcItem;
    r.left += 20;
    SetBkMode(d->hDC, TRANSPARENT);
    const bool selected = (d->itemState & ODS_SELECTED) != 0;
    if (selected) {
        HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        FillRect(d->hDC, &d->rcItem, b);
        DeleteObject(b);
        SetTextColor(d->hDC, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        // The brush the device context holds.
        const HBRUSH current = HBRUSH(SelectObject(d->hDC, GetStockObject(NULL_BRUSH)));
        SelectObject(d->hDC, current);
        FillRect(d->hDC, &d->rcItem, current);
        SetTextColor(d->hDC, GetSysColor(COLOR_WINDOWTEXT));
    }
    if (d->itemData) DrawMark(d->hDC, d->rcItem.left + 5, d->rcItem.top + 2);
    TEXTMETRIC tm;
    GetTextMetrics(d->hDC, &tm);
    const int stop = 26 * tm.tmAveCharWidth;
    TabbedTextOut(d->hDC, r.left, r.top + (r.bottom - r.top - tm.tmHeight) / 2, text, int(std::strlen(text)), 1,
                  &stop, r.left);
    if (d->itemState & ODS_FOCUS) {
        RECT f = d->rcItem;
        f.left += 1;
        f.top += 1;
        f.right -= 1;
        f.bottom -= 1;
        DrawFocusRect(d->hDC, &f);
    }
}

}  // namespace

// ---- ProgressBar -------------------------------------------------------------------------------

uint32_t ProgressBar::PercentOf(uint32_t position, uint32_t range) {
    if (range == 0) range = 1;
    if (position > range) position = range;
    return uint32_t(uint64_t(position) * 100u / range);
}

int ProgressBar::Split(uint32_t position, uint32_t range, int right) {
    if (range == 0) range = 1;
    if (position > range) position = range;
    return int(uint64_t(position) * uint64_t(right > 0 ? right : 0) / range);
}

ProgressBar::ProgressBar(HINSTANCE instance, int16_t controlId) : instance_(instance), id_(controlId) {
    WNDCLASS wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ProgressProc;
    wc.cbWndExtra = 12;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
    HDC screen = GetDC(0);
    const int colours = GetDeviceCaps(screen, NUMCOLORS);
    ReleaseDC(0, screen);
    bar_ = colours == 2 ? RGB(0, 0, 0) : RGB(0, 0, 255);
}

ProgressBar::~ProgressBar() {
    for (auto it = Bars().begin(); it != Bars().end();) {
        if (it->second == this) it = Bars().erase(it);
        else ++it;
    }
    UnregisterClass(kClass, instance_);
}

void ProgressBar::Attach(HWND dialog) {
    dialog_ = dialog;
    control_ = GetDlgItem(dialog, id_);
    if (!control_) return;
    const int32_t token = g_nextToken++;
    Bars()[token] = this;
    SetWindowLong(control_, 0, token);
}

void AttachProgressBar(ProgressBar* bar, HWND dialog) {
    if (bar) bar->Attach(dialog);
}

void ProgressBar::Clamp() {
    if (range_ == 0) range_ = 1;
    if (position_ > range_) position_ = range_;
}

uint32_t ProgressBar::Percent() {
    Clamp();
    return PercentOf(position_, range_);
}

void ProgressBar::Repaint() {
    ++repaints_;
    HWND target = dialog_ && IsIconic(dialog_) ? dialog_ : control_;
    if (!target) return;
    InvalidateRect(target, nullptr, FALSE);
    UpdateWindow(target);
}

void ProgressBar::SetRange(uint32_t range) {
    if (control_) SendMessage(control_, kSetRange, 0, LPARAM(range));
    else range_ = range, ++repaints_;
}
void ProgressBar::SetPosition(uint32_t position) {
    if (control_) SendMessage(control_, kSetPosition, 0, LPARAM(position));
    else position_ = position, ++repaints_;
}
void ProgressBar::Step(uint32_t step) {
    if (control_) {
        SendMessage(control_, kStep, 0, LPARAM(step));
        return;
    }
    const uint32_t before = Percent();
    position_ += step;
    if (Percent() != before) ++repaints_;
}

LRESULT ProgressBar::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kSetRange:
            range_ = uint32_t(lParam);
            Repaint();
            return 0;
        case kSetPosition:
            position_ = uint32_t(lParam);
            Repaint();
            return 0;
        case kStep: {
            const uint32_t before = Percent();
            position_ += uint32_t(lParam);
            if (Percent() != before) Repaint();
            return 0;
        }
        case WM_PAINT: Paint(hwnd); return 0;
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void ProgressBar::Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    FrameRect(hdc, &r, black);
    r.left += 1, r.top += 1, r.right -= 1, r.bottom -= 1;
    Clamp();
    char text[16];
    std::snprintf(text, sizeof text, "%3d%%", int(PercentOf(position_, range_)));
    const int split = Split(position_, range_, r.right);
    RECT left = r, right = r;
    left.right = split + 1 < r.right ? split + 1 : r.right;
    right.left = left.right;
    const UINT length = UINT(std::strlen(text));
    SIZE size{};
    GetTextExtentPoint(hdc, text, int(length), &size);
    const int x = (r.right - size.cx) / 2, y = (r.bottom - size.cy) / 2;
    // The text in both parts, each opaque and clipped to its part, the colours exchanged.
    SetBkColor(hdc, bar_);
    SetTextColor(hdc, back_);
    ExtTextOut(hdc, x, y, ETO_OPAQUE | ETO_CLIPPED, &left, text, length, nullptr);
    SetBkColor(hdc, back_);
    SetTextColor(hdc, bar_);
    ExtTextOut(hdc, x, y, ETO_OPAQUE | ETO_CLIPPED, &right, text, length, nullptr);
    EndPaint(hwnd, &ps);
}

// ---- The status dialog ------------------------------------------------------------------------

void AddVolume(HWND dialog, const char* text) {
    const LRESULT at = SendDlgItemMessage(dialog, kStatusList, LB_ADDSTRING, 0, LPARAM(text ? text : ""));
    if (at >= 0) SendDlgItemMessage(dialog, kStatusList, LB_SETITEMDATA, WPARAM(at), 0);
}

void MarkVolumeScanned(HWND dialog, const char* volume, const char* text) {
    const LRESULT at = SendDlgItemMessage(dialog, kStatusList, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(volume ? volume : ""));
    if (at < 0) return;
    SendDlgItemMessage(dialog, kStatusList, LB_DELETESTRING, WPARAM(at), 0);
    const LRESULT put = SendDlgItemMessage(dialog, kStatusList, LB_INSERTSTRING, WPARAM(at), LPARAM(text ? text : ""));
    if (put < 0) return;
    SendDlgItemMessage(dialog, kStatusList, LB_SETITEMDATA, WPARAM(put), 1);
    SendDlgItemMessage(dialog, kStatusList, LB_SETCURSEL, WPARAM(put), 0);
    HWND list = GetDlgItem(dialog, kStatusList);
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
}

BOOL StatusDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            State().cancel = 0;
            AttachProgressBar(State().progress, dialog);
            HDC dc = GetDC(dialog);
            const int height = -(GetDeviceCaps(dc, LOGPIXELSY) * 6 / 72);
            ReleaseDC(dialog, dc);
            g_smallFont = CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "smallfont");
            g_check = MakeCheck();
            if (Net().CenterDialog) Net().CenterDialog(dialog, GetDesktopWindow());
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL) {
                State().cancel = 1;
                PostQuitMessage(0);
                return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            if (g_smallFont) DeleteObject(g_smallFont);
            if (g_check) DeleteObject(g_check);
            g_smallFont = 0;
            g_check = 0;
            PostQuitMessage(0);
            return FALSE;
        case WM_PAINT: {
            if (!IsIconic(dialog)) return FALSE;
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(dialog, &ps);
            RECT r;
            GetClientRect(dialog, &r);
            r.left += 4, r.top += 4, r.right -= 4, r.bottom -= 4;
            HGDIOBJ old = SelectObject(hdc, g_smallFont);
            SetBkColor(hdc, RGB(192, 192, 192));
            char text[16];
            std::snprintf(text, sizeof text, "%3d%%   ", int(State().progress ? State().progress->Percent() : 0));
            DrawText(hdc, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
            SelectObject(hdc, old);
            EndPaint(dialog, &ps);
            return TRUE;
        }
        case WM_ERASEBKGND: {
            if (!IsIconic(dialog)) return FALSE;
            DRAWITEMSTRUCT item;
            item.itemState = ODS_FOCUS;
            item.hDC = HDC(wParam);
            RECT r;
            GetClientRect(dialog, &r);
            PaintIconBackground(&item, &r);
            SetWindowLong(dialog, DWL_MSGRESULT, 1);
            return TRUE;
        }
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (m && m->CtlID == UINT(kStatusList)) {
                m->itemHeight = 14;
                return TRUE;
            }
            return FALSE;
        }
        case WM_DRAWITEM: {
            auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (!d) return FALSE;
            if (d->itemID == UINT(-1)) {
                DrawFocusRect(d->hDC, &d->rcItem);
            } else if (d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
                DrawListItem(d);
            } else if (d->itemAction & ODA_FOCUS) {
                RECT f = d->rcItem;
                f.left += 1, f.top += 1, f.right -= 1, f.bottom -= 1;
                DrawFocusRect(d->hDC, &f);
            }
            return TRUE;
        }
        default: return FALSE;
    }
}

}  // namespace trevalin
