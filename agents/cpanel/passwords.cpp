// Item passwords (the Set Password dialog and the prompt before an item runs)
// and the assignment browser's two callbacks.
#include <cstring>
#include <string>

#include "agents/cpanel/cpanel.h"
#include "agents/cpanel/system.h"

namespace cpanel {
namespace {

constexpr int kOldEdit = 470, kNewEdit = 480, kConfirmEdit = 490, kHelpButton = 500, kPromptEdit = 520;
constexpr size_t kEditSize = kPasswordChars + 1;

int g_passwordItem = -1;
int g_promptItem = -1;
bool g_passwordHelpUsed = false;
HBRUSH g_brush = 0;

void SelectAll(HWND dialog, int id) {
    SendDlgItemMessage(dialog, id, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

// Clears what a password edit held, so that no typed password outlives the dialog.
void Wipe(char* text, size_t size) { std::memset(text, 0, size); }

struct ListOfType {
    WORD type;
    size_t offset;
    UINT message;
};
const ListOfType kLists[] = {
    {1, offsetof(ItemRecord, AssignToContext), 3680},   {2, offsetof(ItemRecord, AssignToUser), 3600},
    {4, offsetof(ItemRecord, AssignToGroup), 3610},     {8, offsetof(ItemRecord, AssignToStation), 3620},
    {16, offsetof(ItemRecord, AssignToHardware), 3640}, {128, offsetof(ItemRecord, AssignToNetwork), 3630},
    {32, offsetof(ItemRecord, AssignToFile), 3650},     {64, offsetof(ItemRecord, AssignToDir), 3670},
};
char* ListOf(ItemRecord& r, const ListOfType& l) { return reinterpret_cast<char*>(&r) + l.offset; }

}  // namespace

HBRUSH DialogColours(HDC dc) {
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(192, 192, 192));
    return g_brush;
}

BOOL PASSWORDDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            Center(dialog);
            g_passwordItem = int(lParam);
            g_brush = CreateSolidBrush(RGB(192, 192, 192));
            SetFocus(GetDlgItem(dialog, 440));
            return FALSE;
        case WM_CTLCOLOR:
            if (HIWORD(DWORD(lParam)) == CTLCOLOR_EDIT) return FALSE;
            return BOOL(DialogColours(HDC(wParam)));
        case WM_COMMAND: {
            bool leave = false;
            if (wParam == IDOK) {
                char oldText[kEditSize], newText[kEditSize], confirm[kEditSize];
                GetDlgItemText(dialog, kOldEdit, oldText, int(sizeof oldText));
                GetDlgItemText(dialog, kNewEdit, newText, int(sizeof newText));
                GetDlgItemText(dialog, kConfirmEdit, confirm, int(sizeof confirm));
                const HGLOBAL copy = FindWorkingCopy(g_passwordItem);
                ItemRecord* c = LockCopy(copy);
                if (!c) {
                    leave = true;
                } else if (!PasswordMatches(oldText, c->Password)) {
                    MessageBoxFromIds(ProgramInstanceHandle, dialog, 3080, 3070, MB_OK | MB_ICONEXCLAMATION);
                    SelectAll(dialog, kNewEdit);
                    SetFocus(GetDlgItem(dialog, kOldEdit));
                } else if (!SameText(newText, confirm)) {
                    MessageBoxFromIds(ProgramInstanceHandle, dialog, 3060, 3070, MB_OK | MB_ICONEXCLAMATION);
                    SelectAll(dialog, kNewEdit);
                    SetFocus(GetDlgItem(dialog, kNewEdit));
                } else {
                    SetField(c->Password, PasswordHash(newText).c_str());
                    c->Changed = 1;
                    leave = true;
                }
                UnlockCopy(copy);
                Wipe(oldText, sizeof oldText);
                Wipe(newText, sizeof newText);
                Wipe(confirm, sizeof confirm);
            } else if (wParam == IDCANCEL) {
                leave = true;
            } else if (wParam == kHelpButton) {
                WinHelp(dialog, "control.hlp", HELP_CONTENTS, 0);
                g_passwordHelpUsed = true;
                return TRUE;
            }
            if (leave) {
                if (g_passwordHelpUsed) WinHelp(dialog, "control.hlp", HELP_QUIT, 0);
                g_passwordHelpUsed = false;
                if (g_brush) DeleteObject(g_brush);
                g_brush = 0;
                EndDialog(dialog, 1);
            }
            return TRUE;
        }
    }
    return FALSE;
}

BOOL GETPASSWORDDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            Center(dialog);
            g_promptItem = int(lParam);
            g_brush = CreateSolidBrush(RGB(192, 192, 192));
            SetFocus(GetDlgItem(dialog, kPromptEdit));
            return FALSE;
        case WM_CTLCOLOR:
            if (HIWORD(DWORD(lParam)) == CTLCOLOR_EDIT) return FALSE;
            return BOOL(DialogColours(HDC(wParam)));
        case WM_COMMAND:
            if (wParam == IDOK) {
                char typed[kEditSize];
                GetDlgItemText(dialog, kPromptEdit, typed, int(sizeof typed));
                const bool right = g_promptItem >= 0 && g_promptItem < kMaxItems &&
                                   PasswordMatches(typed, ItemTable[g_promptItem].Password);
                Wipe(typed, sizeof typed);
                if (!right) {
                    MessageBoxFromIds(ProgramInstanceHandle, dialog, 3090, 3070, MB_OK | MB_ICONEXCLAMATION);
                    SelectAll(dialog, kPromptEdit);
                    SetFocus(GetDlgItem(dialog, kPromptEdit));
                    return TRUE;
                }
                if (g_brush) DeleteObject(g_brush);
                g_brush = 0;
                EndDialog(dialog, 1);
                return TRUE;
            }
            if (wParam == IDCANCEL) {
                if (g_brush) DeleteObject(g_brush);
                g_brush = 0;
                EndDialog(dialog, 0);
                return TRUE;
            }
            break;
    }
    return FALSE;
}

BOOL PUTASSIGNDLGDATA(AssignEntrySink sink, DWORD itemData, DWORD browserData) {
    const HGLOBAL copy = FindWorkingCopy(int(LOWORD(itemData)));
    ItemRecord* c = LockCopy(copy);
    if (!c || !sink) {
        UnlockCopy(copy);
        return TRUE;
    }
    const ItemRecord record = *c;
    UnlockCopy(copy);
    ItemRecord r = record;
    for (const ListOfType& l : kLists) {
        const std::string list = ListOf(r, l);
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(',', start);
            if (end == std::string::npos) end = list.size();
            std::string piece = list.substr(start, end - start);
            start = end + 1;
            if (piece.empty()) continue;
            const WORD exclude = piece[0] == '!' ? 1 : 0;
            if (exclude) piece.erase(0, 1);
            sink(browserData, piece.c_str(), l.type, exclude);
        }
    }
    return TRUE;
}

BOOL GETASSIGNDLGDATA(AssignEntrySource source, DWORD itemData, DWORD browserData) {
    std::string lists[8];
    bool received[8] = {};
    if (source) {
        for (WORD n = 0;; ++n) {
            const char* text = nullptr;
            WORD type = 0, exclude = 0;
            if (!source(browserData, n, &text, &type, &exclude)) break;
            for (size_t k = 0; k < 8; ++k) {
                if (kLists[k].type != type) continue;
                std::string addition = lists[k].empty() ? "" : ",";
                if (exclude) addition += '!';
                addition += text ? text : "";
                if (lists[k].size() + addition.size() > kListSize - 1) {
                    const char* caption = LoadText(3690);
                    const char* textOf = LoadText(kLists[k].message);
                    MessageBox(0, textOf ? textOf : "", caption ? caption : "", MB_OK | MB_ICONSTOP);
                    return TRUE;
                }
                lists[k] += addition;
                received[k] = true;
            }
        }
    }
    const HGLOBAL copy = FindWorkingCopy(int(LOWORD(itemData)));
    ItemRecord* c = LockCopy(copy);
    if (!c) {
        UnlockCopy(copy);
        return TRUE;
    }
    for (size_t k = 0; k < 8; ++k) {
        std::string list = received[k] ? lists[k] : "";
        for (char& ch : list)
            if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        CopyField(ListOf(*c, kLists[k]), kListSize, list.c_str());
    }
    c->Shown = EvaluateItemLists(*c) ? 1 : 0;
    c->Changed = 1;
    UnlockCopy(copy);
    return TRUE;
}

}  // namespace cpanel
