// Windows and their classes: creation and destruction, the window's words and
// longs, text, visibility, geometry, focus and activation, properties.
#include <algorithm>
#include <cstring>

#include "platform/win/sessionimpl.h"

namespace win::detail {
namespace {

struct ClassRegistry {
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
};

ClassRegistry MakeRegistry();

ClassRegistry& Registry() {
    static ClassRegistry r = MakeRegistry();
    return r;
}

std::shared_ptr<WindowClass> MakeClass(const WNDCLASS& wc, bool builtIn) {
    auto c = std::make_shared<WindowClass>();
    c->name = wc.lpszClassName ? wc.lpszClassName : "";
    c->wc = wc;
    c->wc.lpszClassName = nullptr;  // set below, pointing into the record
    c->instance = wc.hInstance;
    c->global = (wc.style & CS_GLOBALCLASS) != 0 || builtIn;
    c->builtIn = builtIn;
    if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) {
        c->menuName = wc.lpszMenuName;
        c->wc.lpszMenuName = nullptr;
    }
    if (c->wc.cbWndExtra < 0) c->wc.cbWndExtra = 0;
    return c;
}

void FixPointers(WindowClass& c) {
    c.wc.lpszClassName = c.name.c_str();
    if (!c.menuName.empty()) c.wc.lpszMenuName = c.menuName.c_str();
}

ClassRegistry MakeRegistry() {
    struct BuiltIn {
        const char* name;
        WNDPROC proc;
        UINT style;
        HBRUSH background;
    } builtIns[] = {
        {"BUTTON", ButtonProc, CS_DBLCLKS, 0},
        {"EDIT", EditProc, CS_DBLCLKS, HBRUSH(COLOR_WINDOW + 1)},
        {"LISTBOX", ListBoxProc, CS_DBLCLKS, HBRUSH(COLOR_WINDOW + 1)},
        {"COMBOBOX", ComboBoxProc, CS_DBLCLKS, HBRUSH(COLOR_WINDOW + 1)},
        {"STATIC", StaticProc, 0, 0},
        {"SCROLLBAR", ScrollBarProc, 0, HBRUSH(COLOR_SCROLLBAR + 1)},
        {kDialogClass, DialogClassProc, 0, HBRUSH(COLOR_WINDOW + 1)},
        {"#DESKTOP", DefWindowProc, 0, HBRUSH(COLOR_BACKGROUND + 1)},
    };
    ClassRegistry r;
    for (const BuiltIn& b : builtIns) {
        WNDCLASS wc;
        wc.style = b.style | CS_GLOBALCLASS;
        wc.lpfnWndProc = b.proc;
        wc.hbrBackground = b.background;
        wc.lpszClassName = b.name;
        auto c = MakeClass(wc, true);
        FixPointers(*c);
        r.classes.push_back(c);
    }
    return r;
}

std::vector<HWND> g_topLevel;
HWND g_desktop = 0;

RECT ScreenRect(const Window* w) {
    RECT r = w->rect;
    if (w->style & WS_CHILD) {
        if (Window* p = GetWindowObject(w->parent)) {
            POINT o;
            ClientToScreen(p->self, &o);
            OffsetRect(&r, o.x, o.y);
        }
    }
    return r;
}

std::vector<HWND>& SiblingsOf(const Window* w) {
    if (w->style & WS_CHILD) {
        if (Window* p = GetWindowObject(w->parent)) return p->children;
    }
    return g_topLevel;
}

void Unlink(Window* w) {
    auto& list = SiblingsOf(w);
    list.erase(std::remove(list.begin(), list.end(), w->self), list.end());
}

bool IsDescendant(HWND ancestor, HWND hwnd) {
    for (Window* w = GetWindowObject(hwnd); w && (w->style & WS_CHILD); w = GetWindowObject(w->parent))
        if (w->parent == ancestor) return true;
    return false;
}

HWND TopLevelOf(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    while (w && (w->style & WS_CHILD)) w = GetWindowObject(w->parent);
    return w ? w->self : 0;
}

void SendDestroy(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return;
    w->destroying = true;
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    if ((w = GetWindowObject(hwnd)) == nullptr) return;
    std::vector<HWND> children = w->children;
    for (HWND c : children) SendDestroy(c);
}

// WM_NCDESTROY to the children, then to the window; then each goes from the table.
void NcDestroyAndFree(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return;
    std::vector<HWND> children = w->children;
    for (HWND c : children) NcDestroyAndFree(c);
    if (GetWindowObject(hwnd)) SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    if ((w = GetWindowObject(hwnd)) == nullptr) return;
    children = w->children;  // any made while it went
    for (HWND c : children) NcDestroyAndFree(c);
    if (!(w->style & WS_CHILD) && w->menu) DestroyMenu(w->menu);
    ForgetSystemMenu(hwnd);
    if (w->dlgFont) DeleteObject(w->dlgFont);  // the dialog's own font goes with it
    Unlink(w);
    ForgetWindowInQueue(hwnd);
    TaskState& s = State();
    if (s.capture == hwnd) s.capture = 0;
    s.modal.erase(std::remove(s.modal.begin(), s.modal.end(), hwnd), s.modal.end());
    CurrentDesktop().WindowDestroyed(hwnd);
    RemoveObject(hwnd);
}

// The next window to activate when the active one goes: its owner, else the top visible one.
HWND NextActive(HWND leaving) {
    Window* w = GetWindowObject(leaving);
    if (w && w->owner && IsWindowVisible(w->owner) && IsWindowEnabled(w->owner)) return w->owner;
    for (HWND h : g_topLevel)
        if (h != leaving && IsWindowVisible(h) && IsWindowEnabled(h)) return h;
    return 0;
}

}  // namespace

Window* GetWindowObject(HWND hwnd) { return Get<Window>(hwnd); }

std::vector<HWND>& TopLevel() { return g_topLevel; }

void ForgetProgramClasses() {
    auto& list = Registry().classes;
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& c) { return !c->builtIn; }), list.end());
}

void ForgetWindows() {
    win::session::ForgetWindows();
    for (HANDLE h : HandlesOf(Kind::Window))
        if (h != g_desktop) RemoveObject(h);
    g_topLevel.clear();
    if (Window* d = GetWindowObject(g_desktop)) d->children.clear();
}

std::shared_ptr<WindowClass> FindClass(const char* name, HINSTANCE instance) {
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    ClassRegistry& r = Registry();
    for (auto& c : r.classes)
        if (!c->global && c->instance == instance && SameText(c->name, name)) return c;
    for (auto& c : r.classes)
        if (c->global && SameText(c->name, name)) return c;
    // A class of the program's module that an earlier instance registered serves this one too.
    WNDCLASS wc;
    std::string className, menuName;
    if (instance != win::ProgramInstance() || !win::session::ModuleClass(name, wc, className, menuName))
        return nullptr;
    auto c = MakeClass(wc, false);
    c->name = className;
    c->menuName = menuName;
    FixPointers(*c);
    c->atom = r.nextAtom++;
    r.classes.push_back(c);
    return c;
}

RECT NonClient(DWORD style, DWORD exStyle) {
    RECT nc;
    int frame = 0;
    if (style & WS_THICKFRAME) frame = 4;
    // DS_MODALFRAME is a dialog's style; a control's low bits are its class's own (SS_NOPREFIX).
    else if ((style & WS_DLGFRAME) || (!(style & WS_CHILD) && (style & DS_MODALFRAME)) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = 4;
    else if (style & WS_BORDER) frame = 1;
    nc.left = nc.right = nc.top = nc.bottom = frame;
    if ((style & WS_CAPTION) == WS_CAPTION) nc.top += 20;
    if (style & WS_VSCROLL) nc.right += 16;
    if (style & WS_HSCROLL) nc.bottom += 16;
    return nc;
}

HWND DialogOf(HWND hwnd) {
    for (Window* w = GetWindowObject(hwnd); w; w = (w->style & WS_CHILD) ? GetWindowObject(w->parent) : nullptr)
        if (w->dialog) return w->self;
    return 0;
}

void EndModal(HWND dialog, int result) {
    if (Window* w = GetWindowObject(dialog)) {
        w->ended = true;
        w->endResult = result;
        PostMessage(dialog, WM_NULL, 0, 0);  // a loop that waits sees the end
    }
}

void Notify(HWND control, WORD code) {
    Window* w = GetWindowObject(control);
    if (!w || !(w->style & WS_CHILD)) return;
    SendMessage(w->parent, WM_COMMAND, w->id, MAKELPARAM(control, code));
}

}  // namespace win::detail

using namespace win::detail;
using win::CurrentDesktop;

// ---- Classes ---------------------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc) return 0;
    ClassRegistry& r = Registry();
    const bool global = (wc->style & CS_GLOBALCLASS) != 0;
    for (auto& c : r.classes)
        if (SameText(c->name, wc->lpszClassName) && (c->global || global || c->instance == wc->hInstance))
            return 0;
    auto c = MakeClass(*wc, false);
    FixPointers(*c);
    c->atom = r.nextAtom++;
    r.classes.push_back(c);
    win::session::PublishClass(*c);
    return c->atom;
}

BOOL UnregisterClass(const char* className, HINSTANCE instance) {
    if (!className || IS_INTRESOURCE(className)) return FALSE;
    auto& list = Registry().classes;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (!(*it)->builtIn && SameText((*it)->name, className) && ((*it)->global || (*it)->instance == instance)) {
            const bool own = !(*it)->global && (*it)->instance == win::ProgramInstance();
            const std::string name = (*it)->name;
            list.erase(it);
            if (own) win::session::WithdrawClass(name);
            return TRUE;
        }
    return FALSE;
}

BOOL GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* out) {
    auto c = FindClass(className, instance);
    if (!c || !out) return FALSE;
    *out = c->wc;
    return TRUE;
}

int GetClassName(HWND hwnd, char* out, int size) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !out || size <= 0) return 0;
    size_t n = std::min(w->cls->name.size(), size_t(size - 1));
    std::memcpy(out, w->cls->name.data(), n);
    out[n] = '\0';
    return int(n);
}

WORD GetClassWord(HWND hwnd, int index) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    switch (index) {
        case GCW_HICON: return w->cls->wc.hIcon;
        case GCW_HCURSOR: return w->cls->wc.hCursor;
        case GCW_HBRBACKGROUND: return w->cls->wc.hbrBackground;
        case GCW_STYLE: return WORD(w->cls->wc.style);
        default: return 0;
    }
}

WORD SetClassWord(HWND hwnd, int index, WORD value) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    WORD old = GetClassWord(hwnd, index);
    switch (index) {
        case GCW_HICON: w->cls->wc.hIcon = value; break;
        case GCW_HCURSOR: w->cls->wc.hCursor = value; break;
        case GCW_HBRBACKGROUND: w->cls->wc.hbrBackground = value; break;
        case GCW_STYLE: w->cls->wc.style = value; break;
        default: return 0;
    }
    return old;
}

LONG_PTR GetClassLong(HWND hwnd, int index) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    if (index == GCL_WNDPROC) return reinterpret_cast<LONG_PTR>(w->cls->wc.lpfnWndProc);
    return GetClassWord(hwnd, index);
}

// ---- Creation and destruction --------------------------------------------------------------

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                    void* param) {
    auto cls = FindClass(className, instance);
    if (!cls) return 0;
    const bool child = (style & WS_CHILD) != 0;
    Window* parentWindow = GetWindowObject(parent);
    if (child && !parentWindow) return 0;

    auto w = std::make_unique<Window>();
    w->kind = Kind::Window;
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->instance = instance;
    if (child) {
        w->parent = parent;
        w->id = WORD(menuOrId);
    } else {
        w->owner = parentWindow ? TopLevelOf(parent) : 0;
        w->menu = menuOrId;
    }
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : 400;
        height = child ? 0 : 300;
    }
    SetRect(&w->rect, x, y, x + std::max(width, 0), y + std::max(height, 0));
    w->extra.assign(size_t(cls->wc.cbWndExtra), 0);
    Window* raw = w.get();
    HWND hwnd = AddObject(std::move(w));
    if (!hwnd) return 0;
    raw->self = hwnd;
    if (child) parentWindow->children.push_back(hwnd);
    else g_topLevel.insert(g_topLevel.begin(), hwnd);
    if (!child && !raw->menu && (cls->wc.lpszMenuName || !cls->menuName.empty()))
        raw->menu = LoadMenu(cls->instance ? cls->instance : instance,
                             cls->menuName.empty() ? cls->wc.lpszMenuName : cls->menuName.c_str());

    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.x = x;
    cs.y = y;
    cs.cx = raw->rect.right - raw->rect.left;
    cs.cy = raw->rect.bottom - raw->rect.top;
    cs.style = style;
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (!SendMessage(hwnd, WM_NCCREATE, 0, LPARAM(&cs)) || SendMessage(hwnd, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (!IsWindow(hwnd)) return 0;
    RECT client;
    GetClientRect(hwnd, &client);
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(client.right), WORD(client.bottom)));
    if (Window* again = GetWindowObject(hwnd)) {
        RECT nc = NonClient(again->style, again->exStyle);
        SendMessage(hwnd, WM_MOVE, 0,
                    MAKELPARAM(WORD(again->rect.left + nc.left), WORD(again->rect.top + nc.top)));
    }
    if (!child && IsWindow(hwnd)) win::session::WindowCreated(hwnd);
    if ((style & WS_VISIBLE) && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : 0;
}

HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param) {
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId, instance,
                          param);
}

BOOL DestroyWindow(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    if (!w || w->destroying || hwnd == g_desktop) return FALSE;
    // Windows it owns go first.
    std::vector<HWND> owned;
    for (HWND h : g_topLevel)
        if (Window* o = GetWindowObject(h); o && o->owner == hwnd) owned.push_back(h);
    for (HWND h : owned) DestroyWindow(h);

    win::session::WindowDestroyed(hwnd);
    TaskState& s = State();
    const bool wasActive = s.active == hwnd;
    if (s.focus == hwnd || IsDescendant(hwnd, s.focus)) s.focus = 0;
    if (w->style & WS_VISIBLE) {
        w->style &= ~WS_VISIBLE;
        CurrentDesktop().WindowShown(hwnd, false);
    }
    SendDestroy(hwnd);
    NcDestroyAndFree(hwnd);
    if (wasActive) {
        s.active = 0;
        if (HWND next = NextActive(hwnd)) SetActiveWindow(next);
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return GetWindowObject(hwnd) != nullptr || win::session::IsRemote(hwnd) ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd) { return IsDescendant(parent, hwnd) ? TRUE : FALSE; }

HWND GetParent(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
    if (relation == GW_OWNER) return (w->style & WS_CHILD) ? 0 : w->owner;
    auto& list = SiblingsOf(w);
    auto it = std::find(list.begin(), list.end(), hwnd);
    if (it == list.end()) return 0;
    switch (relation) {
        case GW_HWNDFIRST: return list.front();
        case GW_HWNDLAST: return list.back();
        case GW_HWNDNEXT: return it + 1 == list.end() ? 0 : *(it + 1);
        case GW_HWNDPREV: return it == list.begin() ? 0 : *(it - 1);
        default: return 0;
    }
}

HWND GetDesktopWindow() {
    if (!IsWindow(g_desktop)) {
        g_desktop = 0;
        auto cls = FindClass("#DESKTOP", 0);
        auto w = std::make_unique<Window>();
        w->cls = cls;
        w->proc = DefWindowProc;
        w->style = WS_VISIBLE;
        SetRect(&w->rect, 0, 0, 640, 480);
        Window* raw = w.get();
        g_desktop = AddObject(std::move(w));
        raw->self = g_desktop;
    }
    return g_desktop;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM user) {
    if (!proc) return FALSE;
    std::vector<HWND> list = g_topLevel;
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, user)) return FALSE;
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM user) {
    Window* w = GetWindowObject(parent);
    if (!w || !proc) return FALSE;
    std::vector<HWND> list = w->children;
    for (HWND h : list) {
        if (!IsWindow(h)) continue;
        if (!proc(h, user)) return FALSE;
        if (!EnumChildWindows(h, proc, user) && GetWindowObject(h) && !GetWindowObject(h)->children.empty())
            return FALSE;
    }
    return TRUE;
}

HWND FindWindow(const char* className, const char* windowName) {
    for (HWND h : g_topLevel) {
        Window* w = GetWindowObject(h);
        if (!w) continue;
        if (className && !IS_INTRESOURCE(className) && !SameText(w->cls->name, className)) continue;
        if (windowName && w->text != windowName) continue;
        return h;
    }
    return win::session::FindWindow(className, windowName);
}

// ---- Words and longs ------------------------------------------------------------------------

namespace {

bool ExtraFits(const Window* w, int index, int width) {
    return index >= 0 && size_t(index) + size_t(width) <= w->extra.size();
}

bool DialogSlot(const Window* w, int index) {
    return w->dialog && (index == DWL_MSGRESULT || index == DWL_DLGPROC || index == DWL_USER);
}

}  // namespace

LONG_PTR GetWindowLong(HWND hwnd, int index) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    if (DialogSlot(w, index)) {
        if (index == DWL_MSGRESULT) return w->msgResult;
        if (index == DWL_DLGPROC) return reinterpret_cast<LONG_PTR>(w->dlgProc);
        return w->dlgUser;
    }
    switch (index) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_STYLE: return LONG_PTR(w->style);
        case GWL_EXSTYLE: return LONG_PTR(w->exStyle);
        case GWW_ID:
        case GWW_HINSTANCE:
        case GWW_HWNDPARENT: return GetWindowWord(hwnd, index);
        default: break;
    }
    if (!ExtraFits(w, index, 4)) return 0;
    int32_t v;
    std::memcpy(&v, w->extra.data() + index, 4);
    return v;
}

LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    LONG_PTR old = GetWindowLong(hwnd, index);
    if (DialogSlot(w, index)) {
        if (index == DWL_MSGRESULT) w->msgResult = value;
        else if (index == DWL_DLGPROC) w->dlgProc = reinterpret_cast<DLGPROC>(value);
        else w->dlgUser = value;
        return old;
    }
    switch (index) {
        case GWL_WNDPROC:
            if (value) w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWL_STYLE: w->style = DWORD(value); return old;
        case GWL_EXSTYLE: w->exStyle = DWORD(value); return old;
        case GWW_ID:
        case GWW_HINSTANCE:
        case GWW_HWNDPARENT: return SetWindowWord(hwnd, index, WORD(value));
        default: break;
    }
    if (!ExtraFits(w, index, 4)) return 0;
    int32_t v = int32_t(value);
    std::memcpy(w->extra.data() + index, &v, 4);
    return old;
}

WORD GetWindowWord(HWND hwnd, int index) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWW_ID: return (w->style & WS_CHILD) ? w->id : 0;
        case GWW_HINSTANCE: return w->instance;
        case GWW_HWNDPARENT: return GetParent(hwnd);
        default: break;
    }
    if (!ExtraFits(w, index, 2)) return 0;
    WORD v;
    std::memcpy(&v, w->extra.data() + index, 2);
    return v;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    WORD old = GetWindowWord(hwnd, index);
    switch (index) {
        case GWW_ID: w->id = value; return old;
        case GWW_HINSTANCE: w->instance = value; return old;
        case GWW_HWNDPARENT:
            if (!(w->style & WS_CHILD)) w->owner = value;
            return old;
        default: break;
    }
    if (!ExtraFits(w, index, 2)) return 0;
    std::memcpy(w->extra.data() + index, &value, 2);
    return old;
}

int GetDlgCtrlID(HWND hwnd) { return GetWindowWord(hwnd, GWW_ID); }

HWND GetDlgItem(HWND dialog, int id) {
    Window* w = GetWindowObject(dialog);
    if (!w) return 0;
    for (HWND c : w->children)
        if (Window* cw = GetWindowObject(c); cw && cw->id == WORD(id)) return c;
    return 0;
}

// ---- Text ----------------------------------------------------------------------------------------

BOOL SetWindowText(HWND hwnd, const char* text) {
    return IsWindow(hwnd) && SendMessage(hwnd, WM_SETTEXT, 0, TextParam(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, char* out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = '\0';
    if (!IsWindow(hwnd)) return 0;
    return int(SendMessage(hwnd, WM_GETTEXT, WPARAM(std::min(size, 0xFFFF)), LPARAM(out)));
}

int GetWindowTextLength(HWND hwnd) { return IsWindow(hwnd) ? int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0; }

// ---- Visibility and state -----------------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int command) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        if (!wasVisible) return FALSE;
        SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        if ((w = GetWindowObject(hwnd)) == nullptr) return TRUE;
        w->style &= ~WS_VISIBLE;
        CurrentDesktop().WindowShown(hwnd, false);
        TaskState& s = State();
        if (s.focus == hwnd || IsDescendant(hwnd, s.focus)) s.focus = 0;
        if (s.active == hwnd) {
            s.active = 0;
            if (HWND next = NextActive(hwnd)) SetActiveWindow(next);
        }
        return TRUE;
    }
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE) {
        w->style |= WS_MINIMIZE;
    } else if (command == SW_RESTORE || command == SW_SHOWNORMAL) {
        w->style &= ~WS_MINIMIZE;
    }
    if (!wasVisible) {
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if ((w = GetWindowObject(hwnd)) == nullptr) return FALSE;
        w->style |= WS_VISIBLE;
        InvalidateRect(hwnd, nullptr, TRUE);
        CurrentDesktop().WindowShown(hwnd, true);
    }
    const bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE &&
                          command != SW_MINIMIZE;
    if (!(w->style & WS_CHILD) && activate) SetActiveWindow(hwnd);
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    for (Window* w = GetWindowObject(hwnd); w; w = (w->style & WS_CHILD) ? GetWindowObject(w->parent) : nullptr) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (!(w->style & WS_CHILD)) return TRUE;
    }
    return FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    TaskState& s = State();
    if (!enable && (s.focus == hwnd || IsDescendant(hwnd, s.focus))) SetFocus(0);
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    if (IsWindow(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

// ---- Geometry ------------------------------------------------------------------------------------

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    RECT old = w->rect;
    RECT r = old;
    if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(width, 0);
        r.bottom = r.top + std::max(height, 0);
    }
    w->rect = r;
    if (!(flags & SWP_NOZORDER) && after == HWND_TOP) {
        auto& list = SiblingsOf(w);
        list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
        list.insert(list.begin(), hwnd);
    }
    const bool moved = r.left != old.left || r.top != old.top;
    const bool sized = (r.right - r.left) != (old.right - old.left) || (r.bottom - r.top) != (old.bottom - old.top);
    if (moved) {
        RECT nc = NonClient(w->style, w->exStyle);
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(WORD(r.left + nc.left), WORD(r.top + nc.top)));
    }
    if (sized && IsWindow(hwnd)) {
        RECT client;
        GetClientRect(hwnd, &client);
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(client.right), WORD(client.bottom)));
    }
    if (!IsWindow(hwnd)) return TRUE;
    if ((moved || sized) && !(flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, TRUE);
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* out) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !out) return FALSE;
    *out = ScreenRect(w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* out) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !out) return FALSE;
    RECT nc = NonClient(w->style, w->exStyle);
    if (!(w->style & WS_CHILD) && w->menu) nc.top += 18;
    SetRect(out, 0, 0, std::max(0, int(w->rect.right - w->rect.left - nc.left - nc.right)),
            std::max(0, int(w->rect.bottom - w->rect.top - nc.top - nc.bottom)));
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* p) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !p) return FALSE;
    RECT r = ScreenRect(w);
    RECT nc = NonClient(w->style, w->exStyle);
    if (!(w->style & WS_CHILD) && w->menu) nc.top += 18;
    p->x += r.left + nc.left;
    p->y += r.top + nc.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* p) {
    if (!p) return FALSE;
    POINT origin;
    if (!ClientToScreen(hwnd, &origin)) return FALSE;
    p->x -= origin.x;
    p->y -= origin.y;
    return TRUE;
}

HWND ChildWindowFromPoint(HWND parent, POINT client) {
    Window* w = GetWindowObject(parent);
    if (!w) return 0;
    for (HWND c : w->children) {
        Window* cw = GetWindowObject(c);
        if (cw && (cw->style & WS_VISIBLE) && PtInRect(&cw->rect, client)) return c;
    }
    RECT r;
    GetClientRect(parent, &r);
    return PtInRect(&r, client) ? parent : 0;
}

HWND WindowFromPoint(POINT screen) {
    for (HWND h : g_topLevel) {
        Window* w = GetWindowObject(h);
        if (!w || !(w->style & WS_VISIBLE) || !PtInRect(&w->rect, screen)) continue;
        HWND found = h;
        for (;;) {
            POINT p = screen;
            ScreenToClient(found, &p);
            HWND child = ChildWindowFromPoint(found, p);
            if (!child || child == found) break;
            found = child;
        }
        return found;
    }
    return 0;
}

// ---- Focus, activation, capture ----------------------------------------------------------------

HWND SetFocus(HWND hwnd) {
    TaskState& s = State();
    const HWND before = s.focus;
    if (hwnd && !IsWindow(hwnd)) return 0;
    if (hwnd == before) return before;
    HWND old = before;
    if (hwnd) {
        // Activating the top-level window gives it the focus first.
        HWND top = TopLevelOf(hwnd);
        if (top != s.active) SetActiveWindow(top);
        old = s.focus;
        if (hwnd == old) return before;
    }
    s.focus = hwnd;
    if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, hwnd, 0);
    if (hwnd && IsWindow(hwnd) && s.focus == hwnd) SendMessage(hwnd, WM_SETFOCUS, old, 0);
    return before;
}

HWND GetFocus() {
    TaskState& s = State();
    if (s.focus && !IsWindow(s.focus)) s.focus = 0;
    return s.focus;
}

HWND SetActiveWindow(HWND hwnd) {
    TaskState& s = State();
    hwnd = TopLevelOf(hwnd);
    HWND old = s.active;
    if (hwnd == old) return old;
    if (hwnd) {
        Window* w = GetWindowObject(hwnd);
        g_topLevel.erase(std::remove(g_topLevel.begin(), g_topLevel.end(), hwnd), g_topLevel.end());
        g_topLevel.insert(g_topLevel.begin(), hwnd);
        (void)w;
    }
    s.active = hwnd;
    if (old && IsWindow(old)) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(hwnd, 0));
    if (hwnd && IsWindow(hwnd)) SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(old, IsIconic(hwnd)));
    return old;
}

HWND GetActiveWindow() {
    TaskState& s = State();
    if (s.active && !IsWindow(s.active)) s.active = 0;
    return s.active;
}

HWND SetCapture(HWND hwnd) {
    TaskState& s = State();
    HWND old = s.capture;
    s.capture = IsWindow(hwnd) ? hwnd : 0;
    return old;
}

void ReleaseCapture() { State().capture = 0; }

HWND GetCapture() {
    TaskState& s = State();
    if (s.capture && !IsWindow(s.capture)) s.capture = 0;
    return s.capture;
}

// ---- Properties -----------------------------------------------------------------------------------

namespace {

Property* FindProp(Window* w, const char* name) {
    for (Property& p : w->props) {
        if (IS_INTRESOURCE(name)) {
            if (p.name.empty() && p.atom == RESOURCE_ID(name)) return &p;
        } else if (!p.name.empty() && SameText(p.name, name)) {
            return &p;
        }
    }
    return nullptr;
}

}  // namespace

BOOL SetProp(HWND hwnd, const char* name, HANDLE value) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !name || (!IS_INTRESOURCE(name) && !*name)) return FALSE;
    if (Property* p = FindProp(w, name)) {
        p->value = value;
        return TRUE;
    }
    Property p;
    if (IS_INTRESOURCE(name)) p.atom = RESOURCE_ID(name);
    else p.name = name;
    p.value = value;
    w->props.push_back(p);
    return TRUE;
}

HANDLE GetProp(HWND hwnd, const char* name) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !name) return 0;
    Property* p = FindProp(w, name);
    return p ? p->value : 0;
}

HANDLE RemoveProp(HWND hwnd, const char* name) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !name) return 0;
    Property* p = FindProp(w, name);
    if (!p) return 0;
    HANDLE v = p->value;
    w->props.erase(w->props.begin() + (p - w->props.data()));
    return v;
}

int EnumProps(HWND hwnd, PROPENUMPROC proc) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !proc) return -1;
    std::vector<Property> copy = w->props;
    int last = -1;
    for (const Property& p : copy) {
        last = proc(hwnd, p.name.empty() ? MAKEINTRESOURCE(p.atom) : p.name.c_str(), p.value);
        if (!last) break;
    }
    return last;
}

// ---- Scroll bars ------------------------------------------------------------------------------------

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    Window* w = GetWindowObject(hwnd);
    if (!w || bar < 0 || bar > 2) return 0;
    int old = w->scrollPos[bar];
    w->scrollPos[bar] = std::clamp(pos, w->scrollMin[bar], std::max(w->scrollMin[bar], w->scrollMax[bar]));
    if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    Window* w = GetWindowObject(hwnd);
    return w && bar >= 0 && bar <= 2 ? w->scrollPos[bar] : 0;
}

void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    Window* w = GetWindowObject(hwnd);
    if (!w || bar < 0 || bar > 2) return;
    w->scrollMin[bar] = minPos;
    w->scrollMax[bar] = maxPos;
    w->scrollPos[bar] = std::clamp(w->scrollPos[bar], minPos, std::max(minPos, maxPos));
    if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

void GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    Window* w = GetWindowObject(hwnd);
    bool ok = w && bar >= 0 && bar <= 2;
    if (minPos) *minPos = ok ? w->scrollMin[bar] : 0;
    if (maxPos) *maxPos = ok ? w->scrollMax[bar] : 0;
}

// ---- Rectangles -------------------------------------------------------------------------------------

void SetRect(RECT* r, int left, int top, int right, int bottom) {
    if (r) *r = RECT{left, top, right, bottom};
}
void SetRectEmpty(RECT* r) { SetRect(r, 0, 0, 0, 0); }
void OffsetRect(RECT* r, int dx, int dy) {
    if (!r) return;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}
void InflateRect(RECT* r, int dx, int dy) {
    if (!r) return;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
}
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top ? TRUE : FALSE; }
BOOL PtInRect(const RECT* r, POINT p) {
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom ? TRUE : FALSE;
}
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(out);
        return FALSE;
    }
    *out = r;
    return TRUE;
}
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    if (IsRectEmpty(a)) *out = *b;
    else if (IsRectEmpty(b)) *out = *a;
    else
        *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    return !IsRectEmpty(out);
}
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom
               ? TRUE
               : FALSE;
}
