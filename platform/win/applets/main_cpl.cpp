// MAIN.CPL: the platform's library of control-panel applets. Each applet opens
// a small dialog over the WIN.INI settings it stands for and writes them back
// at OK.
#include <string>
#include <vector>

#include "platform/win/cpl.h"
#include "platform/win/win.h"

namespace {

struct Setting {
    const char* section;
    const char* key;
    const char* label;
};

struct Applet {
    const char* title;
    const char* info;
    int icon;  // its icon's index in the library
    std::vector<Setting> settings;
};

const std::vector<Applet> kApplets = {
    {"&Color", "Changes the Windows screen colors", 0,
     {{"colors", "Background", "&Background:"}, {"colors", "Window", "&Window:"}, {"colors", "WindowText", "Window &text:"}}},
    {"&Fonts", "Adds and removes fonts", 3,
     {{"windows", "TTEnable", "&TrueType fonts:"}, {"windows", "TTOnly", "TrueType &only:"}}},
    {"P&orts", "Sets the communications port settings", 5,
     {{"ports", "COM1:", "COM&1:"}, {"ports", "COM2:", "COM&2:"}, {"ports", "LPT1:", "&LPT1:"}}},
    {"&Mouse", "Changes the mouse settings", 7,
     {{"windows", "MouseSpeed", "&Speed:"}, {"windows", "DoubleClickSpeed", "&Double click:"},
      {"windows", "SwapMouseButtons", "S&wap buttons:"}}},
    {"&Desktop", "Changes the desktop appearance", 2,
     {{"desktop", "Pattern", "&Pattern:"}, {"desktop", "Wallpaper", "&Wallpaper:"},
      {"desktop", "GridGranularity", "&Granularity:"}}},
    {"&Keyboard", "Changes the keyboard repeat rate", 6,
     {{"windows", "KeyboardSpeed", "&Repeat rate:"}, {"windows", "KeyboardDelay", "&Delay:"}}},
    {"&Printers", "Installs and configures printers", 4, {{"windows", "device", "&Default printer:"}}},
    {"&International", "Changes the international settings", 1,
     {{"intl", "sCountry", "&Country:"}, {"intl", "sLanguage", "&Language:"}, {"intl", "sList", "List &separator:"}}},
    {"Date/&Time", "Changes the date and time formats", 8,
     {{"intl", "sShortDate", "&Date format:"}, {"intl", "sTime", "&Time separator:"}, {"intl", "iTime", "&24 hour:"}}},
    {"&Network", "Changes the network settings", 9, {{"windows", "NetWarn", "&Warn when off the network:"}}},
};

constexpr int kFirstEdit = 200;

// The icons: 32 by 32, each in a colour of its own, with a white frame.
struct Icons {
    BYTE andBits[10][32 * 32 / 8] = {};
    BYTE xorBits[10][32 * 32 / 2] = {};
    Icons() {
        for (int k = 0; k < 10; ++k)
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const bool edge = x < 2 || y < 2 || x > 29 || y > 29;
                    const BYTE c = edge ? 15 : BYTE(1 + (k % 14));
                    BYTE& b = xorBits[k][(y * 32 + x) / 2];
                    b = BYTE(x % 2 ? (b & 0xF0) | c : (b & 0x0F) | (c << 4));
                }
    }
};
const Icons kIconBits;

win::ResourceTable MakeResources() {
    win::ResourceTable r;
    static const char* names[10] = {"#100", "#101", "#102", "#103", "#104", "#105", "#106", "#107", "#108", "#109"};
    for (int k = 0; k < 10; ++k) r.icons.push_back({names[k], 32, 32, kIconBits.andBits[k], kIconBits.xorBits[k]});
    for (size_t i = 0; i < kApplets.size(); ++i) {
        r.strings.push_back({UINT(1000 + i), kApplets[i].title});
        r.strings.push_back({UINT(1100 + i), kApplets[i].info});
    }
    return r;
}
const win::ResourceTable kResources = MakeResources();

win::DialogTemplate MakeDialog(const Applet& a) {
    win::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.fontFace = "MS Sans Serif";
    t.fontPoints = 8;
    static std::vector<std::string> captions;
    captions.reserve(32);
    std::string caption;
    for (const char* p = a.title; *p; ++p)
        if (*p != '&') caption += *p;
    captions.push_back(caption);
    t.caption = captions.back().c_str();
    int y = 8;
    int id = kFirstEdit;
    for (const Setting& s : a.settings) {
        t.items.push_back({"STATIC", s.label, -1, SS_LEFT, 6, y + 2, 90, 10});
        t.items.push_back({"EDIT", "", id++, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 100, y, 100, 12});
        y += 18;
    }
    t.items.push_back({"BUTTON", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 96, y + 4, 50, 14});
    t.items.push_back({"BUTTON", "Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 150, y + 4, 50, 14});
    t.cx = 206;
    t.cy = y + 24;
    return t;
}

std::vector<win::DialogTemplate>& Dialogs() {
    static std::vector<win::DialogTemplate> d = [] {
        std::vector<win::DialogTemplate> v;
        for (const Applet& a : kApplets) v.push_back(MakeDialog(a));
        return v;
    }();
    return d;
}

const Applet* g_open = nullptr;

BOOL SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            g_open = &kApplets[size_t(lParam)];
            int id = kFirstEdit;
            for (const Setting& s : g_open->settings) {
                char value[128] = {};
                GetProfileString(s.section, s.key, "", value, int(sizeof value));
                SetDlgItemText(dialog, id++, value);
            }
            return TRUE;
        }
        case WM_COMMAND:
            if (wParam == IDOK && g_open) {
                int id = kFirstEdit;
                bool written = true;
                for (const Setting& s : g_open->settings) {
                    char value[128] = {};
                    GetDlgItemText(dialog, id++, value, int(sizeof value));
                    written = WriteProfileString(s.section, s.key, value) && written;
                }
                EndDialog(dialog, written ? IDOK : IDCANCEL);
                return TRUE;
            }
            if (wParam == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            break;
    }
    return FALSE;
}

HINSTANCE Self() { return GetModuleHandle("MAIN"); }

LONG_PTR CPlApplet(HWND window, UINT message, LPARAM l1, LPARAM l2) {
    const size_t n = size_t(l1);
    switch (message) {
        case CPL_INIT: return 1;
        case CPL_GETCOUNT: return LONG_PTR(kApplets.size());
        case CPL_INQUIRE:
            if (n < kApplets.size() && l2) {
                auto* info = PointerParam<CPLINFO>(l2);
                info->idIcon = 100 + kApplets[n].icon;
                info->idName = int32_t(1000 + n);
                info->idInfo = int32_t(1100 + n);
                info->lData = LONG_PTR(n);
            }
            return 0;
        case CPL_NEWINQUIRE:
            if (n < kApplets.size() && l2) {
                auto* info = PointerParam<NEWCPLINFO>(l2);
                info->dwSize = sizeof(NEWCPLINFO);
                info->lData = LONG_PTR(n);
                info->hIcon = LoadIcon(Self(), MAKEINTRESOURCE(WORD(100 + kApplets[n].icon)));
                LoadString(Self(), UINT(1000 + n), info->szName, int(sizeof info->szName));
                LoadString(Self(), UINT(1100 + n), info->szInfo, int(sizeof info->szInfo));
            }
            return 0;
        case CPL_DBLCLK:
            if (n >= kApplets.size()) return 0;
            return DialogBoxIndirectParam(Self(), &Dialogs()[n], window, SettingsProc, LPARAM(n));
        case CPL_STOP:
        case CPL_EXIT: return 0;
    }
    return 0;
}

const win::ModuleDefinition kModule = {
    "MAIN",
    {{"CPlApplet", 1, reinterpret_cast<FARPROC>(&CPlApplet)}},
    &kResources,
};

const bool kRegistered = win::RegisterLibraryModule(&kModule);

}  // namespace
