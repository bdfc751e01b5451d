// The Add Modules and Control Panel Properties dialogs over the working copies.
#include <string>

#include "agents/cpanel/cpanel.h"
#include "agents/cpanel/system.h"

namespace cpanel {
namespace {

constexpr int kList = 300, kToggle = 530, kAdd = 305, kRemove = 550, kAssign = 540, kIcon = 350, kPassword = 340,
              kTitle = 310, kHelpLine = 320;

bool g_newLayoutMode = false;
bool g_filling = false;  // the edits are being filled: their changes are no edits

uint32_t Count() { return ItemCount < uint32_t(kMaxItems) ? ItemCount : uint32_t(kMaxItems); }

// Runs f on the item's copy while it is locked; nothing when there is none.
template <class F>
void WithCopy(int item, F f) {
    const HGLOBAL h = FindWorkingCopy(item);
    if (ItemRecord* c = LockCopy(h)) f(*c);
    UnlockCopy(h);
}

int SelectedItem(HWND dialog) {
    const LRESULT row = SendDlgItemMessage(dialog, kList, LB_GETCURSEL, 0, 0);
    if (row == LB_ERR) return -1;
    const LRESULT data = SendDlgItemMessage(dialog, kList, LB_GETITEMDATA, WPARAM(row), 0);
    return data == LB_ERR ? -1 : int(data);
}

void SelectItem(HWND dialog, int item) {
    const LRESULT rows = SendDlgItemMessage(dialog, kList, LB_GETCOUNT, 0, 0);
    for (int row = 0; row < rows; ++row)
        if (SendDlgItemMessage(dialog, kList, LB_GETITEMDATA, WPARAM(row), 0) == item) {
            SendDlgItemMessage(dialog, kList, LB_SETCURSEL, WPARAM(row), 0);
            return;
        }
}

void Redraw(HWND dialog) { InvalidateRect(GetDlgItem(dialog, kList), nullptr, TRUE); }

void MeasureCell(HWND dialog, MEASUREITEMSTRUCT* m) {
    const HDC dc = GetDC(dialog);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    ReleaseDC(dialog, dc);
    m->itemHeight = UINT(tm.tmHeight + GetSystemMetrics(SM_CYICON) + 6);
}

void Triangle(HDC dc, int baseX, int pointX, int middle, int half) {
    // A filled triangle drawn as lines from its base to its point.
    for (int dy = -half; dy <= half; ++dy) {
        const int span = pointX - baseX;
        const int reach = baseX + span * (half - (dy < 0 ? -dy : dy)) / (half ? half : 1);
        MoveTo(dc, baseX, middle + dy);
        LineTo(dc, reach, middle + dy);
    }
}

void DrawCell(const DRAWITEMSTRUCT* d, bool marks) {
    if (!d) return;
    if (d->itemAction == ODA_FOCUS) {
        DrawFocusRect(d->hDC, &d->rcItem);
        return;
    }
    if (d->itemAction != ODA_DRAWENTIRE && d->itemAction != ODA_SELECT) return;
    const int item = int(d->itemData);
    const HGLOBAL h = FindWorkingCopy(item);
    ItemRecord* c = LockCopy(h);
    if (!c) {
        UnlockCopy(h);
        return;
    }
    const HDC dc = d->hDC;
    const bool selected = d->itemState & ODS_SELECTED;
    const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &d->rcItem, brush);
    DeleteObject(brush);
    SetBkColor(dc, back);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int width = d->rcItem.right - d->rcItem.left;
    const int iw = GetSystemMetrics(SM_CXICON), ih = GetSystemMetrics(SM_CYICON);
    if (c->Icon) DrawIcon(dc, d->rcItem.left + width / 2 - iw / 2, d->rcItem.top + 2, c->Icon);
    if (marks && c->MarkedForAdd) {
        const HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
        const HGDIOBJ old = SelectObject(dc, green);
        const int middle = (d->rcItem.top + d->rcItem.bottom) / 2, half = ih * 3 / 8;
        Triangle(dc, d->rcItem.left + iw / 4 + 2, d->rcItem.left + iw * 5 / 8 + 2, middle, half);
        Triangle(dc, d->rcItem.right - iw / 4 - 2, d->rcItem.right - iw * 5 / 8 - 2, middle, half);
        SelectObject(dc, old);
        DeleteObject(green);
    }
    RECT text = d->rcItem;
    text.top += ih + 4;
    DrawText(dc, c->ItemName, -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    if (d->itemState & ODS_FOCUS) DrawFocusRect(dc, &d->rcItem);
    UnlockCopy(h);
}

void SetFirstCurrent() {
    for (uint32_t i = 0; i < Count(); ++i)
        if (ItemTable[i].InLayout) {
            ItemTable[i].Current = 1;
            return;
        }
}

void ShowTexts(HWND dialog, int item) {
    g_filling = true;
    std::string title, info;
    WithCopy(item, [&](ItemRecord& c) {
        title = c.ItemName;
        info = c.ItemInfo;
    });
    SetDlgItemText(dialog, kTitle, title.c_str());
    SetDlgItemText(dialog, kHelpLine, info.c_str());
    g_filling = false;
}

void FillLayoutList(HWND dialog) {
    SendDlgItemMessage(dialog, kList, LB_RESETCONTENT, 0, 0);
    for (uint32_t i = 0; i < Count(); ++i) {
        const HGLOBAL h = CopyHandles[i];
        ItemRecord* c = LockCopy(h);
        const bool in = c && c->InLayout;
        UnlockCopy(h);
        if (in) SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, LPARAM(i));
    }
}

void SelectFirstRow(HWND dialog) {
    if (SendDlgItemMessage(dialog, kList, LB_GETCOUNT, 0, 0) > 0) {
        SendDlgItemMessage(dialog, kList, LB_SETCURSEL, 0, 0);
        ShowTexts(dialog, SelectedItem(dialog));
    } else {
        ShowTexts(dialog, -1);
    }
}

}  // namespace

BOOL NEWDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            Center(dialog);
            g_newLayoutMode = LOWORD(DWORD(lParam)) == 1;
            for (uint32_t i = 0; i < Count(); ++i) ItemTable[i].Current = 0;
            if (g_newLayoutMode) {
                ClearWorkingCopies();
                MakeWorkingCopies();
            }
            for (uint32_t i = 0; i < Count(); ++i) {
                WithCopy(int(i), [](ItemRecord& c) {
                    if (c.InLayout == 1) {
                        c.MarkedForAdd = 1;
                        c.InLayout = 0;
                        c.Shown = 0;
                    }
                });
                SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, LPARAM(i));
            }
            SelectItem(dialog, HIWORD(DWORD(lParam)));
            return TRUE;
        }
        case WM_MEASUREITEM: MeasureCell(dialog, PointerParam<MEASUREITEMSTRUCT>(lParam)); return TRUE;
        case WM_DRAWITEM: DrawCell(PointerParam<DRAWITEMSTRUCT>(lParam), true); return TRUE;
        case WM_COMPAREITEM: {
            auto* c = PointerParam<COMPAREITEMSTRUCT>(lParam);
            return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
        }
        case WM_COMMAND: {
            const bool dblclk = wParam == kList && HIWORD(DWORD(lParam)) == LBN_DBLCLK;
            if (wParam == kToggle || dblclk) {
                // The list holds one selection: the selected row is toggled.
                const int item = SelectedItem(dialog);
                if (item >= 0) {
                    const HGLOBAL h = FindWorkingCopy(item);
                    bool marked = false;
                    WithCopy(item, [&](ItemRecord& c) { marked = c.MarkedForAdd; });
                    if (marked) ResetCopyToApplet(h, item);
                    else WithCopy(item, [](ItemRecord& c) { c.MarkedForAdd = 1; });
                }
                Redraw(dialog);
                return TRUE;
            }
            if (wParam == IDOK) {
                const LRESULT rows = SendDlgItemMessage(dialog, kList, LB_GETCOUNT, 0, 0);
                if (rows <= 0) return TRUE;
                for (int row = 0; row < rows; ++row) {
                    const int item = int(SendDlgItemMessage(dialog, kList, LB_GETITEMDATA, WPARAM(row), 0));
                    if (item < 0 || item >= kMaxItems) continue;
                    bool marked = false;
                    WithCopy(item, [&](ItemRecord& c) { marked = c.MarkedForAdd == 1; });
                    ItemRecord& t = ItemTable[item];
                    if (marked) {
                        if (g_newLayoutMode) {
                            t.MarkedForAdd = 0;
                            t.InLayout = 1;
                            t.Shown = 1;
                            t.Saved = 0;
                        } else {
                            WithCopy(item, [](ItemRecord& c) {
                                c.MarkedForAdd = 0;
                                c.InLayout = 1;
                                c.Shown = 1;
                                c.Changed = 1;
                            });
                        }
                    } else if (g_newLayoutMode) {
                        t.MarkedForAdd = t.InLayout = t.Shown = t.Saved = 0;
                    }
                }
                if (g_newLayoutMode) {
                    SetFirstCurrent();
                    FreeWorkingCopies();
                }
                EndDialog(dialog, 1);
                return TRUE;
            }
            if (wParam == IDCANCEL) {
                if (g_newLayoutMode) {
                    SetFirstCurrent();
                    FreeWorkingCopies();
                }
                EndDialog(dialog, 0);
                return TRUE;
            }
            break;
        }
    }
    return FALSE;
}

BOOL PROPERTIESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            Center(dialog);
            for (uint32_t i = 0; i < Count(); ++i) ItemTable[i].Current = 0;
            SendDlgItemMessage(dialog, kTitle, EM_LIMITTEXT, 31, 0);
            SendDlgItemMessage(dialog, kHelpLine, EM_LIMITTEXT, 63, 0);
            ClearWorkingCopies();
            MakeWorkingCopies();
            FillLayoutList(dialog);
            const int start = HIWORD(DWORD(lParam));
            if (FindWorkingCopy(start)) {
                ShowTexts(dialog, start);
                SelectItem(dialog, start);
            }
            return TRUE;
        }
        case WM_MEASUREITEM: MeasureCell(dialog, PointerParam<MEASUREITEMSTRUCT>(lParam)); return TRUE;
        case WM_DRAWITEM: DrawCell(PointerParam<DRAWITEMSTRUCT>(lParam), false); return TRUE;
        case WM_COMPAREITEM: {
            auto* c = PointerParam<COMPAREITEMSTRUCT>(lParam);
            return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
        }
        case WM_COMMAND: {
            const WORD code = HIWORD(DWORD(lParam));
            const int selected = SelectedItem(dialog);
            if (wParam == kList && code == LBN_SELCHANGE) {
                ShowTexts(dialog, selected);
                return TRUE;
            }
            if ((wParam == kTitle || wParam == kHelpLine) && code == EN_CHANGE) {
                if (g_filling || selected < 0) return TRUE;
                char text[64] = {};
                GetDlgItemText(dialog, int(wParam), text, wParam == kTitle ? 32 : 64);
                WithCopy(selected, [&](ItemRecord& c) {
                    if (wParam == kTitle) SetField(c.ItemName, text);
                    else SetField(c.ItemInfo, text);
                    c.Changed = 1;
                });
                Redraw(dialog);
                return TRUE;
            }
            if ((wParam == kTitle || wParam == kHelpLine) && code == EN_KILLFOCUS) {
                Redraw(dialog);
                return TRUE;
            }
            switch (wParam) {
                case kAdd: {
                    for (uint32_t i = 0; i < Count(); ++i) {
                        ItemRecord* c = LockCopy(CopyHandles[i]);
                        if (c && c->InLayout) {
                            c->MarkedForAdd = 1;
                            c->InLayout = 0;
                            c->Shown = 0;
                        }
                        UnlockCopy(CopyHandles[i]);
                    }
                    const int result = DialogBoxParam(ProgramInstanceHandle, "AddControlPanels", dialog, NEWDLGPROC,
                                                      MAKELPARAM(0, WORD(selected < 0 ? 0 : selected)));
                    if (result == 1) {
                        for (uint32_t i = 0; i < Count(); ++i) {
                            ItemRecord* c = LockCopy(CopyHandles[i]);
                            if (c && c->MarkedForAdd) {
                                c->MarkedForAdd = 0;
                                c->InLayout = 1;
                                c->Shown = 1;
                            }
                            UnlockCopy(CopyHandles[i]);
                        }
                        FillLayoutList(dialog);
                        SelectFirstRow(dialog);
                    }
                    return TRUE;
                }
                case kRemove:
                    if (selected < 0) return TRUE;
                    ResetItemToApplet(selected);
                    ResetCopyToApplet(FindWorkingCopy(selected), selected);
                    FillLayoutList(dialog);
                    SelectFirstRow(dialog);
                    return TRUE;
                case kPassword:
                    if (selected >= 0)
                        DialogBoxParam(ProgramInstanceHandle, "Password", dialog, PASSWORDDLGPROC, LPARAM(selected));
                    return TRUE;
                case kIcon:
                    if (selected >= 0 &&
                        DialogBoxParam(ProgramInstanceHandle, "BrowseIcon", dialog, BROWSEDLGPROC, LPARAM(selected)) == 1) {
                        SelectItem(dialog, selected);
                        Redraw(dialog);
                    }
                    return TRUE;
                case kAssign:
                    if (selected >= 0) RunAssignmentBrowser(dialog, selected);
                    return TRUE;
                case IDOK:
                    if (selected >= 0)
                        WithCopy(selected, [](ItemRecord& c) {
                            c.Current = 1;
                            c.Changed = 1;
                        });
                    CommitChangedCopies();
                    FreeWorkingCopies();
                    EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL:
                    if (selected >= 0) ItemTable[selected].Current = 1;
                    FreeWorkingCopies();
                    EndDialog(dialog, 0);
                    return TRUE;
            }
            break;
        }
    }
    return FALSE;
}

}  // namespace cpanel
