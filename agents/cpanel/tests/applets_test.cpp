// Applet loading and hosting with logging libraries of the tests and the
// platform's MAIN.CPL.
#include <gtest/gtest.h>

#include "agents/cpanel/tests/fixture.h"

namespace {

using namespace cpanel;
using namespace cpaneltest;

class Applets : public Panel {
protected:
    void TearDown() override {
        ShutdownApplets(0);
        Panel::TearDown();
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> t;
        for (uint32_t i = 0; i < ItemCount; ++i) t.push_back(ItemTable[i].ItemName);
        return t;
    }
};

TEST_F(Applets, MainCplGivesTheTitleTablesIcons) {
    InstallApplet("MAIN.CPL");
    EXPECT_EQ(LoadApplets(0), 0);
    ASSERT_EQ(ItemCount, 10u);
    struct Case {
        const char* title;
        int icon;
    } cases[] = {{"&Color", 0}, {"&Fonts", 3},    {"P&orts", 5},         {"&Mouse", 7},      {"&Desktop", 2},
                 {"&Keyboard", 6}, {"&Printers", 4}, {"&International", 1}, {"Date/&Time", 8}, {"&Network", 9}};
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_STREQ(ItemTable[i].ItemName, cases[i].title);
        EXPECT_EQ(ItemTable[i].IconNumber, cases[i].icon) << cases[i].title;
        EXPECT_EQ(ItemTable[i].AppletIconNumber, cases[i].icon);
        EXPECT_STREQ(ItemTable[i].AppletPath, "C:\\WIN\\SYSTEM\\");
        EXPECT_STREQ(ItemTable[i].AppletFileName, "MAIN.CPL");
        EXPECT_NE(ItemTable[i].Icon, 0);
        EXPECT_EQ(ItemTable[i].AppletNumber, i);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Applets, WithoutMainCplNoLibraryLoads) {
    InstallApplet("TESTA.CPL");
    EXPECT_EQ(LoadApplets(0), 1);
    EXPECT_EQ(ItemCount, 0u);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("\"Error\" \"Error occurred while attempting to load C:\\WIN\\SYSTEM\\MAIN.CPL\""),
              std::string::npos);
    EXPECT_TRUE(AppletLog().empty());
}

TEST_F(Applets, WhatEachLibraryGives) {
    struct Case {
        const char* file;
        int result;
        std::vector<std::string> titles;
        std::vector<int> icons;
        std::vector<std::string> infos;
    } cases[] = {
        {"ZERO.CPL", 0, {}, {}, {}},
        {"OLDINQ.CPL", 0, {"OLDINQ old 0", "OLDINQ old 1"}, {0, 1}, {"Old help 0", "Old help 1"}},
        {"MOUSE.CPL", 0, {"&mouse", "MOUSE 1"}, {7, 1}, {"Help line of &mouse", "Help line of MOUSE 1"}},
        {"NOENTRY.CPL", 1, {}, {}, {}},
        {"NONE.CPL", 1, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ResetItems();
        if (std::string(c.file) != "NONE.CPL") InstallApplet(c.file);
        EXPECT_EQ(LoadAppletLibrary(0, (std::string("C:\\WIN\\SYSTEM\\") + c.file).c_str()), c.result);
        EXPECT_EQ(Titles(), c.titles);
        std::vector<int> icons;
        std::vector<std::string> infos;
        for (uint32_t i = 0; i < ItemCount; ++i) {
            icons.push_back(ItemTable[i].IconNumber);
            infos.push_back(ItemTable[i].ItemInfo);
            EXPECT_NE(ItemTable[i].Icon, 0);
        }
        EXPECT_EQ(icons, c.icons);
        EXPECT_EQ(infos, c.infos);
    }
}

TEST_F(Applets, StopAndExitOrder) {
    for (const char* f : {"TESTA.CPL", "TESTB.CPL", "ZERO.CPL"}) InstallApplet(f);
    for (const char* f : {"C:\\WIN\\SYSTEM\\TESTA.CPL", "C:\\WIN\\SYSTEM\\ZERO.CPL", "C:\\WIN\\SYSTEM\\TESTB.CPL"})
        ASSERT_EQ(LoadAppletLibrary(0, f), 0);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"TESTA 0", "TESTA 1", "TESTB 0", "TESTB 1"}));
    ClearAppletLog();
    ShutdownApplets(0);
    EXPECT_EQ(AppletLog(), (std::vector<std::string>{"TESTA STOP 0", "TESTA STOP 1", "TESTA EXIT 0", "TESTB STOP 0",
                                                     "TESTB STOP 1", "TESTB EXIT 0"}));
}

TEST_F(Applets, NeverMoreThanTwentyItems) {
    InstallApplet("MANY.CPL");
    InstallApplet("TESTA.CPL");
    ASSERT_EQ(LoadAppletLibrary(0, "C:\\WIN\\SYSTEM\\MANY.CPL"), 0);
    EXPECT_EQ(ItemCount, 20u);
    EXPECT_STREQ(ItemTable[19].ItemName, "MANY 19");
    ASSERT_EQ(LoadAppletLibrary(0, "C:\\WIN\\SYSTEM\\TESTA.CPL"), 0);
    EXPECT_EQ(ItemCount, 20u);
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(Applets, RunAsksForThePassword) {
    InstallApplet("TESTA.CPL");
    ASSERT_EQ(LoadAppletLibrary(0, "C:\\WIN\\SYSTEM\\TESTA.CPL"), 0);
    EXPECT_EQ(RunItem(0, 1), 43);  // no password: the applet's answer
    SetField(ItemTable[1].Password, PasswordHash("Secret").c_str());
    ClearAppletLog();
    desktop.Add("click 2");  // Cancel
    EXPECT_EQ(RunItem(0, 1), 0);
    EXPECT_TRUE(AppletLog().empty());
    desktop.Add("type 520 wrong");
    desktop.Add("click 1");
    desktop.Add("box OK");
    desktop.Add("type 520 SECRET");
    desktop.Add("click 1");
    EXPECT_EQ(RunItem(0, 1), 43);
    EXPECT_EQ(AppletLog(), (std::vector<std::string>{"TESTA DBLCLK 1"}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("\"Passwords Do Not Match\" \"The password entered to execute"), std::string::npos);
    EXPECT_EQ(desktop.LogLines("dialog \"Password Required\"").size(), 2u);
}

TEST_F(Applets, DefaultIconNumbers) {
    struct Case {
        const char* title;
        int want;
    } cases[] = {{"&mouse", 7}, {"&MOUSE", 7}, {"Mouse", -1}, {"date/&time", 8}, {"", -1}, {"&Network", 9}};
    for (const Case& c : cases) EXPECT_EQ(DefaultIconNumber(c.title), c.want) << c.title;
}

}  // namespace
