// Program starts through the monitor: a metered start counted once with its
// in-use record and logged out when its module ends, two starts of one
// program, unknown programs by mode, audit only, the exemptions, LoadModule
// starts checked and counted, and the path normalisation.
#include <fstream>

#include "agents/monitor/tests/monitor_world.h"

namespace {

using namespace montest;

class Intercept : public World {};

TEST_F(Intercept, AMeteredStartIsCountedOnceAndLoggedOutWhenItsModuleEnds) {
    ASSERT_NE(Start({D()}), 0);
    ASSERT_TRUE(talvorwn::InterceptionInstalled());
    const UINT instance = WinExec("C:\\APPS\\WP.EXE", SW_SHOWNORMAL);
    ASSERT_GT(instance, 32u);
    EXPECT_EQ(talvorwn::RunningCount(), 1u);
    EXPECT_EQ(talvorwn::ModuleCount(1), 1u);
    EXPECT_EQ(InUse(1), 1);
    EXPECT_EQ(ProgramRecord(1)["freeCopies"], 2);
    auto logins = Dump(14);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0]["applicationId"], 1);
    EXPECT_EQ(logins[0]["station"], "WS01");
    EXPECT_EQ(logins[0]["type"], 10);
    auto users = Dump(12);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(logins[0]["userNumber"], users[0]["userNumber"]);

    ASSERT_TRUE(TicksUntilIdle());
    EXPECT_TRUE(Dump(14).empty());
    EXPECT_EQ(InUse(1), 0);
    EXPECT_EQ(ProgramRecord(1)["freeCopies"], 3);
    auto audit = Dump(19);
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0]["type"], 11);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Intercept, TheSameProgramTwiceIsCountedOnceAndLoggedOutAfterBoth) {
    Program("WP.EXE", 0.2);
    ASSERT_NE(Start({D()}), 0);
    ASSERT_GT(WinExec("C:\\APPS\\WP.EXE", SW_SHOWNORMAL), 32u);
    Program("WP.EXE", 1.0);  // the second copy runs longer
    ASSERT_GT(WinExec("C:\\APPS\\WP.EXE", SW_SHOWNORMAL), 32u);
    EXPECT_EQ(talvorwn::RunningCount(), 1u);
    EXPECT_EQ(talvorwn::ModuleCount(1), 2u);
    EXPECT_EQ(InUse(1), 1);
    EXPECT_EQ(Dump(14).size(), 1u);
    // The first copy ends: the program still runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    SendMessage(window, WM_TIMER, talvorwn::kTimerId, 0);
    EXPECT_EQ(talvorwn::RunningCount(), 1u);
    EXPECT_EQ(Dump(14).size(), 1u);
    ASSERT_TRUE(TicksUntilIdle());
    EXPECT_TRUE(Dump(14).empty());
    EXPECT_EQ(InUse(1), 0);
    EXPECT_EQ(ProgramRecord(1)["freeCopies"], 3);
}

TEST_F(Intercept, AStartThatJoinedARunWhichEndsBeforeItRegistersIsNoUncountedRunOfItsOwn) {
    Program("WP.EXE", 0.1);
    ASSERT_NE(Start({D()}), 0);
    ASSERT_GT(WinExec("C:\\APPS\\WP.EXE", SW_SHOWNORMAL), 32u);
    EXPECT_EQ(InUse(1), 1);
    // A second start is checked while the first runs: it is let through uncounted.
    talvorwn::StartCheckRequest request{};
    std::strcpy(request.path, "C:\\APPS\\WP.EXE");
    request.winExec = 1;
    ASSERT_NE(SendMessage(window, talvorwn::MM_CHECKSTART, 0, reinterpret_cast<LPARAM>(&request)), 0);
    EXPECT_EQ(InUse(1), 1);
    // The first copy ends and a tick comes before the second start registers.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    SendMessage(window, WM_TIMER, talvorwn::kTimerId, 0);
    talvorwn::RunningAppNotice n{};
    n.applicationId = 1;
    std::strcpy(n.dataset, Dataset().c_str());
    ASSERT_EQ(SendMessage(window, talvorwn::MM_REGISTERRUN, 0, reinterpret_cast<LPARAM>(&n)), 1);
    EXPECT_EQ(Dump(14).size(), 1u) << "one in-use record for the one counted copy";
    // The second start never reports a module: the run goes once its wait is over.
    win::AdvanceClock(2000);
    ASSERT_TRUE(TicksUntilIdle());
    EXPECT_TRUE(Dump(14).empty());
    EXPECT_EQ(InUse(1), 0);
    EXPECT_EQ(ProgramRecord(1)["freeCopies"], 3) << "the copy is given back once";
    EXPECT_EQ(Dump(19).size(), 1u);
}

TEST_F(Intercept, AnUnknownProgramIsRefusedInSecureModeAndStartsInNonSecureMode) {
    Program("GAME.EXE", 0.1);
    // The unmetered-start notice is switched on, at level 4.
    const uint16_t switches[6] = {0, 0, 1, 0, 0, 4};
    std::ofstream(box.Files() + "/MTRTL.EVT", std::ios::binary)
        .write(reinterpret_cast<const char*>(switches), sizeof switches);
    ASSERT_NE(Start({D()}), 0);
    EXPECT_EQ(WinExec("C:\\APPS\\GAME.EXE", SW_SHOWNORMAL), 2u);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "box \"Application Agent Monitor\" \"This file cannot be executed.\\n\\nAnother error message "
              "follows.\" 0x1030 -> OK");
    EXPECT_TRUE(Dump(21).empty());
    talvorwn::EndMonitor();

    ASSERT_NE(Start({D(), "-nonsecure", "-notify"}), 0);
    EXPECT_GT(WinExec("C:\\APPS\\GAME.EXE", SW_SHOWNORMAL), 32u);
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1],
              "box \"Application Agent Monitor\" \"An application is not defined for\\n'@WS01/C:\\APPS\\GAME.EXE'\" "
              "0x1030 -> OK");
    auto events = Dump(21);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["tag"], "METER_NONSECURE");
    EXPECT_EQ(events[0]["note"], "An unmetered application was launched.");
    EXPECT_EQ(events[0]["level"], 4);
    EXPECT_EQ(events[0]["user1"], "@WS01/C:\\APPS\\GAME.EXE");
    EXPECT_EQ(talvorwn::RunningCount(), 0u);
    EXPECT_TRUE(Dump(14).empty());
}

TEST_F(Intercept, AuditOnlyStartsARefusedProgramAndRegistersNothing) {
    // A closed program: its check refuses the start.
    Insert(Dataset(), 13, {{"applicationId", 3}, {"tag", "OLD"}, {"status", 1}, {"freeCopies", 1}});
    Program("OLD.EXE", 0.1);
    Tag(Dataset(), "C:\\APPS\\OLD.EXE", 3);
    ASSERT_NE(Start({D()}), 0);
    EXPECT_EQ(WinExec("C:\\APPS\\OLD.EXE", SW_SHOWNORMAL), 2u);
    talvorwn::EndMonitor();
    ASSERT_NE(Start({D(), "-auditonly"}), 0);
    EXPECT_GT(WinExec("C:\\APPS\\OLD.EXE", SW_SHOWNORMAL), 32u);
    EXPECT_EQ(talvorwn::RunningCount(), 0u);
    EXPECT_TRUE(Dump(14).empty());
    EXPECT_EQ(InUse(3), 0);
    auto audit = Dump(19);
    ASSERT_EQ(audit.size(), 2u) << "one closed-program record per refused check";
    EXPECT_EQ(audit[0]["type"], 2);
    // An unknown program in audit-only mode starts as well.
    Program("GAME.EXE", 0.1);
    EXPECT_GT(WinExec("C:\\APPS\\GAME.EXE", SW_SHOWNORMAL), 32u);
}

TEST_F(Intercept, OnlyTheSystemDirectorysGdiIsExempt) {
    const std::string system = C() + "/WIN/SYSTEM/gdi";
    std::ofstream(system) << "#!/bin/sh\n";
    ::chmod(system.c_str(), 0755);
    Program("GDI.EXE", 0.1);  // a renamed program in C:\APPS
    ASSERT_NE(Start({D()}), 0);
    EXPECT_GT(WinExec("C:\\WIN\\SYSTEM\\GDI.EXE", SW_SHOWNORMAL), 32u);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(WinExec("C:\\APPS\\GDI.EXE", SW_SHOWNORMAL), 2u) << "not the system directory's: unknown, refused";
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(Intercept, LocalProgramsAndTheMenuProgramsTemporaryFilesWhenAsked) {
    Program("GAME.EXE", 0.1);
    std::ofstream(C() + "/APPS/~QZT0001.BAT") << "";
    // Without the file-tag file, an ignored start never needs it.
    ASSERT_EQ(::unlink((box.Files() + "/MTR___0F.B").c_str()), 0);
    ASSERT_NE(Start({D(), "-ignorelocal"}), 0);
    EXPECT_GT(WinExec("C:\\APPS\\GAME.EXE", SW_SHOWNORMAL), 32u);
    EXPECT_TRUE(Boxes().empty());
    talvorwn::EndMonitor();
    ASSERT_NE(Start({D(), "-ignoretemp"}), 0);
    talvorwn::StartCheckRequest request{};
    std::strcpy(request.path, "C:\\APPS\\~qzt0001.bat");
    request.winExec = 1;
    EXPECT_EQ(SendMessage(window, talvorwn::MM_CHECKSTART, 0, reinterpret_cast<LPARAM>(&request)), 1);
    std::strcpy(request.path, "C:\\APPS\\GAME.EXE");
    EXPECT_EQ(SendMessage(window, talvorwn::MM_CHECKSTART, 0, reinterpret_cast<LPARAM>(&request)), 0)
        << "secure mode without the file-tag file";
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(Intercept, ALoadModuleStartIsCheckedAndCounted) {
    Insert(Dataset(), 13, {{"applicationId", 4}, {"tag", "SCRN"}, {"status", 1}, {"freeCopies", 1}});
    Program("SAVER.SCR", 0.3);
    Tag(Dataset(), "C:\\APPS\\SAVER.SCR", 4);
    ASSERT_NE(Start({D()}), 0);
    LOADPARMS params;
    EXPECT_GT(LoadModule("C:\\APPS\\WP.EXE", &params), 32);
    EXPECT_EQ(InUse(1), 1) << "the LoadModule start was counted";
    EXPECT_EQ(ProgramRecord(1)["freeCopies"], 2);
    EXPECT_EQ(Dump(14).size(), 1u);
    ASSERT_TRUE(TicksUntilIdle());
    EXPECT_EQ(InUse(1), 0);
    EXPECT_EQ(ProgramRecord(1)["freeCopies"], 3) << "the logout gave back the copy it counted, no more";
    // A closed program is refused through LoadModule as through WinExec.
    EXPECT_EQ(LoadModule("C:\\APPS\\SAVER.SCR", &params), 2);
    EXPECT_TRUE(Dump(14).empty());
    EXPECT_EQ(ProgramRecord(4)["freeCopies"], 1);
}

TEST_F(Intercept, TheExtensionListsDecideWhatIsChecked) {
    talvorwn::InterceptionState st;
    st.addedCount = 1;
    std::strcpy(st.added[0], "OVL");
    talvorwn::SetInterceptionState(st);
    struct Case {
        const char* path;
        bool winExec, loadModule;
    } cases[] = {
        {"C:\\A\\X.EXE", true, true},   {"C:\\A\\X.exe", true, true},  {"C:\\A\\X.BAT", true, false},
        {"C:\\A\\X.COM", true, false},  {"C:\\A\\X.PIF", true, false}, {"C:\\A\\X.BIN", false, true},
        {"C:\\A\\X.SCR", false, true},  {"C:\\A\\X.OVL", false, true}, {"C:\\A\\X.DLL", false, false},
        {"C:\\A\\USER.EXE", true, false}, {"C:\\A\\X", false, false},  {"C:\\A.B\\X", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(talvorwn::MeteredByWinExec(c.path), c.winExec) << c.path;
        EXPECT_EQ(talvorwn::MeteredByLoadModule(c.path), c.loadModule) << c.path;
    }
    talvorwn::SetInterceptionState(talvorwn::InterceptionState{});
}

TEST_F(Intercept, TheFileTagFileAsTheAdministrationToolKeepsIt) {
    auto tags = Dump(15);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0], Json({{"path", "@WS01/C:\\APPS\\WP.EXE"}, {"applicationId", 1}}));
    EXPECT_EQ(tags[1], Json({{"path", "@WS01/C:\\APPS\\CAD.EXE"}, {"applicationId", 2}}));
    // One record per path: the key allows no duplicates.
    auto r = box.Run({"kuvdb", "insert", Dataset(), "15"}, R"({"path":"@WS01/C:\\APPS\\WP.EXE","applicationId":9})"
                                                           "\n");
    EXPECT_NE(r.exitCode, 0);
    auto hex = box.Run({"kuvdb", "dump", Dataset(), "15", "--hex"});
    EXPECT_EQ(hex.out.substr(0, hex.out.find('\n')).size(), 2u * sizeof(talvorwn::FileTagRecord));
}

TEST_F(Intercept, PathsAreNormalisedThroughTheDriveMappings) {
    ASSERT_NE(Start({D(), "-nonsecure"}), 0);
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\APPS\\WP.EXE", "@WS01/C:\\APPS\\WP.EXE"},
        {"\\\\SRV\\APPS\\WP.EXE", "\\\\SRV\\APPS\\WP.EXE"},
        {"WP.EXE", "WP.EXE"},
    };
    for (const auto& c : cases) {
        char path[254] = {};
        std::strcpy(path, c.in);
        talvorwn::NormalisePath(path, sizeof path);
        EXPECT_STREQ(path, c.out);
    }
    char full[254] = {};
    talvorwn::ProgramFullPath("  c:\\apps\\wp.exe -x", full, sizeof full);
    EXPECT_STREQ(full, "C:\\APPS\\WP.EXE") << "the file's full path, its existing components as they are";
}

}  // namespace
