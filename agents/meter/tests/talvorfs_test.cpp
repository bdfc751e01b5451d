// The full-screen metering agent through the virtual screen and the key queue,
// against the real record-manager server: the usage dialog, option errors and
// -e, the purge option, closed programs and launch messages, project codes,
// the exit-code table, and starts whose in-use record cannot be written.
#include <gtest/gtest.h>

#include "eventwriter/eventwriter.h"
#include "agents/meter/talvorfs.h"
#include "dataset/dataset.h"
#include "fullscreen_world.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"

namespace {

using meter_test::Detail;
using meter_test::FullScreenWorld;
using meter_test::InUse;
using meter_test::Program;

TEST(TalvorFsUsage, NoArgumentsShowTheUsageDialogAndGiveZero) {
    FullScreenWorld w;
    bool seen = false;
    w.Keys().then([&seen](const VirtualScreen& s) {
        seen = true;
        // The dialog spans columns 16 to 63 from desktop line 2 (screen line 3).
        EXPECT_NE(s.line(3).find(" Talvor Command Usage "), std::string::npos) << s.text();
        const char* lines[] = {"-List -t:tag -d:dataset",   "-Login -t:tag -d:dataset",
                               "-Logout -t:tag -d:dataset [-purge]", "-ResetAll -d:dataset",
                               "-ResetStation -d:dataset",  "-ResetUser -d:dataset"};
        for (int i = 0; i < 6; ++i) {
            std::string line = s.line(3 + 2 + i);
            EXPECT_EQ(line.find(lines[i]), std::string("░").size() * 16 + std::string("║").size() + 3)
                << line;  // column 16 + 4
        }
        EXPECT_NE(s.line(3 + 14).find("Cancel"), std::string::npos) << s.text();
    });
    w.Keys().press(kbEnter);  // the focused Cancel button
    EXPECT_EQ(w.Run({}), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(w.Shown().extraKeys(), 0);

    // -? shows the same dialog and gives 1.
    w.Keys().then([](const VirtualScreen& s) { EXPECT_TRUE(s.shows("Talvor Command Usage")); }).press(kbEsc);
    EXPECT_EQ(w.Run({"-?"}), 1);
    EXPECT_EQ(w.Shown().extraKeys(), 0);
}

TEST(TalvorFsOptions, ErrorsAndTheErrorTextAreShownAsTheyStand) {
    FullScreenWorld w;
    struct Case {
        std::vector<std::string> args;
        std::string shown;
    } cases[] = {
        {{"-e:100%", w.D()}, "100%"},
        {{"-e:%s%d%n 50%% off", w.D()}, "%s%d%n 50%% off"},
        {{"-e:x"}, "missing required argument 'd'"},
        {{"-x", w.D()}, "syntax error with '-x'"},
        {{"-login"}, "missing required argument 'd'"},
        {{"-t:", "-login", w.D()}, "invalid value for argument '-t'"},
        {{"-e:", w.D()}, "invalid value for argument '-e'"},
        {{"-t:" + std::string(32, 'T'), "-login", w.D()}, "invalid value for argument '-t'"},
        {{"-scan", w.D()}, "syntax error with '-scan'"},  // an option of the command-line agent only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        w.Keys().then([&c](const VirtualScreen& s) {
            EXPECT_TRUE(s.shows(" Error ")) << s.text();
            EXPECT_TRUE(s.shows(c.shown)) << s.text();
        });
        w.Keys().press(kbEnter);
        EXPECT_EQ(w.Run(c.args), 1);
        EXPECT_EQ(w.Shown().extraKeys(), 0);
    }
}

TEST(TalvorFsOptions, PurgeValues) {
    struct Case {
        const char* value;
        bool purge;
    } cases[] = {{"-purge", true},        {"-purge:Yes", true},  {"-purge:y", true},    {"-purge:ON", true},
                 {"-purge:True", true},   {"-purge:1", true},    {"-purge:true", false}, {"-purge:TRUE", false},
                 {"-purge:No", false},    {"-purge:0", false},   {"-purge:2", false}};
    FullScreenWorld w;
    w.Insert(kApplicationFile, std::vector{Program(1, "WP")});
    size_t audits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(w.Run({"-login", "-t:WP", w.D()}), 0);
        EXPECT_EQ(w.Run({"-logout", "-t:WP", w.D(), c.value}), 1);
        if (!c.purge) ++audits;
        EXPECT_EQ(w.Dump<AuditRecord>(kAuditFile).size(), audits);
        EXPECT_FALSE(w.Shown().isOpen());
    }
}

TEST(TalvorFsOptions, PurgeTrueIsOnHereAndOffInTheCommandLineAgent) {
    FullScreenWorld w;
    w.Insert(kApplicationFile, std::vector{Program(1, "WP")});
    ASSERT_EQ(w.Run({"-login", "-t:WP", w.D()}), 0);
    ASSERT_EQ(w.Run({"-login", "-t:WP", w.D()}), 0);  // two copies on this station
    EXPECT_EQ(w.Run({"-logout", "-t:WP", w.D(), "-purge:True"}), 1);
    EXPECT_TRUE(w.Dump<AuditRecord>(kAuditFile).empty());
    auto r = w.box().Run({"talvor", "-logout", "-t:WP", w.D(), "-purge:True"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    auto audits = w.Dump<AuditRecord>(kAuditFile);
    ASSERT_EQ(audits.size(), 1u);
    EXPECT_EQ(audits[0].type, kAuditLogout);
    EXPECT_TRUE(w.Dump<LoginRecord>(kLoginFile).empty());
}

TEST(TalvorFsLogin, ClosedProgramShowsItsTextAndIsAudited) {
    struct Case {
        const char* name;
        int16_t messageFlag;
        const char* text;
        bool box;
    } cases[] = {
        {"message flag and text", 1, "Closed until Monday, 100% sure.", true},
        {"message flag, empty text", 1, "", false},
        {"text without the message flag", 0, "Closed until Monday.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullScreenWorld w;
        ApplicationRecord a = Program(1, "WP", 2, 8);
        a.status = kApplicationClosed;
        a.messageFlag = c.messageFlag;
        w.Insert(kApplicationFile, std::vector{a});
        w.Insert(kApplicationDetailFile, std::vector{Detail(1, "", c.text)});
        if (c.box) {
            w.Keys().then([&c](const VirtualScreen& s) {
                EXPECT_TRUE(s.shows(" Information ")) << s.text();
                EXPECT_TRUE(s.shows(c.text)) << s.text();
            });
            w.Keys().press(kbEnter);
        }
        EXPECT_EQ(w.Run({"-login", "-t:WP", w.D()}), 1);
        EXPECT_EQ(!w.Shown().screens().empty(), c.box);
        EXPECT_EQ(w.Shown().extraKeys(), 0);
        auto audits = w.Dump<AuditRecord>(kAuditFile);
        ASSERT_EQ(audits.size(), 1u);
        EXPECT_EQ(audits[0].type, kAuditClosed);
        EXPECT_EQ(audits[0].applicationId, 1u);
        EXPECT_STREQ(audits[0].projectCode, "");
        EXPECT_EQ(audits[0].endTime, 0);
        EXPECT_EQ(w.Copies(), std::make_pair(2, 8));  // no copy counted
        EXPECT_TRUE(w.Dump<LoginRecord>(kLoginFile).empty());
    }
}

TEST(TalvorFsLogin, LaunchMessageIsShownAndTheStartGoesOn) {
    FullScreenWorld w;
    ApplicationRecord a = Program(1, "WP", 0, 5);
    a.messageFlag = 1;
    w.Insert(kApplicationFile, std::vector{a});
    w.Insert(kApplicationDetailFile, std::vector{Detail(1, "", "", "Save often.")});
    w.Keys().then([](const VirtualScreen& s) { EXPECT_TRUE(s.shows("Save often.")) << s.text(); }).press(kbEsc);
    EXPECT_EQ(w.Run({"-login", "-t:WP", w.D()}), 0);  // closing the box with Esc still starts
    EXPECT_EQ(w.Copies(), std::make_pair(1, 4));
    EXPECT_EQ(w.Dump<LoginRecord>(kLoginFile).size(), 1u);
}

// A program whose start asks for a project code, and the codes file 9 holds.
struct CodeCase {
    const char* name;
    uint16_t flags;
    const char* templ;
    bool listFile;         // file 9 exists
    std::string keys;      // typed into the dialog; "" with dialog false
    bool dialog;
    bool refusedBox;       // "The project code ... is invalid."
    int code;              // exit code
    std::string recorded;  // the in-use record's project code
};

TEST(TalvorFsProjectCode, EnteredRefusedAndAccepted) {
    const CodeCase cases[] = {
        {"listed code accepted", 6, "[99]-[9]", true, "123\r", true, false, 0, "12-3"},
        {"code not in file 9 refused", 6, "[99]-[9]", true, "456\r", true, true, 1, ""},
        {"incomplete code: OK refused, then Cancel", 6, "[99]-[9]", true, "1\r\x1B", true, false, 1, ""},
        {"Cancel", 6, "[99]-[9]", true, "\x1B", true, false, 1, ""},
        {"not looked up without bit 2", 2, "[99]-[9]", true, "456\r", true, false, 0, "45-6"},
        {"every code refused without file 9", 6, "[99]-[9]", false, "123\r", true, true, 1, ""},
        {"letters and any", 6, "P-[a][x]", true, "q7\r", true, false, 0, "P-q7"},
        {"flags 5 ask here (not in the command-line agent)", 5, "[99]-[9]", true, "123\r", true, false, 0, "12-3"},
        {"flags 1: the preset code, no dialog, no lookup", 1, "%PROJ%", false, "", false, false, 0, "ACME-17"},
        {"flags 1: a long expansion is cut to 31", 1, "%LONG%", false, "", false, false, 0, std::string(31, 'L')},
        {"flags 1: literal text", 1, "X[9]", false, "", false, false, 0, "X[9]"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        FullScreenWorld w;
        ApplicationRecord a = Program(1, "WP", 0, 10);
        a.projectCodeFlags = c.flags;
        w.Insert(kApplicationFile, std::vector{a});
        w.Insert(kApplicationDetailFile, std::vector{Detail(1, c.templ)});
        w.InsertJson(kProjectCodeFile, "{\"code\":\"12-3\"}\n{\"code\":\"P-q7\"}\n");
        if (!c.listFile) w.Remove(kProjectCodeFile);
        bool dialogSeen = false, refusalSeen = false;
        w.Keys().then([&](const VirtualScreen& s) {
            dialogSeen = s.shows(" Enter Project Code ");
            EXPECT_TRUE(s.shows("OK")) << s.text();
        });
        for (char k : c.keys) {
            if (k == '\r') w.Keys().press(kbEnter);
            else if (k == '\x1B') w.Keys().press(kbEsc);
            else w.Keys().type(std::string(1, k));
        }
        if (c.refusedBox)
            w.Keys()
                .then([&](const VirtualScreen& s) {
                    refusalSeen = s.shows(" Error ") && s.shows("is invalid.") && s.shows("The project code '");
                    EXPECT_TRUE(refusalSeen) << s.text();
                })
                .press(kbEnter);
        EXPECT_EQ(w.Run({"-login", "-t:WP", w.D()}), c.code);
        EXPECT_EQ(dialogSeen, c.dialog);
        EXPECT_EQ(refusalSeen, c.refusedBox);
        if (c.dialog) EXPECT_EQ(w.Shown().extraKeys(), 0);
        else EXPECT_TRUE(w.Shown().screens().empty());  // nothing was shown

        auto logins = w.Dump<LoginRecord>(kLoginFile);
        if (c.code == 0) {
            ASSERT_EQ(logins.size(), 1u);
            EXPECT_EQ(std::string(logins[0].projectCode), c.recorded);
            EXPECT_EQ(w.Copies(), std::make_pair(1, 9));
        } else {
            EXPECT_TRUE(logins.empty());
            EXPECT_EQ(w.Copies(), std::make_pair(0, 10));  // the counted copy was given back
        }
    }
}

TEST(TalvorFsProjectCode, CheckAgainstTheCodesFile) {
    FullScreenWorld w;
    w.InsertJson(kProjectCodeFile, "{\"code\":\"12-3\"}\n");
    struct Case {
        const char* code;
        uint16_t flags;
        int16_t valid;
    } cases[] = {{"12-3", 4, 1}, {"12-4", 4, 0}, {"12-", 4, 0}, {"", 4, 0}, {"12-3 ", 6, 0},
                 {"anything", 2, 1}, {"", 0, 1}};
    for (const Case& c : cases) EXPECT_EQ(CheckProjectCode(c.code, w.dataset().c_str(), c.flags), c.valid) << c.code;
    w.Remove(kProjectCodeFile);
    EXPECT_EQ(CheckProjectCode("12-3", w.dataset().c_str(), 4), 0);
    EXPECT_EQ(CheckProjectCode("12-3", w.dataset().c_str(), 2), 1);
}

TEST(TalvorFsSignature, MismatchPostsTheNoticeAtTheSwitchFilesLevel) {
    struct Case {
        const char* name;
        bool switchFile;
        int16_t on, level;
        size_t events;
    } cases[] = {
        {"switch on, level 5", true, 1, 5, 1},
        {"switch off", true, 0, 5, 0},
        {"no switch file", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullScreenWorld w;
        ApplicationRecord a = Program(7, "WP", 1, 9);
        a.checkFiles = 1;
        w.Insert(kApplicationFile, std::vector{a});
        ScanTemplateRecord gone;
        std::memset(&gone, 0, sizeof gone);
        gone.applicationId = 7;
        std::strcpy(gone.path, (w.box().Files() + "/gone.exe").c_str());
        w.Insert(kScanTemplateFile, std::vector{gone});
        if (c.switchFile) {
            int16_t bytes[6] = {0, c.on, 0, 0, c.level, 0};
            std::ofstream(w.box().Files() + "/MTRTL.EVT", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        }
        w.Keys()
            .then([](const VirtualScreen& s) {
                EXPECT_TRUE(s.shows(" Error ")) << s.text();
                EXPECT_TRUE(s.shows("can't run because of virus infected")) << s.text();
                EXPECT_TRUE(s.shows("file: WP")) << s.text();
            })
            .press(kbEnter);
        EXPECT_EQ(w.Run({"-login", "-t:WP", w.D()}), 1);
        EXPECT_EQ(w.Shown().extraKeys(), 0);
        EXPECT_EQ(w.Copies(), std::make_pair(1, 9));  // counted and given back
        auto audits = w.Dump<AuditRecord>(kAuditFile);
        ASSERT_EQ(audits.size(), 1u);
        EXPECT_EQ(audits[0].type, kAuditSignature);
        auto events = w.Dump<EventRecord>(kEventFile);
        ASSERT_EQ(events.size(), c.events);
        if (c.events) {
            EXPECT_STREQ(events[0].tag, "METER_VIRUS");
            EXPECT_EQ(events[0].level, 5);
            EXPECT_STREQ(events[0].note, "Application metering detected a virus.");
            EXPECT_STREQ(events[0].user1, "");
            EXPECT_STREQ(events[0].user2, "WP");
            EXPECT_STREQ(events[0].userId, "alice");
            EXPECT_EQ(events[0].endTime, 0);
        }
    }
}

// Exit codes, each case on a dataset of its own.
TEST(TalvorFsExitCodes, Table) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // "D" stands for the dataset option
        void (*setup)(FullScreenWorld&);
        int code;
        const char* box;  // text of the box shown, nullptr for none
    } cases[] = {
        {"usage for no arguments", {}, nullptr, 0, "Talvor Command Usage"},
        {"-?", {"-?"}, nullptr, 1, "Talvor Command Usage"},
        {"option error", {"-x", "D"}, nullptr, 1, "syntax error with '-x'"},
        {"no command", {"D"}, nullptr, 1, nullptr},
        {"-e", {"-e:stop", "D"}, nullptr, 1, "stop"},
        {"-list", {"-list", "-t:WP", "D"}, nullptr, 0, "Current Users: WP"},
        {"-list without a tag", {"-list", "D"}, nullptr, 0, "Bad Tag: ''"},
        {"completed login", {"-login", "-t:WP", "D"}, nullptr, 0, nullptr},
        {"login without a tag", {"-login", "D"}, nullptr, 1, "Bad Tag: ''"},
        {"login of an unknown tag", {"-login", "-t:NOPE", "D"}, nullptr, 1, "Bad Tag: 'NOPE'"},
        {"login without the program file", {"-login", "-t:WP", "D"},
         [](FullScreenWorld& w) { w.Remove(kApplicationFile); }, 1, "Bad Dataset:"},
        {"login without the user file", {"-login", "-t:WP", "D"},
         [](FullScreenWorld& w) { w.Remove(kUserFile); }, 1, "Unable to create user record."},
        {"completed logout", {"-logout", "-t:WP", "D"},
         [](FullScreenWorld& w) { w.Insert(kLoginFile, std::vector{InUse(1, 1, "WS01", 1000)}); }, 1, nullptr},
        {"logout that did not log out", {"-logout", "-t:WP", "D"}, nullptr, 0, nullptr},
        {"logout without the program file", {"-logout", "-t:WP", "D"},
         [](FullScreenWorld& w) { w.Remove(kApplicationFile); }, 0, "Bad Dataset:"},
        {"reset", {"-resetall", "D"}, nullptr, 1, nullptr},
        {"reset of the user's records", {"-resetuser", "D"}, nullptr, 1, nullptr},
        {"reset of the user's records without the user's record", {"-resetuser", "D"},
         [](FullScreenWorld& w) {
             w.Remove(kUserFile);
             w.Remove(kLoginFile);  // not even opened
         },
         1, nullptr},
        {"reset without the in-use file", {"-resetstation", "D"},
         [](FullScreenWorld& w) { w.Remove(kLoginFile); }, 0, "12 error during open on "},
    };
    FullScreenWorld w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.Create();
        w.Insert(kApplicationFile, std::vector{Program(1, "WP")});
        w.Insert(kUserFile, std::vector{meter_test::User(0, "alice", "FS1")});
        if (c.setup) c.setup(w);
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(a == "D" ? w.D() : a);
        bool seen = false;
        if (c.box) {
            w.Keys()
                .then([&](const VirtualScreen& s) {
                    seen = s.shows(c.box);
                    EXPECT_TRUE(seen) << s.text();
                })
                .press(kbEsc);
        }
        EXPECT_EQ(w.Run(args), c.code);
        EXPECT_EQ(seen, c.box != nullptr);
        EXPECT_EQ(w.Shown().extraKeys(), 0) << w.Shown().text();
        if (!c.box) {
            EXPECT_TRUE(w.Shown().screens().empty()) << w.Shown().text();
        }
    }
}

TEST(TalvorFsExitCodes, RecordManagerNotAnsweringEndsSilently) {
    FullScreenWorld w;
    w.box().StopServer();
    EXPECT_EQ(w.Run({"-login", "-t:WP", w.D()}), 1);
    EXPECT_TRUE(w.Shown().screens().empty());
    EXPECT_FALSE(w.Shown().isOpen());
}

TEST(TalvorFsExitCodes, NetworkStartFailureIsShown) {
    FullScreenWorld w;
    NetFill saved = NetGetFill(NET_NONE);
    NetSetFill(NET_NONE, [](NetOps&) -> int16_t { return 0; });
    w.Keys().then([](const VirtualScreen& s) { EXPECT_TRUE(s.shows("Network Initialization Error")); }).press(kbEnter);
    int code = w.Run({"-login", "-t:WP", w.D()});
    NetSetFill(NET_NONE, saved);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(w.Shown().extraKeys(), 0);
}

// A program record that stays locked: the lock failure goes to the console
// (here a recorder), then the box says the tag is busy, and nothing is counted.
TEST(TalvorFsLogin, LockedProgramRecordIsBusy) {
    FullScreenWorld w;
    w.Insert(kApplicationFile, std::vector{Program(1, "WP", 0, 5)});
    static std::vector<std::string> lines;
    lines.clear();
    MeterFrontEnd locked = kFullScreenFrontEnd;
    locked.lockFailure = [](const char* line) { lines.push_back(line); };
    locked.call = [](int16_t op, void* pos, void* data, uint16_t* len, void* key, int8_t keyNumber) -> int16_t {
        if (op == 205) return 84;  // get-equal with the no-wait lock: the record is locked
        return BTRV(op, pos, data, len, key, keyNumber);
    };
    static int ticks;
    ticks = 0;
    dos::SetClock([] { return std::time_t(1000 + ticks++ / 4); });  // the wait ends after a few tries
    VirtualScreen screen;
    screen.then([](const VirtualScreen& s) { EXPECT_TRUE(s.shows("Tag 'WP' is busy.  Try again.")) << s.text(); })
        .press(kbEnter);
    TScreen::setDevice(&screen);
    {
        TMeterApp app;
        SetMeterFrontEnd(&locked);
        ASSERT_EQ(NetInit(), 1);
        gMeter = MeterState{};
        char code[64] = {};
        EXPECT_EQ(MeterCheckAvailable("WP", w.dataset().c_str(), code), 0);
        SetMeterFrontEnd(nullptr);
    }
    dos::SetClock(nullptr);
    TScreen::setDevice(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"Record Lock Failure in MeterCheckAvailable.\n"});
    EXPECT_EQ(screen.extraKeys(), 0);
    EXPECT_EQ(w.Copies(), std::make_pair(0, 5));
}

// A start whose in-use record is not written is refused and gives its copy
// back, as the command-line agent does.
TEST(TalvorFsLoginFailure, InUseRecordNotWrittenGivesTheCopyBack) {
    FullScreenWorld w;
    w.Insert(kApplicationFile, std::vector{Program(1, "WP", 2, 8)});
    w.Remove(kLoginFile);
    w.Keys().then([](const VirtualScreen& s) { EXPECT_TRUE(s.shows("12 error during open on ")) << s.text(); });
    w.Keys().press(kbEnter);
    EXPECT_EQ(w.Run({"-login", "-t:WP", w.D()}), 1);
    EXPECT_EQ(w.Shown().extraKeys(), 0);
    EXPECT_EQ(w.Copies(), std::make_pair(2, 8));
}

TEST(TalvorFsAudit, MissingAuditFileIsShownAndTheLogoutCompletes) {
    FullScreenWorld w;
    w.Insert(kApplicationFile, std::vector{Program(1, "WP")});
    ASSERT_EQ(w.Run({"-login", "-t:WP", w.D()}), 0);
    w.Remove(kAuditFile);
    w.Keys().then([](const VirtualScreen& s) { EXPECT_TRUE(s.shows("12 error during open on Metering")) << s.text(); });
    w.Keys().press(kbEnter);
    EXPECT_EQ(w.Run({"-logout", "-t:WP", w.D()}), 1);
    EXPECT_TRUE(w.Dump<LoginRecord>(kLoginFile).empty());
    EXPECT_EQ(w.Copies(), std::make_pair(0, 10));
}

}  // namespace
