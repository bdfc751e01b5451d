// A control-panel library for the tests: FAKE_COUNT applets that log every
// message they get (NAME MESSAGE APPLET, one a line) to the file that
// CPANEL_APPLET_LOG names.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/cpl.h"
#include "platform/win/win.h"

namespace {

[[maybe_unused]] void Log(UINT message, LPARAM l1) {
    const char* path = std::getenv("CPANEL_APPLET_LOG");
    if (!path || !*path) return;
    if (FILE* f = std::fopen(path, "a")) {
        static const char* names[] = {"?", "INIT", "GETCOUNT", "INQUIRE", "SELECT", "DBLCLK", "STOP", "EXIT", "NEWINQUIRE"};
        std::fprintf(f, "%s %s %ld\n", FAKE_NAME, message < 9 ? names[message] : "?", long(l1));
        std::fclose(f);
    }
}

[[maybe_unused]] HINSTANCE Self() { return GetModuleHandle(FAKE_NAME); }

#ifdef FAKE_CONSTRUCTOR
// Code that runs as soon as the library is loaded.
[[gnu::constructor]] void Loaded() { Log(0, -1); }
#endif

#ifndef FAKE_NO_ENTRY
LONG_PTR CPlApplet(HWND, UINT message, LPARAM l1, LPARAM l2) {
    Log(message, l1);
    switch (message) {
        case CPL_GETCOUNT: return FAKE_COUNT;
        case CPL_INQUIRE: {
            auto* info = PointerParam<CPLINFO>(l2);
            info->idIcon = 1;
            info->idName = int32_t(10 + l1);
            info->idInfo = int32_t(20 + l1);
            info->lData = 1000 + l1;
            return 0;
        }
        case CPL_NEWINQUIRE: {
            auto* info = PointerParam<NEWCPLINFO>(l2);
            info->lData = 1000 + l1;
#ifndef FAKE_OLD_INQUIRY
#ifdef FAKE_TITLE
            const std::string title = l1 == 0 ? FAKE_TITLE : std::string(FAKE_NAME) + " " + std::to_string(l1);
#else
            const std::string title = std::string(FAKE_NAME) + " " + std::to_string(l1);
#endif
            std::snprintf(info->szName, sizeof info->szName, "%s", title.c_str());
            std::snprintf(info->szInfo, sizeof info->szInfo, "Help line of %s", title.c_str());
            info->hIcon = LoadIcon(Self(), MAKEINTRESOURCE(1));
#endif
            return 0;
        }
        case CPL_DBLCLK: return 42 + l1;
    }
    return 1;
}
#endif

BYTE kAnd[128] = {};
BYTE kXor[512] = {};

const win::ResourceTable kResources = {
    .strings = {{10, FAKE_NAME " old 0"}, {11, FAKE_NAME " old 1"}, {20, "Old help 0"}, {21, "Old help 1"}},
    .icons = {{"#1", 32, 32, kAnd, kXor}, {"#2", 32, 32, kAnd, kXor}},
};

#ifdef FAKE_NO_ENTRY
void Nothing() {}
const win::ModuleDefinition kModule = {FAKE_NAME, {{"Nothing", 1, reinterpret_cast<FARPROC>(&Nothing)}}, &kResources};
#else
const win::ModuleDefinition kModule = {FAKE_NAME, {{"CPlApplet", 1, reinterpret_cast<FARPROC>(&CPlApplet)}}, &kResources};
#endif

const bool kRegistered = win::RegisterLibraryModule(&kModule);

}  // namespace
