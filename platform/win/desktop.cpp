// The desktop of the process, the headless desktop, and the choice of a
// desktop by the program's environment.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <poll.h>
#include <unistd.h>

#include "platform/win/internal.h"

namespace win {
namespace {

Desktop* g_desktop = nullptr;

HeadlessDesktop& DefaultDesktop() {
    static HeadlessDesktop d;
    return d;
}

std::string Caption(HWND hwnd) {
    char text[256];
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

std::string WithLineEnds(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

Desktop& CurrentDesktop() { return g_desktop ? *g_desktop : DefaultDesktop(); }

void SetDesktop(Desktop* desktop) { g_desktop = desktop; }

int DefaultButton(UINT style) {
    static const int buttons[6][3] = {
        {IDOK, 0, 0}, {IDOK, IDCANCEL, 0}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0},
    };
    UINT type = style & MB_TYPEMASK;
    if (type > 5) type = 0;
    UINT index = (style & MB_DEFMASK) >> 8;
    if (index > 2 || buttons[type][index] == 0) index = 0;
    return buttons[type][index];
}

std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

namespace detail {

// Cancels a dialog that waits with no one to answer it: Escape the first time,
// EndDialog with IDCANCEL when the same dialog waits again.
std::string CancelWaitingDialog(HWND dialog, HWND& cancelled) {
    if (cancelled != dialog) {
        cancelled = dialog;
        HWND focus = GetFocus();
        HWND target = (focus == dialog || IsChild(dialog, focus)) ? focus : dialog;
        PostMessage(target, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessage(target, WM_KEYUP, VK_ESCAPE, 1);
        return "cancel dialog \"" + Caption(dialog) + "\"";
    }
    detail::EndModal(dialog, IDCANCEL);
    return "end dialog \"" + Caption(dialog) + "\"";
}

}  // namespace detail

// ---- The headless desktop -------------------------------------------------------------------

int HeadlessDesktop::MessageBox(const MessageBoxRequest& box) {
    std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), WithLineEnds(box.text).c_str());
    std::fflush(stderr);
    return DefaultButton(box.style);
}

void HeadlessDesktop::Beep(UINT) {
    if (::isatty(2)) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

BOOL HeadlessDesktop::Help(HWND, const char* file, UINT, DWORD) {
    std::fprintf(stderr, "Help: %s is not shown without a display\n", file ? file : "");
    return FALSE;
}

bool HeadlessDesktop::Idle(const IdleState& state) {
    if (state.modalDialog) {
        std::string what = detail::CancelWaitingDialog(state.modalDialog, cancelled_);
        std::fprintf(stderr, "%s: no display to answer it (%s)\n", Caption(state.modalDialog).c_str(), what.c_str());
        return true;
    }
    if (state.timers && !ClockIsManual()) {
        DWORD now = GetTickCount();
        int32_t wait = int32_t(state.nextTimer - now);
        if (wait > 0 && state.wakeFd >= 0) {
            pollfd p{state.wakeFd, POLLIN, 0};
            ::poll(&p, 1, wait);
        } else if (wait > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
        return true;
    }
    return false;
}

// ---- The desktop of the environment ------------------------------------------------------------

std::unique_ptr<Desktop> DesktopFromEnvironment() {
    const char* value = std::getenv("KUV_DESKTOP");
    if (!value || !*value) return nullptr;
    std::string v = value;
    if (v == "headless") return std::make_unique<HeadlessDesktop>();
    if (v == "auto") {
        const char* display = std::getenv("DISPLAY");
        if (display && *display) {
            if (auto x = OpenInteractiveDesktop(display)) return x;
            std::fprintf(stderr, "kuv: cannot open the display '%s', using the headless desktop\n", display);
        }
        return std::make_unique<HeadlessDesktop>();
    }
    const std::string scripted = "scripted:";
    if (v.compare(0, scripted.size(), scripted) == 0 && v.size() > scripted.size()) {
        std::string path = v.substr(scripted.size());
        return std::make_unique<ScriptedDesktop>(path, path + ".log");
    }
    std::fprintf(stderr, "kuv: unknown desktop '%s' in KUV_DESKTOP, using the headless one\n", value);
    return std::make_unique<HeadlessDesktop>();
}

}  // namespace win
