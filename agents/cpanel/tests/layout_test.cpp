// Layout files: load and save rules, the fixtures of their edge cases, the
// menu setting, the text ring, passwords kept as hashes and the safe save.
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "agents/cpanel/tests/fixture.h"

namespace {

using namespace cpanel;
using namespace cpaneltest;

std::string Section(int n, const std::string& original, const std::string& extra = "",
                    const std::string& name = "") {
    return "[Item" + std::to_string(n) + "]\nItemName=" + (name.empty() ? original : name) +
           "\nIconPath=C:\\WIN\\SYSTEM\\\nIconFileName=TESTA.CPL\nIconNumber=1\nOriginalName=" + original + "\n" + extra;
}

class Layout : public Panel {
protected:
    void SetUp() override {
        Panel::SetUp();
        InstallApplet("TESTA.CPL");
        LoadInstalledApplet("TESTA.CPL");
        for (const char* n : {"Alpha", "Beta", "Gamma"}) AddItem(n);
    }
    bool HasBox(const std::string& caption) const {
        for (const auto& b : Boxes())
            if (b.find("\"" + caption + "\"") != std::string::npos) return true;
        return false;
    }
};

TEST_F(Layout, FixturesOfTheLoad) {
    struct Case {
        const char* what;
        std::string file;
        int result;
        std::vector<std::string> captions;  // the boxes, in order
        std::vector<int> inLayout;          // the items in the layout afterwards
    } cases[] = {
        {"a gap ends the file", Section(0, "Beta") + Section(2, "Gamma"), 0, {}, {1}},
        {"duplicate and case-only names go to one item", Section(0, "Alpha") + Section(1, "aLPHA", "", "Second"), 0, {},
         {0}},
        {"an unknown name fails", Section(0, "Alpha") + Section(1, "Delta"), 1,
         {"Unable to Load Layout", "Cannot Load File"}, {}},
        {"an empty original name fails", Section(0, "", "", "A"), 1, {"Unable to Load Layout", "Cannot Load File"}, {}},
        {"no [Item0] name is no layout", "[Item0]\nOriginalName=Alpha\n", 1, {"File Format Not Correct", "Cannot Load File"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop = win::ScriptedDesktop();
        for (int i = 0; i < 3; ++i) ItemTable[i].InLayout = ItemTable[i].Saved = 0;
        LayoutPath[0] = '\0';
        Write("LAYOUTS/CASE.OUT", c.file);
        EXPECT_EQ(LoadLayout(0, "C:\\LAYOUTS\\CASE.OUT"), c.result);
        std::vector<std::string> captions;
        for (const auto& b : Boxes()) captions.push_back(b.substr(5, b.find('"', 5) - 5));
        EXPECT_EQ(captions, c.captions);
        std::vector<int> in;
        for (int i = 0; i < 3; ++i)
            if (ItemTable[i].InLayout) in.push_back(i);
        EXPECT_EQ(in, c.inLayout);
        EXPECT_STREQ(LayoutPath, c.result == 0 ? "C:\\LAYOUTS\\CASE.OUT" : "");
    }
    EXPECT_STREQ(ItemTable[0].ItemName, "Second");  // the later section won
}

TEST_F(Layout, AMissingFileFailsAsOneWithoutSections) {
    EXPECT_EQ(LoadLayout(0, "C:\\LAYOUTS\\NONE.OUT"), 1);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_NE(Boxes()[1].find("A problem occurred during the loading of file C:\\LAYOUTS\\NONE.OUT."), std::string::npos);
    EXPECT_STREQ(LayoutPath, "");
}

TEST_F(Layout, AFailedLoadUndoesWhatItApplied) {
    Write("LAYOUTS/GOOD.OUT", Section(0, "Alpha"));
    ASSERT_EQ(LoadLayout(0, "C:\\LAYOUTS\\GOOD.OUT"), 0);
    const ItemRecord beta = ItemTable[1];
    Write("LAYOUTS/BAD.OUT", Section(0, "Beta", "", "Renamed") + Section(1, "Unknown"));
    EXPECT_EQ(LoadLayout(0, "C:\\LAYOUTS\\BAD.OUT"), 1);
    // The shared layout's path stays, and nothing half-loaded counts as saved.
    EXPECT_STREQ(LayoutPath, "C:\\LAYOUTS\\GOOD.OUT");
    EXPECT_STREQ(ItemTable[1].ItemName, beta.ItemName);
    EXPECT_EQ(ItemTable[1].InLayout, 0);
    EXPECT_EQ(ItemTable[1].Saved, 0);
    EXPECT_EQ(ItemTable[0].InLayout, 1);
    EXPECT_EQ(ItemTable[0].Saved, 1);
}

TEST_F(Layout, IconNumberOfFiveDigitsReadsItsFirstFour) {
    LibraryIconAnswer() = 0x5000;
    Write("LAYOUTS/N.OUT",
          "[Item0]\nItemName=A\nIconFolder=F\nIconName=I\nIconPath=C:\\\nIconFileName=X.QIL\nIconNumber=12345\n"
          "OriginalName=Alpha\n");
    ASSERT_EQ(LoadLayout(0, "C:\\LAYOUTS\\N.OUT"), 0);
    EXPECT_EQ(ItemTable[0].IconNumber, 1234);
    EXPECT_EQ(ItemTable[0].Icon, HICON(0x5000));
}

TEST_F(Layout, IconsOfTheLoad) {
    struct Case {
        const char* what;
        std::string keys;
        int result;
        std::string box;
    } cases[] = {
        {"an applet library found in the system directory", "IconPath=C:\\GONE\\\nIconFileName=TESTA.CPL\nAppletFileName=TESTA.CPL\n", 0, ""},
        {"no such icon in the library", "IconPath=C:\\WIN\\SYSTEM\\\nIconFileName=TESTA.CPL\nIconNumber=7\nAppletFileName=TESTA.CPL\n", 1,
         "Invalid Icon Loaded\" \"While attempting to load the icon for an application, an"},
        {"a file of no known kind", "IconPath=C:\\\nIconFileName=README.TXT\n", 1,
         "Invalid Icon Loaded\" \"While attempting to load the icon for an application, the"},
    };
    Write("README.TXT", "text");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop = win::ScriptedDesktop();
        Write("LAYOUTS/I.OUT", "[Item0]\nItemName=A\n" + c.keys + "OriginalName=Gamma\n");
        EXPECT_EQ(LoadLayout(0, "C:\\LAYOUTS\\I.OUT"), c.result);
        if (c.box.empty()) EXPECT_TRUE(Boxes().empty());
        else {
            ASSERT_FALSE(Boxes().empty());
            EXPECT_NE(Boxes()[0].find(c.box), std::string::npos) << Boxes()[0];
        }
    }
}

TEST_F(Layout, AnIconFileIsReadAsDataAndNeverLoaded) {
    // A shared object whose loading runs code, under names of every kind of icon file.
    InstallApplet("LOADRUN.CPL", ".");
    for (const char* name : {"EVIL.ICN", "EVIL.ICO", "EVIL.DLL", "EVIL.EXE"})
        std::filesystem::copy_file(Host("LOADRUN.CPL"), Host(name), std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(::mkfifo(Host("PIPE.ICO").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(Host("PIPE.CPL").c_str(), 0644), 0);
    for (const char* name : {"EVIL.ICN", "EVIL.ICO", "EVIL.DLL", "EVIL.EXE", "PIPE.ICO", "PIPE.CPL"}) {
        SCOPED_TRACE(name);
        desktop = win::ScriptedDesktop();
        ClearAppletLog();
        Write("LAYOUTS/I.OUT", std::string("[Item0]\nItemName=A\nIconPath=C:\\\nIconFileName=") + name +
                                   "\nOriginalName=Gamma\n");
        EXPECT_EQ(LoadLayout(0, "C:\\LAYOUTS\\I.OUT"), 1);
        ASSERT_FALSE(Boxes().empty());
        EXPECT_NE(Boxes()[0].find("Invalid Icon Loaded"), std::string::npos) << Boxes()[0];
        EXPECT_TRUE(AppletLog().empty()) << "the library's code ran: " << AppletLog().front();
    }
}

TEST_F(Layout, ALoadTakesTimeInProportionToItsSections) {
    std::string file;
    const char* names[] = {"Alpha", "Beta", "Gamma"};
    for (int n = 0; n < 3000; ++n)
        file += Section(n, names[n % 3], "ItemInfo=Help line " + std::to_string(n) + "\nHelpFile=HELP.HLP\n",
                        "Item " + std::to_string(n));
    Write("LAYOUTS/BIG.OUT", file);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LoadLayout(0, "C:\\LAYOUTS\\BIG.OUT"), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 20.0) << "3,000 sections";
    EXPECT_STREQ(ItemTable[0].ItemName, "Item 2997");  // the last section of each item wins
    EXPECT_STREQ(ItemTable[2].ItemInfo, "Help line 2999");
}

TEST_F(Layout, SaveRenumbersInTableOrderAndDropsStaleSections) {
    Write("LAYOUTS/L.OUT", Section(0, "Gamma", "AssignToUser=JOE\n") + Section(1, "Alpha", "HelpContext=-7\n") +
                               "[Item5]\nItemName=Stale\nOriginalName=Beta\n");
    ASSERT_EQ(LoadLayout(0, "C:\\LAYOUTS\\L.OUT"), 0);
    ASSERT_EQ(SaveLayout(0, "C:\\LAYOUTS\\L.OUT"), 0);
    const std::string saved = Read("LAYOUTS/L.OUT");
    EXPECT_LT(saved.find("OriginalName=Alpha"), saved.find("OriginalName=Gamma"));
    EXPECT_EQ(saved.find("Stale"), std::string::npos);
    EXPECT_EQ(saved.find("[Item2]"), std::string::npos);
    EXPECT_EQ(saved.find("Password"), std::string::npos);  // an empty password writes no key
    EXPECT_EQ(saved.find("AssignToGroup"), std::string::npos);
    EXPECT_NE(saved.find("HelpContext=-7"), std::string::npos);
    EXPECT_FALSE(LayoutUnsaved());
    ResetItems();
    for (const char* n : {"Alpha", "Beta", "Gamma"}) AddItem(n);
    ASSERT_EQ(LoadLayout(0, "C:\\LAYOUTS\\L.OUT"), 0);
    EXPECT_TRUE(ItemTable[0].InLayout && ItemTable[2].InLayout && !ItemTable[1].InLayout);
    EXPECT_STREQ(ItemTable[2].AssignToUser, "JOE");
    EXPECT_STREQ(ItemTable[0].AssignToUser, "");
    EXPECT_EQ(ItemTable[0].HelpContext, -7);
}

TEST_F(Layout, PasswordsAreKeptAsSaltedHashes) {
    // An older file holds the password in clear; it is accepted, and the next save writes a hash.
    Write("LAYOUTS/P.OUT", Section(0, "Alpha", "Password=Open Sesame\n"));
    ASSERT_EQ(LoadLayout(0, "C:\\LAYOUTS\\P.OUT"), 0);
    EXPECT_TRUE(PasswordMatches("OPEN SESAME", ItemTable[0].Password));
    EXPECT_TRUE(PasswordMatches("open sesame", ItemTable[0].Password));
    EXPECT_FALSE(PasswordMatches("open", ItemTable[0].Password));
    ASSERT_EQ(SaveLayout(0, "C:\\LAYOUTS\\P.OUT"), 0);
    const std::string saved = Read("LAYOUTS/P.OUT");
    EXPECT_EQ(saved.find("Sesame"), std::string::npos);
    EXPECT_EQ(saved.find("SESAME"), std::string::npos);
    EXPECT_NE(saved.find("Password=$5$"), std::string::npos);
    ResetItems();
    AddItem("Alpha");
    ASSERT_EQ(LoadLayout(0, "C:\\LAYOUTS\\P.OUT"), 0);
    EXPECT_TRUE(PasswordMatches("Open Sesame", ItemTable[0].Password));
    // Two hashes of one password differ by their salt.
    EXPECT_NE(PasswordHash("x"), PasswordHash("x"));
    for (const auto& line : desktop.Log()) EXPECT_EQ(line.find("esame"), std::string::npos) << line;
}

TEST_F(Layout, PasswordRules) {
    const std::string longer(60, 'k');
    struct Case {
        const char* set;
        const char* typed;
        bool match;
    } cases[] = {
        {"MixedCase", "MIXEDCASE", true},
        {"MixedCase", "mixedcase", true},
        {"MixedCase", "Mixed", false},
        {"", "", true},
        {"", "x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PasswordMatches(c.typed, PasswordHash(c.set).c_str()), c.match) << c.set << "/" << c.typed;
    // At most 48 characters count, on both sides.
    const std::string hash = PasswordHash(longer.c_str());
    EXPECT_TRUE(PasswordMatches(longer.substr(0, 48).c_str(), hash.c_str()));
    EXPECT_TRUE(PasswordMatches((longer.substr(0, 48) + "zzz").c_str(), hash.c_str()));
    EXPECT_FALSE(PasswordMatches(longer.substr(0, 47).c_str(), hash.c_str()));
    EXPECT_EQ(StoredPassword(""), "");
    EXPECT_EQ(StoredPassword(hash.c_str()), hash);
}

TEST_F(Layout, AFailedSaveKeepsTheOldFileAndTheLayoutUnsaved) {
    Write("LAYOUTS/S.OUT", Section(0, "Alpha"));
    ASSERT_EQ(LoadLayout(0, "C:\\LAYOUTS\\S.OUT"), 0);
    ItemTable[0].Saved = 0;
    SetField(ItemTable[0].ItemName, "Edited");
    const std::string before = Read("LAYOUTS/S.OUT");
    // The new file cannot be written beside the old one.
    ::mkdir(Host("LAYOUTS/S.OUT.$$$").c_str(), 0755);
    EXPECT_EQ(SaveLayout(0, "C:\\LAYOUTS\\S.OUT"), 1);
    EXPECT_EQ(Read("LAYOUTS/S.OUT"), before);
    EXPECT_TRUE(LayoutUnsaved());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Cannot Save Layout"), std::string::npos);
    // A directory that does not exist.
    EXPECT_EQ(SaveLayout(0, "C:\\NOWHERE\\S.OUT"), 1);
    EXPECT_TRUE(LayoutUnsaved());
    ::rmdir(Host("LAYOUTS/S.OUT.$$$").c_str());
    EXPECT_EQ(SaveLayout(0, "C:\\LAYOUTS\\S.OUT"), 0);
    EXPECT_NE(Read("LAYOUTS/S.OUT").find("ItemName=Edited"), std::string::npos);
    EXPECT_FALSE(LayoutUnsaved());
}

TEST_F(Layout, PathsThatDoNotFitAreRefused) {
    const std::string deep = "C:\\" + std::string(100, 'D') + "\\L.OUT";
    EXPECT_EQ(LoadLayout(0, deep.c_str()), 1);
    EXPECT_EQ(SaveLayout(0, deep.c_str()), 1);
    ASSERT_EQ(Boxes().size(), 2u);
    for (const auto& b : Boxes()) EXPECT_NE(b.find("Path Too Long"), std::string::npos);
    struct Case {
        std::string path;
        size_t pathSize, dirSize, nameSize;
        bool fits;
    } cases[] = {
        {std::string(96, 'a'), 97, 0, 0, true},
        {std::string(97, 'a'), 97, 0, 0, false},
        {"C:\\DIR\\ABCDEFGH.ICO", 0, 80, 13, true},
        {"C:\\DIR\\ABCDEFGHIJ.ICO", 0, 80, 13, false},
        {"C:\\" + std::string(80, 'd') + "\\A.ICO", 0, 80, 13, false},
        {"C:\\X\\VERYLONGNAME.OUT", 97, 0, 15, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PathFits(0, c.path, c.pathSize, c.dirSize, c.nameSize), c.fits) << c.path;
}

TEST_F(Layout, LayoutMenuSetting) {
    struct Case {
        const char* value;
        int want;
    } cases[] = {{nullptr, 1}, {"1", 1}, {"yes", 1}, {"ON", 1}, {"True", 1}, {"no", 0}, {"0", 0}, {"", 0}, {"Yess", 0}};
    for (const Case& c : cases) {
        Write("WIN/ZORP.INI", c.value ? std::string("[Layout]\nLayoutMenu=") + c.value + "\n" : "");
        EXPECT_EQ(ReadLayoutMenuSetting(), c.want) << (c.value ? c.value : "(none)");
    }
}

TEST_F(Layout, TheTextRingHoldsEightTexts) {
    const char* first = LoadText(3360);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "Untitled");
    const char* texts[7];
    for (auto& t : texts) t = LoadText(3250);
    EXPECT_STREQ(first, "Untitled");  // still valid after seven more
    const char* ninth = LoadText(3370);
    EXPECT_EQ(ninth, first);  // the ninth call takes the first slot again
    EXPECT_STREQ(first, "Velmo Control Panel");
    EXPECT_STREQ(LoadFilterText(2000), "Layout Files (*.out)");
    EXPECT_STREQ(LoadFilterText(2000) + 21, "*.out");
}

TEST_F(Layout, ABoxNeverGetsANullText) {
    FailTextRingForTests(true);
    EXPECT_EQ(LoadText(3360), nullptr);
    MessageBoxFromIds(ProgramInstanceHandle, 0, 3410, 3420, MB_OK);
    EXPECT_EQ(LoadLayout(0, "C:\\LAYOUTS\\NONE.OUT"), 1);
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_NE(Boxes()[0].find("box \"\" \"\""), std::string::npos);
    FailTextRingForTests(false);
}

}  // namespace
