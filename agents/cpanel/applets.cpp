// Applet discovery and hosting: the control-panel libraries (*.cpl) of the
// Windows system directory and of the program's own directory, their applets
// as items, running an item, and the applets' end.
#include <cstring>
#include <string>
#include <vector>

#include "agents/cpanel/cpanel.h"
#include "agents/cpanel/strings.h"
#include "platform/dos/dos.h"

namespace cpanel {
namespace {

struct TitleRow {
    const char* title;
    int16_t icon;
};
constexpr TitleRow kTitles[] = {
    {"&Color", 0},    {"&Fonts", 3},    {"P&orts", 5},         {"&Mouse", 7},      {"&Desktop", 2},
    {"&Keyboard", 6}, {"&Printers", 4}, {"&International", 1}, {"Date/&Time", 8}, {"&Network", 9},
};

// Every library loaded, to free each once at the end.
std::vector<HINSTANCE>& LoadedLibraries() {
    static std::vector<HINSTANCE> libraries;
    return libraries;
}

APPLET_PROC AppletEntry(HINSTANCE library) {
    return reinterpret_cast<APPLET_PROC>(GetProcAddress(library, "CPlApplet"));
}

std::string Join(const std::string& dir, const char* file) {
    std::string s = dir;
    if (s.empty() || s.back() != '\\') s += '\\';
    return s + file;
}

void ShowLoading(const std::string& path) {
    const char* loading = LoadText(2810);
    ShowStatusText((std::string(loading ? loading : "") + path).c_str());
}

// Loads every *.cpl of a directory but MAIN.CPL; false at the first that fails.
bool LoadDirectory(HWND mainWindow, const std::string& dir) {
    for (const dos::FoundEntry& e : dos::FindEntries(Join(dir, "*.cpl"), 0)) {
        if (SameText(e.name.c_str(), "MAIN.CPL")) continue;
        const std::string path = Join(dir, e.name.c_str());
        ShowLoading(path);
        if (LoadAppletLibrary(mainWindow, path.c_str())) {
            ShowLoadError(mainWindow, 3010, path.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int DefaultIconNumber(const char* title) {
    for (const TitleRow& row : kTitles)
        if (SameText(row.title, title)) return row.icon;
    return -1;
}

void ShowLoadError(HWND owner, UINT id, const char* path) {
    char text[80] = {};
    LoadString(ProgramInstanceHandle, id, text, int(sizeof text));
    const std::string message = std::string(text) + (path ? path : "");
    MessageBox(owner, message.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
}

int LoadApplets(HWND mainWindow) {
    char system[80] = {};
    GetSystemDirectory(system, sizeof system);
    const std::string mainPath = Join(system, "MAIN.CPL");
    ShowLoading(mainPath);
    if (LoadAppletLibrary(mainWindow, mainPath.c_str())) {
        ShowLoadError(mainWindow, 3010, mainPath.c_str());
        return 1;
    }
    if (!LoadDirectory(mainWindow, system)) return 1;
    char own[160] = {};
    GetModuleFileName(ProgramInstanceHandle, own, sizeof own);
    std::string programDir = own;
    const size_t cut = programDir.find_last_of("\\/");
    programDir = cut == std::string::npos ? "" : programDir.substr(0, cut);
    // The program's own directory is a host directory: its files are reached by their native path.
    if (!programDir.empty() && !dos::FindEntries(programDir + "/*.cpl", 0).empty()) {
        for (const dos::FoundEntry& e : dos::FindEntries(programDir + "/*.cpl", 0)) {
            if (SameText(e.name.c_str(), "MAIN.CPL")) continue;
            const std::string path = programDir + "/" + e.name;
            ShowLoading(path);
            if (LoadAppletLibrary(mainWindow, path.c_str())) {
                ShowLoadError(mainWindow, 3010, path.c_str());
                return 1;
            }
        }
    }
    return 0;
}

int LoadAppletLibrary(HWND mainWindow, const char* path) {
    std::string drive, dir, name, ext;
    dos::SplitPath(path ? path : "", drive, dir, name, ext);
    const HINSTANCE library = LoadLibrary(path);
    if (library <= 32) return 1;
    LoadedLibraries().push_back(library);
    const APPLET_PROC applet = AppletEntry(library);
    if (!applet) return 1;
    applet(mainWindow, CPL_INIT, 0, 0);
    const LONG_PTR reported = applet(mainWindow, CPL_GETCOUNT, 0, 0);
    long n = reported < 0 ? 0 : long(reported);
    // The table has 20 slots; applets beyond them are not made items.
    const long room = long(kMaxItems) - long(ItemCount);
    if (n > room) {
        const char* format = LoadText(kTooManyApplets);
        std::string text = format ? format : "";
        const size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, path ? path : "");
        MessageBox(mainWindow, text.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
        n = room < 0 ? 0 : room;
    }
    const std::string location = drive + dir;
    const std::string file = name + ext;
    for (long i = 0; i < n; ++i) {
        ItemRecord& r = ItemTable[ItemCount + uint32_t(i)];
        r = ItemRecord{};
        CPLINFO info;
        NEWCPLINFO newInfo;
        applet(mainWindow, CPL_INQUIRE, LPARAM(i), reinterpret_cast<LPARAM>(&info));
        applet(mainWindow, CPL_NEWINQUIRE, LPARAM(i), reinterpret_cast<LPARAM>(&newInfo));
        newInfo.szName[sizeof newInfo.szName - 1] = '\0';
        newInfo.szInfo[sizeof newInfo.szInfo - 1] = '\0';
        newInfo.szHelpFile[sizeof newInfo.szHelpFile - 1] = '\0';
        r.InfoSize = newInfo.dwSize;
        r.InfoFlags = newInfo.dwFlags;
        r.HelpContext = int32_t(newInfo.dwHelpContext);
        r.AppletData = uint32_t(newInfo.lData);
        r.Icon = r.AppletIcon = newInfo.hIcon;
        SetField(r.ItemName, newInfo.szName);
        SetField(r.OriginalName, newInfo.szName);
        SetField(r.ItemInfo, newInfo.szInfo);
        SetField(r.AppletInfo, newInfo.szInfo);
        SetField(r.HelpFile, newInfo.szHelpFile);
        r.CplIconId = uint16_t(info.idIcon);
        r.CplNameId = uint16_t(info.idName);
        r.CplInfoId = uint16_t(info.idInfo);
        if (!r.ItemName[0] && r.CplNameId) {
            LoadString(library, r.CplNameId, r.ItemName, 32);
            SetField(r.OriginalName, r.ItemName);
        }
        if (!r.ItemInfo[0] && r.CplInfoId) {
            LoadString(library, r.CplInfoId, r.ItemInfo, 64);
            SetField(r.AppletInfo, r.ItemInfo);
        }
        if (!r.Icon && r.CplIconId) r.Icon = r.AppletIcon = LoadIcon(library, MAKEINTRESOURCE(r.CplIconId));
        SetField(r.AppletPath, location.c_str());
        SetField(r.LoadPath, location.c_str());
        SetField(r.IconPath, location.c_str());
        SetField(r.AppletFileName, file.c_str());
        SetField(r.LoadFileName, file.c_str());
        SetField(r.IconFileName, file.c_str());
        const int icon = DefaultIconNumber(r.ItemName);
        r.IconNumber = r.AppletIconNumber = int16_t(icon < 0 ? i : icon);
        r.Library = library;
        r.AppletNumber = uint16_t(i);
    }
    ItemCount += uint32_t(n);
    return 0;
}

LONG_PTR RunItem(HWND mainWindow, int item) {
    if (item < 0 || item >= int(ItemCount) || item >= kMaxItems) return 0;
    const ItemRecord& r = ItemTable[item];
    const APPLET_PROC applet = AppletEntry(r.Library);
    if (!applet) return 0;
    if (r.Password[0] &&
        DialogBoxParam(ProgramInstanceHandle, "GetPassword", mainWindow, GETPASSWORDDLGPROC, LPARAM(item)) != 1)
        return 0;
    return applet(mainWindow, CPL_DBLCLK, LPARAM(r.AppletNumber), LPARAM(r.AppletData));
}

void ShutdownApplets(HWND mainWindow) {
    const uint32_t count = ItemCount < uint32_t(kMaxItems) ? ItemCount : uint32_t(kMaxItems);
    for (uint32_t i = 0; i < count; ++i) {
        const ItemRecord& r = ItemTable[i];
        const APPLET_PROC applet = AppletEntry(r.Library);
        if (!applet) continue;
        applet(mainWindow, CPL_STOP, LPARAM(r.AppletNumber), LPARAM(r.AppletData));
        if (i + 1 == count || ItemTable[i + 1].Library != r.Library) applet(mainWindow, CPL_EXIT, 0, 0);
    }
    // Every library once, those without items too (a library of no applets stays loaded until here).
    for (HINSTANCE library : LoadedLibraries()) FreeLibrary(library);
    LoadedLibraries().clear();
}

}  // namespace cpanel
