// The session tests' program: "sessprog FILE serve CLASS TITLE LIFEMS" makes
// a top-level window that answers the tests' messages for LIFEMS ms ("first"
// in place of "serve" registers the class only when there is no previous
// instance, as Windows programs do), and
// "sessprog FILE exec COMMAND..." starts a program with WinExec; each
// writes what it did to FILE.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/win/tests/programs/sessprog.h"

using namespace sessiontest;

namespace {

std::string g_file;

void Note(const std::string& line) {
    if (FILE* f = std::fopen(g_file.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

LRESULT Proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case kEcho: {
            auto* e = PointerParam<Echo>(lp);
            for (char& c : e->text)
                if (c >= 'a' && c <= 'z') c = char(c - 32);
            e->n *= 2;
            return 42 + e->n;
        }
        case kBounce: {
            HWND tests = FindWindow(nullptr, "SessTest");
            return SendMessage(tests, kBounced, 0, lp) + 1;
        }
        case kHang:
            std::this_thread::sleep_for(std::chrono::seconds(wp));
            return 7;
        case kShared: {
            char* p = static_cast<char*>(GlobalLock(HGLOBAL(wp)));
            if (!p) return 0;
            const std::string seen = "seen:" + std::string(p, strnlen(p, GlobalSize(HGLOBAL(wp))));
            std::snprintf(p, GlobalSize(HGLOBAL(wp)), "%s", seen.c_str());
            GlobalUnlock(HGLOBAL(wp));
            return LRESULT(GlobalSize(HGLOBAL(wp)));
        }
        case kFree:
            return GlobalFree(HGLOBAL(wp)) == 0 ? 1 : 0;
        case kWalk: {
            TASKENTRY e;
            int n = 0;
            for (BOOL more = TaskFirst(&e); more; more = TaskNext(&e), ++n)
                Note("task " + std::to_string(e.hTask) + " " + std::to_string(e.hInst) + " " + e.szModule + " " +
                     std::to_string(GetModuleUsage(e.hInst)));
            return n;
        }
        case kExec:
            return LRESULT(WinExec(PointerParam<const char>(lp), SW_SHOWNORMAL));
        case kBusy: {
            const DWORD until = GetTickCount() + wp;
            MSG msg;
            while (int32_t(GetTickCount() - until) < 0) {
                while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return 9;
        }
        case kReplace:
            return LoadLibrary("SESSREPL") > 32 && win::SetSessionReplacement("LoadModule", "SESSREPL", "MYLOADMODULE");
        case kLoad:
            return LRESULT(LoadModule(PointerParam<const char>(lp), nullptr));
        case kPosted:
            Note("posted " + std::to_string(wp));
            return 0;
        case WM_TIMER:
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProc(hwnd, m, wp, lp);
}

int WinMainOf(HINSTANCE instance, HINSTANCE previous, const char*, int) {
    const int argc = win::ProgramArgc();
    char** argv = win::ProgramArgv();
    if (argc < 3) return 2;
    g_file = argv[1];
    const std::string action = argv[2];
    if (action == "exec" && argc >= 4) {
        std::string line;
        for (int i = 3; i < argc; ++i) line += (i > 3 ? " " : "") + std::string(argv[i]);
        Note("exec " + std::to_string(WinExec(line.c_str(), SW_SHOWNORMAL)));
        return 0;
    }
    if ((action != "serve" && action != "first") || argc < 6) return 2;
    win::SetMessageBuffer(kEcho, sizeof(Echo));
    win::SetMessageBuffer(kBounce, sizeof(Echo));
    win::SetMessageBuffer(kBounced, sizeof(Echo));
    win::SetMessageBuffer(kExec, win::kTextBuffer);
    win::SetMessageBuffer(kLoad, win::kTextBuffer);
    WNDCLASS wc;
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = argv[3];
    if ((action == "serve" || !previous) && !RegisterClass(&wc)) return 3;
    HWND hwnd = CreateWindow(argv[3], argv[4], 0, 0, 0, 0, 0, 0, 0, instance, nullptr);
    if (!hwnd) return 4;
    SetTimer(hwnd, 1, UINT(std::stoul(argv[5])), nullptr);
    Note("ready " + std::to_string(::getpid()) + " " + std::to_string(instance) + " " + std::to_string(previous));
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return 0;
}

const win::ModuleDefinition kModule = {"SESSPROG", {}, nullptr};

}  // namespace

int main(int argc, char** argv) { return win::RunProgram(kModule, WinMainOf, nullptr, argc, argv); }
