// The icon browser on the scripted desktop over an icon library and an
// applet library's icons, and the status line while the applets load.
#include <gtest/gtest.h>
#include <unistd.h>

#include "agents/cpanel/strings.h"
#include "agents/cpanel/tests/fixture.h"
#include "netlib/krtl/iconlib.h"

namespace {

using namespace cpanel;
using namespace cpaneltest;

class IconBrowser : public Panel {
protected:
    void SetUp() override {
        Panel::SetUp();
        ASSERT_TRUE(BindSystemLibrary());
        ::mkdir(Host("ICONS").c_str(), 0755);
        krtl::LibraryIcon saw, hammer, sun;
        saw.name = "Saw";
        hammer.name = "Hammer";
        sun.name = "Sun";
        const auto bytes = krtl::BuildIconLibrary({{"Tools", {hammer, saw}}, {"Weather", {sun}}});
        std::ofstream(Host("ICONS/SET.QIL"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        InstallApplet("TESTA.CPL");
        LoadInstalledApplet("TESTA.CPL");
        AddItem("Alpha");
        ClearWorkingCopies();
        ASSERT_EQ(MakeWorkingCopies(), 1);
    }
    ItemRecord Copy() {
        const HGLOBAL h = FindWorkingCopy(0);
        const ItemRecord r = *LockCopy(h);
        UnlockCopy(h);
        return r;
    }
    void SetCopy(const char* path, const char* file, const char* folder, const char* name, int number) {
        const HGLOBAL h = FindWorkingCopy(0);
        ItemRecord* c = LockCopy(h);
        SetField(c->IconPath, path);
        SetField(c->IconFileName, file);
        SetField(c->IconFolder, folder);
        SetField(c->IconName, name);
        c->IconNumber = int16_t(number);
        UnlockCopy(h);
    }
    int Browse() { return DialogBoxParam(ProgramInstanceHandle, "BrowseIcon", 0, BROWSEDLGPROC, 0); }
};

TEST_F(IconBrowser, WithoutAFileBrowseStartsInTheCurrentDirectory) {
    SetCopy("", "", "", "", -1);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(Host("ICONS").c_str()), 0);
    desktop.Add("click 400");
    desktop.Add("click 2");
    desktop.Add("click 2");
    EXPECT_EQ(Browse(), 0);
    ASSERT_EQ(::chdir(cwd), 0);
    const auto shown = desktop.LogLines("text #1088");
    ASSERT_FALSE(shown.empty()) << "the Open dialog shows its directory";
    EXPECT_EQ(shown.front(), "text #1088 \"C:\\ICONS\"");
}

// Notes the client size of each dialog it sees open beside the size that the
// program's dialog 1535 gives in that dialog's units.
class SizingDesktop : public win::ScriptedDesktop {
public:
    void DialogStarted(HWND dialog) override {
        ScriptedDesktop::DialogStarted(dialog);
        RECT client, wanted{0, 0, 0, 0};
        GetClientRect(dialog, &client);
        for (const auto& d : Resources().dialogs)
            if (win::SameResourceName(d.name, MAKEINTRESOURCE(1535))) wanted = {0, 0, d.dialog.cx, d.dialog.cy};
        MapDialogRect(dialog, &wanted);
        Note("size " + std::to_string(client.right) + "x" + std::to_string(client.bottom) + " of 1535 " +
             std::to_string(wanted.right) + "x" + std::to_string(wanted.bottom));
    }
};

TEST_F(IconBrowser, BrowseOpensTheProgramsOwnOpenDialog) {
    SetCopy("C:\\ICONS\\", "SET.QIL", "Tools", "Saw", -1);
    SizingDesktop sizing;
    for (const char* step : {"click 400", "click 2", "click 2"}) sizing.Add(step);
    win::SetDesktop(&sizing);
    const int ended = Browse();
    win::SetDesktop(&desktop);
    EXPECT_EQ(ended, 0);
    const auto dialogs = sizing.LogLines("dialog ");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1], "dialog \"Open Icon File\"");
    const auto sizes = sizing.LogLines("size ");
    ASSERT_EQ(sizes.size(), 2u);
    const std::string open = sizes[1];
    const size_t of = open.find(" of 1535 ");
    ASSERT_NE(of, std::string::npos);
    EXPECT_EQ(open.substr(5, of - 5), open.substr(of + 9)) << "the Open dialog is built from dialog 1535: " << open;
}

TEST_F(IconBrowser, OkAtOnceKeepsALibrarysFolderAndIcon) {
    SetCopy("C:\\ICONS\\", "SET.QIL", "Tools", "Saw", -1);
    desktop.Add("click 1");
    EXPECT_EQ(Browse(), 1);
    const ItemRecord c = Copy();
    EXPECT_STREQ(c.IconFolder, "Tools");
    EXPECT_STREQ(c.IconName, "Saw");
    EXPECT_EQ(c.IconNumber, -1);
    EXPECT_GT(c.Icon, 1);
    EXPECT_EQ(c.Changed, 1);
}

TEST_F(IconBrowser, OkAtOnceKeepsAnIconFilesNumber) {
    SetCopy("C:\\WIN\\SYSTEM\\", "TESTA.CPL", "", "", 1);
    desktop.Add("click 1");
    EXPECT_EQ(Browse(), 1);
    EXPECT_EQ(Copy().IconNumber, 1);
    EXPECT_STREQ(Copy().IconFolder, "");
}

TEST_F(IconBrowser, AnotherPathLoadsFirstAndASecondOkAccepts) {
    SetCopy("C:\\ICONS\\", "SET.QIL", "Tools", "Saw", -1);
    desktop.Add("type 430 C:\\WIN\\SYSTEM\\TESTA.CPL");
    desktop.Add("click 1");  // loads the file, stays
    desktop.Add("click 1");  // accepts: no row chosen, the library's folder is not kept
    EXPECT_EQ(Browse(), 1);
    const ItemRecord c = Copy();
    EXPECT_STREQ(c.IconPath, "C:\\WIN\\SYSTEM\\");
    EXPECT_STREQ(c.IconFileName, "TESTA.CPL");
    EXPECT_STREQ(c.IconFolder, "");
    EXPECT_EQ(c.IconNumber, 0);  // row 0 selected after the load
    EXPECT_EQ(desktop.LogLines("end dialog \"Browse Icon\"").size(), 1u);
}

TEST_F(IconBrowser, ChoosingInALibraryStoresMinusOne) {
    SetCopy("C:\\WIN\\SYSTEM\\", "TESTA.CPL", "", "", 1);
    desktop.Add("type 430 c:\\icons\\set.qil");
    desktop.Add("click 1");
    desktop.Add("select 410 1");  // Weather
    desktop.Add("select 420 0");  // Sun
    desktop.Add("click 1");
    EXPECT_EQ(Browse(), 1);
    const ItemRecord c = Copy();
    EXPECT_STREQ(c.IconFolder, "Weather");
    EXPECT_STREQ(c.IconName, "Sun");
    EXPECT_EQ(c.IconNumber, -1);
}

TEST_F(IconBrowser, CancelChangesNothing) {
    SetCopy("C:\\ICONS\\", "SET.QIL", "Tools", "Saw", -1);
    desktop.Add("select 410 1");
    desktop.Add("click 2");
    EXPECT_EQ(Browse(), 0);
    EXPECT_STREQ(Copy().IconFolder, "Tools");
    EXPECT_EQ(Copy().Changed, 0);
}

}  // namespace
