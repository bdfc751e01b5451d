// The interactive desktop: each top-level window of the model an X window,
// painted from the model's drawing; the person's keys and clicks turned into
// the model's messages; menus and message boxes shown for real.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win/internal.h"
#include "platform/win/xpaint.h"

#ifdef KUV_WIN_X
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo/cairo-xlib.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace win {

#ifdef KUV_WIN_X
namespace {

using detail::GetWindowObject;

// A key-down the desktop posted carries this bit and, in its scan-code byte,
// the slot of the character it types.
constexpr LPARAM kTypedKey = LPARAM(1) << 25;
constexpr int kDoubleClickMs = 500;

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

HWND TopOf(HWND h) {
    while (h && (GetWindowLong(h, GWL_STYLE) & WS_CHILD)) h = GetParent(h);
    return h;
}

std::string ClassName(HWND h) {
    char name[64];
    GetClassName(h, name, sizeof name);
    return detail::Upper(name);
}

std::string Title(HWND h) {
    char text[256];
    GetWindowText(h, text, sizeof text);
    return text;
}

// What the menu bar shows, to notice changes the program makes to it.
std::string MenuSignature(HWND top) {
    std::string sig;
    HMENU menu = GetMenu(top);
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        char text[128];
        GetMenuString(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        sig += text;
        sig += char('0' + (xpaint::MenuItemFlags(menu, int(i)) & 0x0F));
        sig += '|';
    }
    return sig;
}

WPARAM VirtualKey(KeySym ks) {
    if (ks >= XK_a && ks <= XK_z) return WPARAM('A' + (ks - XK_a));
    if (ks >= XK_A && ks <= XK_Z) return WPARAM('A' + (ks - XK_A));
    if (ks >= XK_0 && ks <= XK_9) return WPARAM('0' + (ks - XK_0));
    if (ks >= XK_F1 && ks <= XK_F12) return VK_F1 + WPARAM(ks - XK_F1);
    switch (ks) {
        case XK_Return:
        case XK_KP_Enter: return VK_RETURN;
        case XK_Escape: return VK_ESCAPE;
        case XK_Tab:
        case XK_ISO_Left_Tab: return VK_TAB;
        case XK_BackSpace: return VK_BACK;
        case XK_Delete:
        case XK_KP_Delete: return VK_DELETE;
        case XK_space: return VK_SPACE;
        case XK_Left:
        case XK_KP_Left: return VK_LEFT;
        case XK_Right:
        case XK_KP_Right: return VK_RIGHT;
        case XK_Up:
        case XK_KP_Up: return VK_UP;
        case XK_Down:
        case XK_KP_Down: return VK_DOWN;
        case XK_Home:
        case XK_KP_Home: return VK_HOME;
        case XK_End:
        case XK_KP_End: return VK_END;
        case XK_Prior:
        case XK_KP_Prior: return VK_PRIOR;
        case XK_Next:
        case XK_KP_Next: return VK_NEXT;
        case XK_Insert: return 0x2D;
        default: return 0;
    }
}

struct XWin {
    Window id = 0;
    cairo_surface_t* surface = nullptr;
    RECT rect{};
    std::string title;
    bool mapped = false;    // asked to show
    bool viewable = false;  // shown (MapNotify seen)
    bool dirty = true;
    bool active = false;
    std::string menu;
};

struct MenuState {
    HWND owner = 0;
    bool system = false;
    int barItem = -1;  // the menu-bar item shown selected
    HMENU popup = 0;
    int selected = -1;
    Window window = 0;
    cairo_surface_t* surface = nullptr;
    bool active() const { return owner != 0; }
};

struct BoxData {
    UINT style = 0;
    HWND owner = 0;
};
std::map<HWND, BoxData>& Boxes() {
    static std::map<HWND, BoxData> b;
    return b;
}
BoxData* g_pendingBox = nullptr;

bool BoxHas(UINT style, int id) {
    switch (style & MB_TYPEMASK) {
        case MB_OK: return id == IDOK;
        case MB_OKCANCEL: return id == IDOK || id == IDCANCEL;
        case MB_ABORTRETRYIGNORE: return id == IDABORT || id == IDRETRY || id == IDIGNORE;
        case MB_YESNOCANCEL: return id == IDYES || id == IDNO || id == IDCANCEL;
        case MB_YESNO: return id == IDYES || id == IDNO;
        case MB_RETRYCANCEL: return id == IDRETRY || id == IDCANCEL;
        default: return id == IDOK;
    }
}

BOOL BoxProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            BoxData data = g_pendingBox ? *g_pendingBox : BoxData{};
            Boxes()[dlg] = data;
            RECT r, over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            GetWindowRect(dlg, &r);
            if (data.owner && IsWindow(data.owner)) GetWindowRect(data.owner, &over);
            const int w = r.right - r.left, h = r.bottom - r.top;
            int x = over.left + (over.right - over.left - w) / 2, y = over.top + (over.bottom - over.top - h) / 2;
            x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - w));
            y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - h));
            MoveWindow(dlg, x, y, w, h, FALSE);
            const int def = DefaultButton(data.style);
            if (HWND b = GetDlgItem(dlg, def)) SetFocus(b);
            return FALSE;
        }
        case WM_COMMAND: {
            const int id = int(LOWORD(DWORD(wParam)));
            const UINT style = Boxes()[dlg].style;
            if (id == IDCANCEL && !BoxHas(style, IDCANCEL)) {
                if ((style & MB_TYPEMASK) == MB_OK) EndDialog(dlg, IDOK);
                else MessageBeep(0);
                return TRUE;
            }
            if (BoxHas(style, id)) EndDialog(dlg, id);
            return TRUE;
        }
        case WM_DESTROY: Boxes().erase(dlg); return FALSE;
        default: return FALSE;
    }
}

class InteractiveDesktop : public Desktop {
public:
    explicit InteractiveDesktop(Display* display) : dpy_(display) {
        XSetErrorHandler(IgnoreXErrors);
        screen_ = DefaultScreen(dpy_);
        root_ = RootWindow(dpy_, screen_);
        wmProtocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        wmDelete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
        netName_ = XInternAtom(dpy_, "_NET_WM_NAME", False);
        utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
        netPid_ = XInternAtom(dpy_, "_NET_WM_PID", False);
        // A 24-bit true-colour visual takes cairo's images as they are; others go through cairo's Xlib surfaces.
        Visual* v = DefaultVisual(dpy_, screen_);
        direct_ = DefaultDepth(dpy_, screen_) == 24 && v->c_class == TrueColor && v->red_mask == 0xFF0000 &&
                  v->green_mask == 0xFF00 && v->blue_mask == 0xFF;
        gc_ = XCreateGC(dpy_, root_, 0, nullptr);
    }
    ~InteractiveDesktop() override {
        if (&CurrentDesktop() == this) SetDesktop(nullptr);
        CloseMenu(false);
        for (auto& [h, w] : wins_) Forget(w);
        wins_.clear();
        // cairo's record of the display goes before the display.
        if (device_) {
            cairo_device_finish(device_);
            cairo_device_destroy(device_);
        }
        XFreeGC(dpy_, gc_);
        XCloseDisplay(dpy_);
    }

    int MessageBox(const MessageBoxRequest& box) override;
    void Beep(UINT) override {
        XBell(dpy_, 0);
        XFlush(dpy_);
    }
    BOOL Help(HWND, const char* file, UINT, DWORD) override {
        std::fprintf(stderr, "Help: %s is not shown on this desktop\n", file ? file : "");
        return FALSE;
    }
    bool Idle(const IdleState& state) override;
    // A program that works without waiting (it only peeks) is shown and heard
    // every 40 milliseconds.
    void Poll() override {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPoll_ < std::chrono::milliseconds(40)) return;
        lastPoll_ = now;
        Sync();
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            Handle(e);
        }
    }
    void WindowShown(HWND hwnd, bool) override { Dirty(TopOf(hwnd)); }
    void Drawn(HWND hwnd, const DrawOp&) override { Dirty(TopOf(hwnd)); }
    void WindowDestroyed(HWND hwnd) override {
        if (menu_.owner == hwnd) CloseMenu(false);
        if (down_.hwnd == hwnd) down_ = Down{};
        if (drag_.hwnd == hwnd) drag_ = Drag{};
        auto it = wins_.find(hwnd);
        if (it == wins_.end()) return;
        Forget(it->second);
        wins_.erase(it);
        XFlush(dpy_);
    }
    int TypedCharacter(const MSG& key) override {
        if (!(key.lParam & kTypedKey)) return -1;
        return static_cast<unsigned char>(typed_[(key.lParam >> 16) & 0xFF]);
    }

private:
    struct Down {
        HWND hwnd = 0;
        Time time = 0;
        int x = 0, y = 0;
    };
    struct Drag {
        HWND hwnd = 0;
        int rootX = 0, rootY = 0;      // where the pointer went down
        int windowX = 0, windowY = 0;  // where the window was then
    };

    void Dirty(HWND top) {
        auto it = wins_.find(top);
        if (it != wins_.end()) it->second.dirty = true;
    }
    void Forget(XWin& w) {
        if (w.surface) cairo_surface_destroy(w.surface);
        w.surface = nullptr;
        if (w.id) XDestroyWindow(dpy_, w.id);
        w.id = 0;
    }
    HWND HwndOf(Window id) const {
        for (const auto& [h, w] : wins_)
            if (w.id == id) return h;
        return 0;
    }
    XWin* WinOf(HWND h) {
        auto it = wins_.find(h);
        return it == wins_.end() ? nullptr : &it->second;
    }

    // What a window is painted on: an image copied to it, or cairo's surface of it.
    cairo_surface_t* NewSurface(Window w, int width, int height) {
        if (direct_) return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_surface_t* s = cairo_xlib_surface_create(dpy_, w, DefaultVisual(dpy_, screen_), width, height);
        if (!device_) device_ = cairo_device_reference(cairo_surface_get_device(s));
        return s;
    }
    void Resize(cairo_surface_t*& s, Window w, int width, int height) {
        if (!direct_) {
            cairo_xlib_surface_set_size(s, width, height);
            return;
        }
        cairo_surface_destroy(s);
        s = NewSurface(w, width, height);
    }
    void Show(Window w, cairo_surface_t* s) {
        cairo_surface_flush(s);
        if (!direct_) return;
        const int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
        XImage* image = XCreateImage(dpy_, DefaultVisual(dpy_, screen_), 24, ZPixmap, 0,
                                     reinterpret_cast<char*>(cairo_image_surface_get_data(s)), unsigned(width),
                                     unsigned(height), 32, cairo_image_surface_get_stride(s));
        if (!image) return;
        const uint32_t one = 1;
        image->byte_order = *reinterpret_cast<const unsigned char*>(&one) ? LSBFirst : MSBFirst;  // cairo's pixels are the machine's words
        XPutImage(dpy_, w, gc_, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
        image->data = nullptr;  // cairo's
        XDestroyImage(image);
    }

    // Where the X window of a top-level window goes: the model's rectangle, or
    // for a minimized window its icon's place in the row along the screen's foot.
    RECT ShownRect(HWND h) {
        detail::Window* w = GetWindowObject(h);
        if (!IsIconic(h)) return w->rect;
        // In the order of their handles, which activation leaves alone.
        int index = 0;
        for (HWND t : detail::TopLevel())
            if (t < h && IsIconic(t) && IsWindowVisible(t)) ++index;
        const int x = 4 + index * (xpaint::kIconicWidth + 4);
        const int y = GetSystemMetrics(SM_CYSCREEN) - xpaint::kIconicHeight - 4;
        return RECT{x, y, x + xpaint::kIconicWidth, y + xpaint::kIconicHeight};
    }

    void Create(HWND h);
    void Sync();
    std::chrono::steady_clock::time_point lastPoll_{};
    void Paint(HWND h, XWin& w);
    void Handle(XEvent& e);
    void OnButtonPress(const XButtonEvent& e);
    void OnButtonRelease(const XButtonEvent& e);
    void OnMotion(const XMotionEvent& e);
    void OnKeyPress(XKeyEvent& e);
    void OnKeyRelease(XKeyEvent& e);
    void CloseRequest(HWND h);
    // The deepest window under p (the top-level window's coordinates) and p in its client
    // coordinates; part is 0 in the client area, 1 on a vertical scroll bar, 2 on a horizontal one.
    HWND Hit(HWND top, POINT p, POINT& client, int& part);
    POINT ClientPoint(HWND top, HWND target, POINT p);
    void ScrollClick(HWND hwnd, int part, POINT client);
    void Wheel(HWND hwnd, int lines);
    void DialogMnemonic(HWND dialog, char c);
    // A click elsewhere closes the dropped lists of combo boxes.
    void CloseDroppedLists(HWND top, HWND clicked);
    void ShiftTab(HWND focus);
    HWND ModalOrActive();

    // Menus.
    void EnterMenu(HWND owner, HMENU menu);
    void OpenBarItem(HWND owner, int item, bool selectFirst);
    void OpenSystemMenu(HWND owner, bool selectFirst);
    void ShowPopup(HWND owner, HMENU popup, int x, int y, bool selectFirst);
    void ClosePopup();
    void CloseMenu(bool tell);
    void Choose(UINT id);
    void MenuKey(KeySym ks, char c);
    void MenuSelect(int item);
    void PaintPopup();
    int NextItem(HMENU menu, int from, int step, bool bar);

    Display* dpy_;
    cairo_device_t* device_ = nullptr;
    bool direct_ = false;
    GC gc_ = nullptr;
    int screen_ = 0;
    Window root_ = 0;
    Atom wmProtocols_ = 0, wmDelete_ = 0, netName_ = 0, utf8_ = 0, netPid_ = 0;
    std::map<HWND, XWin> wins_;
    HWND lastActive_ = 0, lastFocus_ = 0;
    MenuState menu_;
    Down down_;
    Drag drag_;
    Time systemClick_ = 0;
    HWND buttonTarget_ = 0;
    bool altAlone_ = false;
    char typed_[256] = {};
    unsigned typedNext_ = 0;
    std::map<unsigned, HWND> keyTargets_;  // by keycode, for the key-up
    bool buttonHeld_ = false;
};

void InteractiveDesktop::Create(HWND h) {
    detail::Window* w = GetWindowObject(h);
    XWin x;
    x.rect = w->rect;
    const int W = std::max(1, int(w->rect.right - w->rect.left)), H = std::max(1, int(w->rect.bottom - w->rect.top));
    XSetWindowAttributes a;
    a.background_pixel = WhitePixel(dpy_, screen_);
    a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   ButtonMotionMask | StructureNotifyMask | FocusChangeMask;
    a.bit_gravity = NorthWestGravity;
    x.id = XCreateWindow(dpy_, root_, w->rect.left, w->rect.top, unsigned(W), unsigned(H), 0, CopyFromParent,
                         InputOutput, CopyFromParent, CWBackPixel | CWEventMask | CWBitGravity, &a);
    XSetWMProtocols(dpy_, x.id, &wmDelete_, 1);
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = USPosition | PPosition | PSize;
    hints->x = w->rect.left;
    hints->y = w->rect.top;
    hints->width = W;
    hints->height = H;
    if (!(w->style & WS_THICKFRAME)) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = W;
        hints->min_height = hints->max_height = H;
    }
    XSetWMNormalHints(dpy_, x.id, hints);
    XFree(hints);
    XWMHints* wm = XAllocWMHints();
    wm->flags = InputHint | StateHint;
    wm->input = True;
    wm->initial_state = NormalState;
    XSetWMHints(dpy_, x.id, wm);
    XFree(wm);
    XClassHint* cls = XAllocClassHint();
    std::string program = ProgramArgc() > 0 && ProgramArgv() && ProgramArgv()[0] ? ProgramArgv()[0] : "kuv";
    program = program.substr(program.find_last_of('/') + 1);
    std::string klass = "Kuv";
    cls->res_name = program.data();
    cls->res_class = klass.data();
    XSetClassHint(dpy_, x.id, cls);
    XFree(cls);
    const long pid = long(::getpid());
    XChangeProperty(dpy_, x.id, netPid_, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    if (w->owner)
        if (XWin* o = WinOf(w->owner)) XSetTransientForHint(dpy_, x.id, o->id);
    x.surface = NewSurface(x.id, W, H);
    wins_[h] = x;
}

void InteractiveDesktop::Sync() {
    const std::vector<HWND> tops = detail::TopLevel();
    for (HWND h : tops) {
        detail::Window* w = GetWindowObject(h);
        if (!w || (w->style & WS_CHILD)) continue;
        const bool show = (w->style & WS_VISIBLE) != 0;
        if (show && !WinOf(h)) Create(h);
        XWin* x = WinOf(h);
        if (!x) continue;
        const RECT want = ShownRect(h);
        if (!EqualRect(&x->rect, &want)) {
            const int W = std::max(1, int(want.right - want.left)), H = std::max(1, int(want.bottom - want.top));
            const bool sized = (x->rect.right - x->rect.left) != W || (x->rect.bottom - x->rect.top) != H;
            if (sized) {
                XSizeHints* hints = XAllocSizeHints();
                hints->flags = USPosition | PPosition | PSize;
                if (!(w->style & WS_THICKFRAME) || IsIconic(h)) {
                    hints->flags |= PMinSize | PMaxSize;
                    hints->min_width = hints->max_width = W;
                    hints->min_height = hints->max_height = H;
                }
                XSetWMNormalHints(dpy_, x->id, hints);
                XFree(hints);
                Resize(x->surface, x->id, W, H);
            }
            XMoveResizeWindow(dpy_, x->id, want.left, want.top, unsigned(W), unsigned(H));
            x->rect = want;
            x->dirty = true;
        }
        const std::string title = Title(h);
        if (title != x->title) {
            x->title = title;
            XStoreName(dpy_, x->id, title.c_str());
            std::string utf8;
            for (unsigned char c : title) {
                if (c < 0x80) utf8 += char(c);
                else {
                    utf8 += char(0xC0 | (c >> 6));
                    utf8 += char(0x80 | (c & 0x3F));
                }
            }
            XChangeProperty(dpy_, x->id, netName_, utf8_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
            x->dirty = true;
        }
        if (show != x->mapped) {
            x->mapped = show;
            if (show) XMapRaised(dpy_, x->id);
            else {
                XUnmapWindow(dpy_, x->id);
                x->viewable = false;
            }
        }
        const bool active = GetActiveWindow() == h;
        if (active != x->active) {
            x->active = active;
            x->dirty = true;
        }
        const std::string menu = MenuSignature(h);
        if (menu != x->menu) {
            x->menu = menu;
            x->dirty = true;
        }
    }
    const HWND active = GetActiveWindow();
    if (active != lastActive_) {
        lastActive_ = active;
        if (XWin* x = WinOf(active)) {
            XRaiseWindow(dpy_, x->id);
            if (x->viewable) XSetInputFocus(dpy_, x->id, RevertToParent, CurrentTime);
        }
    }
    const HWND focus = GetFocus();
    if (focus != lastFocus_) {
        Dirty(TopOf(lastFocus_));
        Dirty(TopOf(focus));
        lastFocus_ = focus;
    }
    for (auto& [h, x] : wins_)
        if (x.dirty && x.viewable && IsWindow(h)) Paint(h, x);
    XFlush(dpy_);
}

void InteractiveDesktop::Paint(HWND h, XWin& x) {
    x.dirty = false;
    cairo_t* cr = cairo_create(x.surface);
    if (!direct_) cairo_push_group(cr);
    xpaint::Look look;
    look.active = x.active;
    if (menu_.owner == h && !menu_.system) look.menuItem = menu_.barItem;
    look.systemBoxDown = menu_.owner == h && menu_.system;
    if (IsIconic(h)) xpaint::PaintIconic(cr, h, look);
    else xpaint::PaintWindow(cr, h, look);
    if (!direct_) {
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    Show(x.id, x.surface);
}

bool InteractiveDesktop::Idle(const IdleState& state) {
    Sync();
    bool shown = menu_.active();
    for (const auto& [h, x] : wins_)
        if (x.mapped) shown = true;
    const bool timers = state.timers && !ClockIsManual();
    if (!shown && !state.modalDialog && !timers) return false;
    int timeout = -1;
    if (timers) {
        const int wait = std::max(0, int(int32_t(state.nextTimer - GetTickCount())));
        timeout = int((wait + ClockSpeed() - 1) / ClockSpeed());
    }
    if (!XPending(dpy_)) {
        // Another program of the session sending to this one ends the wait too.
        pollfd p[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {state.wakeFd, POLLIN, 0}};
        ::poll(p, state.wakeFd >= 0 ? 2 : 1, timeout);
    }
    while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        Handle(e);
    }
    return true;
}

void InteractiveDesktop::Handle(XEvent& e) {
    switch (e.type) {
        case Expose:
            if (menu_.window && e.xexpose.window == menu_.window) {
                if (e.xexpose.count == 0) PaintPopup();
            } else if (HWND h = HwndOf(e.xexpose.window)) {
                Dirty(h);
            }
            break;
        case MapNotify:
            if (HWND h = HwndOf(e.xmap.window)) {
                XWin* x = WinOf(h);
                x->viewable = true;
                x->dirty = true;
                if (h == GetActiveWindow()) XSetInputFocus(dpy_, x->id, RevertToParent, CurrentTime);
            }
            break;
        case UnmapNotify:
            if (HWND h = HwndOf(e.xunmap.window)) WinOf(h)->viewable = false;
            break;
        case DestroyNotify:
            // Someone else took the window away: the program is asked to close it.
            if (HWND h = HwndOf(e.xdestroywindow.window)) {
                XWin* x = WinOf(h);
                if (x->surface) cairo_surface_destroy(x->surface);
                x->surface = nullptr;
                x->id = 0;
                wins_.erase(h);
                if (IsWindow(h)) CloseRequest(h);
            }
            break;
        case ConfigureNotify:
            if (HWND h = HwndOf(e.xconfigure.window)) {
                XWin* x = WinOf(h);
                const int W = e.xconfigure.width, H = e.xconfigure.height;
                if (!IsIconic(h) && (W != x->rect.right - x->rect.left || H != x->rect.bottom - x->rect.top)) {
                    // The window manager sized it: the program gets the new size.
                    x->rect.right = x->rect.left + W;
                    x->rect.bottom = x->rect.top + H;
                    Resize(x->surface, x->id, W, H);
                    SetWindowPos(h, 0, 0, 0, W, H, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                    x->dirty = true;
                }
            }
            break;
        case FocusIn:
            if (HWND h = HwndOf(e.xfocus.window); h && IsWindow(h) && GetActiveWindow() != h) {
                if (IsWindowEnabled(h)) {
                    SetActiveWindow(h);
                } else if (XWin* x = WinOf(ModalOrActive()); x && x->viewable) {
                    XSetInputFocus(dpy_, x->id, RevertToParent, CurrentTime);
                }
            }
            break;
        case ClientMessage:
            if (e.xclient.message_type == wmProtocols_ && Atom(e.xclient.data.l[0]) == wmDelete_)
                if (HWND h = HwndOf(e.xclient.window)) CloseRequest(h);
            break;
        case ButtonPress: OnButtonPress(e.xbutton); break;
        case ButtonRelease: OnButtonRelease(e.xbutton); break;
        case MotionNotify: {
            while (XCheckTypedWindowEvent(dpy_, e.xmotion.window, MotionNotify, &e)) {
            }
            OnMotion(e.xmotion);
            break;
        }
        case KeyPress: OnKeyPress(e.xkey); break;
        case KeyRelease: OnKeyRelease(e.xkey); break;
        default: break;
    }
}

HWND InteractiveDesktop::ModalOrActive() {
    const auto& modal = detail::State().modal;
    if (!modal.empty() && IsWindow(modal.back())) return modal.back();
    return GetActiveWindow();
}

void InteractiveDesktop::CloseRequest(HWND h) {
    if (!IsWindowEnabled(h)) {
        Beep(0);
        if (XWin* x = WinOf(ModalOrActive())) XRaiseWindow(dpy_, x->id);
        return;
    }
    if (menu_.active()) CloseMenu(true);
    PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
}

HWND InteractiveDesktop::Hit(HWND top, POINT p, POINT& client, int& part) {
    const xpaint::Frame f = xpaint::FrameOf(top);
    part = 0;
    HWND at = top;
    POINT pt{p.x - f.client.left, p.y - f.client.top};
    for (int depth = 0; depth < 32; ++depth) {
        detail::Window* w = GetWindowObject(at);
        HWND next = 0;
        // A dropped list lies over the controls below its combo box.
        std::vector<HWND> order;
        for (HWND c : w->children)
            if (ClassName(c) == "COMBOBOX" && SendMessage(c, CB_GETDROPPEDSTATE, 0, 0)) order.push_back(c);
        for (HWND c : w->children)
            if (std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
        for (HWND c : order) {
            detail::Window* cw = GetWindowObject(c);
            if (!cw || !(cw->style & WS_VISIBLE)) continue;
            RECT r = cw->rect;
            // A drop-down combo box that is not dropped is only its field.
            if (ClassName(c) == "COMBOBOX" && (cw->style & CBS_TYPEMASK) != CBS_SIMPLE &&
                !SendMessage(c, CB_GETDROPPEDSTATE, 0, 0))
                r.bottom = std::min<LONG>(r.bottom, r.top + win::FontHeight(detail::ControlFont(c)) + 6);
            if (PtInRect(&r, pt)) {
                next = c;
                break;
            }
        }
        if (!next) break;
        detail::Window* cw = GetWindowObject(next);
        const RECT nc = detail::NonClient(cw->style, cw->exStyle);
        RECT cr;
        GetClientRect(next, &cr);
        POINT local{pt.x - cw->rect.left - nc.left, pt.y - cw->rect.top - nc.top};
        at = next;
        pt = local;
        if (local.x >= cr.right && (cw->style & WS_VSCROLL)) {
            part = 1;
            break;
        }
        if (local.y >= cr.bottom && (cw->style & WS_HSCROLL)) {
            part = 2;
            break;
        }
    }
    client = pt;
    return at;
}

POINT InteractiveDesktop::ClientPoint(HWND top, HWND target, POINT p) {
    const RECT r = xpaint::ChildClientIn(top, target);
    if (target == top) {
        const xpaint::Frame f = xpaint::FrameOf(top);
        return POINT{p.x - f.client.left, p.y - f.client.top};
    }
    return POINT{p.x - r.left, p.y - r.top};
}

void InteractiveDesktop::ScrollClick(HWND hwnd, int part, POINT client) {
    RECT cr;
    GetClientRect(hwnd, &cr);
    const bool vertical = part == 1;
    const int along = vertical ? client.y : client.x;
    const int length = vertical ? cr.bottom : cr.right;
    const int arrow = 16;
    WPARAM code = SB_PAGEDOWN;
    if (along < arrow) code = SB_LINEUP;
    else if (along >= length - arrow) code = SB_LINEDOWN;
    else {
        int lo = 0, hi = 0, pos = 0;
        if (ClassName(hwnd) == "LISTBOX") {
            const int count = int(SendMessage(hwnd, LB_GETCOUNT, 0, 0));
            const int itemH = std::max(1, int(SendMessage(hwnd, LB_GETITEMHEIGHT, 0, 0)));
            hi = std::max(0, count - std::max(1, cr.bottom / itemH));
            pos = int(SendMessage(hwnd, LB_GETTOPINDEX, 0, 0));
        } else {
            GetScrollRange(hwnd, vertical ? SB_VERT : SB_HORZ, &lo, &hi);
            pos = GetScrollPos(hwnd, vertical ? SB_VERT : SB_HORZ);
        }
        const int span = std::max(1, length - 3 * arrow);
        const int thumb = arrow + (hi > lo ? span * (pos - lo) / (hi - lo) : 0);
        code = along < thumb ? SB_PAGEUP : SB_PAGEDOWN;
    }
    if (ClassName(hwnd) == "LISTBOX") {
        const int count = int(SendMessage(hwnd, LB_GETCOUNT, 0, 0));
        const int itemH = std::max(1, int(SendMessage(hwnd, LB_GETITEMHEIGHT, 0, 0)));
        const int page = std::max(1, cr.bottom / itemH);
        const int top = int(SendMessage(hwnd, LB_GETTOPINDEX, 0, 0));
        int to = top + (code == SB_LINEUP ? -1 : code == SB_LINEDOWN ? 1 : code == SB_PAGEUP ? -page : page);
        to = std::clamp(to, 0, std::max(0, count - page));
        if (to != top) SendMessage(hwnd, LB_SETTOPINDEX, WPARAM(to), 0);
        return;
    }
    const int pos = GetScrollPos(hwnd, vertical ? SB_VERT : SB_HORZ);
    PostMessage(hwnd, vertical ? WM_VSCROLL : WM_HSCROLL, code, MAKELPARAM(WORD(pos), 0));
    PostMessage(hwnd, vertical ? WM_VSCROLL : WM_HSCROLL, 8 /* SB_ENDSCROLL */, MAKELPARAM(WORD(pos), 0));
}

void InteractiveDesktop::Wheel(HWND hwnd, int lines) {
    for (HWND h = hwnd; h; h = (GetWindowLong(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : 0) {
        if (ClassName(h) == "LISTBOX") {
            RECT cr;
            GetClientRect(h, &cr);
            const int count = int(SendMessage(h, LB_GETCOUNT, 0, 0));
            const int itemH = std::max(1, int(SendMessage(h, LB_GETITEMHEIGHT, 0, 0)));
            const int page = std::max(1, cr.bottom / itemH);
            const int top = int(SendMessage(h, LB_GETTOPINDEX, 0, 0));
            const int to = std::clamp(top + lines, 0, std::max(0, count - page));
            if (to != top) SendMessage(h, LB_SETTOPINDEX, WPARAM(to), 0);
            return;
        }
        if (GetWindowLong(h, GWL_STYLE) & WS_VSCROLL) {
            for (int i = 0; i < std::abs(lines); ++i)
                PostMessage(h, WM_VSCROLL, lines < 0 ? SB_LINEUP : SB_LINEDOWN, MAKELPARAM(WORD(GetScrollPos(h, SB_VERT)), 0));
            return;
        }
    }
}

void InteractiveDesktop::OnButtonPress(const XButtonEvent& e) {
    if (menu_.window && e.window == menu_.window) {
        const auto items = xpaint::PopupItems(menu_.popup);
        for (size_t i = 0; i < items.size(); ++i)
            if (PtInRect(&items[i], POINT{e.x, e.y})) MenuSelect(int(i));
        return;
    }
    HWND top = HwndOf(e.window);
    if (!top || !IsWindow(top)) {
        if (menu_.active()) CloseMenu(true);
        return;
    }
    const POINT p{e.x, e.y};
    const xpaint::Frame f = xpaint::FrameOf(top);
    if (menu_.active()) {
        // A double click on the system menu's box closes the window.
        if (menu_.owner == top && menu_.system && PtInRect(&f.systemBox, p) && e.time - systemClick_ < Time(kDoubleClickMs)) {
            CloseMenu(true);
            CloseRequest(top);
            return;
        }
        if (menu_.owner == top && PtInRect(&f.menuBar, p) && !menu_.system) {
            const auto items = xpaint::MenuBarItems(top);
            for (size_t i = 0; i < items.size(); ++i)
                if (PtInRect(&items[i], p)) {
                    if (int(i) == menu_.barItem && menu_.popup) CloseMenu(true);
                    else OpenBarItem(top, int(i), false);
                    return;
                }
        }
        CloseMenu(true);
        return;
    }
    if (!IsWindowEnabled(top)) {
        Beep(0);
        if (XWin* x = WinOf(ModalOrActive())) XRaiseWindow(dpy_, x->id);
        return;
    }
    if (GetActiveWindow() != top) SetActiveWindow(top);
    if (!IsWindow(top)) return;
    if (IsIconic(top)) {
        // A minimized window's icon: a double click restores it.
        if (e.button == Button1 && down_.hwnd == top && e.time - down_.time < Time(kDoubleClickMs)) {
            down_ = Down{};
            PostMessage(top, WM_SYSCOMMAND, SC_RESTORE, 0);
        } else if (e.button == Button1) {
            down_ = Down{top, e.time, e.x, e.y};
        }
        return;
    }
    if (e.button == Button4 || e.button == Button5) {
        POINT client;
        int part;
        Wheel(Hit(top, p, client, part), e.button == Button4 ? -3 : 3);
        return;
    }
    if (e.button != Button1) return;
    if (PtInRect(&f.systemBox, p)) {
        systemClick_ = e.time;
        OpenSystemMenu(top, false);
        return;
    }
    if (PtInRect(&f.minimizeBox, p)) {
        PostMessage(top, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return;
    }
    if (PtInRect(&f.maximizeBox, p)) {
        PostMessage(top, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        return;
    }
    if (PtInRect(&f.caption, p)) {
        // The caption moves the window while the button is held.
        drag_ = Drag{top, e.x_root, e.y_root, int(GetWindowObject(top)->rect.left), int(GetWindowObject(top)->rect.top)};
        return;
    }
    if (PtInRect(&f.menuBar, p)) {
        const auto items = xpaint::MenuBarItems(top);
        for (size_t i = 0; i < items.size(); ++i)
            if (PtInRect(&items[i], p)) OpenBarItem(top, int(i), false);
        return;
    }
    if (!PtInRect(&f.client, p)) return;
    buttonHeld_ = true;
    POINT client;
    int part = 0;
    HWND target = GetCapture();
    if (target) client = ClientPoint(top, target, p);
    else target = Hit(top, p, client, part);
    CloseDroppedLists(top, target);
    if (!IsWindow(target)) return;
    if (!IsWindowEnabled(target)) return;
    if (part) {
        ScrollClick(target, part, client);
        return;
    }
    UINT message = WM_LBUTTONDOWN;
    detail::Window* tw = GetWindowObject(target);
    if (down_.hwnd == target && e.time - down_.time < Time(kDoubleClickMs) && std::abs(e.x - down_.x) < 4 &&
        std::abs(e.y - down_.y) < 4 && tw && (tw->cls->wc.style & CS_DBLCLKS)) {
        message = WM_LBUTTONDBLCLK;
        down_ = Down{};
    } else {
        down_ = Down{target, e.time, e.x, e.y};
    }
    buttonTarget_ = target;
    // An edit counts the click in the model's character cells; the text shows in the desktop's font.
    if (ClassName(target) == "EDIT" && !(tw->style & ES_MULTILINE)) {
        int h = 16, cw = 8;
        detail::FontMetrics(detail::ControlFont(target), h, cw);
        client.x = 1 + xpaint::EditPositionAt(target, client.x) * cw;
    }
    PostMessage(target, message, MK_LBUTTON, MAKELPARAM(WORD(client.x), WORD(client.y)));
}

void InteractiveDesktop::OnButtonRelease(const XButtonEvent& e) {
    if (e.button != Button1) return;
    buttonHeld_ = false;
    if (drag_.hwnd) {
        drag_ = Drag{};
        return;
    }
    if (menu_.window && e.window == menu_.window) {
        const auto items = xpaint::PopupItems(menu_.popup);
        for (size_t i = 0; i < items.size(); ++i) {
            if (!PtInRect(&items[i], POINT{e.x, e.y})) continue;
            const UINT state = xpaint::MenuItemFlags(menu_.popup, int(i));
            if (state & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_POPUP)) return;
            Choose(GetMenuItemID(menu_.popup, int(i)));
            return;
        }
        return;
    }
    HWND top = HwndOf(e.window);
    if (!top || !IsWindow(top) || menu_.active()) return;
    const POINT p{e.x, e.y};
    HWND target = GetCapture();
    if (!target) target = buttonTarget_;
    if (!target || !IsWindow(target) || TopOf(target) != top) return;
    buttonTarget_ = 0;
    const POINT client = ClientPoint(top, target, p);
    PostMessage(target, WM_LBUTTONUP, 0, MAKELPARAM(WORD(client.x), WORD(client.y)));
}

void InteractiveDesktop::OnMotion(const XMotionEvent& e) {
    if (drag_.hwnd) {
        if (IsWindow(drag_.hwnd))
            SetWindowPos(drag_.hwnd, 0, drag_.windowX + (e.x_root - drag_.rootX), drag_.windowY + (e.y_root - drag_.rootY), 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        else drag_ = Drag{};
        return;
    }
    if (menu_.window && e.window == menu_.window) {
        const auto items = xpaint::PopupItems(menu_.popup);
        for (size_t i = 0; i < items.size(); ++i)
            if (PtInRect(&items[i], POINT{e.x, e.y}) && int(i) != menu_.selected) MenuSelect(int(i));
        return;
    }
    HWND top = HwndOf(e.window);
    if (!top || !IsWindow(top) || menu_.active()) return;
    HWND target = GetCapture();
    if (!target) target = buttonTarget_;
    if (!target || !IsWindow(target) || TopOf(target) != top) return;
    const POINT client = ClientPoint(top, target, POINT{e.x, e.y});
    PostMessage(target, WM_MOUSEMOVE, buttonHeld_ ? MK_LBUTTON : 0, MAKELPARAM(WORD(client.x), WORD(client.y)));
}

void InteractiveDesktop::CloseDroppedLists(HWND top, HWND clicked) {
    std::vector<HWND> all;
    std::vector<HWND> stack = {top};
    while (!stack.empty()) {
        HWND h = stack.back();
        stack.pop_back();
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            all.push_back(c);
            stack.push_back(c);
        }
    }
    for (HWND c : all)
        if (IsWindow(c) && ClassName(c) == "COMBOBOX" && c != clicked && !IsChild(c, clicked) &&
            SendMessage(c, CB_GETDROPPEDSTATE, 0, 0))
            SendMessage(c, CB_SHOWDROPDOWN, FALSE, 0);
}

void InteractiveDesktop::DialogMnemonic(HWND dialog, char c) {
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!IsWindowVisible(h) || !IsWindowEnabled(h)) continue;
        if (xpaint::Mnemonic(Title(h)) != c) continue;
        const std::string cls = ClassName(h);
        if (cls == "BUTTON") {
            const DWORD type = DWORD(GetWindowLong(h, GWL_STYLE)) & BS_TYPEMASK;
            if (type == BS_GROUPBOX) continue;
            SetFocus(h);
            SendMessage(h, BM_CLICK, 0, 0);
            return;
        }
        if (cls == "STATIC") {
            if (HWND next = GetNextDlgTabItem(dialog, h, FALSE)) {
                SetFocus(next);
                if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(next, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
            }
            return;
        }
    }
    Beep(0);
}

void InteractiveDesktop::ShiftTab(HWND focus) {
    HWND dialog = detail::DialogOf(focus);
    if (!dialog) return;
    HWND control = focus;
    while (control && GetParent(control) != dialog && IsChild(dialog, control)) control = GetParent(control);
    if (HWND prev = GetNextDlgTabItem(dialog, control, TRUE)) {
        SetFocus(prev);
        if (SendMessage(prev, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(prev, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    }
}

void InteractiveDesktop::OnKeyPress(XKeyEvent& e) {
    char buf[8] = {};
    KeySym ks = 0;
    const int n = XLookupString(&e, buf, sizeof buf, &ks, nullptr);
    const bool alt = (e.state & Mod1Mask) != 0, shift = (e.state & ShiftMask) != 0;
    if (ks == XK_Alt_L || ks == XK_Alt_R || ks == XK_Meta_L || ks == XK_Meta_R) {
        altAlone_ = true;
        return;
    }
    if (ks == XK_Shift_L || ks == XK_Shift_R || ks == XK_Control_L || ks == XK_Control_R || ks == XK_Caps_Lock)
        return;
    altAlone_ = false;
    const char c = n == 1 ? buf[0] : 0;
    if (menu_.active()) {
        MenuKey(ks, c);
        return;
    }
    HWND active = ModalOrActive();
    if (!active || !IsWindowEnabled(active)) return;
    const bool hasMenu = GetMenu(active) != 0;
    if (ks == XK_F10 && !shift) {
        if (hasMenu) {
            EnterMenu(active, GetMenu(active));
            menu_.barItem = NextItem(GetMenu(active), -1, 1, true);
            Dirty(active);
        }
        return;
    }
    if (alt) {
        if (ks == XK_F4) {
            CloseRequest(active);
            return;
        }
        if (ks == XK_space) {
            if (GetWindowLong(active, GWL_STYLE) & WS_SYSMENU) OpenSystemMenu(active, true);
            return;
        }
        const char letter = char(std::tolower(static_cast<unsigned char>(n == 1 ? buf[0] : 0)));
        if (!letter) return;
        if (hasMenu) {
            const int item = xpaint::MnemonicItem(GetMenu(active), letter);
            if (item >= 0) OpenBarItem(active, item, true);
            else Beep(0);
        } else if (GetWindowObject(active)->dialog) {
            DialogMnemonic(active, letter);
        } else {
            Beep(0);
        }
        return;
    }
    HWND target = GetFocus();
    if (!target) target = active;
    const WPARAM vk = VirtualKey(ks);
    if (vk == VK_TAB && shift) {
        const LRESULT code = SendMessage(target, WM_GETDLGCODE, 0, 0);
        if (detail::DialogOf(target) && !(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
            ShiftTab(target);
            return;
        }
    }
    if (vk) {
        const unsigned slot = typedNext_++ & 0xFF;
        char ch = c;
        if (vk == VK_DELETE) ch = 0;
        else if (vk == VK_RETURN) ch = '\r';
        else if (vk == VK_TAB) ch = '\t';
        typed_[slot] = ch;
        keyTargets_[e.keycode] = target;
        PostMessage(target, WM_KEYDOWN, vk, 1 | kTypedKey | LPARAM(slot) << 16);
    } else if (c) {
        PostMessage(target, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
    }
}

void InteractiveDesktop::OnKeyRelease(XKeyEvent& e) {
    KeySym ks = XLookupKeysym(&e, 0);
    if ((ks == XK_Alt_L || ks == XK_Alt_R || ks == XK_Meta_L || ks == XK_Meta_R)) {
        if (altAlone_) {
            altAlone_ = false;
            if (menu_.active()) {
                CloseMenu(true);
            } else if (HWND active = ModalOrActive(); active && IsWindowEnabled(active) && GetMenu(active)) {
                EnterMenu(active, GetMenu(active));
                menu_.barItem = NextItem(GetMenu(active), -1, 1, true);
                Dirty(active);
            }
        }
        return;
    }
    // X repeats a held key as release and press pairs: only the last release counts.
    if (XEventsQueued(dpy_, QueuedAfterReading)) {
        XEvent next;
        XPeekEvent(dpy_, &next);
        if (next.type == KeyPress && next.xkey.keycode == e.keycode && next.xkey.time == e.time) return;
    }
    auto it = keyTargets_.find(e.keycode);
    if (it == keyTargets_.end()) return;
    const HWND target = it->second;
    keyTargets_.erase(it);
    KeySym plain = XLookupKeysym(&e, 0);
    const WPARAM vk = VirtualKey(plain);
    if (vk && IsWindow(target)) PostMessage(target, WM_KEYUP, vk, 1 | (LPARAM(1) << 30) | (LPARAM(1) << 31));
}

// ---- Menus ------------------------------------------------------------------------------------

int InteractiveDesktop::NextItem(HMENU menu, int from, int step, bool bar) {
    const int n = GetMenuItemCount(menu);
    if (n <= 0) return -1;
    int i = from;
    for (int k = 0; k < n; ++k) {
        i = ((i + step) % n + n) % n;
        const UINT state = xpaint::MenuItemFlags(menu, int(i));
        if (!(state & MF_SEPARATOR)) return i;
    }
    (void)bar;
    return -1;
}

void InteractiveDesktop::EnterMenu(HWND owner, HMENU menu) {
    if (menu_.active()) return;
    menu_ = MenuState{};
    menu_.owner = owner;
    SendMessage(owner, WM_INITMENU, menu, 0);
}

void InteractiveDesktop::OpenBarItem(HWND owner, int item, bool selectFirst) {
    HMENU bar = GetMenu(owner);
    if (!bar || item < 0) return;
    if (menu_.active() && (menu_.owner != owner || menu_.system)) CloseMenu(true);
    EnterMenu(owner, bar);
    if (!IsWindow(owner)) return;
    ClosePopup();
    menu_.system = false;
    menu_.barItem = item;
    Dirty(owner);
    HMENU popup = GetSubMenu(bar, item);
    if (!popup) {
        // A command on the bar itself.
        const UINT state = xpaint::MenuItemFlags(bar, int(item));
        if (!(state & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR))) Choose(GetMenuItemID(bar, item));
        return;
    }
    SendMessage(owner, WM_INITMENUPOPUP, popup, MAKELPARAM(WORD(item), 0));
    if (!IsWindow(owner) || !menu_.active()) return;
    const auto items = xpaint::MenuBarItems(owner);
    if (size_t(item) >= items.size()) {  // the program took the item away meanwhile
        CloseMenu(true);
        return;
    }
    const RECT r = items[size_t(item)];
    ShowPopup(owner, popup, r.left, r.bottom, selectFirst);
}

void InteractiveDesktop::OpenSystemMenu(HWND owner, bool selectFirst) {
    HMENU sys = GetSystemMenu(owner, FALSE);
    if (menu_.active()) CloseMenu(true);
    EnterMenu(owner, sys);
    if (!IsWindow(owner)) return;
    menu_.system = true;
    Dirty(owner);
    SendMessage(owner, WM_INITMENUPOPUP, sys, MAKELPARAM(0, 1));
    if (!IsWindow(owner) || !menu_.active()) return;
    const xpaint::Frame f = xpaint::FrameOf(owner);
    ShowPopup(owner, sys, f.systemBox.left, f.systemBox.bottom + 1, selectFirst);
}

void InteractiveDesktop::ShowPopup(HWND owner, HMENU popup, int x, int y, bool selectFirst) {
    XWin* o = WinOf(owner);
    if (!o) return;
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(dpy_, o->id, root_, x, y, &rx, &ry, &child);
    const SIZE s = xpaint::PopupSize(popup);
    XSetWindowAttributes a;
    a.override_redirect = True;
    a.background_pixel = WhitePixel(dpy_, screen_);
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    a.save_under = True;
    menu_.window = XCreateWindow(dpy_, root_, rx, ry, unsigned(std::max(1, int(s.cx))), unsigned(std::max(1, int(s.cy))), 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWEventMask | CWSaveUnder, &a);
    menu_.surface = NewSurface(menu_.window, int(s.cx), int(s.cy));
    menu_.popup = popup;
    menu_.selected = -1;
    XMapRaised(dpy_, menu_.window);
    if (selectFirst) MenuSelect(NextItem(popup, -1, 1, false));
    XFlush(dpy_);
}

void InteractiveDesktop::PaintPopup() {
    if (!menu_.surface) return;
    cairo_t* cr = cairo_create(menu_.surface);
    if (!direct_) cairo_push_group(cr);
    xpaint::PaintPopup(cr, menu_.popup, menu_.selected);
    if (!direct_) {
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    Show(menu_.window, menu_.surface);
    XFlush(dpy_);
}

void InteractiveDesktop::MenuSelect(int item) {
    if (!menu_.popup) return;
    menu_.selected = item;
    if (item >= 0 && IsWindow(menu_.owner)) {
        const UINT state = xpaint::MenuItemFlags(menu_.popup, int(item));
        const UINT id = (state & MF_POPUP) ? UINT(GetSubMenu(menu_.popup, item)) : GetMenuItemID(menu_.popup, item);
        SendMessage(menu_.owner, WM_MENUSELECT, WPARAM(id), MAKELPARAM(WORD(state), menu_.popup));
    }
    PaintPopup();
}

void InteractiveDesktop::ClosePopup() {
    if (menu_.surface) cairo_surface_destroy(menu_.surface);
    menu_.surface = nullptr;
    if (menu_.window) XDestroyWindow(dpy_, menu_.window);
    menu_.window = 0;
    menu_.popup = 0;
    menu_.selected = -1;
    XFlush(dpy_);
}

void InteractiveDesktop::CloseMenu(bool tell) {
    if (!menu_.active()) return;
    const HWND owner = menu_.owner;
    ClosePopup();
    menu_ = MenuState{};
    Dirty(owner);
    if (tell && IsWindow(owner)) {
        SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
        if (IsWindow(owner)) SendMessage(owner, WM_EXITMENULOOP, FALSE, 0);
    }
}

void InteractiveDesktop::Choose(UINT id) {
    const HWND owner = menu_.owner;
    const bool system = menu_.system;
    CloseMenu(true);
    if (IsWindow(owner)) PostMessage(owner, system ? WM_SYSCOMMAND : WM_COMMAND, WPARAM(id), 0);
}

void InteractiveDesktop::MenuKey(KeySym ks, char c) {
    const HWND owner = menu_.owner;
    HMENU bar = GetMenu(owner);
    switch (ks) {
        case XK_Escape:
            if (menu_.popup && !menu_.system) {
                ClosePopup();
                Dirty(owner);
            } else {
                CloseMenu(true);
            }
            return;
        case XK_Left:
        case XK_Right:
            if (menu_.system || !bar) return;
            {
                const int to = NextItem(bar, menu_.barItem, ks == XK_Left ? -1 : 1, true);
                if (menu_.popup) OpenBarItem(owner, to, true);
                else {
                    menu_.barItem = to;
                    Dirty(owner);
                }
            }
            return;
        case XK_Up:
        case XK_Down:
            if (menu_.popup) MenuSelect(NextItem(menu_.popup, menu_.selected, ks == XK_Up ? -1 : 1, false));
            else if (!menu_.system) OpenBarItem(owner, menu_.barItem, true);
            return;
        case XK_Return:
        case XK_KP_Enter:
            if (menu_.popup) {
                if (menu_.selected < 0) return;
                const UINT state = xpaint::MenuItemFlags(menu_.popup, int(menu_.selected));
                if (state & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP)) return;
                Choose(GetMenuItemID(menu_.popup, menu_.selected));
            } else if (!menu_.system) {
                OpenBarItem(owner, menu_.barItem, true);
            }
            return;
        default: break;
    }
    if (!c) return;
    if (menu_.popup) {
        const int item = xpaint::MnemonicItem(menu_.popup, c);
        if (item < 0) {
            Beep(0);
            return;
        }
        const UINT state = xpaint::MenuItemFlags(menu_.popup, int(item));
        if (state & (MF_GRAYED | MF_DISABLED | MF_POPUP)) {
            MenuSelect(item);
            return;
        }
        Choose(GetMenuItemID(menu_.popup, item));
    } else if (bar) {
        const int item = xpaint::MnemonicItem(bar, c);
        if (item >= 0) OpenBarItem(owner, item, true);
        else Beep(0);
    }
}

// ---- Message boxes ----------------------------------------------------------------------------

int InteractiveDesktop::MessageBox(const MessageBoxRequest& box) {
    // The text in lines of at most 60 characters, broken at blanks.
    std::vector<std::string> lines;
    {
        std::string text;
        for (char ch : box.text)
            if (ch != '\r') text += ch;
        size_t start = 0;
        for (;;) {
            const size_t nl = text.find('\n', start);
            std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            while (line.size() > 60) {
                size_t cut = line.rfind(' ', 60);
                if (cut == std::string::npos || cut == 0) cut = 60;
                lines.push_back(line.substr(0, cut));
                line = line.substr(cut);
                if (!line.empty() && line[0] == ' ') line.erase(0, 1);
            }
            lines.push_back(line);
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    size_t widest = 0;
    for (const auto& l : lines) widest = std::max(widest, l.size());
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];

    struct Button {
        int id;
        const char* label;
    };
    std::vector<Button> buttons;
    switch (box.style & MB_TYPEMASK) {
        case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
        case MB_ABORTRETRYIGNORE: buttons = {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}}; break;
        case MB_YESNOCANCEL: buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}}; break;
        case MB_YESNO: buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}}; break;
        case MB_RETRYCANCEL: buttons = {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}}; break;
        default: buttons = {{IDOK, "OK"}}; break;
    }
    WORD icon = 0;
    switch (box.style & MB_ICONMASK) {
        case MB_ICONHAND: icon = IDI_HAND; break;
        case MB_ICONQUESTION: icon = IDI_QUESTION; break;
        case MB_ICONEXCLAMATION: icon = IDI_EXCLAMATION; break;
        case MB_ICONASTERISK: icon = IDI_ASTERISK; break;
        default: break;
    }
    const int def = DefaultButton(box.style);
    // Dialog units of the system font: two pixels each way.
    const int textX = icon ? 32 : 8, textY = 8;
    const int textW = int(widest) * 4 + 4, textH = int(lines.size()) * 8;
    const int bodyH = std::max(textH, icon ? 16 : 0);
    const int bw = 36, bh = 12, gap = 6;
    const int rowW = int(buttons.size()) * bw + int(buttons.size() - 1) * gap;
    const int cx = std::max({textX + textW + 8, rowW + 16, 80});
    const int cy = textY + bodyH + 8 + bh + 6;
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = cx;
    t.cy = cy;
    const std::string caption = box.caption;
    t.caption = caption.c_str();
    if (icon) t.items.push_back(DialogItem{"STATIC", MAKEINTRESOURCE(icon), 0xFFFE, SS_ICON, 8, textY + (bodyH - 16) / 2, 16, 16});
    t.items.push_back(DialogItem{"STATIC", joined.c_str(), 0xFFFF, SS_LEFT | SS_NOPREFIX, textX, textY + (bodyH - textH) / 2, textW, textH});
    int x = (cx - rowW) / 2;
    for (const Button& b : buttons) {
        t.items.push_back(DialogItem{"BUTTON", b.label, b.id,
                                     DWORD(b.id == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | (b.id == buttons[0].id ? WS_GROUP : 0),
                                     x, textY + bodyH + 8, bw, bh});
        x += bw + gap;
    }
    BoxData data{box.style, box.owner ? box.owner : GetActiveWindow()};
    if (data.owner && !IsWindow(data.owner)) data.owner = 0;
    BoxData* saved = g_pendingBox;
    g_pendingBox = &data;
    const int result = DialogBoxIndirectParam(0, &t, data.owner, BoxProc, 0);
    g_pendingBox = saved;
    if (result <= 0 || !BoxHas(box.style, result)) return def;
    return result;
}

}  // namespace
#endif  // KUV_WIN_X

std::unique_ptr<Desktop> OpenInteractiveDesktop(const char* display) {
#ifdef KUV_WIN_X
    const char* name = display && *display ? display : std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    Display* d = XOpenDisplay(name);
    if (!d) return nullptr;
    return std::make_unique<InteractiveDesktop>(d);
#else
    (void)display;
    return nullptr;
#endif
}

}  // namespace win
