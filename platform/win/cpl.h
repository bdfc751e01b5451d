#pragma once
// The control-panel applet interface: a library of applets (a "*.cpl" file)
// exports CPlApplet, which answers these messages.
#include "platform/win/types.h"

constexpr UINT CPL_INIT = 1;        // once after loading
constexpr UINT CPL_GETCOUNT = 2;    // the number of applets
constexpr UINT CPL_INQUIRE = 3;     // lParam1 the applet, lParam2 a CPLINFO
constexpr UINT CPL_SELECT = 4;
constexpr UINT CPL_DBLCLK = 5;      // lParam1 the applet, lParam2 its lData: run it
constexpr UINT CPL_STOP = 6;        // lParam1 the applet, lParam2 its lData
constexpr UINT CPL_EXIT = 7;        // once before the library is freed
constexpr UINT CPL_NEWINQUIRE = 8;  // lParam1 the applet, lParam2 a NEWCPLINFO

struct CPLINFO {
    int32_t idIcon = 0;
    int32_t idName = 0;
    int32_t idInfo = 0;
    LONG_PTR lData = 0;
};

struct NEWCPLINFO {
    uint32_t dwSize = 0;
    uint32_t dwFlags = 0;
    uint32_t dwHelpContext = 0;
    LONG_PTR lData = 0;
    HICON hIcon = 0;
    char szName[32] = {};
    char szInfo[64] = {};
    char szHelpFile[128] = {};
};

using APPLET_PROC = LONG_PTR (*)(HWND, UINT, LPARAM, LPARAM);
