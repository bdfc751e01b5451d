#pragma once
// The built-in controls' owner-draw records and the dialog-item helpers.
//
// Classes: "BUTTON" (push, default push, check box, three-state, radio button,
// group box, owner-drawn; the automatic forms check themselves), "EDIT" (one
// line or several, password, upper or lower case, read-only, a text limit),
// "LISTBOX" (sorted, owner-drawn with fixed or variable heights, with or
// without strings, tab stops, item data; one selection), "COMBOBOX" (simple,
// drop-down, drop-down list; a child edit kComboEditId and list kComboListId),
// "STATIC" (texts, icons, rectangles and frames), "SCROLLBAR".
//
// Each control tells its parent what the user did through WM_COMMAND (id,
// MAKELPARAM(control, notification)), a scroll bar through WM_HSCROLL or
// WM_VSCROLL; notifications of list boxes need LBS_NOTIFY. Owner-drawn items
// are measured, drawn, compared and deleted by the parent (WM_MEASUREITEM,
// WM_DRAWITEM, WM_COMPAREITEM, WM_DELETEITEM). Controls paint themselves on
// WM_PAINT through the device context and ask their parent for colours with
// WM_CTLCOLOR.
#include "platform/win/window.h"

struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;  // -1 for an empty list
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem = 0;
    HDC hDC = 0;
    RECT rcItem;
    LPARAM itemData = 0;
};

struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    LPARAM itemData = 0;
};

struct COMPAREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    HWND hwndItem = 0;
    UINT itemID1 = 0;
    LPARAM itemData1 = 0;
    UINT itemID2 = 0;
    LPARAM itemData2 = 0;
};

struct DELETEITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    HWND hwndItem = 0;
    LPARAM itemData = 0;
};

HWND GetDlgItem(HWND dialog, int id);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND dialog, int id, const char* text);
int GetDlgItemText(HWND dialog, int id, char* out, int size);
// The text read as a decimal number (a sign allowed when isSigned); *ok tells whether it was one.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned);
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks last..first's one button id and clears the others of the range.
BOOL CheckRadioButton(HWND dialog, int first, int last, int id);
