#pragma once
// The dialog manager over templates written in code, message boxes, menus and
// the common file dialog.
//
// A dialog's coordinates are dialog units: a quarter of the font's average
// character width across, an eighth of its height down (the system font, or the
// template's font with DS_SETFONT). The manager creates the dialog window and
// its controls, sends WM_SETFONT to each control when the template names a font
// and WM_INITDIALOG to the dialog (a TRUE answer puts the focus on the first
// control with WS_TABSTOP), and then:
// - DialogBox disables the owner, shows the dialog and runs its own message
//   loop until EndDialog; it returns EndDialog's result, -1 when the dialog
//   could not be made.
// - CreateDialog returns the dialog window; the program's loop passes messages
//   through IsDialogMessage.
// IsDialogMessage handles the dialog keys: Tab moves the focus along WS_TABSTOP
// controls, Enter chooses the default push button (DM_GETDEFID, else IDOK),
// Escape chooses IDCANCEL; each as WM_COMMAND with BN_CLICKED.
// A dialog procedure answers TRUE for a message it handled (its result in
// DWL_MSGRESULT) and FALSE to leave it to the dialog's default processing.
#include <string>
#include <vector>

#include "platform/win/controls.h"

namespace win {

// One control of a dialog template. WS_CHILD and WS_VISIBLE are added.
struct DialogItem {
    const char* className = nullptr;  // "BUTTON", ... or a registered class
    const char* text = nullptr;       // SS_ICON: the icon's resource name
    int id = 0;
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD exStyle = 0;
};

struct DialogTemplate {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    const char* caption = nullptr;
    const char* fontFace = nullptr;  // with DS_SETFONT
    int fontPoints = 0;
    const char* className = nullptr;  // nullptr: the dialog manager's own class
    std::vector<DialogItem> items = {};
};

}  // namespace win

// The template is looked up among the instance's dialog resources.
int DialogBox(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc, LPARAM param);
int DialogBoxIndirectParam(HINSTANCE instance, const win::DialogTemplate* dialog, HWND owner, DLGPROC proc,
                           LPARAM param);
HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(HINSTANCE instance, const win::DialogTemplate* dialog, HWND owner,
                               DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, int result);
BOOL IsDialogMessage(HWND dialog, MSG* msg);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void MapDialogRect(HWND dialog, RECT* rect);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);

// ---- Message boxes and help (answered by the desktop) ----------------------------------
// Returns the button chosen (IDOK, IDCANCEL, IDYES, ...).
int MessageBox(HWND owner, const char* text, const char* caption, UINT style);
BOOL MessageBeep(UINT type);
BOOL WinHelp(HWND hwnd, const char* helpFile, UINT command, DWORD data);

// ---- Menus ----------------------------------------------------------------------------------
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);  // with its popups
// MF_STRING with the item's text, MF_POPUP with the popup's handle as id, MF_SEPARATOR.
BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, const char* text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT idOrPopup, const char* text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT idOrPopup, const char* text);
// The old state (MF_ENABLED, MF_GRAYED, MF_DISABLED), -1 when there is no such item.
int EnableMenuItem(HMENU menu, UINT item, UINT flags);
int CheckMenuItem(HMENU menu, UINT item, UINT flags);  // the old MF_CHECKED state, -1 when none
UINT GetMenuState(HMENU menu, UINT item, UINT flags);  // -1 when none
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // -1 for a popup or no item
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuString(HMENU menu, UINT item, char* out, int size, UINT flags);
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
BOOL DrawMenuBar(HWND hwnd);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

namespace win {
// The person chooses a menu command of a window: WM_INITMENU, WM_INITMENUPOPUP
// for the popup that holds it, then WM_COMMAND (id, 0) when the item is enabled.
// False when the window's menu has no such command or it is grayed or disabled.
bool ChooseMenuCommand(HWND hwnd, UINT id);
}  // namespace win

// ---- The common file dialog ---------------------------------------------------------------------
struct OPENFILENAME {
    DWORD lStructSize = sizeof(OPENFILENAME);
    HWND hwndOwner = 0;
    HINSTANCE hInstance = 0;
    const char* lpstrFilter = nullptr;  // pairs of texts, each ended by a NUL, a further NUL at the end
    char* lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;  // from 1
    char* lpstrFile = nullptr;  // in: the first file name; out: the full path
    DWORD nMaxFile = 0;
    char* lpstrFileTitle = nullptr;  // out: the name and extension
    DWORD nMaxFileTitle = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;     // of the name in lpstrFile
    WORD nFileExtension = 0;  // of the extension after the '.', the NUL when there is none
    const char* lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    // OFN_ENABLEHOOK: called with every message of the dialog before it handles
    // it (WM_INITDIALOG with the OPENFILENAME); TRUE keeps it from the dialog.
    BOOL (*lpfnHook)(HWND, UINT, WPARAM, LPARAM) = nullptr;
    const char* lpTemplateName = nullptr;  // OFN_ENABLETEMPLATE: a dialog of hInstance
};

// A dialog of the dialog manager with the controls edt1, lst1 (the files of the
// directory that match the filter), lst2 (its directories, "[..]" for the
// parent), cmb1 (the filters), stc1 (the directory), chx1, IDOK and IDCANCEL.
// OK takes the name of edt1: a pattern becomes the filter, a directory the
// current one; a name without an extension gets lpstrDefExt. The process's
// current directory never changes. FALSE after Cancel or an error
// (CommDlgExtendedError tells which).
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
DWORD CommDlgExtendedError();
