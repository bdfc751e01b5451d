// The assignment browser's dialog and its module.
#include "platform/win/nivradll/nivradll.h"

#include <cstring>
#include <string>
#include <vector>

namespace nivradll {
namespace {

struct Entry {
    std::string text;
    WORD type = 0;
    WORD exclude = 0;
};

struct TypeName {
    WORD type;
    const char* name;
};
constexpr TypeName kTypes[] = {
    {kUser, "User"},         {kGroup, "Group"},     {kStation, "Station"}, {kHardware, "Hardware"},
    {kNetwork, "Network"},   {kContext, "Context"}, {kFile, "File"},       {kDir, "Dir"},
};

const char* NameOf(WORD type) {
    for (const TypeName& t : kTypes)
        if (t.type == type) return t.name;
    return "?";
}

struct Browser {
    std::vector<Entry> offered;
    std::vector<Entry> assigned;
    DWORD itemData = 0;
    PutData put = nullptr;
    GetData get = nullptr;
    const char* title = nullptr;
};

ObjectSource g_source = nullptr;
Browser* g_browser = nullptr;  // the open browser (one at a time: it is modal)
DWORD g_cookie = 0;            // the browser data the callbacks get: names the open browser

// The browser a callback's data names (32 bits: a number, not a pointer).
Browser* Named(DWORD data) { return g_browser && data == g_cookie ? g_browser : nullptr; }

std::string Row(const Entry& e) { return std::string(NameOf(e.type)) + ": " + (e.exclude ? "!" : "") + e.text; }

BOOL Sink(DWORD data, const char* text, WORD type, WORD exclude) {
    Browser* b = Named(data);
    if (b && text) b->assigned.push_back({text, type, WORD(exclude ? 1 : 0)});
    return TRUE;
}

BOOL Source(DWORD data, WORD number, const char** text, WORD* type, WORD* exclude) {
    Browser* b = Named(data);
    if (!b || number >= b->assigned.size()) return FALSE;
    const Entry& e = b->assigned[number];
    if (text) *text = e.text.c_str();
    if (type) *type = e.type;
    if (exclude) *exclude = e.exclude;
    return TRUE;
}

void Offer(const char* text, WORD type, void* data) {
    auto* b = static_cast<Browser*>(data);
    if (b && text && *text) b->offered.push_back({text, type, 0});
}

void FillAssigned(HWND dialog) {
    SendDlgItemMessage(dialog, kAssignedList, LB_RESETCONTENT, 0, 0);
    for (const Entry& e : g_browser->assigned)
        SendDlgItemMessage(dialog, kAssignedList, LB_ADDSTRING, 0, TextParam(Row(e).c_str()));
}

void Add(HWND dialog, WORD exclude) {
    Entry e;
    char typed[128] = {};
    GetDlgItemText(dialog, kEntryEdit, typed, int(sizeof typed));
    if (typed[0]) {
        const LRESULT t = SendDlgItemMessage(dialog, kTypeCombo, CB_GETCURSEL, 0, 0);
        e.text = typed;
        e.type = (t >= 0 && size_t(t) < std::size(kTypes)) ? kTypes[t].type : kUser;
        SetDlgItemText(dialog, kEntryEdit, "");
    } else {
        const LRESULT row = SendDlgItemMessage(dialog, kAvailableList, LB_GETCURSEL, 0, 0);
        if (row == LB_ERR || size_t(row) >= g_browser->offered.size()) return;
        e = g_browser->offered[size_t(row)];
    }
    e.exclude = exclude;
    for (Entry& have : g_browser->assigned)
        if (have.type == e.type && have.text == e.text) {
            have.exclude = exclude;
            FillAssigned(dialog);
            return;
        }
    g_browser->assigned.push_back(e);
    FillAssigned(dialog);
}

BOOL BrowserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            if (g_browser->title) SetWindowText(dialog, g_browser->title);
            for (const Entry& e : g_browser->offered)
                SendDlgItemMessage(dialog, kAvailableList, LB_ADDSTRING, 0, TextParam(Row(e).c_str()));
            for (const TypeName& t : kTypes) SendDlgItemMessage(dialog, kTypeCombo, CB_ADDSTRING, 0, TextParam(t.name));
            SendDlgItemMessage(dialog, kTypeCombo, CB_SETCURSEL, 0, 0);
            if (g_browser->put) g_browser->put(Sink, g_browser->itemData, g_cookie);
            FillAssigned(dialog);
            return TRUE;
        }
        case WM_COMMAND:
            switch (wParam) {
                case kInclude: Add(dialog, 0); return TRUE;
                case kExclude: Add(dialog, 1); return TRUE;
                case kRemove: {
                    const LRESULT row = SendDlgItemMessage(dialog, kAssignedList, LB_GETCURSEL, 0, 0);
                    if (row != LB_ERR && size_t(row) < g_browser->assigned.size()) {
                        g_browser->assigned.erase(g_browser->assigned.begin() + row);
                        FillAssigned(dialog);
                    }
                    return TRUE;
                }
                case IDOK:
                    if (g_browser->get) g_browser->get(Source, g_browser->itemData, g_cookie);
                    EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
            }
            break;
    }
    return FALSE;
}

const win::DialogTemplate kDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 300, 170, "Assignments", "MS Sans Serif", 8,
    nullptr,
    {
        {"STATIC", "&Available:", 101, SS_LEFT, 6, 4, 120, 10},
        {"LISTBOX", "", kAvailableList, WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS, 6, 16, 120, 100},
        {"EDIT", "", kEntryEdit, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_UPPERCASE, 6, 122, 70, 12},
        {"COMBOBOX", "", kTypeCombo, WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 80, 122, 46, 80},
        {"BUTTON", "&Include >", kInclude, WS_TABSTOP | BS_PUSHBUTTON, 132, 30, 40, 14},
        {"BUTTON", "&Exclude >", kExclude, WS_TABSTOP | BS_PUSHBUTTON, 132, 48, 40, 14},
        {"BUTTON", "< &Remove", kRemove, WS_TABSTOP | BS_PUSHBUTTON, 132, 66, 40, 14},
        {"STATIC", "A&ssigned:", 121, SS_LEFT, 178, 4, 116, 10},
        {"LISTBOX", "", kAssignedList, WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS, 178, 16, 116, 118},
        {"BUTTON", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 188, 148, 50, 14},
        {"BUTTON", "Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 244, 148, 50, 14},
    },
};

}  // namespace

int AssignBrowser(HWND owner, const char* title, int16_t, int16_t, int16_t, int16_t, int16_t, DWORD itemData,
                  PutData put, GetData get) {
    if (g_browser) return 0;
    Browser b;
    b.itemData = itemData;
    b.put = put;
    b.get = get;
    b.title = title;
    if (g_source) g_source(Offer, &b);
    g_browser = &b;
    ++g_cookie;
    const int result = DialogBoxIndirectParam(GetModuleHandle("NIVRADLL"), &kDialog, owner, BrowserProc, 0);
    g_browser = nullptr;
    return result == 1 ? 1 : 0;
}

void SetAssignObjectSource(ObjectSource source) { g_source = source; }

namespace {

template <class F>
FARPROC Proc(F f) {
    return reinterpret_cast<FARPROC>(f);
}

const win::ModuleDefinition kModule = {
    "NIVRADLL",
    {
        {"AssignBrowser", 21, Proc(&AssignBrowser)},
        {"SetAssignObjectSource", 22, Proc(&SetAssignObjectSource)},
    },
    nullptr,
};

const bool kRegistered = win::RegisterLibraryModule(&kModule);

}  // namespace
}  // namespace nivradll
