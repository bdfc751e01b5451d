#include <algorithm>
// Each built-in control's messages and the notifications it gives its parent,
// with the person's input coming from the scripted desktop.
#include <cstring>

#include "platform/win/testing.h"

namespace {

// What the controls told their parent.
std::vector<std::string>& Told() {
    static std::vector<std::string> t;
    return t;
}

// How the parent answers the owner-draw questions.
int g_itemHeight = 20;
int g_itemWidth = 0;  // 0: the width is left as the list gives it

LRESULT ParentProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
    auto n = [](auto v) { return std::to_string(v); };
    switch (m) {
        case WM_COMMAND: Told().push_back("cmd " + n(wp) + " " + n(HIWORD(DWORD(lp)))); return 0;
        case WM_VSCROLL:
        case WM_HSCROLL: Told().push_back(std::string(m == WM_VSCROLL ? "vscroll " : "hscroll ") + n(wp)); return 0;
        case WM_MEASUREITEM: {
            auto* mis = PointerParam<MEASUREITEMSTRUCT>(lp);
            Told().push_back("measure " + n(mis->CtlType) + " " + n(mis->CtlID) + " " + n(int(mis->itemID)));
            mis->itemHeight = UINT(g_itemHeight);
            if (g_itemWidth) mis->itemWidth = UINT(g_itemWidth);
            return TRUE;
        }
        case WM_DRAWITEM: {
            auto* dis = PointerParam<DRAWITEMSTRUCT>(lp);
            Told().push_back("draw " + n(dis->CtlType) + " " + n(dis->CtlID) + " " + n(int(dis->itemID)) + " a" +
                             n(dis->itemAction) + " s" + n(dis->itemState) + " y" + n(dis->rcItem.top) + " d" +
                             n(dis->itemData));
            return TRUE;
        }
        case WM_DELETEITEM: {
            auto* dis = PointerParam<DELETEITEMSTRUCT>(lp);
            Told().push_back("delete " + n(dis->CtlID) + " " + n(dis->itemID) + " d" + n(dis->itemData));
            return TRUE;
        }
        case WM_COMPAREITEM: {
            auto* cis = PointerParam<COMPAREITEMSTRUCT>(lp);
            return cis->itemData1 < cis->itemData2 ? -1 : cis->itemData1 > cis->itemData2 ? 1 : 0;
        }
        case WM_VKEYTOITEM:
            Told().push_back("vkey " + n(wp) + " " + n(HIWORD(DWORD(lp))));
            return wp == 'X' ? -2 : wp == 'J' ? 2 : -1;
        default: return DefWindowProc(hwnd, m, wp, lp);
    }
}

class WinControls : public wintest::Model {
protected:
    void SetUp() override {
        Model::SetUp();
        Told().clear();
        g_itemHeight = 20;
        g_itemWidth = 0;
        WNDCLASS wc;
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = Instance();
        wc.lpszClassName = "Parent";
        ASSERT_NE(RegisterClass(&wc), 0);
        parent = CreateWindow("Parent", "Form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, 0, 0, Instance(), nullptr);
        ASSERT_NE(parent, 0);
    }
    HWND Control(const char* cls, DWORD style, int id, const char* text = "", int h = 20) {
        return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10 + 25 * (id % 8), 120, h, parent, HMENU(id),
                            Instance(), nullptr);
    }
    // Runs the script, then the loop ends.
    void Run(std::initializer_list<const char*> steps) {
        for (const char* s : steps) desktop.Add(s);
        Loop();
    }
    HWND parent = 0;
};

TEST_F(WinControls, PushButtonClickedByIdAndNotWhileDisabled) {
    HWND ok = Control("BUTTON", BS_PUSHBUTTON, 1, "OK");
    HWND off = Control("BUTTON", BS_PUSHBUTTON | WS_DISABLED, 2, "Off");
    Run({"click 1", "click 2", "click 9"});
    EXPECT_EQ(Told(), (std::vector<std::string>{"cmd 1 0"}));
    EXPECT_EQ(desktop.LogLines("!"),
              (std::vector<std::string>{"! click 2: control hidden or disabled", "! click 9: no such control"}));
    EXPECT_EQ(GetFocus(), ok) << "a clicked button takes the focus";
    EXPECT_EQ(SendMessage(ok, BM_GETCHECK, 0, 0), 0);
    SendMessage(ok, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessage(ok, BM_GETCHECK, 0, 0), 0) << "a push button has no check";
    EXPECT_EQ(SendMessage(ok, BM_GETSTATE, 0, 0), BST_FOCUS);
    (void)off;
}

TEST_F(WinControls, CheckBoxesAndRadioButtonsCheckThemselves) {
    struct Case {
        DWORD style;
        std::vector<WPARAM> checks;  // after each of three clicks
    } cases[] = {
        {BS_AUTOCHECKBOX, {1, 0, 1}},
        {BS_AUTO3STATE, {1, 2, 0}},
        {BS_CHECKBOX, {0, 0, 0}},  // the program checks it, not the click
        {BS_AUTORADIOBUTTON, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        HWND b = Control("BUTTON", c.style, 3);
        for (WPARAM want : c.checks) {
            Told().clear();
            Run({"click 3"});
            EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), LRESULT(want));
            EXPECT_EQ(Told(), (std::vector<std::string>{"cmd 3 0"}));
        }
        DestroyWindow(b);
    }
}

TEST_F(WinControls, AnAutomaticRadioButtonClearsTheOthersOfItsGroupOnly) {
    HWND a = Control("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 1);
    HWND b = Control("BUTTON", BS_AUTORADIOBUTTON, 2);
    HWND c = Control("BUTTON", BS_AUTORADIOBUTTON, 3);
    HWND d = Control("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 4);  // the next group
    CheckRadioButton(parent, 1, 3, 1);
    SendMessage(d, BM_SETCHECK, BST_CHECKED, 0);
    Run({"click 3"});
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendMessage(d, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(IsDlgButtonChecked(parent, 3), 1u);
}

TEST_F(WinControls, SpaceClicksAndOwnerDrawnButtonsAskTheirParent) {
    HWND b = Control("BUTTON", BS_OWNERDRAW, 5);
    SetFocus(b);
    Settle();
    Told().clear();
    Run({"key SPACE"});
    ASSERT_GE(Told().size(), 3u);
    EXPECT_EQ(Told()[0], "draw 4 5 0 a2 s17 y0 d0") << "pushed with the focus";
    EXPECT_EQ(Told()[1], "draw 4 5 0 a2 s16 y0 d0");
    EXPECT_EQ(Told()[2], "cmd 5 0");
}

TEST_F(WinControls, EditTakesTypingWithinItsLimitAndTellsOfChanges) {
    HWND e = Control("EDIT", ES_UPPERCASE | WS_BORDER, 1);
    SendMessage(e, EM_LIMITTEXT, 5, 0);
    Told().clear();
    Run({"type 1 abcdefg"});
    char text[16];
    GetWindowText(e, text, sizeof text);
    EXPECT_STREQ(text, "ABCDE");
    std::vector<std::string> want{"cmd 1 256"};  // EN_SETFOCUS
    for (int i = 0; i < 5; ++i) {
        want.push_back("cmd 1 1024");  // EN_UPDATE
        want.push_back("cmd 1 768");   // EN_CHANGE
    }
    want.push_back("cmd 1 1281");  // EN_MAXTEXT for f
    want.push_back("cmd 1 1281");  // and for g
    EXPECT_EQ(Told(), want);
    EXPECT_EQ(SendMessage(e, EM_GETMODIFY, 0, 0), TRUE);
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(1, 3));
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), LRESULT(MAKELONG(1, 3)));
    SendMessage(e, EM_REPLACESEL, 0, TextParam("x"));
    GetWindowText(e, text, sizeof text);
    EXPECT_STREQ(text, "AXDE");
}

TEST_F(WinControls, EditKeysPasswordsAndReadOnly) {
    HWND e = Control("EDIT", ES_PASSWORD, 1);
    HWND r = Control("EDIT", ES_READONLY, 2, "fixed");
    SetWindowText(e, "ab");
    Run({"type 1 secret", "key BACK", "key HOME", "key DELETE", "type 2 xyz"});
    char text[16];
    GetWindowText(e, text, sizeof text);
    EXPECT_STREQ(text, "ecre") << "typing replaced the selected text; then back space and delete";
    UpdateWindow(e);
    EXPECT_EQ(win::TextsOf(e), (std::vector<std::string>{"****"}));
    GetWindowText(r, text, sizeof text);
    EXPECT_STREQ(text, "fixed");
    EXPECT_EQ(desktop.LogLines("beep").size(), 3u) << "each refused character beeps";
}

TEST_F(WinControls, SetTextTellsOfTheChangeAndFocusIsTold) {
    HWND a = Control("EDIT", 0, 1);
    HWND b = Control("EDIT", 0, 2);
    SetFocus(a);
    Told().clear();
    SetWindowText(a, "new");
    SetFocus(b);
    EXPECT_EQ(Told(), (std::vector<std::string>{"cmd 1 1024", "cmd 1 768", "cmd 1 512", "cmd 2 256"}));
    EXPECT_EQ(SendMessage(a, EM_GETMODIFY, 0, 0), FALSE) << "a text set by the program is no change by the person";
}

TEST_F(WinControls, ListBoxKeepsItsItemsSortedAndFindsThem) {
    HWND l = Control("LISTBOX", LBS_SORT | LBS_NOTIFY, 1, "", 100);
    for (const char* s : {"pear", "Apple", "banana", "apple"}) SendMessage(l, LB_ADDSTRING, 0, TextParam(s));
    EXPECT_EQ(SendMessage(l, LB_INSERTSTRING, 1, TextParam("zzz")), 1) << "inserted where asked, sorted or not";
    struct Case {
        UINT message;
        WPARAM start;
        const char* text;
        LRESULT want;
    } cases[] = {
        {LB_FINDSTRING, WPARAM(-1), "AP", 0},
        {LB_FINDSTRING, 0, "ap", 2},  // after the start, without regard to case
        {LB_FINDSTRING, 2, "ap", 0},  // wraps round
        {LB_FINDSTRINGEXACT, WPARAM(-1), "BANANA", 3},
        {LB_FINDSTRINGEXACT, WPARAM(-1), "ban", LB_ERR},
        {LB_FINDSTRING, WPARAM(-1), "kiwi", LB_ERR},
    };
    for (const auto& c : cases) EXPECT_EQ(SendMessage(l, c.message, c.start, TextParam(c.text)), c.want) << c.text;
    char text[16];
    std::vector<std::string> items;
    for (LRESULT i = 0; i < SendMessage(l, LB_GETCOUNT, 0, 0); ++i) {
        EXPECT_EQ(SendMessage(l, LB_GETTEXT, WPARAM(i), LPARAM(text)), SendMessage(l, LB_GETTEXTLEN, WPARAM(i), 0));
        items.push_back(text);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Apple", "zzz", "apple", "banana", "pear"}));
    EXPECT_EQ(SendMessage(l, LB_SETITEMDATA, 4, 0x12345678), LB_OKAY);
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 4, 0), 0x12345678);
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 5, 0), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_GETTEXT, 9, LPARAM(text)), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_SELECTSTRING, WPARAM(-1), TextParam("pe")), 4);
    EXPECT_EQ(SendMessage(l, LB_DELETESTRING, 1, 0), 4);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 3) << "the selection moved with its item";
    EXPECT_EQ(SendMessage(l, LB_SETCURSEL, WPARAM(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(WinControls, ListBoxesOfSeveralSelectionsToggleTheirItems) {
    for (DWORD style : {LBS_EXTENDEDSEL, LBS_MULTIPLESEL}) {
        SCOPED_TRACE(style);
        HWND l = Control("LISTBOX", style | LBS_SORT | LBS_NOTIFY, 3, "", 100);
        for (const char* s : {"c", "a", "b", "d"}) SendMessage(l, LB_ADDSTRING, 0, TextParam(s));
        EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), 0);
        EXPECT_EQ(SendMessage(l, LB_SETSEL, TRUE, MAKELPARAM(1, 0)), LB_OKAY);
        EXPECT_EQ(SendMessage(l, LB_SETSEL, TRUE, MAKELPARAM(3, 0)), LB_OKAY);
        EXPECT_EQ(SendMessage(l, LB_SETSEL, TRUE, MAKELPARAM(9, 0)), LB_ERR);
        int items[4] = {-1, -1, -1, -1};
        EXPECT_EQ(SendMessage(l, LB_GETSELITEMS, 4, LPARAM(items)), 2);
        EXPECT_EQ(items[0], 1);
        EXPECT_EQ(items[1], 3);
        EXPECT_EQ(SendMessage(l, LB_GETSELITEMS, 1, LPARAM(items)), 1) << "no more than asked for";
        EXPECT_EQ(SendMessage(l, LB_GETSEL, 3, 0), 1);
        EXPECT_EQ(SendMessage(l, LB_GETSEL, 0, 0), 0);
        Told().clear();
        RECT r;
        SendMessage(l, LB_GETITEMRECT, 1, LPARAM(&r));
        SendMessage(l, WM_LBUTTONDOWN, 0, MAKELPARAM(WORD(r.left + 2), WORD(r.top + 2)));
        EXPECT_EQ(SendMessage(l, LB_GETSEL, 1, 0), 0) << "a click toggles the item";
        SendMessage(l, WM_LBUTTONDOWN, 0, MAKELPARAM(WORD(r.left + 2), WORD(r.top + 2)));
        EXPECT_EQ(SendMessage(l, LB_GETSEL, 1, 0), 1);
        EXPECT_EQ(std::count(Told().begin(), Told().end(), "cmd 3 1"), 2) << "each click notified";
        EXPECT_EQ(SendMessage(l, LB_SETSEL, FALSE, MAKELPARAM(WORD(-1), 0)), LB_OKAY) << "-1: every item";
        EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), 0);
        SendMessage(l, LB_SETHORIZONTALEXTENT, 300, 0);
        EXPECT_EQ(SendMessage(l, LB_GETHORIZONTALEXTENT, 0, 0), 300);
        DestroyWindow(l);
    }
    HWND single = Control("LISTBOX", LBS_NOTIFY, 4, "", 100);
    EXPECT_EQ(SendMessage(single, LB_GETSELCOUNT, 0, 0), LB_ERR) << "a list of one selection";
    EXPECT_EQ(SendMessage(single, LB_SETSEL, TRUE, 0), LB_ERR);
}

TEST_F(WinControls, ListBoxSelectionByThePersonIsNotifiedOnlyWithNotify) {
    HWND quiet = Control("LISTBOX", 0, 1, "", 100);
    HWND l = Control("LISTBOX", LBS_NOTIFY, 2, "", 100);
    for (HWND h : {quiet, l})
        for (const char* s : {"a", "b", "c"}) SendMessage(h, LB_ADDSTRING, 0, TextParam(s));
    Run({"select 1 2", "select 2 1", "select 2 1", "dblclick 2 2", "key DOWN", "key UP", "select 2 7"});
    EXPECT_EQ(SendMessage(quiet, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Told(), (std::vector<std::string>{"cmd 2 4",                // LBN_SETFOCUS
                                                 "cmd 2 1",                // the first click
                                                 "cmd 2 1", "cmd 2 2",     // the double click selects, then tells
                                                 "cmd 2 1"}))              // the down key at the end goes nowhere; up
        << "a click on the selected item tells nothing";
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(desktop.LogLines("!"), (std::vector<std::string>{"! select 2 7: no such item"}));
}

TEST_F(WinControls, OwnerDrawnListsAreMeasuredDrawnComparedAndDeletedByTheParent) {
    g_itemHeight = 18;
    HWND fixed = Control("LISTBOX", LBS_OWNERDRAWFIXED | LBS_SORT | LBS_NOTIFY, 1, "", 60);
    EXPECT_EQ(Told(), (std::vector<std::string>{"measure 2 1 0"})) << "a fixed height is asked once";
    EXPECT_EQ(SendMessage(fixed, LB_GETITEMHEIGHT, 0, 0), 18);
    for (LPARAM d : {30, 10, 20, 40}) SendMessage(fixed, LB_ADDSTRING, 0, d);  // no strings: sorted by the parent
    EXPECT_EQ(SendMessage(fixed, LB_GETITEMDATA, 0, 0), 10);
    EXPECT_EQ(SendMessage(fixed, LB_GETITEMDATA, 3, 0), 40);
    EXPECT_EQ(SendMessage(fixed, LB_FINDSTRING, WPARAM(-1), 20), 1) << "found by its data";
    SendMessage(fixed, LB_SETCURSEL, 1, 0);
    Told().clear();
    UpdateWindow(fixed);
    // 60 pixels show items 0 to 3 (the last in part).
    EXPECT_EQ(Told(), (std::vector<std::string>{"draw 2 1 0 a1 s0 y0 d10", "draw 2 1 1 a1 s1 y18 d20",
                                                 "draw 2 1 2 a1 s0 y36 d30", "draw 2 1 3 a1 s0 y54 d40"}));
    Told().clear();
    SendMessage(fixed, LB_DELETESTRING, 0, 0);
    SendMessage(fixed, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(Told(), (std::vector<std::string>{"delete 1 0 d10", "delete 1 0 d20", "delete 1 1 d30", "delete 1 2 d40"}));

    Told().clear();
    HWND variable = Control("LISTBOX", LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, 2, "", 60);
    g_itemHeight = 7;
    SendMessage(variable, LB_ADDSTRING, 0, TextParam("a"));
    g_itemHeight = 9;
    SendMessage(variable, LB_ADDSTRING, 0, TextParam("b"));
    EXPECT_EQ(Told(), (std::vector<std::string>{"measure 2 2 0", "measure 2 2 1"}));
    EXPECT_EQ(SendMessage(variable, LB_GETITEMHEIGHT, 1, 0), 9);
    RECT r;
    SendMessage(variable, LB_GETITEMRECT, 1, LPARAM(&r));
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.bottom, 16);
    char text[4];
    EXPECT_EQ(SendMessage(variable, LB_GETTEXT, 1, LPARAM(text)), 1);
    EXPECT_STREQ(text, "b");
    Told().clear();
    DestroyWindow(variable);
    EXPECT_EQ(Told(), (std::vector<std::string>{"delete 2 0 d0", "delete 2 1 d0"})) << "items go with the list";
}

TEST_F(WinControls, ListBoxDrawsColumnsAtItsTabStops) {
    HWND l = Control("LISTBOX", LBS_USETABSTOPS, 1, "", 100);
    SendMessage(l, LB_ADDSTRING, 0, TextParam("a\tbb\tccc"));
    int stops[] = {20, 60};  // dialog units; a quarter of the system font's 8 pixels each
    SendMessage(l, LB_SETTABSTOPS, 2, LPARAM(stops));
    UpdateWindow(l);
    std::vector<std::pair<std::string, int>> cells;
    for (const auto& op : win::DrawingOf(l))
        if (op.kind == win::DrawOp::Kind::Text) cells.emplace_back(op.text, op.rect.left);
    EXPECT_EQ(cells, (std::vector<std::pair<std::string, int>>{{"a", 2}, {"bb", 42}, {"ccc", 122}}));
}

TEST_F(WinControls, ListBoxOfSeveralColumnsRunsDownThenAcrossAndScrollsByColumn) {
    // 60 pixels hold three items of the system font's 16; 120 hold three columns of 40.
    HWND l = Control("LISTBOX", LBS_MULTICOLUMN | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, 1, "", 60);
    SendMessage(l, LB_SETCOLUMNWIDTH, 40, 0);
    for (int i = 0; i < 10; ++i) SendMessage(l, LB_ADDSTRING, 0, TextParam(("item" + std::to_string(i)).c_str()));
    auto rect = [&](int i) {
        RECT r{};
        SendMessage(l, LB_GETITEMRECT, WPARAM(i), LPARAM(&r));
        return std::vector<int>{r.left, r.top, r.right, r.bottom};
    };
    EXPECT_EQ(rect(0), (std::vector<int>{0, 0, 40, 16}));
    EXPECT_EQ(rect(4), (std::vector<int>{40, 16, 80, 32}));
    EXPECT_EQ(rect(9), (std::vector<int>{120, 0, 160, 16})) << "the fourth column, out of view";
    UpdateWindow(l);
    std::vector<std::pair<std::string, int>> shown;
    for (const auto& op : win::DrawingOf(l))
        if (op.kind == win::DrawOp::Kind::Text) shown.emplace_back(op.text, op.rect.left);
    ASSERT_EQ(shown.size(), 9u) << "the columns in view";
    EXPECT_EQ(shown[3], (std::pair<std::string, int>{"item3", 42}));
    SendMessage(l, WM_LBUTTONDOWN, 0, MAKELPARAM(85, 20));
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 7) << "third column, second row";
    SendMessage(l, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 7) << "no item to the right";
    SendMessage(l, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 4);
    SendMessage(l, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 9);
    EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 3) << "scrolled a column to keep it in view";
    EXPECT_EQ(rect(9), (std::vector<int>{80, 0, 120, 16}));
    struct Step {
        WPARAM code;
        int top;
    } steps[] = {{SB_LINEUP, 0}, {SB_LINEUP, 0}, {SB_LINEDOWN, 3}, {SB_LINEDOWN, 3}, {SB_TOP, 0}, {SB_BOTTOM, 3}};
    for (const Step& st : steps) {
        SendMessage(l, WM_HSCROLL, st.code, 0);
        EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), st.top) << st.code;
    }

    // A horizontal bar shows the first column; an owner-drawn list takes its owner's item width.
    g_itemWidth = 30;
    HWND owned = Control("LISTBOX", LBS_MULTICOLUMN | LBS_OWNERDRAWFIXED | WS_HSCROLL, 2, "", 76);
    for (LPARAM d = 1; d <= 20; ++d) SendMessage(owned, LB_ADDSTRING, 0, d);
    RECT r{};
    SendMessage(owned, LB_GETITEMRECT, 3, LPARAM(&r));
    EXPECT_EQ(std::vector<int>({r.left, r.top, r.right}), (std::vector<int>{30, 0, 60})) << "three rows of 20 in 60";
    int lo = -1, hi = -1;
    GetScrollRange(owned, SB_HORZ, &lo, &hi);
    EXPECT_EQ(hi, 3) << "seven columns, four in view";
    SendMessage(owned, WM_HSCROLL, SB_THUMBPOSITION, 2);
    EXPECT_EQ(SendMessage(owned, LB_GETTOPINDEX, 0, 0), 6);
    EXPECT_EQ(GetScrollPos(owned, SB_HORZ), 2);
}

TEST_F(WinControls, ListBoxKeysGoToTheParentFirstWhenItWantsThem) {
    HWND l = Control("LISTBOX", LBS_WANTKEYBOARDINPUT | LBS_NOTIFY, 1, "", 100);
    for (const char* s : {"a", "b", "c"}) SendMessage(l, LB_ADDSTRING, 0, TextParam(s));
    SendMessage(l, LB_SETCURSEL, 0, 0);
    SetFocus(l);
    Told().clear();
    Run({"key x", "key j", "key DOWN"});
    EXPECT_EQ(Told(), (std::vector<std::string>{"vkey 88 0", "vkey 74 0", "cmd 1 1", "vkey 40 2"}));
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2) << "the down key went past the last item: it stays";
}

TEST_F(WinControls, DropDownListComboSelectsThroughItsList) {
    HWND c = Control("COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT, 1, "", 100);
    for (const char* s : {"two", "one", "three"}) SendMessage(c, CB_ADDSTRING, 0, TextParam(s));
    EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 3);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(c, kComboListId))) << "the list shows only while dropped";
    Told().clear();
    Run({"select 1 2"});
    EXPECT_EQ(Told(), (std::vector<std::string>{"cmd 1 7", "cmd 1 1", "cmd 1 8"}));  // drop, change, close
    char text[16];
    EXPECT_EQ(GetWindowText(c, text, sizeof text), 3);
    EXPECT_STREQ(text, "two");
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessage(c, CB_GETLBTEXT, 0, LPARAM(text)), 3);
    EXPECT_STREQ(text, "one");
    EXPECT_EQ(SendMessage(c, CB_SETCURSEL, 5, 0), CB_ERR);
    EXPECT_EQ(SendMessage(c, WM_SETTEXT, 0, TextParam("three")), TRUE);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessage(c, WM_SETTEXT, 0, TextParam("four")), CB_ERR);
    EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), FALSE);
}

TEST_F(WinControls, DropDownComboHasAnEditThatTellsThroughTheCombo) {
    HWND c = Control("COMBOBOX", CBS_DROPDOWN, 1, "", 100);
    for (const char* s : {"alpha", "beta"}) SendMessage(c, CB_ADDSTRING, 0, TextParam(s));
    SendMessage(c, CB_SETCURSEL, 1, 0);
    char text[16];
    GetWindowText(c, text, sizeof text);
    EXPECT_STREQ(text, "beta");
    Told().clear();
    Run({"type 1 g"});
    GetWindowText(c, text, sizeof text);
    EXPECT_STREQ(text, "g");
    EXPECT_EQ(Told(), (std::vector<std::string>{"cmd 1 3", "cmd 1 6", "cmd 1 5"}));  // focus, update, change
    EXPECT_EQ(SendMessage(c, CB_LIMITTEXT, 2, 0), TRUE);
}

TEST_F(WinControls, OwnerDrawnComboItemsAreTheCombosOwn) {
    g_itemHeight = 15;
    HWND c = Control("COMBOBOX", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 7, "", 100);
    EXPECT_EQ(Told(), (std::vector<std::string>{"measure 3 7 0"}));
    SendMessage(c, CB_ADDSTRING, 0, TextParam("x"));
    SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
    Told().clear();
    UpdateWindow(c);
    EXPECT_EQ(Told(), (std::vector<std::string>{"draw 3 7 0 a1 s0 y0 d0"}));
}

TEST_F(WinControls, StaticsDrawTheirTextIconOrRectangle) {
    HWND text = Control("STATIC", SS_LEFT, 1, "&Name:");
    HWND raw = Control("STATIC", SS_LEFT | SS_NOPREFIX, 2, "&Name:");
    HWND rect = Control("STATIC", SS_BLACKRECT, 3);
    for (HWND h : {text, raw, rect}) UpdateWindow(h);
    EXPECT_EQ(win::TextsOf(text), (std::vector<std::string>{"Name:"}));
    EXPECT_EQ(win::TextsOf(raw), (std::vector<std::string>{"&Name:"}));
    ASSERT_EQ(win::DrawingOf(rect).size(), 1u);
    EXPECT_EQ(win::DrawingOf(rect)[0].kind, win::DrawOp::Kind::Fill);
    EXPECT_EQ(win::DrawingOf(rect)[0].color, RGB(0, 0, 0));
    HWND icon = Control("STATIC", SS_ICON, 4, "");
    HICON i = CreateIcon(0, 32, 32, 1, 4, nullptr, nullptr);
    EXPECT_EQ(SendMessage(icon, STM_SETICON, i, 0), 0);
    UpdateWindow(icon);
    ASSERT_EQ(win::DrawingOf(icon).size(), 1u);
    EXPECT_EQ(win::DrawingOf(icon)[0].source, i);
    EXPECT_EQ(SendMessage(icon, STM_GETICON, 0, 0), i);
}

TEST_F(WinControls, ScrollBarTellsWhereItWasPressed) {
    HWND bar = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 16, 160, parent, HMENU(9),
                            Instance(), nullptr);
    SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 40, FALSE), 0);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10) << "kept within the range";
    SendMessage(bar, SBM_SETPOS, 0, FALSE);
    Run({"click 9"});
    EXPECT_EQ(Told(), (std::vector<std::string>{"vscroll " + std::to_string(SB_LINEUP), "vscroll " + std::to_string(SB_ENDSCROLL)}));
    Told().clear();
    SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 150));
    SendMessage(bar, WM_LBUTTONUP, 0, MAKELPARAM(1, 150));
    EXPECT_EQ(Told().front(), "vscroll " + std::to_string(SB_LINEDOWN));
}

TEST_F(WinControls, DialogItemHelpers) {
    HWND e = Control("EDIT", 0, 1);
    EXPECT_TRUE(SetDlgItemText(parent, 1, "  -42 "));
    BOOL ok = FALSE;
    EXPECT_EQ(int(GetDlgItemInt(parent, 1, &ok, TRUE)), -42);
    EXPECT_TRUE(ok);
    EXPECT_EQ(GetDlgItemInt(parent, 1, &ok, FALSE), 0u);
    EXPECT_FALSE(ok) << "no sign unless signed";
    SetDlgItemInt(parent, 1, 7, FALSE);
    char text[8];
    EXPECT_EQ(GetDlgItemText(parent, 1, text, sizeof text), 1);
    EXPECT_STREQ(text, "7");
    EXPECT_EQ(GetDlgItemText(parent, 99, text, sizeof text), 0);
    EXPECT_EQ(SendDlgItemMessage(parent, 1, WM_GETTEXTLENGTH, 0, 0), 1);
    (void)e;
}

}  // namespace
