// The current users of a program: the walk joined with the user and program
// records, and the dialog that lists them, sorted, one line per in-use record.
#include <gtest/gtest.h>

#include <algorithm>

#include "agents/meter/talvorfs.h"
#include "fullscreen_world.h"

namespace {

using meter_test::FullScreenWorld;
using meter_test::InUse;
using meter_test::Program;
using meter_test::User;

// Two programs, four users (one with a user id longer than a line's column)
// and in-use records of both programs, not in the order of their lines.
void Fill(FullScreenWorld& w) {
    w.Insert(kApplicationFile, std::vector{Program(1, "CALC"), Program(2, "WP")});
    std::string longId = "a-very-long-user-identifier-of-40-chars!";
    ASSERT_EQ(longId.size(), 40u);
    w.Insert(kUserFile, std::vector{User(0, "carol", "FS1"), User(0, "alice", "FS1"), User(0, "bob", "FS2"),
                                    User(0, longId.c_str(), "FS1")});
    w.Insert(kLoginFile, std::vector{InUse(1, 2, "WS03", 1000), InUse(2, 2, "WS01", 1000), InUse(2, 1, "WS09", 1000),
                                     InUse(3, 2, "WS02", 1000), InUse(4, 2, "WS04", 1000),
                                     InUse(2, 2, "WS01", 1100)});  // alice's second copy on WS01
}

std::string Line(const std::string& user, const std::string& station) {
    std::string id = user.substr(0, 32);
    id.resize(32, ' ');
    return id + " " + station;
}

TEST(CurrentUsers, DialogListsTheTagsRecordsSorted) {
    FullScreenWorld w;
    Fill(w);
    std::vector<std::string> expected = {Line("a-very-long-user-identifier-of-40-chars!", "WS04"),
                                         Line("alice", "WS01"), Line("alice", "WS01"), Line("bob", "WS02"),
                                         Line("carol", "WS03")};
    w.Keys().then([&](const VirtualScreen& s) {
        // The dialog spans columns 4 to 74 from desktop line 2; the list starts
        // at its column 2, line 2, one blank before each text.
        EXPECT_NE(s.line(3).find(" Current Users: WP "), std::string::npos) << s.text();
        for (size_t i = 0; i < expected.size(); ++i) {
            std::string row = s.line(int(5 + i));
            EXPECT_NE(row.find(" " + expected[i] + " "), std::string::npos) << i << ": " << row;
        }
        EXPECT_EQ(s.line(5 + int(expected.size())).find("WS"), std::string::npos);  // nothing more
        EXPECT_FALSE(s.shows("WS09")) << s.text();                                  // CALC's copy
        EXPECT_EQ(s.cell(4 + 65, 5).ch, 0x1E);                                     // the scroll bar
        EXPECT_NE(s.line(3 + 14).find("Cancel"), std::string::npos) << s.text();
    });
    w.Keys().press(kbEnter);
    EXPECT_EQ(w.Run({"-list", "-t:WP", w.D()}), 0);
    EXPECT_EQ(w.Shown().extraKeys(), 0);
}

TEST(CurrentUsers, DialogOfAProgramWithoutInUseRecordsIsEmpty) {
    FullScreenWorld w;
    Fill(w);
    w.Insert(kApplicationFile, std::vector{Program(3, "IDLE")});
    w.Keys()
        .then([](const VirtualScreen& s) {
            EXPECT_TRUE(s.shows(" Current Users: IDLE ")) << s.text();
            EXPECT_FALSE(s.shows("WS0")) << s.text();
        })
        .press(kbEsc);
    EXPECT_EQ(w.Run({"-list", "-t:IDLE", w.D()}), 0);
    // An unknown tag lists nothing either.
    w.Keys().then([](const VirtualScreen& s) { EXPECT_FALSE(s.shows("WS0")) << s.text(); }).press(kbEsc);
    EXPECT_EQ(w.Run({"-list", "-t:NOPE", w.D()}), 0);
}

struct Collected {
    std::vector<std::string> lines;
    size_t stopAfter = 1000;
};

int16_t Collect(const CurrentUser& e, void* context) {
    auto* c = static_cast<Collected*>(context);
    c->lines.push_back(std::string(e.user.userId) + "@" + e.login.station + ":" + e.program.tag);
    return c->lines.size() < c->stopAfter;
}

TEST(CurrentUsers, WalkJoinsUserAndProgram) {
    FullScreenWorld w;
    Fill(w);
    const char* ds = w.dataset().c_str();
    Collected all;
    EXPECT_EQ(ListCurrentUsers(ds, "WP", &Collect, &all), 1);
    std::vector<std::string> sorted = all.lines;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"a-very-long-user-identifier-of-40-chars!@WS04:WP", "alice@WS01:WP",
                                                "alice@WS01:WP", "bob@WS02:WP", "carol@WS03:WP"}));
    Collected calc;
    EXPECT_EQ(ListCurrentUsers(ds, "CALC", &Collect, &calc), 1);
    EXPECT_EQ(calc.lines, std::vector<std::string>{"alice@WS09:CALC"});

    // The callback stops the walk.
    Collected two;
    two.stopAfter = 2;
    EXPECT_EQ(ListCurrentUsers(ds, "WP", &Collect, &two), 0);
    EXPECT_EQ(two.lines.size(), 2u);

    // An in-use record whose user is gone ends the walk there.
    w.Insert(kLoginFile, std::vector{InUse(0, 2, "WS00", 1000)});
    Collected broken;
    EXPECT_EQ(ListCurrentUsers(ds, "WP", &Collect, &broken), 0);
    EXPECT_TRUE(broken.lines.empty());  // the orphan comes first on key 0

    // A file that does not open: nothing listed.
    w.Remove(kUserFile);
    Collected none;
    EXPECT_EQ(ListCurrentUsers(ds, "WP", &Collect, &none), 0);
    EXPECT_TRUE(none.lines.empty());
}

TEST(CurrentUsers, EmptyInUseFileReachesItsEnd) {
    FullScreenWorld w;
    w.Insert(kApplicationFile, std::vector{Program(1, "WP")});
    Collected none;
    EXPECT_EQ(ListCurrentUsers(w.dataset().c_str(), "WP", &Collect, &none), 1);
    EXPECT_TRUE(none.lines.empty());
}

}  // namespace
