// The status line below the item list and the item list's cells.
#include <algorithm>
#include <string>

#include "agents/cpanel/cpanel.h"
#include "agents/cpanel/system.h"

namespace cpanel {

HWND StatusWindow = 0;

namespace {

HFONT StatusFont(HDC dc) {
    if (Krtl().CreatePointFont) return Krtl().CreatePointFont(dc, dc, "MS Sans Serif", 10, 0);
    return CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
}

HFONT CellFont(HDC dc) {
    if (Krtl().CreatePointFont) return Krtl().CreatePointFont(dc, dc, "MS Sans Serif", 8, 0);
    return CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
}

void Metrics(HDC dc, int& averageWidth, int& height) {
    const HFONT font = StatusFont(dc);
    const HGDIOBJ old = SelectObject(dc, font);
    const DWORD extent = GetTextExtent(dc, "WWWWW", 5);
    SelectObject(dc, old);
    DeleteObject(font);
    averageWidth = LOWORD(extent) / 5;
    height = HIWORD(extent);
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveTo(dc, x1, y1);
    LineTo(dc, x2, y2);
}

void DrawStatusText(HWND window, HDC dc, const char* text) {
    int average = 0, height = 0;
    Metrics(dc, average, height);
    const int m = average * 2 / 3;
    RECT client;
    GetClientRect(window, &client);
    RECT inside = {client.left + m + 2, client.top + 4, client.right - m - 1, client.bottom - 4};
    const HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(dc, &inside, grey);
    DeleteObject(grey);
    const HFONT font = StatusFont(dc);
    const HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    if (text && *text) DrawText(dc, text, -1, &inside, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
}

}  // namespace

COLORREF ContrastTextColor(COLORREF c) {
    const BYTE r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    if (r >= 128 && g >= 128 && b >= 128) return RGB(0, 0, 0);
    const int full = (r == 255) + (g == 255) + (b == 255);
    const int none = (r == 0) + (g == 0) + (b == 0);
    if (full == 2 && none == 1) return RGB(0, 0, 0);
    return RGB(255, 255, 255);
}

void StatusFontMetrics(HWND window, int& averageWidth, int& height) {
    const HDC dc = GetDC(window);
    Metrics(dc, averageWidth, height);
    ReleaseDC(window, dc);
}

void ShowStatusText(const char* text) {
    if (!StatusWindow || !IsWindow(StatusWindow)) return;
    const HDC dc = GetDC(StatusWindow);
    DrawStatusText(StatusWindow, dc, text);
    ReleaseDC(StatusWindow, dc);
}

LRESULT STATUSWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProc(window, message, wParam, lParam);
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(window, &ps);
    RECT c;
    GetClientRect(window, &c);
    int average = 0, height = 0;
    Metrics(dc, average, height);
    const int m = average * 2 / 3;
    const HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(dc, &c, grey);
    DeleteObject(grey);
    const HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    const HPEN dark = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    const HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    const HGDIOBJ old = SelectObject(dc, black);
    Line(dc, c.left, c.top, c.right, c.top);
    SelectObject(dc, dark);
    Line(dc, c.left + m, c.top + 3, c.right - m, c.top + 3);
    Line(dc, c.left + m, c.top + 3, c.left + m, c.bottom - 3);
    SelectObject(dc, white);
    Line(dc, c.left + m, c.bottom - 3, c.right - m, c.bottom - 3);
    Line(dc, c.right - m, c.top + 3, c.right - m, c.bottom - 3);
    SelectObject(dc, old);
    DeleteObject(black);
    DeleteObject(dark);
    DeleteObject(white);
    for (uint32_t i = 0; i < ItemCount && i < uint32_t(kMaxItems); ++i)
        if (ItemTable[i].Current) {
            DrawStatusText(window, dc, ItemTable[i].ItemInfo);
            break;
        }
    EndPaint(window, &ps);
    return 0;
}

void DrawItemCell(const DRAWITEMSTRUCT* d) {
    if (!d || (d->itemAction != ODA_DRAWENTIRE && d->itemAction != ODA_SELECT)) return;
    const int item = int(d->itemData);
    if (item < 0 || item >= kMaxItems) return;
    const ItemRecord& r = ItemTable[item];
    const HDC dc = d->hDC;
    const COLORREF workspace = GetSysColor(COLOR_APPWORKSPACE);
    const HBRUSH back = CreateSolidBrush(workspace);
    FillRect(dc, &d->rcItem, back);
    DeleteObject(back);
    if (d->itemState & ODS_SELECTED) {
        const COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, caption);
        SetTextColor(dc, ContrastTextColor(caption));
    } else {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ContrastTextColor(workspace));
    }
    const int width = d->rcItem.right - d->rcItem.left;
    const int iconWidth = GetSystemMetrics(SM_CXICON), iconHeight = GetSystemMetrics(SM_CYICON);
    if (r.Icon) DrawIcon(dc, d->rcItem.left + width / 2 - iconWidth / 2, d->rcItem.top + 4, r.Icon);
    RECT text = d->rcItem;
    text.top += iconHeight + 4;
    const std::string title = StripAccelerators(r.ItemName);
    const HFONT font = CellFont(dc);
    const HGDIOBJ old = SelectObject(dc, font);
    const DWORD extent = GetTextExtent(dc, title.c_str(), int(title.size()));
    const int textWidth = LOWORD(extent);
    const UINT align = textWidth <= width ? DT_CENTER : DT_LEFT;
    if ((d->itemState & ODS_SELECTED) && !title.empty()) {
        // The opaque background behind the text, as the text's own cell.
        const int left = align == DT_CENTER ? text.left + (width - textWidth) / 2 : text.left;
        const int top = text.top + (text.bottom - text.top - int(HIWORD(extent))) / 2;
        RECT behind = {left, top, std::min(left + textWidth, int(text.right)), top + int(HIWORD(extent))};
        const HBRUSH caption = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
        FillRect(dc, &behind, caption);
        DeleteObject(caption);
    }
    DrawText(dc, title.c_str(), int(title.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
    SelectObject(dc, old);
    DeleteObject(font);
}

}  // namespace cpanel
