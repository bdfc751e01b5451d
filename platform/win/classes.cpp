// The window classes of a program's module, shared with its later instances as
// Windows shared them: a class the program registers for its own instance is
// written into the session's registry, and a later instance of the module that
// registers nothing (it has a previous instance) rebuilds it when it first
// names it. The procedure travels as its place in its file (a file the other
// program has loaded as well, the same file by device and inode), the icon and
// the menu by their resource names, the cursor, the brush by what it is.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include "platform/win/sessionimpl.h"

namespace win::session {
namespace {

// The file's device and inode as "DEV:INO", "" when it cannot be had.
std::string FileId(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return "";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

std::string PathOf(const char* loadedName) {
    return loadedName && loadedName[0] ? std::string(loadedName) : std::string("/proc/self/exe");
}

// The file that holds the code at `code`, and its place from the file's load bias.
bool CodePlace(const void* code, std::string& file, std::string& id, uint64_t& offset) {
    Dl_info info{};
    link_map* map = nullptr;
    if (!dladdr1(code, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) return false;
    file = map->l_name ? map->l_name : "";
    id = FileId(PathOf(map->l_name));
    offset = uint64_t(reinterpret_cast<uintptr_t>(code) - map->l_addr);
    return !id.empty();
}

// The code at that place of the file here: nullptr unless the file is loaded and the place
// lies in one of its executable segments.
const void* CodeAt(const std::string& id, uint64_t offset) {
    struct Search {
        const std::string* id;
        uint64_t offset;
        const void* code;
    } search{&id, offset, nullptr};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            if (FileId(PathOf(info->dlpi_name)) != *s->id) return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X) && s->offset >= ph.p_vaddr &&
                    s->offset - ph.p_vaddr < ph.p_memsz) {
                    s->code = reinterpret_cast<const void*>(info->dlpi_addr + s->offset);
                    return 1;
                }
            }
            return 0;
        },
        &search);
    return search.code;
}

std::string ResourceText(const char* name) {
    if (!name) return "";
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(RESOURCE_ID(name));
    return name;
}

std::string IconText(HICON icon) {
    HINSTANCE instance = 0;
    std::string name;
    if (!icon || !detail::LoadedIcon(icon, instance, name)) return "";
    if (instance == 0) return name.size() > 1 && name[0] == '#' ? "@" + name.substr(1) : "";
    return instance == win::ProgramInstance() ? name : "";
}

HICON IconOf(const std::string& text) {
    if (text.empty()) return 0;
    if (text[0] == '@') {
        const unsigned long id = std::strtoul(text.c_str() + 1, nullptr, 10);
        return id <= 0xFFFF ? LoadIcon(0, MAKEINTRESOURCE(WORD(id))) : 0;
    }
    return LoadIcon(win::ProgramInstance(), text.c_str());
}

std::string BrushText(HBRUSH brush) {
    if (!brush) return "";
    if (detail::Brush* b = detail::Get<detail::Brush>(brush)) {
        for (int i = 0; i < 17; ++i)
            if (GetStockObject(i) == brush) return "s" + std::to_string(i);
        if (b->hollow) return "s" + std::to_string(NULL_BRUSH);
        char text[16];
        std::snprintf(text, sizeof text, "c%06X", unsigned(b->color & 0xFFFFFF));
        return text;
    }
    return "v" + std::to_string(unsigned(brush));  // a colour number plus 1
}

HBRUSH BrushOf(const std::string& text) {
    if (text.size() < 2) return 0;
    const unsigned long v = std::strtoul(text.c_str() + 1, nullptr, text[0] == 'c' ? 16 : 10);
    switch (text[0]) {
        case 's': return HBRUSH(GetStockObject(int(v)));
        case 'c': return CreateSolidBrush(COLORREF(v));
        case 'v': return v <= 0xFFFF ? HBRUSH(v) : 0;
        default: return 0;
    }
}

bool SameModuleClass(const ClassRecord& c, HMODULE module, const std::string& name) {
    return c.module == module && detail::SameText(c.name, name);
}

}  // namespace

void PublishClass(const detail::WindowClass& c) {
    if (!Active() || c.global || c.builtIn || c.instance != win::ProgramInstance()) return;
    ClassRecord rec;
    rec.module = detail::ProgramModule();
    rec.name = c.name;
    rec.style = c.wc.style;
    rec.classExtra = uint32_t(std::max(0, c.wc.cbClsExtra));
    rec.windowExtra = uint32_t(std::max(0, c.wc.cbWndExtra));
    if (!CodePlace(reinterpret_cast<const void*>(c.wc.lpfnWndProc), rec.procFile, rec.procId, rec.procOffset)) return;
    rec.icon = IconText(c.wc.hIcon);
    if (detail::Cursor* cursor = detail::Get<detail::Cursor>(c.wc.hCursor)) rec.cursor = cursor->id;
    rec.brush = BrushText(c.wc.hbrBackground);
    rec.menu = c.menuName.empty() ? ResourceText(c.wc.lpszMenuName) : c.menuName;
    rec.process = Self();
    Change([&](Registry& r) {
        for (const ClassRecord& x : r.classes)
            if (SameModuleClass(x, rec.module, rec.name)) return;  // the module's first registration holds
        r.classes.push_back(rec);
    });
}

void WithdrawClass(const std::string& name) {
    if (!Active()) return;
    const HMODULE module = detail::ProgramModule();
    const ProcessEntry self = Self();
    Change([&](Registry& r) {
        for (auto it = r.classes.begin(); it != r.classes.end(); ++it)
            if (SameModuleClass(*it, module, name) && it->process.pid == self.pid && it->process.start == self.start) {
                r.classes.erase(it);
                return;
            }
    });
}

bool ModuleClass(const char* name, WNDCLASS& out, std::string& className, std::string& menuName) {
    if (!Active() || !name || IS_INTRESOURCE(name)) return false;
    const HMODULE module = detail::ProgramModule();
    ClassRecord rec;
    bool found = false;
    Read([&](const Registry& r) {
        for (const ClassRecord& x : r.classes)
            if (!found && SameModuleClass(x, module, name)) {
                rec = x;
                found = true;
            }
    });
    if (!found) return false;
    const void* proc = CodeAt(rec.procId, rec.procOffset);
    if (!proc) return false;
    className = rec.name;
    menuName = rec.menu;
    out = WNDCLASS{};
    out.style = rec.style;
    out.lpfnWndProc = reinterpret_cast<WNDPROC>(const_cast<void*>(proc));
    out.cbClsExtra = int(rec.classExtra);
    out.cbWndExtra = int(rec.windowExtra);
    out.hInstance = win::ProgramInstance();
    out.hIcon = IconOf(rec.icon);
    out.hCursor = rec.cursor ? LoadCursor(0, MAKEINTRESOURCE(WORD(rec.cursor))) : 0;
    out.hbrBackground = BrushOf(rec.brush);
    return true;
}

}  // namespace win::session
