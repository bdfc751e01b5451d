// The monitor's messages: a launch by tag with its project code through
// PROJID, logouts and launches for another dataset (the monitor's own user
// stays), USERLIST, MM_CLEANLOGINS, a copy given back by its whole id,
// WM_ENDSESSION, and DOS boxes that end with their task.
#include <fstream>

#include "agents/monitor/tests/monitor_world.h"
#include "platform/dos/dos.h"

namespace {

using namespace montest;
using talvorwn::LaunchRequest;

class Messages : public World {
protected:
    LaunchRequest Launch(const std::string& tag, const std::string& command, const std::string& dataset = "") {
        LaunchRequest r{};
        std::strncpy(r.tag, tag.c_str(), sizeof r.tag - 1);
        std::strncpy(r.dataset, (dataset.empty() ? Dataset() : dataset).c_str(), sizeof r.dataset - 1);
        std::strncpy(r.command, command.c_str(), sizeof r.command - 1);
        r.show = SW_SHOWNORMAL;
        return r;
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) { return SendMessage(window, message, wParam, lParam); }
    // A program whose starts ask for a code of PRJ-[99]-[a] listed in file 9.
    void ProjectProgram() {
        Insert(Dataset(), 13, {{"applicationId", 5}, {"tag", "PRJ"}, {"freeCopies", 2}, {"projectCodeFlags", 6}});
        Insert(Dataset(), 16, {{"applicationId", 5}, {"projectTemplate", "PRJ-[99]-[a]"}});
        Insert(Dataset(), 9, {{"code", "PRJ-12-Q"}});
        Program("PRJ.EXE", 0.2);
    }
    std::string Log() const {
        std::string all;
        for (const auto& l : desktop.Log()) all += l + "\n";
        return all;
    }
};

TEST_F(Messages, ALaunchAsksForTheProjectCodeAndRefusesAnInvalidOne) {
    ProjectProgram();
    ASSERT_NE(Start({D()}), 0);
    for (const char* step : {"type 101 1", "click 1", "type 101 9Z", "click 1", "box OK", "type 101", "key LEFT",
                             "key LEFT", "key LEFT", "type 101 12Q", "click 1"})
        desktop.Add(step);
    LaunchRequest r = Launch("PRJ", "C:\\APPS\\PRJ.EXE");
    EXPECT_EQ(Send(talvorwn::MM_LAUNCHTAG, 0, reinterpret_cast<LPARAM>(&r)), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("dialog \"Enter Project Code\""), std::string::npos) << log;
    EXPECT_NE(log.find("! click 1: control hidden or disabled"), std::string::npos) << "OK waits for a whole code\n"
                                                                                     << log;
    EXPECT_NE(log.find("box \"Application Agent Monitor\" \"The project code 'PRJ-19-Z' is invalid.\""),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("end dialog \"Enter Project Code\" -> 1"), std::string::npos) << log;
    auto logins = Dump(14);
    ASSERT_EQ(logins.size(), 1u) << log;
    EXPECT_EQ(logins[0]["projectCode"], "PRJ-12-Q");
    EXPECT_EQ(InUse(5), 1);
    EXPECT_EQ(talvorwn::ModuleCount(5), 1u);
    ASSERT_TRUE(TicksUntilIdle());
    EXPECT_EQ(InUse(5), 0);
    auto audit = Dump(19);
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0]["projectCode"], "PRJ-12-Q");
}

TEST_F(Messages, ACancelledCodeRefusesTheLaunchAndGivesTheCopyBack) {
    ProjectProgram();
    ASSERT_NE(Start({D()}), 0);
    desktop.Add("type 101 1");
    desktop.Add("click 2");
    LaunchRequest r = Launch("PRJ", "C:\\APPS\\PRJ.EXE");
    Send(talvorwn::MM_LAUNCHTAG, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_NE(Log().find("end dialog \"Enter Project Code\" -> 0"), std::string::npos) << Log();
    EXPECT_NE(Log().find("This file cannot be executed."), std::string::npos) << Log();
    EXPECT_TRUE(Dump(14).empty());
    EXPECT_EQ(InUse(5), 0);
    EXPECT_EQ(ProgramRecord(5)["freeCopies"], 2);
    EXPECT_EQ(talvorwn::RunningCount(), 0u);
}

TEST_F(Messages, LaunchesWithoutACommandOrOfAnUnknownTagSayWhy) {
    ASSERT_NE(Start({D()}), 0);
    LaunchRequest none = Launch("WP", "");
    Send(talvorwn::MM_LAUNCHTAG, 0, reinterpret_cast<LPARAM>(&none));
    LaunchRequest bad = Launch("WP", "C:\\APPS\\NONE.EXE");
    Send(talvorwn::MM_LAUNCHTAG, 0, reinterpret_cast<LPARAM>(&bad));
    LaunchRequest nodataset = Launch("WP", "C:\\APPS\\WP.EXE", box.Files() + "/NONE.DSD");
    Send(talvorwn::MM_LAUNCHTAG, 0, reinterpret_cast<LPARAM>(&nodataset));
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[0].find("\"No Command For 'WP'\""), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("\"Could Not Execute 'C:\\APPS\\NONE.EXE'\""), std::string::npos) << boxes[1];
    EXPECT_NE(boxes[2].find("\"Bad Dataset: '" + box.Files() + "/NONE.DSD'\""), std::string::npos) << boxes[2];
    EXPECT_EQ(talvorwn::RunningCount(), 0u);
}

TEST_F(Messages, ALaunchChangesToTheWorkingDirectoryFirst) {
    ASSERT_NE(Start({D()}), 0);
    LaunchRequest r = Launch("WP", "WP.EXE");
    std::strncpy(r.directory, "c:\\apps", sizeof r.directory - 1);
    EXPECT_EQ(Send(talvorwn::MM_LAUNCHTAG, 0, reinterpret_cast<LPARAM>(&r)), 0);
    EXPECT_TRUE(Boxes().empty()) << Log();
    EXPECT_EQ(talvorwn::RunningCount(), 1u) << "the program name is found in the new directory";
    EXPECT_EQ(dos::FullPath("."), "C:\\APPS") << "the monitor stays in the program's directory";
    ASSERT_TRUE(TicksUntilIdle());
}

TEST_F(Messages, RequestsForAnotherDatasetLeaveTheMonitorsOwnUser) {
    // In the second dataset alice is the third user.
    const std::string other = box.Files() + "/B.DSD";
    MakeDataset(other);
    Insert(other, 12, {{"userId", "bob"}, {"server", "FS1"}});
    Insert(other, 12, {{"userId", "carol"}, {"server", "FS1"}});
    ASSERT_NE(Start({D()}), 0);
    const Json ownUser = Dump(12)[0];

    HGLOBAL tag = Text("WP"), dataset = Text(other);
    Send(talvorwn::MM_LOGOUTTAG, tag, LPARAM(dataset));
    EXPECT_EQ(win::LiveGlobalBlocks(), 0u) << "the handed-over blocks are freed";
    LaunchRequest r = Launch("CAD", "C:\\APPS\\WP.EXE", other);
    Send(talvorwn::MM_LAUNCHTAG, 0, reinterpret_cast<LPARAM>(&r));
    auto otherLogins = Dump(14, other);
    ASSERT_EQ(otherLogins.size(), 1u);
    EXPECT_EQ(otherLogins[0]["userNumber"], 3);

    // A start from the monitor's own dataset is its own user's.
    ASSERT_GT(WinExec("C:\\APPS\\WP.EXE", SW_SHOWNORMAL), 32u);
    auto logins = Dump(14);
    ASSERT_EQ(logins.size(), 1u) << "no user record of the other dataset: " << Log();
    EXPECT_EQ(logins[0]["userNumber"], ownUser["userNumber"]);
    EXPECT_EQ(InUse(1), 1);
    EXPECT_EQ(InUse(2, other), 1) << "a program running from another dataset is counted there";
    EXPECT_TRUE(Boxes().empty()) << Log();
    ASSERT_TRUE(TicksUntilIdle());
    EXPECT_TRUE(Dump(14).empty());
    EXPECT_TRUE(Dump(14, other).empty());
}

TEST_F(Messages, ACopyIsGivenBackByItsWholeProgramId) {
    Insert(Dataset(), 13, {{"applicationId", 70000}, {"tag", "BIG"}, {"inUse", 1}});
    Insert(Dataset(), 13, {{"applicationId", 70000 & 0xFFFF}, {"tag", "SMALL"}, {"inUse", 1}});
    ASSERT_NE(Start({D()}), 0);
    talvorwn::RunningAppNotice n{};
    n.applicationId = 70000;
    std::strcpy(n.dataset, Dataset().c_str());
    EXPECT_EQ(Send(talvorwn::MM_RELEASECOPY, WPARAM(70000 & 0xFFFF), reinterpret_cast<LPARAM>(&n)), 1);
    EXPECT_EQ(InUse(70000), 0);
    EXPECT_EQ(InUse(70000 & 0xFFFF), 1);
}

TEST_F(Messages, UserListShowsEachCopyWithItsLocalStartTime) {
    char line[128];
    talvorwn::UserListLine("alice", "WS01", 1767366245, line, sizeof line);
    EXPECT_STREQ(line, "alice\tWS01\tJan 02, 2026 03:04:05 PM");
    talvorwn::UserListLine("bob", "WS02", 1767312000, line, sizeof line);
    EXPECT_STREQ(line, "bob\tWS02\tJan 02, 2026 12:00:00 AM");

    Insert(Dataset(), 12, {{"userId", "alice"}, {"server", "FS1"}});
    Insert(Dataset(), 14, {{"userNumber", 1}, {"type", 10}, {"applicationId", 1}, {"station", "WS01"},
                           {"startTime", 1767366245}, {"endTime", 2147483647}});
    Insert(Dataset(), 14, {{"userNumber", 1}, {"type", 10}, {"applicationId", 2}, {"station", "WS09"},
                           {"startTime", 1767366245}, {"endTime", 2147483647}});
    ASSERT_NE(Start({D()}), 0);
    desktop.Add("click 1");
    Send(talvorwn::MM_SHOWUSERS, Text("WP"), LPARAM(Text(Dataset())));
    const std::string log = Log();
    EXPECT_NE(log.find("dialog \"Meter List\""), std::string::npos) << log;
    // The line's three columns at their tab stops.
    EXPECT_NE(log.find("text #101 \"alice\"\ntext #101 \"WS01\"\ntext #101 \"Jan 02, 2026 03:04:05 PM\"\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("WS09"), std::string::npos) << "another program's copy\n" << log;
    EXPECT_NE(log.find("end dialog \"Meter List\" -> 1"), std::string::npos) << log;
    EXPECT_EQ(win::LiveGlobalBlocks(), 0u);
}

TEST_F(Messages, CleanLoginsSelectsByItsBits) {
    Insert(Dataset(), 12, {{"userId", "alice"}, {"server", "FS1"}});
    Insert(Dataset(), 12, {{"userId", "bob"}, {"server", "FS1"}});
    auto login = [&](int user, int id, const char* station) {
        Insert(Dataset(), 14, {{"userNumber", user}, {"type", 10}, {"applicationId", id}, {"station", station},
                               {"startTime", 100}, {"endTime", 2147483647}});
    };
    login(1, 1, "WS01");
    login(2, 1, "WS02");
    login(2, 2, "WS01");
    login(2, 2, "WS03");
    ASSERT_NE(Start({D()}), 0);
    Send(talvorwn::MM_CLEANLOGINS, 9, LPARAM(Text(Dataset())));
    EXPECT_EQ(Dump(14).size(), 3u) << "9: the same user's only (all counts only alone)";
    Send(talvorwn::MM_CLEANLOGINS, 2, LPARAM(Text(Dataset())));
    auto left = Dump(14);
    ASSERT_EQ(left.size(), 2u) << "2: this station's";
    for (const Json& j : left) EXPECT_NE(j["station"], "WS01");
    Send(talvorwn::MM_CLEANLOGINS, 8, LPARAM(Text(Dataset())));
    EXPECT_TRUE(Dump(14).empty());
    auto audit = Dump(19);
    ASSERT_EQ(audit.size(), 4u);
    for (const Json& j : audit) EXPECT_EQ(j["type"], 12);
    EXPECT_EQ(win::LiveGlobalBlocks(), 0u);
}

TEST_F(Messages, TheEndOfTheSessionLogsOutEveryRunningProgram) {
    Program("WP.EXE", 5);
    Program("CAD.EXE", 5);
    ASSERT_NE(Start({D()}), 0);
    ASSERT_GT(WinExec("C:\\APPS\\WP.EXE", SW_SHOWNORMAL), 32u);
    ASSERT_GT(WinExec("C:\\APPS\\CAD.EXE", SW_SHOWNORMAL), 32u);
    EXPECT_EQ(Dump(14).size(), 2u);
    Send(WM_ENDSESSION, 0, 0);
    EXPECT_EQ(Dump(14).size(), 2u) << "a session that does not end";
    Send(WM_ENDSESSION, 1, 0);
    EXPECT_TRUE(Dump(14).empty());
    EXPECT_EQ(InUse(1), 0);
    EXPECT_EQ(InUse(2), 0);
    EXPECT_EQ(talvorwn::RunningCount(), 0u);
    EXPECT_EQ(Dump(19).size(), 2u);
}

TEST_F(Messages, ADosBoxModuleEndsWithItsTask) {
    Program("DOSAPP.EXE", 0.3);
    ASSERT_NE(Start({D(), "-nonsecure"}), 0);
    const UINT instance = talvorwn::RealWinExec("C:\\APPS\\DOSAPP.EXE", SW_SHOWNORMAL);
    ASSERT_GT(instance, 32u);
    talvorwn::RunningAppNotice n{};
    n.applicationId = 1;
    std::strcpy(n.dataset, Dataset().c_str());
    ASSERT_EQ(Send(talvorwn::MM_REGISTERRUN, 0, reinterpret_cast<LPARAM>(&n)), 1);
    std::strcpy(n.module, "C:\\WIN\\SYSTEM\\WINOA386.MOD");
    n.instance = HINSTANCE(instance);
    ASSERT_EQ(Send(talvorwn::MM_ADDMODULE, 0, reinterpret_cast<LPARAM>(&n)), 1);
    Send(WM_TIMER, talvorwn::kTimerId, 0);
    EXPECT_EQ(talvorwn::RunningCount(), 1u) << "the DOS box's task runs";
    EXPECT_EQ(Dump(14).size(), 1u);
    ASSERT_TRUE(TicksUntilIdle());
    EXPECT_TRUE(Dump(14).empty());
    // A registration that never gets a module is logged out at the first
    // tick after the two seconds its start has to report one.
    ASSERT_EQ(Send(talvorwn::MM_REGISTERRUN, 0, reinterpret_cast<LPARAM>(&n)), 1);
    Send(WM_TIMER, talvorwn::kTimerId, 0);
    EXPECT_EQ(talvorwn::RunningCount(), 1u);
    win::AdvanceClock(2000);
    Send(WM_TIMER, talvorwn::kTimerId, 0);
    EXPECT_EQ(talvorwn::RunningCount(), 0u);
    EXPECT_TRUE(Dump(14).empty());
}

}  // namespace
