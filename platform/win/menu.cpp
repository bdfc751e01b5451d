// Menus: bars and popups of items, separators and popups, their states, and
// the path by which the person's choice of a command reaches the window.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/win/internal.h"

namespace win::detail {
namespace {

std::map<HWND, HMENU>& SystemMenus() {
    static std::map<HWND, HMENU> m;
    return m;
}

HMENU NewMenu(bool popup) {
    auto m = std::make_unique<Menu>();
    m->kind = Kind::Menu;
    m->popup = popup;
    return AddObject(std::move(m));
}

// The item of a menu (or of its popups, for a command) and the menu that holds it.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags, HMENU* holder = nullptr, int depth = 0) {
    Menu* m = Get<Menu>(menu);
    if (!m || depth > 16) return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return nullptr;
        if (holder) *holder = menu;
        return &m->items[item];
    }
    for (MenuItem& i : m->items) {
        if (!(i.flags & (MF_POPUP | MF_SEPARATOR)) && i.id == item) {
            if (holder) *holder = menu;
            return &i;
        }
        if (i.flags & MF_POPUP)
            if (MenuItem* inner = FindItem(i.popup, item, flags, holder, depth + 1)) return inner;
    }
    return nullptr;
}

MenuItem MakeItem(UINT flags, UINT idOrPopup, const char* text) {
    MenuItem i;
    i.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
    if (flags & MF_POPUP) i.popup = HMENU(idOrPopup);
    else i.id = idOrPopup;
    if (!(flags & MF_SEPARATOR) && text) i.text = text;
    return i;
}

// The popups that lead from a menu to a command: each popup and its position.
bool PathTo(HMENU menu, UINT id, std::vector<std::pair<HMENU, int>>& path, int depth = 0) {
    Menu* m = Get<Menu>(menu);
    if (!m || depth > 16) return false;
    for (size_t p = 0; p < m->items.size(); ++p) {
        const MenuItem& i = m->items[p];
        if (!(i.flags & (MF_POPUP | MF_SEPARATOR)) && i.id == id) return true;
        if (i.flags & MF_POPUP) {
            path.emplace_back(i.popup, int(p));
            if (PathTo(i.popup, id, path, depth + 1)) return true;
            path.pop_back();
        }
    }
    return false;
}

}  // namespace

void ForgetSystemMenu(HWND hwnd) {
    auto& m = SystemMenus();
    auto it = m.find(hwnd);
    if (it == m.end()) return;
    DestroyMenu(it->second);
    m.erase(it);
}

void ForgetSystemMenus() { SystemMenus().clear(); }

}  // namespace win::detail

using namespace win::detail;

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
    Menu* m = Get<Menu>(menu);
    if (!m) return FALSE;
    std::vector<MenuItem> items = m->items;
    RemoveObject(menu);
    for (const MenuItem& i : items)
        if (i.flags & MF_POPUP) DestroyMenu(i.popup);
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, const char* text) {
    Menu* m = Get<Menu>(menu);
    if (!m) return FALSE;
    m->items.push_back(MakeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT idOrPopup, const char* text) {
    Menu* m = Get<Menu>(menu);
    if (!m) return FALSE;
    size_t at = m->items.size();
    if (flags & MF_BYPOSITION) {
        at = std::min<size_t>(position, m->items.size());
    } else {
        HMENU holder = 0;
        MenuItem* before = FindItem(menu, position, MF_BYCOMMAND, &holder);
        if (!before) return FALSE;
        Menu* h = Get<Menu>(holder);
        at = size_t(before - h->items.data());
        m = h;
    }
    m->items.insert(m->items.begin() + long(at), MakeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    HMENU holder = 0;
    MenuItem* i = FindItem(menu, position, flags, &holder);
    if (!i) return FALSE;
    Menu* h = Get<Menu>(holder);
    MenuItem gone = *i;
    h->items.erase(h->items.begin() + (i - h->items.data()));
    if (gone.flags & MF_POPUP) DestroyMenu(gone.popup);
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT idOrPopup, const char* text) {
    MenuItem* i = FindItem(menu, position, flags);
    if (!i) return FALSE;
    *i = MakeItem(flags, idOrPopup, text);
    return TRUE;
}

int EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItem* i = FindItem(menu, item, flags);
    if (!i) return -1;
    int old = int(i->flags & (MF_GRAYED | MF_DISABLED));
    i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

int CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItem* i = FindItem(menu, item, flags);
    if (!i) return -1;
    int old = int(i->flags & MF_CHECKED);
    i->flags = (i->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem* i = FindItem(menu, item, flags);
    if (!i) return UINT(-1);
    UINT state = i->flags;
    if (i->flags & MF_POPUP) state |= UINT(GetMenuItemCount(i->popup)) << 8;
    return state;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = Get<Menu>(menu);
    return m ? int(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    Menu* m = Get<Menu>(menu);
    if (!m || position < 0 || size_t(position) >= m->items.size()) return UINT(-1);
    const MenuItem& i = m->items[size_t(position)];
    if (i.flags & MF_POPUP) return UINT(-1);
    return (i.flags & MF_SEPARATOR) ? 0 : i.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = Get<Menu>(menu);
    if (!m || position < 0 || size_t(position) >= m->items.size()) return 0;
    const MenuItem& i = m->items[size_t(position)];
    return (i.flags & MF_POPUP) ? i.popup : 0;
}

int GetMenuString(HMENU menu, UINT item, char* out, int size, UINT flags) {
    MenuItem* i = FindItem(menu, item, flags);
    if (!i || !out || size <= 0) return 0;
    size_t n = std::min(i->text.size(), size_t(size - 1));
    std::memcpy(out, i->text.data(), n);
    out[n] = '\0';
    return int(n);
}

HMENU GetMenu(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    return w && !(w->style & WS_CHILD) ? w->menu : 0;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    Window* w = GetWindowObject(hwnd);
    if (!w || (w->style & WS_CHILD) || (menu && !Get<Menu>(menu))) return FALSE;
    w->menu = menu;
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) { return IsWindow(hwnd); }

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!IsWindow(hwnd)) return 0;
    auto& menus = SystemMenus();
    auto it = menus.find(hwnd);
    if (revert) {
        if (it != menus.end()) ForgetSystemMenu(hwnd);
        return 0;
    }
    if (it != menus.end() && Get<Menu>(it->second)) return it->second;
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING, SC_CLOSE, "&Close");
    menus[hwnd] = m;
    return m;
}

namespace win {

bool ChooseMenuCommand(HWND hwnd, UINT id) {
    HMENU menu = GetMenu(hwnd);
    std::vector<std::pair<HMENU, int>> path;
    if (!menu || !PathTo(menu, id, path)) return false;
    SendMessage(hwnd, WM_INITMENU, menu, 0);
    for (const auto& [popup, position] : path)
        if (IsWindow(hwnd)) SendMessage(hwnd, WM_INITMENUPOPUP, popup, MAKELPARAM(WORD(position), 0));
    if (!IsWindow(hwnd)) return false;
    // The program may have changed the item while the popup opened.
    menu = GetMenu(hwnd);
    HMENU holder = 0;
    MenuItem* item = FindItem(menu, id, MF_BYCOMMAND, &holder);
    const bool usable = item && !(item->flags & (MF_GRAYED | MF_DISABLED));
    if (usable) SendMessage(hwnd, WM_MENUSELECT, WPARAM(id), MAKELPARAM(WORD(item->flags), holder));
    SendMessage(hwnd, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
    SendMessage(hwnd, WM_EXITMENULOOP, FALSE, 0);
    if (!usable) return false;
    PostMessage(hwnd, WM_COMMAND, WPARAM(id), 0);
    return true;
}

}  // namespace win
