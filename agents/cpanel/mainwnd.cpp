// flexorin's main window: the list of shown items, the Settings, Layout and
// Help menus and their commands, start-up and exit.
#include <cstring>
#include <string>

#include "agents/cpanel/cpanel.h"
#include "agents/cpanel/strings.h"
#include "agents/cpanel/system.h"
#include "platform/win/ctl3d.h"

namespace cpanel {

HWND MainWindow = 0;
int LayoutMenuOn = 0;

namespace {

constexpr UINT kMfSysMenu = 0x2000;
constexpr WPARAM kScSize = 0xF000, kScMove = 0xF010, kScTaskList = 0xF130;

int16_t g_networkStarted = 0;
bool g_helpUsed = false;
HBRUSH g_listBrush = 0;
HWND g_list = 0;

HMENU SettingsMenu(HWND w) { return GetSubMenu(GetMenu(w), 0); }

int StatusHeight(HWND w) {
    int average = 0, height = 0;
    StatusFontMetrics(w, average, height);
    return height + 8;
}

void PlaceChildren(HWND w) {
    RECT c;
    GetClientRect(w, &c);
    const int h = StatusHeight(w);
    if (g_list) MoveWindow(g_list, 0, 0, c.right, c.bottom - h, TRUE);
    if (StatusWindow) MoveWindow(StatusWindow, 0, c.bottom - h, c.right, h, TRUE);
}

std::string ProgramDirectory() {
    char own[160] = {};
    GetModuleFileName(ProgramInstanceHandle, own, sizeof own);
    return DirectoryPart(own);
}

void Status(UINT id) {
    const char* t = LoadText(id);
    ShowStatusText(t ? t : "");
}

int ItemOfRow(int row) {
    if (row < 0) return -1;
    const LRESULT data = SendMessage(g_list, LB_GETITEMDATA, WPARAM(row), 0);
    return data == LB_ERR ? -1 : int(data);
}

// The Open and Save As dialogs of a layout: the layout filter, the program's
// directory to start in, "out" added to a name without an extension.
struct LayoutFileDialog {
    char file[256] = {}, title[256] = {};
    std::string dir = ProgramDirectory();
    OPENFILENAME ofn;

    LayoutFileDialog(HWND w, int captionId, DWORD flags) {
        ofn.hwndOwner = w;
        ofn.hInstance = ProgramInstanceHandle;
        ofn.lpstrFilter = LoadFilterText(2000);
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.lpstrInitialDir = dir.c_str();
        ofn.lpstrTitle = LoadText(captionId);
        ofn.Flags = flags;
        ofn.lpstrDefExt = "out";
    }
    LayoutFileDialog(const LayoutFileDialog&) = delete;
    LayoutFileDialog& operator=(const LayoutFileDialog&) = delete;
};

void OpenLayout(HWND w) {
    if (LayoutUnsaved() &&
        MessageBoxFromIds(ProgramInstanceHandle, w, 3340, 3280, MB_YESNO | MB_ICONSTOP) != IDYES)
        return;
    LayoutFileDialog d(w, 3260, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    if (!GetOpenFileName(&d.ofn)) return;
    if (!PathFits(w, d.file, sizeof LayoutPath, 0, sizeof LayoutName)) return;
    if (LoadLayout(w, d.file) != 0) return;
    SetField(LayoutName, FileNamePart(d.file).c_str());
    if (LayoutMenuOn == 1) SetLayoutTitle(w, 1);
    RefreshItemViews(w);
    ShowCurrentItem(w);
}

void AfterSave(HWND w) {
    if (LayoutMenuOn == 1) SetLayoutTitle(w, 1);
    UpdateSaveCommand(w);
    SetFocus(g_list);
}

void SaveAs(HWND w) {
    LayoutFileDialog d(w, 3230, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST);
    if (GetSaveFileName(&d.ofn)) {
        if (PathFits(w, d.file, sizeof LayoutPath, 0, sizeof LayoutName) && SaveLayout(w, d.file) == 0) {
            SetField(LayoutName, FileNamePart(d.file).c_str());
            SetField(LayoutPath, d.file);
        }
    } else if (!LayoutPath[0]) {
        const char* untitled = LoadText(3360);
        SetField(LayoutName, untitled ? untitled : "");
    }
    AfterSave(w);
}

void EditLayout(HWND w, bool fresh) {
    int current = FindCurrentItem();
    if (current < 0) current = 0;
    int added = 0;
    if (fresh) added = DialogBoxParam(ProgramInstanceHandle, "AddControlPanels", w, NEWDLGPROC, MAKELPARAM(1, WORD(current)));
    const int changed = DialogBoxParam(ProgramInstanceHandle, "ControlProps", w, PROPERTIESDLGPROC,
                                       MAKELPARAM(0, WORD(FindCurrentItem() < 0 ? current : FindCurrentItem())));
    if ((changed != 0 && changed != -1) || added == 1) {
        UpdateSaveCommand(w);
        RefreshItemViews(w);
        ShowCurrentItem(w);
    }
}

void Help(HWND w, const char* file, UINT command, DWORD data) {
    WinHelp(w, file, command, data);
    g_helpUsed = true;
}

// The exit question and sequence; false when the person keeps the program.
bool Close(HWND w) {
    if (LayoutUnsaved() &&
        MessageBoxFromIds(ProgramInstanceHandle, w, 3270, 3280, MB_YESNO | MB_ICONSTOP) != IDYES)
        return false;
    ShutdownApplets(w);
    if (g_networkStarted && Krtl().NetEnd) Krtl().NetEnd();
    if (g_helpUsed) WinHelp(w, "zorphelp.hlp", HELP_QUIT, 0);
    SaveWindowPosition(w);
    DestroyWindow(w);
    return true;
}

void MenuHelp(HWND w, WPARAM id, UINT flags, HMENU holder) {
    if (flags == 0xFFFF) return;
    if (flags & MF_SEPARATOR) return;
    if (flags & MF_POPUP) {
        const HMENU bar = GetMenu(w);
        const HMENU popup = HMENU(id);
        if (flags & kMfSysMenu) Status(2750);
        else if (popup == GetSubMenu(bar, 0)) Status(2500);
        else if (LayoutMenuOn && popup == GetSubMenu(bar, 1)) Status(2600);
        else if (popup == GetSubMenu(bar, LayoutMenuOn ? 2 : 1)) Status(2700);
        return;
    }
    if (flags & kMfSysMenu) {
        switch (id) {
            case kScSize: Status(2950); return;
            case kScMove: Status(2930); return;
            case SC_MINIMIZE: Status(2920); return;
            case SC_MAXIMIZE: Status(2910); return;
            case SC_CLOSE: Status(2900); return;
            case SC_RESTORE: Status(2940); return;
            case kScTaskList: Status(2960); return;
        }
        return;
    }
    static const std::pair<UINT, UINT> kCommands[] = {
        {kCmdNew, 2610},      {kCmdOpen, 2620},   {kCmdSave, 2630},       {kCmdSaveAs, 2640}, {kCmdProperties, 2650},
        {kCmdContents, 2710}, {kCmdSearch, 2720}, {kCmdHelpOnHelp, 2730}, {kCmdAbout, 2740}, {kCmdExit, 2510},
    };
    for (const auto& [command, text] : kCommands)
        if (id == command) {
            Status(text);
            return;
        }
    for (uint32_t i = 0; i < ItemCount && i < uint32_t(kMaxItems); ++i)
        if (ItemTable[i].MenuCommandId && ItemTable[i].MenuCommandId == id) {
            ShowStatusText(ItemTable[i].ItemInfo);
            return;
        }
}

LRESULT Command(HWND w, WPARAM id, LPARAM lParam) {
    const UINT top = ItemCount * 5 + 795;
    if (id >= 800 && id <= top) {
        for (uint32_t i = 0; i < ItemCount && i < uint32_t(kMaxItems); ++i)
            if (ItemTable[i].MenuCommandId == id) {
                RunItem(w, int(i));
                break;
            }
        return 0;
    }
    if (id == kItemListId) {
        const WORD code = HIWORD(DWORD(lParam));
        const int current = FindCurrentItem();
        if (code == LBN_DBLCLK) {
            if (current >= 0) RunItem(w, current);
        } else if (code == LBN_SELCHANGE && current >= 0) {
            const int item = ItemOfRow(int(SendMessage(g_list, LB_GETCURSEL, 0, 0)));
            if (item >= 0) {
                ItemTable[current].Current = 0;
                ItemTable[item].Current = 1;
                ShowStatusText(ItemTable[item].ItemInfo);
            }
        }
        return 0;
    }
    switch (id) {
        case kCmdNew: EditLayout(w, true); return 0;
        case kCmdProperties: EditLayout(w, false); return 0;
        case kCmdOpen: OpenLayout(w); return 0;
        case kCmdSave:
            if (LayoutPath[0]) {
                SaveLayout(w, LayoutPath);
                AfterSave(w);
            } else {
                SaveAs(w);
            }
            return 0;
        case kCmdSaveAs: SaveAs(w); return 0;
        case kCmdContents: Help(w, "zorphelp.hlp", HELP_CONTENTS, 0); return 0;
        case kCmdSearch: Help(w, "zorphelp.hlp", HELP_PARTIALKEY, DWORD(reinterpret_cast<uintptr_t>(""))); return 0;
        case kCmdHelpOnHelp: Help(w, "winhelp.hlp", HELP_HELPONHELP, 0); return 0;
        case kCmdAbout:
            if (Krtl().ShowAboutBox) {
                // Each text in a slot of its own of the ring.
                const char* name = LoadText(3430);
                const char* version = LoadText(3440);
                const char* n1 = LoadText(3450);
                const char* n2 = LoadText(3460);
                const char* caption = LoadText(3470);
                Krtl().ShowAboutBox(ProgramInstanceHandle, name ? name : "", version ? version : "", n1 ? n1 : "",
                                    n2 ? n2 : "", caption ? caption : "", 0);
            }
            return 0;
        case kCmdExit: SendMessage(w, WM_CLOSE, 0, 0); return 0;
    }
    return DefWindowProc(w, WM_COMMAND, id, lParam);
}

void Create(HWND w) {
    MainWindow = w;
    if (Krtl().PrepareMainWindow) Krtl().PrepareMainWindow(w);
    EnableMenuItem(GetSystemMenu(w, FALSE), SC_MAXIMIZE, MF_BYCOMMAND | MF_DISABLED);
    LayoutMenuOn = ReadLayoutMenuSetting();
    if (!LayoutMenuOn) {
        DeleteMenu(GetMenu(w), 1, MF_BYPOSITION);
        DrawMenuBar(w);
        const char* title = LoadText(3370);
        SetWindowText(w, title ? title : "");
    } else {
        SetLayoutTitle(w, 0);
    }
    EnableMenuItem(GetMenu(w), kCmdSave, MF_BYCOMMAND | MF_GRAYED);
    LayoutPath[0] = '\0';
    RECT c;
    GetClientRect(w, &c);
    const int h = StatusHeight(w);
    g_list = CreateWindow("LISTBOX", "",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED |
                              LBS_NOINTEGRALHEIGHT | LBS_MULTICOLUMN | LBS_WANTKEYBOARDINPUT,
                          0, 0, c.right, c.bottom - h, w, HMENU(kItemListId), ProgramInstanceHandle, nullptr);
    if (!g_list) return;
    SendMessage(g_list, LB_RESETCONTENT, 0, 0);
    StatusWindow = CreateWindow("StatusWClass", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, c.bottom - h, c.right,
                                h, w, HMENU(kStatusId), ProgramInstanceHandle, nullptr);
}

bool RegisterClasses(HINSTANCE instance) {
    WNDCLASS main;
    main.lpfnWndProc = MAINWNDPROC;
    main.hInstance = instance;
    main.hIcon = LoadIcon(instance, MAKEINTRESOURCE(1000));
    main.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    main.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    main.lpszMenuName = "flexorinMenu";
    main.lpszClassName = "flexorinWClass";
    if (!RegisterClass(&main)) return false;
    WNDCLASS status;
    status.lpfnWndProc = STATUSWNDPROC;
    status.hInstance = instance;
    status.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    status.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
    status.lpszClassName = "StatusWClass";
    return RegisterClass(&status) != 0;
}

HWND StartUp(HINSTANCE instance, int show) {
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
    auto readPosition = [&](const char* section, const char* file) {
        x = int(GetPrivateProfileInt(section, "X", 0, file));
        y = int(GetPrivateProfileInt(section, "Y", 0, file));
        width = int(GetPrivateProfileInt(section, "W", 0, file));
        height = int(GetPrivateProfileInt(section, "H", 0, file));
    };
    if (GetPrivateProfileInt("Layout", "NumApps", 0, "ZORP.INI")) readPosition("Layout", "ZORP.INI");
    else if (GetPrivateProfileInt("MMCPL", "NumApps", 0, "CONTROL.INI")) readPosition("MMCPL", "CONTROL.INI");
    const HWND w = CreateWindow("flexorinWClass", "",
                                WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN, x, y,
                                width, height, 0, 0, instance, nullptr);
    if (!w) return 0;
    ShowWindow(w, show);
    UpdateWindow(w);
    g_networkStarted = Krtl().NetInit ? Krtl().NetInit() : 0;
    ReadEvaluationSettings();
    LoadApplets(w);
    char active[97] = {};
    GetPrivateProfileString("Layout", "ActiveLayout", "", active, sizeof active, "ZORP.INI");
    if (active[0] && LoadLayout(w, active) == 0 && ReadLayoutMenuSetting() == 1) SetLayoutTitle(w, 1);
    BuildItemMenu(w);
    FillItemList(w);
    int first = -1;
    for (uint32_t i = 0; i < ItemCount && i < uint32_t(kMaxItems) && first < 0; ++i)
        if (IsShown(ItemTable[i])) first = int(i);
    if (first >= 0) {
        ShowStatusText(ItemTable[first].ItemInfo);
        ItemTable[first].Current = 1;
    } else {
        ShowStatusText("");
    }
    SetFocus(g_list);
    if (SendMessage(g_list, LB_GETCOUNT, 0, 0) > 0) SendMessage(g_list, LB_SETCURSEL, 0, 0);
    return w;
}

}  // namespace

void BuildItemMenu(HWND w) {
    const HMENU settings = SettingsMenu(w);
    DeleteMenu(settings, 0, MF_BYPOSITION);
    UINT id = ItemCount * 5 + 795;
    bool any = false;
    for (uint32_t i = 0; i < ItemCount && i < uint32_t(kMaxItems); ++i) {
        ItemRecord& r = ItemTable[i];
        if (!IsShown(r)) continue;
        AppendMenu(settings, MF_STRING, id, (std::string(r.ItemName) + "...").c_str());
        r.MenuCommandId = uint16_t(id);
        id -= 5;
        any = true;
    }
    if (any) AppendMenu(settings, MF_SEPARATOR, 0, nullptr);
    const char* exitText = LoadText(3160);
    AppendMenu(settings, MF_STRING, kCmdExit, exitText ? exitText : "E&xit");
}

void ClearItemMenu(HWND w) {
    const HMENU settings = SettingsMenu(w);
    while (GetMenuItemCount(settings) > 0) DeleteMenu(settings, 0, MF_BYPOSITION);
    for (ItemRecord& r : ItemTable) r.MenuCommandId = 0;
}

void FillItemList(HWND w) {
    if (!g_list) return;
    SendMessage(g_list, LB_RESETCONTENT, 0, 0);
    for (uint32_t i = 0; i < ItemCount && i < uint32_t(kMaxItems); ++i)
        if (IsShown(ItemTable[i])) SendMessage(g_list, LB_ADDSTRING, 0, LPARAM(i));
}

void RefreshItemViews(HWND w) {
    if (g_list) SendMessage(g_list, LB_RESETCONTENT, 0, 0);
    ClearItemMenu(w);
    BuildItemMenu(w);
    FillItemList(w);
}

void ShowCurrentItem(HWND w) {
    const int current = FindCurrentItem();
    ShowStatusText(current >= 0 ? ItemTable[current].ItemInfo : "");
    SetFocus(g_list);
    const LRESULT rows = SendMessage(g_list, LB_GETCOUNT, 0, 0);
    for (int row = 0; row < rows; ++row)
        if (ItemOfRow(row) == current) SendMessage(g_list, LB_SETCURSEL, WPARAM(row), 0);
    InvalidateRect(g_list, nullptr, TRUE);
}

void UpdateSaveCommand(HWND w) {
    EnableMenuItem(GetMenu(w), kCmdSave, MF_BYCOMMAND | (LayoutUnsaved() ? MF_ENABLED : MF_GRAYED));
}

void SetLayoutTitle(HWND w, int named) {
    const char* format = LoadText(3350);
    std::string title = format ? format : "";
    std::string name;
    if (named == 1) {
        for (char* p = LayoutName; *p; ++p)
            if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
        name = LayoutName;
    } else {
        const char* untitled = LoadText(3360);
        name = untitled ? untitled : "";
    }
    const size_t at = title.find("%s");
    if (at != std::string::npos) title.replace(at, 2, name);
    SetWindowText(w, title.c_str());
}

void SaveWindowPosition(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    WritePrivateProfileString("Layout", "NumApps", std::to_string(ItemCount).c_str(), "ZORP.INI");
    WritePrivateProfileString("Layout", "X", std::to_string(r.left).c_str(), "ZORP.INI");
    WritePrivateProfileString("Layout", "Y", std::to_string(r.top).c_str(), "ZORP.INI");
    WritePrivateProfileString("Layout", "W", std::to_string(r.right - r.left).c_str(), "ZORP.INI");
    WritePrivateProfileString("Layout", "H", std::to_string(r.bottom - r.top).c_str(), "ZORP.INI");
}

LRESULT MAINWNDPROC(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: Create(w); return 0;
        case WM_COMMAND: return Command(w, wParam, lParam);
        case WM_VKEYTOITEM: {
            const int current = FindCurrentItem();
            if (current < 0) return -1;
            if (wParam == VK_RETURN) {
                RunItem(w, current);
                return -2;
            }
            if (wParam == VK_F1) {
                Help(w, ItemTable[current].HelpFile, HELP_CONTEXT, DWORD(ItemTable[current].HelpContext));
                return -2;
            }
            return -1;
        }
        case WM_MENUSELECT: MenuHelp(w, wParam, LOWORD(DWORD(lParam)), HMENU(HIWORD(DWORD(lParam)))); return 0;
        case WM_EXITMENULOOP: {
            const int current = FindCurrentItem();
            if (current >= 0) ShowStatusText(ItemTable[current].ItemInfo);
            return 0;
        }
        case WM_SIZE: PlaceChildren(w); return 0;
        case WM_SETFOCUS:
            if (g_list) SetFocus(g_list);
            return 0;
        case WM_CTLCOLOR:
            if (HIWORD(DWORD(lParam)) == CTLCOLOR_LISTBOX) {
                if (g_listBrush) DeleteObject(g_listBrush);
                g_listBrush = CreateSolidBrush(GetSysColor(COLOR_APPWORKSPACE));
                return LRESULT(g_listBrush);
            }
            break;
        case WM_MEASUREITEM: {
            auto* m = PointerParam<MEASUREITEMSTRUCT>(lParam);
            const HDC dc = GetDC(w);
            TEXTMETRIC tm;
            GetTextMetrics(dc, &tm);
            const HFONT font = Krtl().CreatePointFont ? Krtl().CreatePointFont(dc, dc, "MS Sans Serif", 8, 0)
                                                      : HFONT(GetStockObject(SYSTEM_FONT));
            const HGDIOBJ old = SelectObject(dc, font);
            const DWORD extent = GetTextExtent(dc, "386 Enhanced", 12);
            SelectObject(dc, old);
            if (Krtl().CreatePointFont) DeleteObject(font);
            ReleaseDC(w, dc);
            m->itemHeight = UINT(tm.tmHeight + GetSystemMetrics(SM_CYICON) + 8);
            m->itemWidth = UINT(LOWORD(extent) + 4);
            return TRUE;
        }
        case WM_COMPAREITEM: {
            auto* c = PointerParam<COMPAREITEMSTRUCT>(lParam);
            return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
        }
        case WM_DRAWITEM: DrawItemCell(PointerParam<DRAWITEMSTRUCT>(lParam)); return TRUE;
        case WM_CLOSE: Close(w); return 0;
        case WM_QUERYENDSESSION: return Close(w) ? 1 : 0;
        case WM_DESTROY:
            if (g_listBrush) DeleteObject(g_listBrush);
            g_listBrush = 0;
            g_list = 0;
            StatusWindow = 0;
            MainWindow = 0;
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProc(w, message, wParam, lParam);
}

HWND StartControlPanel(HINSTANCE instance, int show) {
    ProgramInstanceHandle = instance;
    BindSystemLibrary();
    if (!RegisterClasses(instance)) return 0;
    return StartUp(instance, show);
}

int WinMain(HINSTANCE instance, HINSTANCE previous, const char*, int show) {
    Ctl3dRegister(instance);
    Ctl3dAutoSubclass(instance);
    if (previous) {
        if (const HWND other = FindWindow("flexorinWClass", nullptr)) SetActiveWindow(other);
        return 1;
    }
    if (!StartControlPanel(instance, show)) return 0;
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    Ctl3dUnregister(instance);
    FreeTextRing();
    return int(msg.wParam);
}

}  // namespace cpanel
