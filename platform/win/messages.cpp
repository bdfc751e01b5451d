// The task's messages: sending, the posted queue, the order in which
// GetMessage and PeekMessage take what waits, timers on the model's clock,
// dispatching, and the message-filter hooks.
#include <algorithm>
#include <chrono>

#include "platform/win/sessionimpl.h"

namespace win::detail {
namespace {

struct Clock {
    bool manual = false;
    DWORD value = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

Clock& TheClock() {
    static Clock c;
    return c;
}

// a is at or after b on a clock that wraps.
bool NotBefore(DWORD a, DWORD b) { return int32_t(a - b) >= 0; }

bool InRange(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool ForFilter(HWND hwnd, HWND filter) { return !filter || hwnd == filter || IsChild(filter, hwnd); }

// The first visible window (parents before their children) that needs painting.
HWND FindInvalid(const std::vector<HWND>& windows, HWND filter) {
    for (HWND h : windows) {
        Window* w = GetWindowObject(h);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        if (w->invalid && ForFilter(h, filter)) return h;
        if (HWND c = FindInvalid(w->children, filter)) return c;
    }
    return 0;
}

bool Take(MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
    TaskState& s = State();
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!InRange(it->message, first, last) || !ForFilter(it->hwnd, filter)) continue;
        *msg = *it;
        if (remove) s.posted.erase(it);
        return true;
    }
    if (s.quit) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = WPARAM(s.quitCode);
        msg->time = GetTickCount();
        if (remove) s.quit = false;
        return true;
    }
    if (InRange(WM_PAINT, first, last)) {
        if (HWND h = FindInvalid(TopLevel(), filter)) {
            *msg = MSG{};
            msg->hwnd = h;
            msg->message = WM_PAINT;
            msg->time = GetTickCount();
            return true;
        }
    }
    if (InRange(WM_TIMER, first, last)) {
        const DWORD now = GetTickCount();
        for (Timer& t : s.timers) {
            if (!NotBefore(now, t.due) || !ForFilter(t.hwnd, filter)) continue;
            *msg = MSG{};
            msg->hwnd = t.hwnd;
            msg->message = WM_TIMER;
            msg->wParam = WPARAM(t.id);
            msg->lParam = reinterpret_cast<LPARAM>(t.proc);
            msg->time = now;
            if (remove) t.due = now + t.elapse;
            return true;
        }
    }
    return false;
}

IdleState CurrentIdleState() {
    TaskState& s = State();
    IdleState st;
    st.modalDialog = s.modal.empty() ? 0 : s.modal.back();
    st.active = st.modalDialog ? st.modalDialog : GetActiveWindow();
    st.wakeFd = win::session::WakeDescriptor();
    for (const Timer& t : s.timers) {
        if (!st.timers || int32_t(t.due - st.nextTimer) < 0) st.nextTimer = t.due;
        st.timers = true;
    }
    return st;
}

constexpr int kMaxSendDepth = 2000;

}  // namespace

TaskState& State() {
    static TaskState s;
    return s;
}

void ForgetWindowInQueue(HWND hwnd) {
    TaskState& s = State();
    s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                   s.posted.end());
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                   s.timers.end());
}

LRESULT CallProc(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
    TaskState& s = State();
    if (!w->proc || s.sendDepth >= kMaxSendDepth) return 0;
    ++s.sendDepth;
    LRESULT r = w->proc(w->self, message, wParam, lParam);
    --s.sendDepth;
    return r;
}

}  // namespace win::detail

using namespace win::detail;

namespace win {

void UseManualClock(DWORD start) {
    TheClock().manual = true;
    TheClock().value = start;
}

void AdvanceClock(DWORD ms) {
    Clock& c = TheClock();
    if (!c.manual) {
        c.value = GetTickCount();
        c.manual = true;
    }
    c.value += ms;
}

void UseSystemClock() {
    TheClock().manual = false;
    TheClock().start = std::chrono::steady_clock::now();
}

bool ClockIsManual() { return TheClock().manual; }

}  // namespace win

DWORD GetTickCount() {
    Clock& c = TheClock();
    if (c.manual) return c.value;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - c.start);
    return DWORD(ms.count());
}

DWORD GetCurrentTime() { return GetTickCount(); }

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> all = TopLevel();
        for (HWND h : all)
            if (Window* w = GetWindowObject(h)) CallProc(w, message, wParam, lParam);
        return 0;
    }
    Window* w = GetWindowObject(hwnd);
    if (!w && win::session::Active()) return win::session::Send(hwnd, message, wParam, lParam);
    return w ? CallProc(w, message, wParam, lParam) : 0;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd && hwnd != HWND_BROADCAST && !GetWindowObject(hwnd) && win::session::Active())
        return win::session::Post(hwnd, message, wParam, lParam);
    TaskState& s = State();
    MSG m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : TopLevel()) {
            m.hwnd = h;
            s.posted.push_back(m);
        }
        return TRUE;
    }
    if (hwnd && !IsWindow(hwnd)) return FALSE;
    m.hwnd = hwnd;
    s.posted.push_back(m);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    State().quit = true;
    State().quitCode = exitCode;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    if (!msg) return FALSE;
    for (;;) {
        win::session::Pump();
        if (Take(msg, hwnd, first, last, true)) {
            State().messageTime = msg->time;
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        win::session::Waiting(true);
        const bool more = win::CurrentDesktop().Idle(CurrentIdleState());
        win::session::Waiting(false);
        if (!more) {
            *msg = MSG{};
            msg->message = WM_QUIT;
            msg->time = GetTickCount();
            return FALSE;
        }
    }
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    if (!msg) return FALSE;
    win::session::Pump();
    if (!Take(msg, hwnd, first, last, (remove & PM_REMOVE) != 0)) return FALSE;
    State().messageTime = msg->time;
    return TRUE;
}

void WaitMessage() {
    MSG m;
    win::session::Pump();
    if (!Take(&m, 0, 0, 0, false)) {
        win::session::Waiting(true);
        win::CurrentDesktop().Idle(CurrentIdleState());
        win::session::Waiting(false);
    }
}

BOOL Yield() { return TRUE; }

DWORD GetMessageTime() { return State().messageTime; }

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    WPARAM vk = msg->wParam;
    char c = 0;
    if (const int typed = win::CurrentDesktop().TypedCharacter(*msg); typed >= 0) c = char(typed);
    else if (vk >= 'A' && vk <= 'Z') c = char(vk - 'A' + 'a');
    else if (vk >= '0' && vk <= '9') c = char(vk);
    else if (vk == VK_SPACE) c = ' ';
    else if (vk == VK_RETURN) c = '\r';
    else if (vk == VK_ESCAPE) c = 0x1B;
    else if (vk == VK_BACK) c = 0x08;
    else if (vk == VK_TAB) c = '\t';
    if (!c) return FALSE;
    // The character comes next, ahead of what was posted after the key.
    MSG ch = *msg;
    ch.message = WM_CHAR;
    ch.wParam = WPARAM(static_cast<unsigned char>(c));
    State().posted.push_front(ch);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    Window* w = GetWindowObject(msg->hwnd);
    return w ? CallProc(w, msg->message, msg->wParam, msg->lParam) : 0;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// ---- Timers --------------------------------------------------------------------------------------

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
    TaskState& s = State();
    if (hwnd && !IsWindow(hwnd)) return 0;
    if (!hwnd) id = s.nextTimerId++;
    elapse = std::max(elapse, 1u);
    for (Timer& t : s.timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = GetTickCount() + elapse;
            return id ? id : 1;
        }
    Timer t;
    t.hwnd = hwnd;
    t.id = id;
    t.elapse = elapse;
    t.proc = proc;
    t.due = GetTickCount() + elapse;
    s.timers.push_back(t);
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    TaskState& s = State();
    for (auto it = s.timers.begin(); it != s.timers.end(); ++it)
        if (it->hwnd == hwnd && it->id == id) {
            s.timers.erase(it);
            // A WM_TIMER already posted for it stays out: timers are never posted.
            return TRUE;
        }
    return FALSE;
}

// ---- Message-filter hooks ----------------------------------------------------------------------

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, HTASK) {
    if (idHook != WH_MSGFILTER || !proc) return 0;
    TaskState& s = State();
    Hook h;
    h.id = s.nextHook++;
    h.type = idHook;
    h.proc = proc;
    s.hooks.push_back(h);
    return h.id;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    TaskState& s = State();
    for (auto it = s.hooks.begin(); it != s.hooks.end(); ++it)
        if (it->id == hook) {
            s.hooks.erase(it);
            return TRUE;
        }
    return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    TaskState& s = State();
    // The chain runs from the newest hook to the oldest.
    for (size_t i = s.hooks.size(); i-- > 0;)
        if (s.hooks[i].id == hook) {
            for (size_t j = i; j-- > 0;)
                if (s.hooks[j].type == s.hooks[i].type) return s.hooks[j].proc(code, wParam, lParam);
            return 0;
        }
    return 0;
}

BOOL CallMsgFilter(MSG* msg, int code) {
    TaskState& s = State();
    for (size_t i = s.hooks.size(); i-- > 0;)
        if (s.hooks[i].type == WH_MSGFILTER) return s.hooks[i].proc(code, 0, reinterpret_cast<LPARAM>(msg)) ? TRUE : FALSE;
    return FALSE;
}
