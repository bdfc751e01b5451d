// The icon browser: an icon library's folders and named icons, or the icons
// of any other file by index, chosen for an item's working copy.
#include <cstdio>
#include <cstring>
#include <string>

#include "agents/cpanel/cpanel.h"
#include "agents/cpanel/system.h"
#include "platform/dos/dos.h"

namespace cpanel {
namespace {

constexpr int kEdit = 430, kFolders = 410, kIcons = 420, kBrowse = 400;

struct BrowserState {
    std::string filePath, loadedPath, folder, iconName;
    bool fileMode = false;
    HGLOBAL folderTable = 0;
    int item = -1;
};
BrowserState g;

bool IsIconLibrary(const std::string& path) {
    const std::string name = FileNamePart(path);
    const size_t dot = name.find_last_of('.');
    return dot != std::string::npos && SameText(name.c_str() + dot, ".QIL");
}

void FreeTable() {
    if (g.folderTable && Krtl().FreeIconLibrary) Krtl().FreeIconLibrary(g.folderTable);
    g.folderTable = 0;
}

std::string RowText(HWND dialog, int id, LRESULT row) {
    char text[64] = {};
    if (row != LB_ERR && SendDlgItemMessage(dialog, id, LB_GETTEXTLEN, WPARAM(row), 0) < LRESULT(sizeof text))
        SendDlgItemMessage(dialog, id, LB_GETTEXT, WPARAM(row), TextParam(text));
    return text;
}

void SelectStarting(HWND dialog, int id, const std::string& text) {
    const LRESULT row = SendDlgItemMessage(dialog, id, LB_FINDSTRING, WPARAM(-1), TextParam(text.c_str()));
    if (row != LB_ERR) SendDlgItemMessage(dialog, id, LB_SETCURSEL, WPARAM(row), 0);
}

void FillIcons(HWND dialog) {
    SendDlgItemMessage(dialog, kIcons, LB_RESETCONTENT, 0, 0);
    const LRESULT row = SendDlgItemMessage(dialog, kFolders, LB_GETCURSEL, 0, 0);
    if (row == LB_ERR || !g.folderTable) return;
    g.folder = RowText(dialog, kFolders, row);
    const BYTE* table = static_cast<const BYTE*>(GlobalLock(g.folderTable));
    if (!table) return;
    const DWORD size = GlobalSize(g.folderTable);
    for (DWORD at = 0; at + 36 <= size; at += 36) {
        char name[33] = {};
        std::memcpy(name, table + at + 2, 32);
        if (!name[0]) break;
        if (!SameText(name, g.folder.c_str())) continue;
        const WORD count = WORD(table[at] | (table[at + 1] << 8));
        const HGLOBAL icons = HGLOBAL(table[at + 34] | (table[at + 35] << 8));
        const BYTE* entries = static_cast<const BYTE*>(GlobalLock(icons));
        if (entries) {
            const DWORD iconsSize = GlobalSize(icons);
            for (WORD i = 0; i < count && DWORD(i + 1) * 40 <= iconsSize; ++i) {
                char icon[37] = {};
                std::memcpy(icon, entries + i * 40 + 4, 36);
                SendDlgItemMessage(dialog, kIcons, LB_ADDSTRING, 0, TextParam(icon));
            }
            GlobalUnlock(icons);
        }
        break;
    }
    GlobalUnlock(g.folderTable);
    SelectStarting(dialog, kIcons, g.iconName);
}

// Loads a file into the lists; selectRow -1 selects by the chosen folder or icon number.
void LoadFile(HWND dialog, const std::string& path, int selectRow, int iconNumber) {
    g.fileMode = !IsIconLibrary(path);
    if (!g.fileMode) {
        const HFILE file = _lopen(path.c_str(), OF_READ);
        FreeTable();
        SendDlgItemMessage(dialog, kFolders, LB_RESETCONTENT, 0, 0);
        SendDlgItemMessage(dialog, kIcons, LB_RESETCONTENT, 0, 0);
        if (file != HFILE_ERROR) {
            g.folderTable = Krtl().ReadIconLibrary ? Krtl().ReadIconLibrary(file) : 0;
            if (g.folderTable) {
                const int count = Krtl().IconFolderCount ? Krtl().IconFolderCount(file) : 0;
                const BYTE* table = static_cast<const BYTE*>(GlobalLock(g.folderTable));
                const DWORD size = GlobalSize(g.folderTable);
                for (int f = 0; table && f < count && DWORD(f + 1) * 36 <= size; ++f) {
                    char name[33] = {};
                    std::memcpy(name, table + f * 36 + 2, 32);
                    SendDlgItemMessage(dialog, kFolders, LB_ADDSTRING, 0, TextParam(name));
                }
                GlobalUnlock(g.folderTable);
                if (selectRow >= 0) SendDlgItemMessage(dialog, kFolders, LB_SETCURSEL, WPARAM(selectRow), 0);
                else SelectStarting(dialog, kFolders, g.folder);
                FillIcons(dialog);
            }
            _lclose(file);
        }
    } else {
        FreeTable();
        SendDlgItemMessage(dialog, kFolders, LB_RESETCONTENT, 0, 0);
        SendDlgItemMessage(dialog, kIcons, LB_RESETCONTENT, 0, 0);
        const HICON n = path.empty() ? 0 : ExtractIcon(ProgramInstanceHandle, path.c_str(), UINT(-1));
        const int count = n == 1 ? 0 : int(n);
        for (int r = 0; r < count; ++r) {
            char row[8];
            std::snprintf(row, sizeof row, "%03d", r);  // sorted rows stay in index order
            SendDlgItemMessage(dialog, kIcons, LB_ADDSTRING, 0, TextParam(row));
        }
        SendDlgItemMessage(dialog, kIcons, LB_SETCURSEL, WPARAM(selectRow >= 0 ? selectRow : iconNumber), 0);
    }
    g.loadedPath = path;
}

bool Accept(HWND dialog) {
    char text[128] = {};
    GetDlgItemText(dialog, kEdit, text, int(sizeof text));
    g.filePath = text;
    if (!SameText(g.filePath.c_str(), g.loadedPath.c_str())) {
        LoadFile(dialog, g.filePath, 0, 0);
        return false;
    }
    IconChoice choice;
    choice.filePath = g.filePath;
    choice.fileMode = g.fileMode;
    choice.folder = g.folder;
    choice.iconName = g.iconName;
    const LRESULT iconRow = SendDlgItemMessage(dialog, kIcons, LB_GETCURSEL, 0, 0);
    if (!g.fileMode) {
        const LRESULT folderRow = SendDlgItemMessage(dialog, kFolders, LB_GETCURSEL, 0, 0);
        if (folderRow != LB_ERR || iconRow != LB_ERR) {
            choice.folder = RowText(dialog, kFolders, folderRow);
            choice.iconName = RowText(dialog, kIcons, iconRow);
        }
    } else {
        choice.iconRow = iconRow == LB_ERR ? -1 : int(iconRow);
    }
    bool stored = false;
    const HGLOBAL h = FindWorkingCopy(g.item);
    if (ItemRecord* c = LockCopy(h)) stored = StoreIconChoice(dialog, *c, choice);
    UnlockCopy(h);
    if (!stored) return false;
    FreeTable();
    return true;
}

}  // namespace

bool StoreIconChoice(HWND owner, ItemRecord& copy, const IconChoice& choice) {
    ItemRecord& c = copy;
    if (!PathFits(owner, choice.filePath, 0, sizeof c.IconPath, sizeof c.IconFileName)) return false;
    // An icon file has no folders: its choice never keeps a library's folder.
    const std::string folder = choice.fileMode ? "" : choice.folder;
    const std::string name = choice.fileMode ? "" : choice.iconName;
    SetField(c.IconPath, DirectoryPart(choice.filePath).c_str());
    SetField(c.IconFileName, FileNamePart(choice.filePath).c_str());
    if (!folder.empty()) {
        SetField(c.IconFolder, folder.c_str());
        c.IconNumber = -1;
    } else {
        c.IconFolder[0] = '\0';
        c.IconNumber = int16_t(choice.iconRow);
    }
    if (!name.empty()) SetField(c.IconName, name.c_str());
    else if (choice.fileMode) c.IconName[0] = '\0';
    if (c.IconFolder[0])
        c.Icon = LibraryIconLoader ? LibraryIconLoader(ProgramInstanceHandle, choice.filePath.c_str(), c.IconFolder, c.IconName) : 0;
    else
        c.Icon = ExtractIcon(ProgramInstanceHandle, choice.filePath.c_str(), UINT(uint16_t(c.IconNumber)));
    c.Changed = 1;
    return true;
}

BOOL BROWSEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            Center(dialog);
            g = BrowserState{};
            g.item = int(lParam);
            int number = 0;
            const HGLOBAL h = FindWorkingCopy(g.item);
            if (ItemRecord* c = LockCopy(h)) {
                g.filePath = std::string(c->IconPath) + c->IconFileName;
                g.folder = c->IconFolder;
                g.iconName = c->IconName;
                number = c->IconNumber;
            }
            UnlockCopy(h);
            const HCURSOR old = SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT)));
            SetDlgItemText(dialog, kEdit, g.filePath.c_str());
            LoadFile(dialog, g.filePath, -1, number);
            SetCursor(old);
            return TRUE;
        }
        case WM_MEASUREITEM: {
            auto* m = PointerParam<MEASUREITEMSTRUCT>(lParam);
            m->itemHeight = UINT(GetSystemMetrics(SM_CYICON) + 14);
            return TRUE;
        }
        case WM_DRAWITEM: {
            auto* d = PointerParam<DRAWITEMSTRUCT>(lParam);
            if (d->itemID == UINT(-1)) {
                DrawFocusRect(d->hDC, &d->rcItem);
                return TRUE;
            }
            RECT cell = d->rcItem;
            if (d->itemAction == ODA_DRAWENTIRE) {
                InflateRect(&cell, -7, -7);
                const std::string text = RowText(dialog, kIcons, LRESULT(d->itemID));
                HICON icon = 0;
                if (g.fileMode) icon = ExtractIcon(ProgramInstanceHandle, g.filePath.c_str(), d->itemID);
                else if (!g.filePath.empty() && LibraryIconLoader)
                    icon = LibraryIconLoader(ProgramInstanceHandle, g.filePath.c_str(), g.folder.c_str(), text.c_str());
                if (icon > 1) {
                    DrawIcon(d->hDC, cell.left, cell.top, icon);
                    DestroyIcon(icon);
                }
                if (!g.fileMode) {
                    RECT t = cell;
                    t.left += GetSystemMetrics(SM_CXICON) + 2;
                    DrawText(d->hDC, text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
                }
            }
            if (d->itemAction == ODA_DRAWENTIRE || d->itemAction == ODA_SELECT) {
                RECT frame = d->rcItem;
                InflateRect(&frame, -3, -3);
                const HBRUSH b = CreateSolidBrush((d->itemState & ODS_SELECTED) ? RGB(0, 0, 0) : GetSysColor(COLOR_WINDOW));
                FrameRect(d->hDC, &frame, b);
                DeleteObject(b);
            }
            if (d->itemAction == ODA_DRAWENTIRE || d->itemAction == ODA_FOCUS) {
                RECT frame = d->rcItem;
                InflateRect(&frame, -5, -5);
                const HBRUSH b = CreateSolidBrush((d->itemState & ODS_FOCUS) ? RGB(128, 128, 128) : GetSysColor(COLOR_WINDOW));
                FrameRect(d->hDC, &frame, b);
                DeleteObject(b);
            }
            return TRUE;
        }
        case WM_COMMAND: {
            const WORD code = HIWORD(DWORD(lParam));
            if (wParam == kFolders && code == LBN_SELCHANGE) {
                if (!g.fileMode) FillIcons(dialog);
                return TRUE;
            }
            if (wParam == IDOK || (wParam == kIcons && code == LBN_DBLCLK)) {
                if (Accept(dialog)) EndDialog(dialog, 1);
                return TRUE;
            }
            if (wParam == kBrowse) {
                char file[83] = {};
                std::string initial = DirectoryPart(g.filePath);
                if (initial.empty() && !g.filePath.empty()) initial = DirectoryPart(dos::FullPath(g.filePath));
                if (g.filePath.empty()) initial = dos::FullPath(".");
                if (initial.size() > 68) initial.resize(68);
                OPENFILENAME ofn;
                ofn.hwndOwner = dialog;
                ofn.hInstance = ProgramInstanceHandle;
                ofn.lpstrFilter = LoadFilterText(2100);
                ofn.nFilterIndex = 1;
                ofn.lpstrFile = file;
                ofn.nMaxFile = sizeof file;
                ofn.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
                ofn.lpstrTitle = LoadText(3030);
                ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLETEMPLATE;
                ofn.lpTemplateName = MAKEINTRESOURCE(1535);
                ofn.lpstrDefExt = "QIL";
                if (GetOpenFileName(&ofn)) {
                    g.filePath = file;
                    SetDlgItemText(dialog, kEdit, file);
                    LoadFile(dialog, g.filePath, 0, 0);
                }
                return TRUE;
            }
            if (wParam == IDCANCEL) {
                if (!g.fileMode) FreeTable();
                EndDialog(dialog, 0);
                return TRUE;
            }
            break;
        }
    }
    return FALSE;
}

}  // namespace cpanel
