// Working copies, the Set Password dialog, the assignment callbacks, the icon
// browser's rules, and the cells' colours and titles.
#include <gtest/gtest.h>

#include "agents/cpanel/tests/fixture.h"

namespace {

using namespace cpanel;
using namespace cpaneltest;

class Dialogs : public Panel {
protected:
    void SetUp() override {
        Panel::SetUp();
        for (const char* n : {"Alpha", "Beta", "Gamma"}) AddItem(n);
        ItemTable[1].InLayout = ItemTable[1].Saved = 1;
        ClearWorkingCopies();
        ASSERT_EQ(MakeWorkingCopies(), 1);
    }
    template <class F>
    void OnCopy(int item, F f) {
        const HGLOBAL h = FindWorkingCopy(item);
        ASSERT_NE(h, 0);
        f(*LockCopy(h));
        UnlockCopy(h);
    }
};

TEST_F(Dialogs, CommitTakesChangesButNotCaseOnlyEdits) {
    OnCopy(1, [](ItemRecord& c) {
        SetField(c.ItemName, "BETA");  // letter case only: dropped
        SetField(c.ItemInfo, "A new help line");
        SetField(c.AssignToUser, "JOE");
        c.Changed = 1;
    });
    OnCopy(2, [](ItemRecord& c) { SetField(c.ItemName, "Not carried"); });  // not Changed
    CommitChangedCopies();
    EXPECT_STREQ(ItemTable[1].ItemName, "Beta");
    EXPECT_STREQ(ItemTable[1].ItemInfo, "A new help line");
    EXPECT_STREQ(ItemTable[1].AssignToUser, "JOE");
    EXPECT_EQ(ItemTable[1].Saved, 0);
    EXPECT_EQ(ItemTable[1].InLayout, 1);
    EXPECT_STREQ(ItemTable[2].ItemName, "Gamma");
    EXPECT_TRUE(LayoutUnsaved());
}

TEST_F(Dialogs, CopiesAreFoundByOriginalNameAndResetToTheApplet) {
    SetField(ItemTable[2].OriginalName, "gamma");
    EXPECT_NE(FindWorkingCopy(2), 0);
    OnCopy(1, [](ItemRecord& c) {
        SetField(c.ItemName, "Renamed");
        SetField(c.Password, "x");
        SetField(c.IconFolder, "F");
        c.IconNumber = 5;
        c.InLayout = 1;
    });
    ResetCopyToApplet(FindWorkingCopy(1), 1);
    OnCopy(1, [](ItemRecord& c) {
        EXPECT_STREQ(c.ItemName, "Beta");
        EXPECT_STREQ(c.Password, "");
        EXPECT_STREQ(c.IconFolder, "");
        EXPECT_EQ(c.IconNumber, 0);
        EXPECT_EQ(c.InLayout, 0);
    });
    ItemTable[1].Current = 1;
    ResetItemToApplet(1);
    EXPECT_EQ(ItemTable[1].InLayout, 0);
    EXPECT_EQ(ItemTable[1].Current, 1);
}

TEST_F(Dialogs, RemoveThenCancelStillRemoves) {
    FreeWorkingCopies();
    const size_t blocks = win::LiveGlobalBlocks();
    ItemTable[1].Current = 1;
    desktop.Add("select 300 0");
    desktop.Add("click 550");  // Remove
    desktop.Add("click 2");    // Cancel
    EXPECT_EQ(DialogBoxParam(ProgramInstanceHandle, "ControlProps", 0, PROPERTIESDLGPROC, MAKELPARAM(0, 1)), 0);
    EXPECT_EQ(ItemTable[1].InLayout, 0);
    EXPECT_EQ(win::LiveGlobalBlocks(), blocks);
}

TEST_F(Dialogs, PropertiesEditTheTitleAndCarryItAtOk) {
    FreeWorkingCopies();
    desktop.Add("select 300 0");
    desktop.Add("type 310 Beta Two");
    desktop.Add("click 1");
    EXPECT_EQ(DialogBoxParam(ProgramInstanceHandle, "ControlProps", 0, PROPERTIESDLGPROC, MAKELPARAM(0, 1)), 1);
    EXPECT_STREQ(ItemTable[1].ItemName, "Beta Two");
    EXPECT_EQ(ItemTable[1].Current, 1);
    EXPECT_EQ(ItemTable[1].Saved, 0);
}

TEST_F(Dialogs, AddModulesInNewLayoutMode) {
    FreeWorkingCopies();
    const size_t blocks = win::LiveGlobalBlocks();
    desktop.Add("select 300 1");
    desktop.Add("click 530");  // unmark Beta
    desktop.Add("select 300 2");
    desktop.Add("click 530");  // mark Gamma
    desktop.Add("click 1");
    EXPECT_EQ(DialogBoxParam(ProgramInstanceHandle, "AddControlPanels", 0, NEWDLGPROC, MAKELPARAM(1, 0)), 1);
    EXPECT_EQ(ItemTable[1].InLayout, 0);
    EXPECT_EQ(ItemTable[2].InLayout, 1);
    EXPECT_EQ(ItemTable[2].Current, 1);
    EXPECT_EQ(FindCurrentItem(), 2);
    EXPECT_EQ(win::LiveGlobalBlocks(), blocks);
}

TEST_F(Dialogs, SetPasswordFollowsTheOldPasswordRule) {
    struct Case {
        const char* stored;
        const char* old;
        const char* fresh;
        const char* confirm;
        const char* caption;  // of the box shown, "" none
        const char* after;    // what then matches
    } cases[] = {
        {"", "", "NewOne", "newone", "", "NEWONE"},
        {"", "x", "NewOne", "NewOne", "Passwords Do Not Match", ""},
        {"Old", "OLD", "Next", "Next", "", "next"},
        {"Old", "", "Next", "Next", "Passwords Do Not Match", "old"},
        {"Old", "old", "Next", "Other", "Passwords Do Not Match", "old"},
        {"Old", "old", "", "", "", ""},  // an empty new password removes it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + "/" + c.old + "/" + c.fresh);
        desktop = win::ScriptedDesktop();
        OnCopy(1, [&](ItemRecord& r) { SetField(r.Password, PasswordHash(c.stored).c_str()); });
        for (const auto& [id, text] : {std::pair{470, c.old}, std::pair{480, c.fresh}, std::pair{490, c.confirm}})
            if (*text) desktop.Add("type " + std::to_string(id) + " " + text);
        desktop.Add("click 1");
        if (*c.caption) {
            desktop.Add("box OK");
            desktop.Add("click 2");
        }
        EXPECT_EQ(DialogBoxParam(ProgramInstanceHandle, "Password", 0, PASSWORDDLGPROC, 1), 1);
        std::vector<std::string> boxes = Boxes();
        EXPECT_EQ(boxes.size(), *c.caption ? 1u : 0u);
        OnCopy(1, [&](ItemRecord& r) { EXPECT_TRUE(PasswordMatches(c.after, r.Password)); });
        // Nothing the program shows or draws holds a password (the script's own steps do).
        for (const auto& line : desktop.Log())
            if (line.compare(0, 2, "> ") != 0) {
                for (const char* secret : {"NewOne", "Next", "Other"}) EXPECT_EQ(line.find(secret), std::string::npos) << line;
            }
    }
}

// The browser's side of the callbacks: what PUTASSIGNDLGDATA reports, and the entries GETASSIGNDLGDATA is given.
std::vector<std::string>& Reported() {
    static std::vector<std::string> r;
    return r;
}
BOOL Sink(DWORD data, const char* text, WORD type, WORD exclude) {
    Reported().push_back(std::to_string(data) + " " + text + " " + std::to_string(type) + " " + std::to_string(exclude));
    return TRUE;
}
struct Delivered {
    std::string text;
    WORD type, exclude;
};
std::vector<Delivered>& Entries() {
    static std::vector<Delivered> e;
    return e;
}
BOOL Source(DWORD, WORD n, const char** text, WORD* type, WORD* exclude) {
    if (n >= Entries().size()) return FALSE;
    *text = Entries()[n].text.c_str();
    *type = Entries()[n].type;
    *exclude = Entries()[n].exclude;
    return TRUE;
}

TEST_F(Dialogs, AssignmentCallbacks) {
    OnCopy(1, [](ItemRecord& c) {
        SetField(c.AssignToStation, "ST1,,!ST2");
        SetField(c.AssignToUser, "JOE");
        SetField(c.AssignToContext, "O=ACME");
    });
    Reported().clear();
    EXPECT_EQ(PUTASSIGNDLGDATA(Sink, MAKELONG(1, 0x55), 77), TRUE);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"77 O=ACME 1 0", "77 JOE 2 0", "77 ST1 8 0", "77 ST2 8 1"}));

    Entries() = {{"bob", 2, 1}, {"staff", 4, 0}, {"ignored", 256, 0}};
    EXPECT_EQ(GETASSIGNDLGDATA(Source, 1, 0), TRUE);
    OnCopy(1, [](ItemRecord& c) {
        EXPECT_STREQ(c.AssignToUser, "!BOB");
        EXPECT_STREQ(c.AssignToGroup, "STAFF");
        for (const char* l : {c.AssignToStation, c.AssignToHardware, c.AssignToNetwork, c.AssignToContext, c.AssignToFile,
                              c.AssignToDir})
            EXPECT_STREQ(l, "");
        EXPECT_EQ(c.Changed, 1);
        EXPECT_EQ(c.Shown, 1);
    });

    // 63 characters fit; 64 show the type's message and leave every list as it was.
    Entries() = {{std::string(30, 'a'), 8, 0}, {std::string(32, 'b'), 8, 0}};
    EXPECT_EQ(GETASSIGNDLGDATA(Source, 1, 0), TRUE);
    OnCopy(1, [](ItemRecord& c) { EXPECT_EQ(std::string(c.AssignToStation).size(), 63u); });
    Entries() = {{"x", 2, 0}, {std::string(30, 'a'), 8, 0}, {std::string(33, 'b'), 8, 0}};
    EXPECT_EQ(GETASSIGNDLGDATA(Source, 1, 0), TRUE);
    OnCopy(1, [](ItemRecord& c) {
        EXPECT_EQ(std::string(c.AssignToStation).size(), 63u);
        EXPECT_STREQ(c.AssignToUser, "");
    });
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("\"Item field is too long.\" \"The maximum number of items has been exceeded in the Station"),
              std::string::npos);
}

TEST_F(Dialogs, IconChoices) {
    InstallApplet("TESTA.CPL");
    LibraryIconAnswer() = 0x6000;
    struct Case {
        const char* what;
        IconChoice choice;
        bool stored;
        const char* path;
        const char* file;
        const char* folder;
        int number;
    } cases[] = {
        {"an icon of a library", {"C:\\ICONS\\SET.QIL", false, "Tools", "Hammer", -1}, true, "C:\\ICONS\\", "SET.QIL",
         "Tools", -1},
        {"an icon file with a row", {"C:\\WIN\\SYSTEM\\TESTA.CPL", true, "", "", 1}, true, "C:\\WIN\\SYSTEM\\",
         "TESTA.CPL", "", 1},
        {"an icon file with no row keeps no folder", {"C:\\WIN\\SYSTEM\\TESTA.CPL", true, "Tools", "Hammer", -1}, true,
         "C:\\WIN\\SYSTEM\\", "TESTA.CPL", "", -1},
        {"a file name too long", {"C:\\ICONS\\VERYLONGNAME.ICO", true, "", "", 0}, false, "C:\\WIN\\SYSTEM\\",
         "TESTA.CPL", "Old", 3},
        {"a directory too long", {"C:\\" + std::string(80, 'd') + "\\A.ICO", true, "", "", 0}, false,
         "C:\\WIN\\SYSTEM\\", "TESTA.CPL", "Old", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRecord r;
        SetField(r.IconPath, "C:\\WIN\\SYSTEM\\");
        SetField(r.IconFileName, "TESTA.CPL");
        SetField(r.IconFolder, "Old");
        r.IconNumber = 3;
        EXPECT_EQ(StoreIconChoice(0, r, c.choice), c.stored);
        EXPECT_STREQ(r.IconPath, c.path);
        EXPECT_STREQ(r.IconFileName, c.file);
        EXPECT_STREQ(r.IconFolder, c.folder);
        EXPECT_EQ(r.IconNumber, c.number);
        if (c.stored) {
            EXPECT_EQ(r.Changed, 1);
        }
    }
}

TEST(Cells, ContrastTextColor) {
    struct Case {
        COLORREF background, want;
    } cases[] = {
        {RGB(192, 192, 192), RGB(0, 0, 0)},   {RGB(0, 0, 128), RGB(255, 255, 255)}, {RGB(0, 255, 255), RGB(0, 0, 0)},
        {RGB(255, 255, 0), RGB(0, 0, 0)},     {RGB(255, 0, 255), RGB(0, 0, 0)},     {RGB(128, 128, 128), RGB(0, 0, 0)},
        {RGB(127, 255, 255), RGB(255, 255, 255)}, {RGB(255, 255, 1), RGB(255, 255, 255)}, {RGB(0, 0, 0), RGB(255, 255, 255)},
    };
    for (const Case& c : cases) EXPECT_EQ(ContrastTextColor(c.background), c.want) << std::hex << c.background;
}

TEST(Cells, AcceleratorsStripped) {
    struct Case {
        const char* title;
        const char* want;
    } cases[] = {{"&Mouse", "Mouse"}, {"Date/&Time", "Date/Time"}, {"R&&D", "R&D"}, {"A&&&B", "A&B"}, {"", ""}, {"&", ""}};
    for (const Case& c : cases) EXPECT_EQ(StripAccelerators(c.title), c.want) << c.title;
}

}  // namespace
