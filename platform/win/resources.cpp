// A module's resources: strings, icons, menus and dialog templates, looked up
// by name; the system's icons and cursors.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/win/internal.h"

namespace win::detail {
namespace {

// Icons and cursors are made once per resource and shared by every load.
std::map<std::pair<HINSTANCE, std::string>, HANDLE>& Loaded() {
    static std::map<std::pair<HINSTANCE, std::string>, HANDLE> m;
    return m;
}

std::string Key(const char* name) {
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(RESOURCE_ID(name));
    return Upper(name);
}

HICON SharedIcon(HINSTANCE instance, const char* name, int width, int height, const BYTE* andBits, const BYTE* xorBits) {
    auto key = std::make_pair(instance, Key(name));
    auto it = Loaded().find(key);
    if (it != Loaded().end() && Get<Icon>(it->second)) return it->second;
    HICON icon = CreateIcon(instance, width, height, 1, 4, andBits, xorBits);
    if (Icon* i = Get<Icon>(icon)) i->shared = true;
    Loaded()[key] = icon;
    return icon;
}

HMENU BuildMenu(const std::vector<MenuItemTemplate>& items, bool popup, int depth) {
    HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
    for (const MenuItemTemplate& item : items) {
        if ((item.flags & MF_POPUP) && depth < 16) {
            HMENU sub = BuildMenu(item.items, true, depth + 1);
            AppendMenu(menu, item.flags, sub, item.text);
        } else {
            AppendMenu(menu, item.flags & ~MF_POPUP, item.id, item.text);
        }
    }
    return menu;
}

}  // namespace

void ForgetLoadedResources() { Loaded().clear(); }

bool LoadedIcon(HICON icon, HINSTANCE& instance, std::string& name) {
    if (!Get<Icon>(icon)) return false;
    for (const auto& [key, handle] : Loaded())
        if (handle == icon) {
            instance = key.first;
            name = key.second;
            return true;
        }
    return false;
}

}  // namespace win::detail

using namespace win::detail;

namespace win {

bool SameResourceName(const char* a, const char* b) {
    if (!a || !b) return false;
    auto number = [](const char* n, WORD& out) {
        if (IS_INTRESOURCE(n)) {
            out = RESOURCE_ID(n);
            return true;
        }
        if (n[0] != '#' || !n[1]) return false;
        char* end = nullptr;
        long v = std::strtol(n + 1, &end, 10);
        if (*end || v < 0 || v > 0xFFFF) return false;
        out = WORD(v);
        return true;
    };
    WORD x = 0, y = 0;
    const bool nx = number(a, x), ny = number(b, y);
    if (nx || ny) return nx && ny && x == y;
    return SameText(a, b);
}

const ResourceTable* ResourcesOf(HINSTANCE instance) {
    Instance* i = Get<Instance>(instance);
    Module* m = i ? Get<Module>(i->module) : Get<Module>(instance);
    return m && m->definition ? m->definition->resources : nullptr;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE instance, const char* name) {
    const ResourceTable* r = ResourcesOf(instance);
    if (!r) return nullptr;
    for (const DialogResource& d : r->dialogs)
        if (SameResourceName(d.name, name)) return &d.dialog;
    return nullptr;
}

}  // namespace win

int LoadString(HINSTANCE instance, UINT id, char* out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = '\0';
    const win::ResourceTable* r = win::ResourcesOf(instance);
    if (!r) return 0;
    for (const win::StringResource& s : r->strings)
        if (s.id == id && s.text) {
            size_t n = std::min(std::strlen(s.text), size_t(size - 1));
            std::memcpy(out, s.text, n);
            out[n] = '\0';
            return int(n);
        }
    return 0;
}

HICON LoadIcon(HINSTANCE instance, const char* name) {
    if (!name) return 0;
    if (!instance) {
        if (!IS_INTRESOURCE(name) || RESOURCE_ID(name) < IDI_APPLICATION || RESOURCE_ID(name) > IDI_ASTERISK) return 0;
        return SharedIcon(0, name, 32, 32, nullptr, nullptr);
    }
    const win::ResourceTable* r = win::ResourcesOf(instance);
    if (!r) return 0;
    for (const win::IconResource& i : r->icons)
        if (win::SameResourceName(i.name, name)) return SharedIcon(instance, name, i.width, i.height, i.andBits, i.xorBits);
    return 0;
}

HCURSOR LoadCursor(HINSTANCE instance, const char* name) {
    if (instance || !name || !IS_INTRESOURCE(name)) return 0;
    const WORD id = RESOURCE_ID(name);
    if (id < IDC_ARROW || id > IDC_WAIT) return 0;
    auto key = std::make_pair(HINSTANCE(0), "CURSOR" + Key(name));
    auto it = Loaded().find(key);
    if (it != Loaded().end() && Get<Cursor>(it->second)) return it->second;
    auto c = std::make_unique<Cursor>();
    c->kind = Kind::Cursor;
    c->id = id;
    HCURSOR h = AddObject(std::move(c));
    Loaded()[key] = h;
    return h;
}

HCURSOR SetCursor(HCURSOR cursor) {
    static HCURSOR current = 0;
    HCURSOR old = current;
    current = cursor;
    return old;
}

int ShowCursor(BOOL show) {
    static int count = 0;
    return show ? ++count : --count;
}

HMENU LoadMenu(HINSTANCE instance, const char* name) {
    const win::ResourceTable* r = win::ResourcesOf(instance);
    if (!r || !name) return 0;
    for (const win::MenuResource& m : r->menus)
        if (win::SameResourceName(m.name, name)) return BuildMenu(m.items, false, 0);
    return 0;
}
