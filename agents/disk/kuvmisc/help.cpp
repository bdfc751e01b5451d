// KUVMISC's help hooks: F1 in a dialog asks the help program for the context
// of the control that has the focus.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "agents/disk/kuvmisc/kuvmisc.h"

namespace {

struct HelpHook {
    HHOOK hook = 0;
    HWND dialog = 0;
    std::string file;
};

std::vector<HelpHook>& Hooks() {
    static std::vector<HelpHook> h;
    return h;
}

HelpHook* Find(HHOOK hook) {
    for (HelpHook& h : Hooks())
        if (h.hook == hook) return &h;
    return nullptr;
}

LRESULT HelpProc(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* msg = PointerParam<const MSG>(lParam);
    // The newest hook of a dialog that the message is for answers it.
    for (auto it = Hooks().rbegin(); it != Hooks().rend(); ++it) {
        if (!msg || code != MSGF_DIALOGBOX || msg->message != WM_KEYDOWN || msg->wParam != VK_F1) break;
        if (msg->hwnd != it->dialog && !IsChild(it->dialog, msg->hwnd)) continue;
        if (it->file.empty()) break;
        HWND control = msg->hwnd;
        while (control && control != it->dialog && GetParent(control) != it->dialog) control = GetParent(control);
        if (control && control != it->dialog) WinHelp(it->dialog, it->file.c_str(), HELP_CONTEXT, DWORD(GetDlgCtrlID(control)));
        else WinHelp(it->dialog, it->file.c_str(), HELP_CONTENTS, 0);
        return TRUE;
    }
    const HHOOK newest = Hooks().empty() ? 0 : Hooks().back().hook;
    return CallNextHookEx(newest, code, wParam, lParam);
}

}  // namespace

HHOOK InstallHelpHook(int16_t, int16_t, HWND dialog, HINSTANCE instance, HTASK task) {
    HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, HelpProc, instance, task);
    if (hook) Hooks().push_back({hook, dialog, ""});
    return hook;
}

int16_t SetHelpHookFile(HHOOK hook, const char* helpFile) {
    HelpHook* h = Find(hook);
    if (!h) return 0;
    h->file = helpFile ? std::string(helpFile, strnlen(helpFile, 127)) : "";
    return 1;
}

int16_t RemoveHelpHook(HHOOK hook, int16_t flags) {
    HelpHook* h = Find(hook);
    if (!h) return 0;
    if ((flags & 2) && !h->file.empty()) WinHelp(h->dialog, h->file.c_str(), HELP_QUIT, 0);
    if (flags & 1) {
        UnhookWindowsHookEx(hook);
        Hooks().erase(Hooks().begin() + (h - Hooks().data()));
    }
    return 1;
}
