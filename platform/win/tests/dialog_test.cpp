// The dialog manager: templates in dialog units, modal dialogs driven by
// control id from the script, the dialog keys, modeless dialogs, the default
// dialog procedure and the message-filter hook.
#include "platform/win/testing.h"

namespace {

using win::DialogItem;
using win::DialogTemplate;

// The answers of the form below, as its dialog procedure read them at OK.
struct Form {
    std::string name;
    UINT remember = 0;
    int choice = -1;
    std::vector<std::string> commands;
    LPARAM initParam = 0;
    HWND focusAtInit = 0;
    bool initAnswer = true;
    bool ignoreCancel = false;
};
Form g_form;

const DialogTemplate& FormTemplate() {
    static const DialogTemplate t = {
        .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
        .x = 10, .y = 10, .cx = 200, .cy = 100,
        .caption = "Options",
        .fontFace = "MS Sans Serif",
        .fontPoints = 8,
        .items = {
            {"STATIC", "&Name:", -1, SS_LEFT, 4, 4, 40, 8},
            {"EDIT", "", 101, WS_BORDER | WS_TABSTOP, 50, 4, 100, 12},
            {"BUTTON", "&Remember", 102, BS_AUTOCHECKBOX | WS_TABSTOP, 50, 20, 80, 10},
            {"LISTBOX", "", 103, LBS_NOTIFY | WS_BORDER | WS_TABSTOP, 50, 34, 100, 40},
            {"BUTTON", "Hidden", 104, BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 160, 60, 30, 14},
            {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 160, 4, 36, 14},
            {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 160, 22, 36, 14},
        },
    };
    return t;
}

BOOL FormProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case WM_INITDIALOG:
            g_form.initParam = lp;
            g_form.focusAtInit = HWND(wp);
            for (const char* s : {"red", "green", "blue"}) SendDlgItemMessage(dlg, 103, LB_ADDSTRING, 0, TextParam(s));
            return g_form.initAnswer;
        case WM_COMMAND: {
            if (wp < 100) g_form.commands.push_back(std::to_string(wp) + "/" + std::to_string(HIWORD(DWORD(lp))));
            if (wp == IDOK) {
                char name[32];
                GetDlgItemText(dlg, 101, name, sizeof name);
                g_form.name = name;
                g_form.remember = IsDlgButtonChecked(dlg, 102);
                g_form.choice = int(SendDlgItemMessage(dlg, 103, LB_GETCURSEL, 0, 0));
                EndDialog(dlg, 7);
            } else if (wp == IDCANCEL && !g_form.ignoreCancel) {
                EndDialog(dlg, IDCANCEL);
            }
            return TRUE;
        }
        default: return FALSE;
    }
}

class WinDialogs : public wintest::Model {
protected:
    void SetUp() override {
        Model::SetUp();
        g_form = Form{};
        main = Make("Main");
        ShowWindow(main, SW_SHOW);
    }
    int Show(std::initializer_list<const char*> steps, LPARAM param = 0) {
        for (const char* s : steps) desktop.Add(s);
        return DialogBoxIndirectParam(Instance(), &FormTemplate(), main, FormProc, param);
    }
    HWND main = 0;
};

TEST_F(WinDialogs, AModalDialogDrivenByControlId) {
    EXPECT_EQ(Show({"type 101 Smith", "click 102", "select 103 2", "click 1"}, 55), 7);
    EXPECT_EQ(g_form.name, "Smith");
    EXPECT_EQ(g_form.remember, 1u);
    EXPECT_EQ(g_form.choice, 2);
    EXPECT_EQ(g_form.initParam, 55);
    EXPECT_EQ(g_form.commands.back(), "1/0");
    EXPECT_EQ(desktop.LogLines("dialog"), (std::vector<std::string>{"dialog \"Options\""}));
    EXPECT_EQ(desktop.LogLines("end dialog"), (std::vector<std::string>{"end dialog \"Options\" -> 7"}));
    EXPECT_TRUE(IsWindowEnabled(main)) << "the owner is enabled again";
    EXPECT_EQ(win::LiveWindows(), 1u) << "the dialog and its controls are gone";
}

TEST_F(WinDialogs, TheOwnerIsDisabledWhileTheDialogRuns) {
    static HWND owner = 0;
    static bool disabledInside = false;
    owner = main;
    desktop.Add("click 2");
    DialogBoxIndirectParam(Instance(), &FormTemplate(), main,
                           [](HWND dlg, UINT m, WPARAM wp, LPARAM) -> BOOL {
                               if (m == WM_INITDIALOG) disabledInside = !IsWindowEnabled(owner);
                               if (m == WM_COMMAND && wp == IDCANCEL) EndDialog(dlg, 0);
                               return m == WM_COMMAND;
                           },
                           0);
    EXPECT_TRUE(disabledInside);
    EXPECT_TRUE(IsWindowEnabled(main));
}

TEST_F(WinDialogs, DialogKeysChooseTheDefaultAndCancelAndMoveAlongTabStops) {
    struct Case {
        std::vector<const char*> steps;
        int result;
        std::string lastCommand;
    } cases[] = {
        {{"type 101 x", "key RETURN"}, 7, "1/0"},  // Enter in the edit chooses the default push button
        {{"key ESCAPE"}, IDCANCEL, "2/0"},
        // From the edit, Tab goes to the check box, the list, OK (the disabled
        // button is passed over) and Cancel; Enter on a push button chooses it.
        {{"key TAB", "key TAB", "key TAB", "key TAB", "key RETURN"}, IDCANCEL, "2/0"},
    };
    for (const auto& c : cases) {
        g_form = Form{};
        for (const char* s : c.steps) desktop.Add(s);
        EXPECT_EQ(DialogBoxIndirectParam(Instance(), &FormTemplate(), main, FormProc, 0), c.result);
        ASSERT_FALSE(g_form.commands.empty());
        EXPECT_EQ(g_form.commands.back(), c.lastCommand);
    }
}

TEST_F(WinDialogs, TabOrderSkipsDisabledControlsAndWraps) {
    HWND dlg = CreateDialogIndirectParam(Instance(), &FormTemplate(), main, FormProc, 0);
    ASSERT_NE(dlg, 0);
    std::vector<int> order;
    HWND c = GetDlgItem(dlg, 101);
    for (int i = 0; i < 6; ++i) {
        c = GetNextDlgTabItem(dlg, c, FALSE);
        order.push_back(GetDlgCtrlID(c));
    }
    EXPECT_EQ(order, (std::vector<int>{102, 103, IDOK, IDCANCEL, 101, 102}));
    EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(dlg, GetDlgItem(dlg, 101), TRUE)), IDCANCEL);
    DestroyWindow(dlg);
}

TEST_F(WinDialogs, InitDialogsAnswerDecidesTheFocus) {
    HWND dlg = CreateDialogIndirectParam(Instance(), &FormTemplate(), main, FormProc, 0);
    EXPECT_EQ(g_form.focusAtInit, GetDlgItem(dlg, 101)) << "wParam names the first control with a tab stop";
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 101));
    DestroyWindow(dlg);
    SetFocus(main);
    g_form.initAnswer = false;
    dlg = CreateDialogIndirectParam(Instance(), &FormTemplate(), main, FormProc, 0);
    EXPECT_EQ(GetFocus(), main);
    DestroyWindow(dlg);
}

TEST_F(WinDialogs, DialogUnitsFollowTheTemplatesFont) {
    HWND dlg = CreateDialogIndirectParam(Instance(), &FormTemplate(), main, FormProc, 0);
    RECT client;
    GetClientRect(dlg, &client);
    // MS Sans Serif 8 point: 11 pixels high, 6 wide; a dialog unit is a quarter and an eighth.
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 138);
    RECT edit;
    GetWindowRect(GetDlgItem(dlg, 101), &edit);
    POINT p{edit.left, edit.top};
    ScreenToClient(dlg, &p);
    EXPECT_EQ(p.x, 75);
    EXPECT_EQ(p.y, 6);
    EXPECT_EQ(edit.right - edit.left, 150);
    EXPECT_EQ(edit.bottom - edit.top, 17);
    RECT r{4, 8, 8, 16};
    MapDialogRect(dlg, &r);
    EXPECT_EQ(r.left, 6);
    EXPECT_EQ(r.top, 11);
    EXPECT_EQ(r.right, 12);
    EXPECT_EQ(r.bottom, 22);
    EXPECT_EQ(win::FontFace(HFONT(SendMessage(GetDlgItem(dlg, 101), WM_GETFONT, 0, 0))), "MS Sans Serif");
    DestroyWindow(dlg);
    EXPECT_EQ(win::LiveGdiObjects(), 0u) << "the dialog's font went with it";
}

TEST_F(WinDialogs, TheEndOfTheScriptCancelsADialogAndEndsOneThatStays) {
    EXPECT_EQ(Show({"type 101 x"}), IDCANCEL);
    EXPECT_EQ(desktop.LogLines("end of script"),
              (std::vector<std::string>{"end of script: cancel dialog \"Options\""}));
    g_form = Form{};
    g_form.ignoreCancel = true;
    EXPECT_EQ(Show({}), IDCANCEL);
    EXPECT_EQ(desktop.LogLines("end of script").back(), "end of script: end dialog \"Options\"");
}

TEST_F(WinDialogs, CloseChoosesCancelAndHandledMessagesAnswerTheirResult) {
    desktop.Add("close");
    EXPECT_EQ(Show({}), IDCANCEL);
    EXPECT_EQ(g_form.commands, (std::vector<std::string>{"2/0"}));

    HWND dlg = CreateDialogIndirectParam(Instance(), &FormTemplate(), main,
                                         [](HWND d, UINT m, WPARAM, LPARAM) -> BOOL {
                                             if (m != WM_USER + 100) return FALSE;
                                             SetWindowLong(d, DWL_MSGRESULT, 1234);
                                             return TRUE;
                                         },
                                         0);
    EXPECT_EQ(SendMessage(dlg, WM_USER + 100, 0, 0), 1234);
    SetWindowLong(dlg, DWL_USER, 99);
    EXPECT_EQ(GetWindowLong(dlg, DWL_USER), 99);
    EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), LRESULT(MAKELONG(IDOK, DC_HASDEFID)));
    SendMessage(dlg, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), LRESULT(MAKELONG(IDCANCEL, DC_HASDEFID)));
    DestroyWindow(dlg);
}

TEST_F(WinDialogs, AModelessDialogThroughTheProgramsLoop) {
    static HWND dialog = 0;
    dialog = CreateDialogIndirectParam(Instance(), &FormTemplate(), main,
                                       [](HWND d, UINT m, WPARAM wp, LPARAM) -> BOOL {
                                           if (m == WM_COMMAND && wp == IDOK) {
                                               DestroyWindow(d);
                                               PostQuitMessage(3);
                                           }
                                           return m == WM_COMMAND;
                                       },
                                       0);
    ShowWindow(dialog, SW_SHOW);
    desktop.Add("key RETURN");
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0))
        if (!IsWindow(dialog) || !IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    EXPECT_EQ(msg.wParam, 3);
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(WinDialogs, AMessageFilterHookSeesTheDialogsMessagesFirst) {
    static std::vector<UINT> seen;
    static HHOOK hook = 0;
    seen.clear();
    hook = SetWindowsHookEx(WH_MSGFILTER,
                            [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
                                auto* msg = PointerParam<MSG>(lp);
                                if (code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN) {
                                    seen.push_back(UINT(msg->wParam));
                                    if (msg->wParam == VK_F1) return TRUE;  // kept from the dialog
                                }
                                return CallNextHookEx(hook, code, wp, lp);
                            },
                            Instance(), GetCurrentTask());
    ASSERT_NE(hook, 0u);
    EXPECT_EQ(Show({"key F1", "key ESCAPE"}), IDCANCEL);
    EXPECT_EQ(seen, (std::vector<UINT>{UINT(VK_F1), UINT(VK_ESCAPE)}));
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
    EXPECT_FALSE(UnhookWindowsHookEx(hook));
}

TEST_F(WinDialogs, EndDialogDuringInitReturnsAtOnceAndAMissingClassFails) {
    EXPECT_EQ(DialogBoxIndirectParam(Instance(), &FormTemplate(), main,
                                     [](HWND d, UINT m, WPARAM, LPARAM) -> BOOL {
                                         if (m == WM_INITDIALOG) EndDialog(d, 42);
                                         return FALSE;
                                     },
                                     0),
              42);
    EXPECT_TRUE(desktop.LogLines("dialog").empty()) << "it was never shown";
    DialogTemplate broken = FormTemplate();
    broken.items.push_back({"NOSUCHCLASS", "", 9, 0, 0, 0, 1, 1});
    EXPECT_EQ(DialogBoxIndirectParam(Instance(), &broken, main, FormProc, 0), -1);
    EXPECT_EQ(DialogBox(Instance(), "NoSuchTemplate", main, FormProc), -1);
    EXPECT_EQ(win::LiveWindows(), 1u);
}

}  // namespace
