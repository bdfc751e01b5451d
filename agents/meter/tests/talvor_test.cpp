// The command-line metering agent end to end: the real talvor against the
// real record-manager server, on a dataset made by kuvdb.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "agents/meter/talvor.h"
#include "meter_world.h"

namespace {

using meter_test::InUse;
using meter_test::MeterWorld;
using meter_test::Program;
using meter_test::RunResult;
using meter_test::User;

const std::string kD = std::string("-d:") + MeterWorld::kDataset;
constexpr const char* kLoading = "Loading...";

bool HandedOver(const RunResult& r) {
    return r.code == 2 && r.out.size() >= 10 && r.out.compare(r.out.size() - 10, 10, kLoading) == 0;
}

int32_t Now() { return int32_t(std::time(nullptr)); }

TEST(TalvorLogin, WritesTheInUseRecordAndCountsTheCopy) {
    MeterWorld w;
    w.Insert(kApplicationFile, std::vector{Program(7, "WP", 0, 10), Program(8, "CALC", 3, 2)});

    int32_t before = Now();
    RunResult r = w.Talvor({"-login", "-t:WP", kD});
    int32_t after = Now();
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find(kLoading), std::string::npos);
    EXPECT_EQ(r.out.rfind("\nVelmo Application Agent v5.0a, ", 0), 0u) << r.out;

    auto users = w.Dump<UserRecord>(kUserFile);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_STREQ(users[0].userId, "alice");
    EXPECT_STREQ(users[0].server, "FS1");
    EXPECT_NE(users[0].userNumber, 0u);  // assigned by the record manager

    auto logins = w.Dump<LoginRecord>(kLoginFile);
    ASSERT_EQ(logins.size(), 1u);
    const LoginRecord& l = logins[0];
    EXPECT_EQ(l.userNumber, users[0].userNumber);
    EXPECT_EQ(l.type, 10);
    EXPECT_EQ(l.applicationId, 7u);
    EXPECT_STREQ(l.station, "WS01");
    EXPECT_STREQ(l.projectCode, "");
    EXPECT_GE(l.startTime, before);
    EXPECT_LE(l.startTime, after);
    EXPECT_EQ(l.endTime, 0x7FFFFFFF);
    EXPECT_TRUE(std::all_of(l.zero, l.zero + sizeof l.zero, [](uint8_t b) { return b == 0; }));

    auto programs = w.Dump<ApplicationRecord>(kApplicationFile);
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].inUse, 1);
    EXPECT_EQ(programs[0].freeCopies, 9);
    EXPECT_EQ(programs[1].inUse, 3);  // another program is left alone
    EXPECT_EQ(programs[1].freeCopies, 2);

    // The same user on a second station keeps the one user record.
    EXPECT_EQ(w.Talvor({"-login", "-t:WP", kD}, "WS02").code, 0);
    EXPECT_EQ(w.Dump<UserRecord>(kUserFile).size(), 1u);
    logins = w.Dump<LoginRecord>(kLoginFile);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].userNumber, users[0].userNumber);
    EXPECT_STREQ(logins[1].station, "WS02");
    EXPECT_EQ(w.Dump<ApplicationRecord>(kApplicationFile)[0].inUse, 2);

    // A second user gets a record of its own with another number.
    EXPECT_EQ(w.Talvor({"-login", "-t:WP", kD}, "WS03", "bob").code, 0);
    users = w.Dump<UserRecord>(kUserFile);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_NE(users[1].userNumber, users[0].userNumber);
    EXPECT_EQ(w.Dump<LoginRecord>(kLoginFile).back().userNumber, users[1].userNumber);
}

TEST(TalvorLogout, RemovesOnlyThisStationsRecordAndWritesTheAudit) {
    MeterWorld w;
    w.Insert(kApplicationFile, std::vector{Program(7, "WP", 0, 10)});
    ASSERT_EQ(w.Talvor({"-login", "-t:WP", kD}, "WS01").code, 0);
    ASSERT_EQ(w.Talvor({"-login", "-t:WP", kD}, "WS02").code, 0);
    ASSERT_EQ(w.Talvor({"-login", "-t:WP", kD}, "WS03").code, 0);
    auto logins = w.Dump<LoginRecord>(kLoginFile);
    ASSERT_EQ(logins.size(), 3u);

    RunResult r = w.Talvor({"-logout", "-t:WP", kD}, "WS02");
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find(kLoading), std::string::npos);
    auto left = w.Dump<LoginRecord>(kLoginFile);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_STREQ(left[0].station, "WS01");
    EXPECT_STREQ(left[1].station, "WS03");
    auto wp = w.Dump<ApplicationRecord>(kApplicationFile)[0];
    EXPECT_EQ(wp.inUse, 2);
    EXPECT_EQ(wp.freeCopies, 8);

    auto audits = w.Dump<AuditRecord>(kAuditFile);
    ASSERT_EQ(audits.size(), 1u);
    EXPECT_EQ(audits[0].type, 11);
    EXPECT_EQ(audits[0].userNumber, logins[1].userNumber);
    EXPECT_EQ(audits[0].applicationId, 7u);
    EXPECT_STREQ(audits[0].station, "WS02");
    EXPECT_EQ(audits[0].startTime, logins[1].startTime);
    EXPECT_GE(audits[0].endTime, logins[1].startTime);
    EXPECT_LE(audits[0].endTime, Now());

    // With -purge the copy ends without an audit record; "-purge:No" keeps it.
    EXPECT_EQ(w.Talvor({"-logout", "-t:WP", kD, "-purge"}, "WS01").code, 1);
    EXPECT_EQ(w.Dump<AuditRecord>(kAuditFile).size(), 1u);
    EXPECT_EQ(w.Talvor({"-logout", "-t:WP", kD, "-purge:No"}, "WS03").code, 1);
    EXPECT_EQ(w.Dump<AuditRecord>(kAuditFile).size(), 2u);
    EXPECT_TRUE(w.Dump<LoginRecord>(kLoginFile).empty());
    wp = w.Dump<ApplicationRecord>(kApplicationFile)[0];
    EXPECT_EQ(wp.inUse, 0);
    EXPECT_EQ(wp.freeCopies, 10);

    // Nothing left to log out: handed over, nothing changes.
    r = w.Talvor({"-logout", "-t:WP", kD}, "WS01");
    EXPECT_TRUE(HandedOver(r)) << r.code << r.out;
    wp = w.Dump<ApplicationRecord>(kApplicationFile)[0];
    EXPECT_EQ(wp.inUse, 0);
    EXPECT_EQ(wp.freeCopies, 10);
    EXPECT_EQ(w.Dump<AuditRecord>(kAuditFile).size(), 2u);
}

TEST(TalvorLogout, PurgeValues) {
    struct Case {
        const char* option;
        bool audit;
    } cases[] = {{"-purge", false},     {"-purge:Yes", false}, {"-PURGE:y", false}, {"-purge:ON", false},
                 {"-purge:1", false},   {"-purge:No", true},   {"-purge:True", true}, {"-purge:01", true}};
    MeterWorld w;
    w.Insert(kApplicationFile, std::vector{Program(7, "WP")});
    size_t audits = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(w.Talvor({"-login", "-t:WP", kD}).code, 0);
        EXPECT_EQ(w.Talvor({"-logout", "-t:WP", kD, c.option}).code, 1) << c.option;
        if (c.audit) ++audits;
        EXPECT_EQ(w.Dump<AuditRecord>(kAuditFile).size(), audits) << c.option;
    }
}

// In-use records of three users on four stations, for the resets.
struct ResetCase {
    const char* name;
    std::vector<std::string> options;
    const char* user;     // who resets
    const char* station;  // where
    std::set<int> removed;  // indexes into kLogins
    uint32_t auditUser;
};

TEST(TalvorReset, RemovesTheSelectedRecordsGivesCopiesBackAndAudits) {
    // alice = 1, bob = 2, carol = 3 on FS1; alice also has a record on another server.
    const std::vector<LoginRecord> kLogins = {
        InUse(1, 7, "WS01", 1000, "P1"), InUse(1, 8, "WS01", 1001), InUse(2, 7, "WS01", 1002, "P3"),
        InUse(2, 7, "WS02", 1003),       InUse(1, 7, "WS03", 1004), InUse(3, 8, "WS02", 1005),
        InUse(3, 7, "WS04", 1006),
    };
    const ResetCase cases[] = {
        {"user", {"-resetuser"}, "alice", "WS09", {0, 1, 4}, 1},
        {"station", {"-resetstation"}, "bob", "WS01", {0, 1, 2}, 2},
        {"station and user", {"-resetstation", "-resetuser"}, "carol", "WS01", {0, 1, 2, 5, 6}, 3},
        {"all", {"-resetall"}, "bob", "WS02", {0, 1, 2, 3, 4, 5, 6}, 2},
        {"all by a user without a record", {"-resetall"}, "dave", "WS05", {0, 1, 2, 3, 4, 5, 6}, 0xFFFFFFFF},
        {"user without a record", {"-resetuser"}, "dave", "WS05", {}, 0xFFFFFFFF},
        {"station without records", {"-resetstation"}, "alice", "WS07", {}, 1},
        {"user on another server", {"-resetuser"}, "erin", "WS05", {}, 0xFFFFFFFF},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeterWorld w;
        w.Insert(kUserFile, std::vector{User(0, "alice", "FS1"), User(0, "bob", "FS1"), User(0, "carol", "FS1"),
                                        User(0, "erin", "FS2")});
        ASSERT_EQ(w.Dump<UserRecord>(kUserFile)[2].userNumber, 3u);
        w.Insert(kApplicationFile, std::vector{Program(7, "WP", 5, 5), Program(8, "CALC", 2, 0)});
        w.Insert(kLoginFile, kLogins);

        std::vector<std::string> args = c.options;
        args.push_back(kD);
        int32_t before = Now();
        RunResult r = w.Talvor(args, c.station, c.user);
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_EQ(r.out.find(kLoading), std::string::npos);

        auto left = w.Dump<LoginRecord>(kLoginFile);
        auto audits = w.Dump<AuditRecord>(kAuditFile);
        EXPECT_EQ(left.size(), kLogins.size() - c.removed.size());
        ASSERT_EQ(audits.size(), c.removed.size());
        int givenBack[2] = {0, 0};
        for (size_t i = 0; i < kLogins.size(); ++i) {
            bool stays = std::any_of(left.begin(), left.end(),
                                     [&](const LoginRecord& l) { return l.startTime == kLogins[i].startTime; });
            EXPECT_EQ(stays, !c.removed.count(int(i))) << "record " << i;
            if (c.removed.count(int(i))) ++givenBack[kLogins[i].applicationId - 7];
        }
        for (const AuditRecord& a : audits) {
            auto it = std::find_if(kLogins.begin(), kLogins.end(),
                                   [&](const LoginRecord& l) { return l.startTime == a.startTime; });
            ASSERT_NE(it, kLogins.end());
            EXPECT_EQ(a.type, 12);
            EXPECT_EQ(a.userNumber, c.auditUser);
            EXPECT_EQ(a.applicationId, uint32_t{it->applicationId});
            EXPECT_STREQ(a.station, c.station);
            EXPECT_STREQ(a.projectCode, it->projectCode);
            EXPECT_GE(a.endTime, before);
        }
        auto programs = w.Dump<ApplicationRecord>(kApplicationFile);
        EXPECT_EQ(programs[0].inUse, 5 - givenBack[0]);
        EXPECT_EQ(programs[0].freeCopies, 5 + givenBack[0]);
        EXPECT_EQ(programs[1].inUse, std::max(0, 2 - givenBack[1]));  // never below 0
        EXPECT_EQ(programs[1].freeCopies, givenBack[1]);
    }
}

TEST(TalvorReset, MissingInUseFileHandsOver) {
    MeterWorld w;
    w.RemoveFile(kLoginFile);
    RunResult r = w.Talvor({"-resetall", kD});
    EXPECT_TRUE(HandedOver(r)) << r.code << r.out;
}

ApplicationRecord With(ApplicationRecord a, void (*change)(ApplicationRecord&)) {
    change(a);
    return a;
}

TEST(TalvorHandOver, CommandsThatNeedTheFullScreenAgent) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"closed program", {"-login", "-t:CLOSED", kD}},
        {"closed program with message", {"-login", "-t:CLOSEDMSG", kD}},
        {"message flag", {"-login", "-t:MSG", kD}},
        {"code must be entered", {"-login", "-t:ENTER", kD}},
        {"changed program file", {"-login", "-t:CHANGED", kD}},
        {"unknown tag", {"-login", "-t:NOSUCH", kD}},
        {"empty tag", {"-login", kD}},
        {"tag refused", {"-login", "-t:", kD}},
        {"tag too long", {"-login", "-t:" + std::string(32, 'W'), kD}},
        {"list", {"-list", "-t:WP", kD}},
        {"scan", {"-scan", kD}},
        {"unknown option", {"-login", "-t:WP", kD, "-bogus"}},
        {"not an option", {"-login", "-t:WP", kD, "extra"}},
        {"dataset missing", {"-login", "-t:WP"}},
        {"dataset refused", {"-login", "-t:WP", "-d:"}},
    };
    MeterWorld w;
    ScanTemplateRecord sig;
    std::memset(&sig, 0, sizeof sig);
    sig.applicationId = 6;
    std::strcpy(sig.path, "D:\\NOPROG.EXE");  // no such file: changed
    w.Insert(kScanTemplateFile, std::vector{sig});
    w.Insert(kApplicationFile,
             std::vector{Program(1, "WP"),
                         With(Program(2, "CLOSED"), [](ApplicationRecord& a) { a.status = 1; }),
                         With(Program(3, "CLOSEDMSG"), [](ApplicationRecord& a) { a.status = 1, a.messageFlag = 1; }),
                         With(Program(4, "MSG"), [](ApplicationRecord& a) { a.messageFlag = -1; }),
                         With(Program(5, "ENTER"), [](ApplicationRecord& a) { a.projectCodeFlags = 2; }),
                         With(Program(6, "CHANGED"), [](ApplicationRecord& a) { a.checkFiles = 1; })});
    ApplicationDetailRecord detail;
    std::memset(&detail, 0, sizeof detail);
    detail.applicationId = 5;
    std::strcpy(detail.projectTemplate, "[99]-[aa]");
    w.Insert(kApplicationDetailFile, std::vector{detail});
    auto start = w.Dump<ApplicationRecord>(kApplicationFile);

    for (const Case& c : cases) {
        RunResult r = w.Talvor(c.args);
        EXPECT_TRUE(HandedOver(r)) << c.name << ": " << r.code << " " << r.out << r.err;
        EXPECT_EQ(r.err, "") << c.name;
    }
    // Nothing was counted and nothing written.
    auto end = w.Dump<ApplicationRecord>(kApplicationFile);
    ASSERT_EQ(end.size(), start.size());
    for (size_t i = 0; i < end.size(); ++i) {
        EXPECT_EQ(end[i].inUse, 0) << end[i].tag;
        EXPECT_EQ(end[i].freeCopies, 10) << end[i].tag;
    }
    EXPECT_TRUE(w.Dump<LoginRecord>(kLoginFile).empty());
    EXPECT_TRUE(w.Dump<AuditRecord>(kAuditFile).empty());
}

std::string UsageBoxOf(const RunResult& r) {
    size_t top = r.out.find('\xDA');
    return top == std::string::npos ? "" : r.out.substr(top);
}

TEST(TalvorStart, UsageBoxExitCodesAndTheResidentKernel) {
    MeterWorld w;
    RunResult bare = w.Talvor({});
    EXPECT_EQ(bare.code, 1);
    std::string box = UsageBoxOf(bare);
    ASSERT_FALSE(box.empty()) << bare.out;
    EXPECT_EQ(box, UsageBoxText(kTalvorUsage, (std::string(KUV_BIN_DIR) + "/talvor").c_str()));
    // The top border, the title line, 19 fixed lines, the notice and the bottom border.
    EXPECT_EQ(std::count(box.begin(), box.end(), '\n'), 23);
    EXPECT_NE(box.find("Specific application action to perform            \xFB"), std::string::npos);

    RunResult help = w.Talvor({"-?"});
    EXPECT_EQ(help.code, 1);
    EXPECT_EQ(UsageBoxOf(help), box);
    // -? wins over a command, and a missing dataset is not reported.
    RunResult helpLogin = w.Talvor({"-login", "-t:WP", "-?"});
    EXPECT_EQ(helpLogin.code, 1);
    EXPECT_EQ(UsageBoxOf(helpLogin), box);
    EXPECT_EQ(helpLogin.out.find(kLoading), std::string::npos);

    RunResult nothing = w.Talvor({kD, "-t:WP"});  // no command
    EXPECT_EQ(nothing.code, 1);
    EXPECT_EQ(nothing.out.find(kLoading), std::string::npos);
    EXPECT_EQ(UsageBoxOf(nothing), "");
    // Accepted and ignored.
    EXPECT_EQ(w.Talvor({kD, "-local", "-network:x", "-alldrives", "-drive:C", "-noscanevent"}).code, 1);

    // The resident kernel answers: 0 at once, before anything else.
    w.AddProfile("[resident]\nkernel=1\n");
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-login", "-t:WP", kD}, {"-?"}}) {
        RunResult r = w.Talvor(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, std::string("\nVelmo Application Agent v5.0a, ") + kMakerNotice + "\n\n");
    }
}

TEST(TalvorStart, RecordManagerNotAnswering) {
    MeterWorld w;
    w.Kuvdb({"stop"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RunResult r = w.Talvor({"-login", "-t:WP", kD});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Btrieve Initialization Error\n");
    // Without arguments the usage box comes before the check.
    RunResult bare = w.Talvor({});
    EXPECT_EQ(bare.code, 1);
    EXPECT_NE(UsageBoxOf(bare), "");
    EXPECT_EQ(bare.err, "");
}

}  // namespace
