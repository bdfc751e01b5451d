// The "LISTBOX" class: a list of items with one selection (or several, with
// LBS_MULTIPLESEL or LBS_EXTENDEDSEL, where a click toggles the item as a
// Ctrl+click does), sorted or in the order given, drawn by itself or by its
// parent, with item data, tab stops and a horizontal extent.
//
// With LBS_MULTICOLUMN the items run down a column as far as whole items fit
// the client height, then on in the next column to the right; the list
// scrolls sideways a column at a time (WM_HSCROLL, the arrow keys, keeping the
// selection in view), and a vertical scroll bar has nothing to scroll. Columns
// are LB_SETCOLUMNWIDTH wide; until it is set, an owner-drawn list takes the
// item width its owner answers to WM_MEASUREITEM, another list 16 characters.
#include <algorithm>
#include <cstring>

#include "platform/win/internal.h"

namespace win::detail {
namespace {

constexpr size_t kMaxItems = 32767;

struct Item {
    std::string text;
    LPARAM data = 0;
    int height = 0;
    bool selected = false;  // lists of several selections
};

struct ListState : ControlState {
    std::vector<Item> items;
    int current = -1;
    int top = 0;
    int itemHeight = 16;
    bool focus = false;
    bool redraw = true;
    std::vector<int> tabs;  // dialog units; empty: every 32
    int extent = 0;         // LB_SETHORIZONTALEXTENT's width
    int columnWidth = 0;    // several columns: their width (0 until known)
};

DWORD Style(HWND hwnd) { return DWORD(GetWindowLong(hwnd, GWL_STYLE)); }
bool OwnerDrawn(HWND hwnd) { return (Style(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool Variable(HWND hwnd) { return (Style(hwnd) & LBS_OWNERDRAWVARIABLE) != 0; }
bool HasStrings(HWND hwnd) { return !OwnerDrawn(hwnd) || (Style(hwnd) & LBS_HASSTRINGS); }
bool Notifies(HWND hwnd) { return (Style(hwnd) & LBS_NOTIFY) != 0; }
bool Several(HWND hwnd) { return (Style(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

bool Valid(const ListState& s, LRESULT index) { return index >= 0 && size_t(index) < s.items.size(); }
bool Columns(HWND hwnd) { return (Style(hwnd) & LBS_MULTICOLUMN) != 0; }

int HeightOf(const ListState& s, size_t i) { return s.items[i].height > 0 ? s.items[i].height : s.itemHeight; }

int ClientHeight(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r.bottom;
}

// Several columns: the items of one column, the column width, the columns
// wholly in view, and the number of columns.
int RowsPerColumn(HWND hwnd, const ListState& s) { return std::max(1, ClientHeight(hwnd) / std::max(1, s.itemHeight)); }
int ColumnWidth(HWND hwnd, const ListState& s) {
    if (s.columnWidth > 0) return s.columnWidth;
    int h, w;
    FontMetrics(ControlFont(hwnd), h, w);
    return 16 * w;
}
int ColumnsInView(HWND hwnd, const ListState& s) {
    RECT r;
    GetClientRect(hwnd, &r);
    return std::max(1, int(r.right) / ColumnWidth(hwnd, s));
}
int ColumnCount(HWND hwnd, const ListState& s) {
    const int rows = RowsPerColumn(hwnd, s);
    return (int(s.items.size()) + rows - 1) / rows;
}
int LastTopColumn(HWND hwnd, const ListState& s) { return std::max(0, ColumnCount(hwnd, s) - ColumnsInView(hwnd, s)); }

// The horizontal scroll bar of a list of several columns shows its first column.
void UpdateColumnBar(HWND hwnd, const ListState& s) {
    if (!Columns(hwnd) || !(Style(hwnd) & WS_HSCROLL)) return;
    SetScrollRange(hwnd, SB_HORZ, 0, LastTopColumn(hwnd, s), FALSE);
    SetScrollPos(hwnd, SB_HORZ, s.top / RowsPerColumn(hwnd, s), TRUE);
}

// The number of whole items that fit from the top one on.
int VisibleCount(HWND hwnd, const ListState& s) {
    if (Columns(hwnd)) return RowsPerColumn(hwnd, s) * ColumnsInView(hwnd, s);
    int h = ClientHeight(hwnd), n = 0;
    for (size_t i = size_t(s.top); i < s.items.size() && h >= HeightOf(s, i); ++i, ++n) h -= HeightOf(s, i);
    return std::max(n, 1);
}

RECT ItemRect(HWND hwnd, const ListState& s, size_t index) {
    RECT client;
    GetClientRect(hwnd, &client);
    if (Columns(hwnd)) {
        const int rows = RowsPerColumn(hwnd, s), width = ColumnWidth(hwnd, s);
        const int column = int(index) / rows - s.top / rows, row = int(index) % rows;
        return RECT{column * width, row * s.itemHeight, (column + 1) * width, (row + 1) * s.itemHeight};
    }
    int y = 0;
    if (int(index) >= s.top)
        for (size_t i = size_t(s.top); i < index; ++i) y += HeightOf(s, i);
    else
        for (size_t i = index; i < size_t(s.top); ++i) y -= HeightOf(s, i);
    return RECT{0, y, client.right, y + HeightOf(s, index)};
}

int ItemAt(HWND hwnd, const ListState& s, int x, int y) {
    if (y < 0) return -1;
    if (Columns(hwnd)) {
        const int rows = RowsPerColumn(hwnd, s);
        if (x < 0 || y >= rows * s.itemHeight) return -1;
        const int at = (s.top / rows + x / ColumnWidth(hwnd, s)) * rows + y / std::max(1, s.itemHeight);
        return at < int(s.items.size()) ? at : -1;
    }
    int at = 0;
    for (size_t i = size_t(std::max(s.top, 0)); i < s.items.size(); ++i) {
        at += HeightOf(s, i);
        if (y < at) return int(i);
    }
    return -1;
}

void Measure(HWND hwnd, ListState& s, UINT id, Item* item) {
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_LISTBOX;
    mis.CtlID = UINT(GetDlgCtrlID(hwnd));
    mis.itemID = id;
    mis.itemHeight = UINT(s.itemHeight);
    mis.itemData = item ? item->data : 0;
    RECT r;
    GetClientRect(hwnd, &r);
    mis.itemWidth = UINT(r.right);
    SendMessage(GetParent(hwnd), WM_MEASUREITEM, 0, LPARAM(&mis));
    if (item) item->height = int(mis.itemHeight);
    else s.itemHeight = std::max(1, int(mis.itemHeight));
    if (!item && Columns(hwnd) && s.columnWidth == 0 && mis.itemWidth > 0) s.columnWidth = int(mis.itemWidth);
}

void DrawItem(HWND hwnd, HDC hdc, ListState& s, int index, UINT action) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = UINT(GetDlgCtrlID(hwnd));
    dis.itemID = UINT(index);
    dis.itemAction = action;
    dis.hwndItem = hwnd;
    dis.hDC = hdc;
    if (index >= 0) {
        dis.rcItem = ItemRect(hwnd, s, size_t(index));
        dis.itemData = s.items[size_t(index)].data;
        const bool selected = Several(hwnd) ? s.items[size_t(index)].selected : index == s.current;
        dis.itemState = (selected ? ODS_SELECTED : 0) | (s.focus && index == s.current ? ODS_FOCUS : 0);
    } else {
        GetClientRect(hwnd, &dis.rcItem);
        dis.rcItem.bottom = dis.rcItem.top + s.itemHeight;
        dis.itemState = s.focus ? ODS_FOCUS : 0;
    }
    if (!IsWindowEnabled(hwnd)) dis.itemState |= ODS_DISABLED;
    SendMessage(GetParent(hwnd), WM_DRAWITEM, 0, LPARAM(&dis));
}

void Paint(HWND hwnd, ListState& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HBRUSH brush = ControlColor(hwnd, hdc, CTLCOLOR_LISTBOX);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, brush);
    // The owner draws its items with the control's brush as the current one.
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldFont = SelectObject(hdc, ControlFont(hwnd));
    const COLORREF text = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    std::vector<int> tabs;
    Window* w = GetWindowObject(hwnd);
    const int baseX = w && GetWindowObject(DialogOf(hwnd)) ? GetWindowObject(DialogOf(hwnd))->baseX : 8;
    for (int t : s.tabs) tabs.push_back(t * baseX / 4);
    if (tabs.empty()) tabs.push_back(32 * baseX / 4);
    if (OwnerDrawn(hwnd) && s.items.empty()) DrawItem(hwnd, hdc, s, -1, ODA_FOCUS);
    for (size_t i = size_t(std::max(s.top, 0)); i < s.items.size(); ++i) {
        RECT r = ItemRect(hwnd, s, i);
        if (r.top >= client.bottom || r.left >= client.right) break;
        if (OwnerDrawn(hwnd)) {
            DrawItem(hwnd, hdc, s, int(i), ODA_DRAWENTIRE);
            continue;
        }
        const bool selected = Several(hwnd) ? s.items[i].selected : int(i) == s.current;
        if (selected) FillRect(hdc, &r, SystemColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        SetBkMode(hdc, TRANSPARENT);
        const std::string& t = s.items[i].text;
        if (Style(hwnd) & LBS_USETABSTOPS)
            TabbedTextOut(hdc, r.left + 2, r.top, t.c_str(), int(t.size()), int(tabs.size()), tabs.data(), r.left + 2);
        else
            TextOut(hdc, r.left + 2, r.top, t.c_str(), int(t.size()));
        if (selected && s.focus) DrawFocusRect(hdc, &r);
    }
    SelectObject(hdc, oldFont);
    SelectObject(hdc, oldBrush);
    EndPaint(hwnd, &ps);
}

void Repaint(HWND hwnd, ListState& s) {
    UpdateColumnBar(hwnd, s);
    if (s.redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

// WM_HSCROLL of a list of several columns: the first column in view moves.
void ScrollColumns(HWND hwnd, ListState& s, WORD code, int position) {
    if (!Columns(hwnd)) return;
    const int rows = RowsPerColumn(hwnd, s), inView = ColumnsInView(hwnd, s);
    int top = s.top / rows;
    switch (code) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= inView; break;
        case SB_PAGEDOWN: top += inView; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: top = position; break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = LastTopColumn(hwnd, s); break;
        default: return;
    }
    top = std::clamp(top, 0, LastTopColumn(hwnd, s));
    if (top * rows == s.top) return;
    s.top = top * rows;
    Repaint(hwnd, s);
}

void ScrollIntoView(HWND hwnd, ListState& s) {
    if (s.current < 0) return;
    if (Columns(hwnd)) {
        const int rows = RowsPerColumn(hwnd, s), inView = ColumnsInView(hwnd, s);
        int top = s.top / rows;
        const int column = s.current / rows;
        if (column < top) top = column;
        if (column >= top + inView) top = column - inView + 1;
        s.top = top * rows;
        UpdateColumnBar(hwnd, s);
        return;
    }
    if (s.current < s.top) s.top = s.current;
    while (s.current >= s.top + VisibleCount(hwnd, s) && s.top < s.current) ++s.top;
}

// Moves the selection; owner-drawn items are told at once, others repaint.
void Select(HWND hwnd, ListState& s, int index) {
    if (index == s.current) return;
    const int old = s.current;
    s.current = index;
    const int oldTop = s.top;
    ScrollIntoView(hwnd, s);
    if (OwnerDrawn(hwnd) && s.redraw && s.top == oldTop && IsWindowVisible(hwnd)) {
        HDC hdc = GetDC(hwnd);
        SelectObject(hdc, ControlColor(hwnd, hdc, CTLCOLOR_LISTBOX));
        if (Valid(s, old)) DrawItem(hwnd, hdc, s, old, ODA_SELECT);
        if (Valid(s, index)) DrawItem(hwnd, hdc, s, index, ODA_SELECT);
        ReleaseDC(hwnd, hdc);
    } else {
        Repaint(hwnd, s);
    }
}

void DeleteItem(HWND hwnd, const ListState& s, size_t index) {
    if (!OwnerDrawn(hwnd)) return;
    DELETEITEMSTRUCT dis;
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = UINT(GetDlgCtrlID(hwnd));
    dis.itemID = UINT(index);
    dis.hwndItem = hwnd;
    dis.itemData = s.items[index].data;
    SendMessage(GetParent(hwnd), WM_DELETEITEM, 0, LPARAM(&dis));
}

int CompareNoCase(const std::string& a, const std::string& b) {
    for (size_t i = 0;; ++i) {
        if (i == a.size() || i == b.size()) return int(a.size() > i) - int(b.size() > i);
        int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
}

bool StartsWith(const std::string& text, const char* prefix) {
    size_t n = std::strlen(prefix);
    return text.size() >= n && CompareNoCase(text.substr(0, n), prefix) == 0;
}

// Where a new item goes in a sorted list: after the items that compare equal.
size_t SortedPosition(HWND hwnd, ListState& s, const Item& item) {
    for (size_t i = 0; i < s.items.size(); ++i) {
        int c;
        if (HasStrings(hwnd)) {
            c = CompareNoCase(item.text, s.items[i].text);
        } else {
            COMPAREITEMSTRUCT cis;
            cis.CtlType = ODT_LISTBOX;
            cis.CtlID = UINT(GetDlgCtrlID(hwnd));
            cis.hwndItem = hwnd;
            cis.itemID1 = UINT(-1);
            cis.itemData1 = item.data;
            cis.itemID2 = UINT(i);
            cis.itemData2 = s.items[i].data;
            c = int(SendMessage(GetParent(hwnd), WM_COMPAREITEM, 0, LPARAM(&cis)));
        }
        if (c < 0) return i;
    }
    return s.items.size();
}

LRESULT Insert(HWND hwnd, ListState& s, LRESULT at, LPARAM value, bool sorted) {
    if (s.items.size() >= kMaxItems) return LB_ERRSPACE;
    Item item;
    if (HasStrings(hwnd)) {
        const char* text = PointerParam<const char>(value);
        item.text = text ? text : "";
    } else {
        item.data = value;
    }
    size_t index;
    if (sorted) index = SortedPosition(hwnd, s, item);
    else if (at == -1) index = s.items.size();
    else if (Valid(s, at) || size_t(at) == s.items.size()) index = size_t(at);
    else return LB_ERR;
    if (Variable(hwnd)) Measure(hwnd, s, UINT(index), &item);
    s.items.insert(s.items.begin() + long(index), item);
    if (s.current >= int(index)) ++s.current;
    Repaint(hwnd, s);
    return LRESULT(index);
}

LRESULT Find(HWND hwnd, const ListState& s, LRESULT start, LPARAM value, bool exact) {
    const size_t n = s.items.size();
    if (n == 0) return LB_ERR;
    size_t from = Valid(s, start) ? size_t(start) + 1 : 0;
    for (size_t k = 0; k < n; ++k) {
        const Item& item = s.items[(from + k) % n];
        bool match;
        if (!HasStrings(hwnd)) {
            match = item.data == value;
        } else {
            const char* text = PointerParam<const char>(value);
            if (!text) return LB_ERR;
            match = exact ? CompareNoCase(item.text, text) == 0 : StartsWith(item.text, text);
        }
        if (match) return LRESULT((from + k) % n);
    }
    return LB_ERR;
}

void UserSelects(HWND hwnd, ListState& s, int index) {
    if (Several(hwnd) && Valid(s, index)) {
        s.items[size_t(index)].selected = !s.items[size_t(index)].selected;
        s.current = index;
        ScrollIntoView(hwnd, s);
        Repaint(hwnd, s);
        if (Notifies(hwnd)) Notify(hwnd, LBN_SELCHANGE);
        return;
    }
    if (!Valid(s, index) || index == s.current) return;
    Select(hwnd, s, index);
    if (Notifies(hwnd)) Notify(hwnd, LBN_SELCHANGE);
}

}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    if (!w->control) {
        auto st = std::make_unique<ListState>();
        int h, cw;
        FontMetrics(SystemFont(), h, cw);
        st->itemHeight = h;
        st->redraw = !(w->style & LBS_NOREDRAW);
        w->control = std::move(st);
    }
    ListState& s = *ControlOf<ListState>(hwnd);
    const LRESULT index = LRESULT(int16_t(wParam));  // -1 arrives as 0xFFFF
    switch (message) {
        case WM_CREATE:
            if (OwnerDrawn(hwnd) && !Variable(hwnd)) Measure(hwnd, s, 0, nullptr);
            return 0;
        case WM_DESTROY:
            for (size_t i = 0; i < s.items.size(); ++i) DeleteItem(hwnd, s, i);
            return 0;
        case WM_PAINT: Paint(hwnd, s); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT: {
            w->font = HFONT(wParam);
            if (!OwnerDrawn(hwnd)) {
                int h, cw;
                FontMetrics(ControlFont(hwnd), h, cw);
                s.itemHeight = h;
            }
            if (lParam) Repaint(hwnd, s);
            return 0;
        }
        case WM_GETFONT: return w->font;
        case WM_SETREDRAW:
            s.redraw = wParam != 0;
            if (s.redraw) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            s.focus = message == WM_SETFOCUS;
            if (OwnerDrawn(hwnd) && IsWindowVisible(hwnd)) {
                HDC hdc = GetDC(hwnd);
                SelectObject(hdc, ControlColor(hwnd, hdc, CTLCOLOR_LISTBOX));
                DrawItem(hwnd, hdc, s, Valid(s, s.current) ? s.current : -1, ODA_FOCUS);
                ReleaseDC(hwnd, hdc);
            } else {
                Repaint(hwnd, s);
            }
            if (Notifies(hwnd)) Notify(hwnd, s.focus ? LBN_SETFOCUS : LBN_KILLFOCUS);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            SetFocus(hwnd);
            ListState* again = ControlOf<ListState>(hwnd);
            if (!again) return 0;
            int at = ItemAt(hwnd, *again, int(int16_t(LOWORD(DWORD(lParam)))), int(int16_t(HIWORD(DWORD(lParam)))));
            UserSelects(hwnd, *again, at);
            if (message == WM_LBUTTONDBLCLK && Valid(*again, at) && Notifies(hwnd)) Notify(hwnd, LBN_DBLCLK);
            return 0;
        }
        case WM_KEYDOWN: {
            if (Style(hwnd) & LBS_WANTKEYBOARDINPUT) {
                LRESULT r = SendMessage(GetParent(hwnd), WM_VKEYTOITEM, wParam,
                                        MAKELPARAM(hwnd, WORD(std::max(s.current, 0))));
                if (r == -2 || !IsWindow(hwnd)) return 0;
                if (r >= 0) {
                    UserSelects(hwnd, *ControlOf<ListState>(hwnd), int(r));
                    return 0;
                }
            }
            ListState& ls = *ControlOf<ListState>(hwnd);
            const int last = int(ls.items.size()) - 1;
            int to = ls.current;
            switch (wParam) {
                case VK_LEFT:
                case VK_RIGHT: {
                    if (!Columns(hwnd)) return 0;
                    const int rows = RowsPerColumn(hwnd, ls);
                    to = wParam == VK_LEFT ? ls.current - rows : std::max(ls.current, 0) + rows;
                    if (to < 0 || to > last) return 0;
                    break;
                }
                case VK_UP: to = std::max(0, ls.current - 1); break;
                case VK_DOWN: to = std::min(last, ls.current + 1); break;
                case VK_HOME: to = 0; break;
                case VK_END: to = last; break;
                case VK_PRIOR: to = std::max(0, ls.current - VisibleCount(hwnd, ls)); break;
                case VK_NEXT: to = std::min(last, std::max(ls.current, 0) + VisibleCount(hwnd, ls)); break;
                default: return 0;
            }
            UserSelects(hwnd, ls, to);
            return 0;
        }
        case LB_ADDSTRING: return Insert(hwnd, s, -1, lParam, (Style(hwnd) & LBS_SORT) != 0);
        case LB_INSERTSTRING: return Insert(hwnd, s, index, lParam, false);
        case LB_DELETESTRING: {
            if (!Valid(s, index)) return LB_ERR;
            DeleteItem(hwnd, s, size_t(index));
            ListState& ls = *ControlOf<ListState>(hwnd);
            ls.items.erase(ls.items.begin() + long(index));
            if (ls.current == int(index)) ls.current = -1;
            else if (ls.current > int(index)) --ls.current;
            ls.top = std::clamp(ls.top, 0, std::max(0, int(ls.items.size()) - 1));
            Repaint(hwnd, ls);
            return LRESULT(ls.items.size());
        }
        case LB_RESETCONTENT:
            for (size_t i = 0; i < s.items.size(); ++i) DeleteItem(hwnd, s, i);
            if (ListState* ls = ControlOf<ListState>(hwnd)) {
                ls->items.clear();
                ls->current = -1;
                ls->top = 0;
                Repaint(hwnd, *ls);
            }
            return 0;
        case LB_GETCOUNT: return LRESULT(s.items.size());
        case LB_GETTEXT: {
            if (!Valid(s, index)) return LB_ERR;
            char* out = PointerParam<char>(lParam);
            const Item& item = s.items[size_t(index)];
            if (!HasStrings(hwnd)) {
                if (out) std::memcpy(out, &item.data, sizeof item.data);
                return LRESULT(sizeof item.data);
            }
            if (out) std::memcpy(out, item.text.c_str(), item.text.size() + 1);
            return LRESULT(item.text.size());
        }
        case LB_GETTEXTLEN:
            if (!Valid(s, index)) return LB_ERR;
            return HasStrings(hwnd) ? LRESULT(s.items[size_t(index)].text.size()) : LRESULT(sizeof(LPARAM));
        case LB_SETCURSEL:
            if (!Valid(s, index)) {
                if (index == -1) Select(hwnd, s, -1);
                return LB_ERR;
            }
            Select(hwnd, s, int(index));
            return index;
        case LB_GETCURSEL: return Valid(s, s.current) ? s.current : LB_ERR;
        case LB_GETSEL:
            if (!Valid(s, index)) return LB_ERR;
            return (Several(hwnd) ? s.items[size_t(index)].selected : index == s.current) ? 1 : 0;
        case LB_SETSEL: {
            if (!Several(hwnd)) return LB_ERR;
            const LRESULT at = LRESULT(int16_t(LOWORD(DWORD(lParam))));
            if (at == -1) {
                for (Item& item : s.items) item.selected = wParam != 0;
            } else {
                if (!Valid(s, at)) return LB_ERR;
                s.items[size_t(at)].selected = wParam != 0;
                s.current = int(at);
            }
            Repaint(hwnd, s);
            return LB_OKAY;
        }
        case LB_GETSELCOUNT: {
            if (!Several(hwnd)) return LB_ERR;
            return LRESULT(std::count_if(s.items.begin(), s.items.end(), [](const Item& i) { return i.selected; }));
        }
        case LB_GETSELITEMS: {
            if (!Several(hwnd)) return LB_ERR;
            int* out = PointerParam<int>(lParam);
            LRESULT n = 0;
            for (size_t i = 0; i < s.items.size() && n < LRESULT(wParam); ++i)
                if (s.items[i].selected) {
                    if (out) out[n] = int(i);
                    ++n;
                }
            return n;
        }
        case LB_SETHORIZONTALEXTENT: s.extent = int(wParam); return 0;
        case LB_SETCOLUMNWIDTH:
            s.columnWidth = std::max(1, int(int16_t(wParam)));
            Repaint(hwnd, s);
            return 0;
        case WM_HSCROLL: ScrollColumns(hwnd, s, WORD(wParam), int(int16_t(LOWORD(DWORD(lParam))))); return 0;
        case WM_SIZE:
            if (Columns(hwnd)) {
                const int rows = RowsPerColumn(hwnd, s);
                s.top = std::min(s.top / rows, LastTopColumn(hwnd, s)) * rows;
                ScrollIntoView(hwnd, s);
                Repaint(hwnd, s);
            }
            return DefWindowProc(hwnd, message, wParam, lParam);
        case LB_GETHORIZONTALEXTENT: return s.extent;
        case LB_FINDSTRING: return Find(hwnd, s, index, lParam, false);
        case LB_FINDSTRINGEXACT: return Find(hwnd, s, index, lParam, true);
        case LB_SELECTSTRING: {
            LRESULT found = Find(hwnd, s, index, lParam, false);
            if (found != LB_ERR) Select(hwnd, s, int(found));
            return found;
        }
        case LB_SETITEMDATA:
            if (!Valid(s, index)) return LB_ERR;
            s.items[size_t(index)].data = lParam;
            return LB_OKAY;
        case LB_GETITEMDATA: return Valid(s, index) ? s.items[size_t(index)].data : LB_ERR;
        case LB_SETITEMHEIGHT: {
            const int h = int(LOWORD(DWORD(lParam)));
            if (h <= 0 || h > 255) return LB_ERR;
            if (Variable(hwnd)) {
                if (!Valid(s, index)) return LB_ERR;
                s.items[size_t(index)].height = h;
            } else {
                s.itemHeight = h;
            }
            Repaint(hwnd, s);
            return LB_OKAY;
        }
        case LB_GETITEMHEIGHT:
            if (Variable(hwnd)) return Valid(s, index) ? HeightOf(s, size_t(index)) : LB_ERR;
            return s.itemHeight;
        case LB_GETTOPINDEX: return s.top;
        case LB_SETTOPINDEX:
            if (!Valid(s, index)) return LB_ERR;
            s.top = Columns(hwnd) ? int(index) / RowsPerColumn(hwnd, s) * RowsPerColumn(hwnd, s) : int(index);
            Repaint(hwnd, s);
            return LB_OKAY;
        case LB_GETITEMRECT: {
            RECT* out = PointerParam<RECT>(lParam);
            if (!Valid(s, index) || !out) return LB_ERR;
            *out = ItemRect(hwnd, s, size_t(index));
            return LB_OKAY;
        }
        case LB_SETTABSTOPS: {
            const int* stops = PointerParam<const int>(lParam);
            s.tabs.clear();
            if (wParam == 0 || !stops) s.tabs.push_back(2);
            else s.tabs.assign(stops, stops + wParam);
            Repaint(hwnd, s);
            return TRUE;
        }
        case LB_SETCARETINDEX:
            if (!Valid(s, index)) return LB_ERR;
            Select(hwnd, s, int(index));
            return LB_OKAY;
        case LB_GETCARETINDEX: return std::max(s.current, 0);
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace win::detail
