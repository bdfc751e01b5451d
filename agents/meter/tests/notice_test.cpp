// Metering notices: the switch file's name and contents, and the events
// posted for each kind through the DOS event writer.
#include <gtest/gtest.h>

#include <fstream>

#include "eventwriter/eventwriter.h"
#include "agents/meter/notice.h"
#include "fullscreen_world.h"
#include "netlib/netlib.h"

namespace {

using meter_test::FullScreenWorld;

TEST(EventSwitchFile, NameBesideTheDataset) {
    struct Case {
        const char* dataset;
        const char* name;
    } cases[] = {
        {"X:\\D\\MTR.DSD", "X:\\D\\MTRTL.EVT"},
        {"C:\\DATA\\MTR", "C:\\DATA\\MTRTL.EVT"},      // no extension: appended
        {"MTR.DSD", "MTRTL.EVT"},                      // no '\': from the start
        {"C:\\D.X\\MTR", "C:\\D.X\\MTRTL.EVT"},        // a '.' before the last '\' does not count
        {"C:\\D\\MTR.A.B", "C:\\D\\MTRTL.EVT"},        // from the first '.' of the name
        {"/tmp/ds/MTR.DSD", "/tmp/ds/MTRTL.EVT"},      // '/' separates too
        {"C:\\D\\", "C:\\D\\TL.EVT"},
        {"", "TL.EVT"},
    };
    for (const Case& c : cases) {
        char out[80];
        EXPECT_EQ(EventSwitchFileName(c.dataset, out, sizeof out), 1) << c.dataset;
        EXPECT_STREQ(out, c.name) << c.dataset;
    }
    char small[10];
    EXPECT_EQ(EventSwitchFileName("C:\\D\\MTR.DSD", small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

class Notices : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(NetInit(), 1); }
    void Switches(std::initializer_list<int16_t> words) {
        std::vector<int16_t> v(words);
        std::ofstream(w.box().Files() + "/MTRTL.EVT", std::ios::binary)
            .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * 2));
    }
    FullScreenWorld w;
};

TEST_F(Notices, SwitchFileContents) {
    EventSwitchFile s;
    ReadEventSwitchFile(w.dataset().c_str(), s);
    EXPECT_EQ(s.signatureOn, 0);
    Switches({9, 1, 1, 9, 5, 7});
    ReadEventSwitchFile(w.dataset().c_str(), s);
    EXPECT_EQ(s.signatureOn, 1);
    EXPECT_EQ(s.unmeteredOn, 1);
    EXPECT_EQ(s.signatureLevel, 5);
    EXPECT_EQ(s.unmeteredLevel, 7);
    Switches({0, 1, 1});  // short: the rest reads as zero
    ReadEventSwitchFile(w.dataset().c_str(), s);
    EXPECT_EQ(s.unmeteredOn, 1);
    EXPECT_EQ(s.signatureLevel, 0);
    EXPECT_EQ(s.unmeteredLevel, 0);
}

TEST_F(Notices, EachKindPostsItsEventWhenSwitchedOn) {
    const char* ds = w.dataset().c_str();
    // No switch file: nothing is ever written.
    EXPECT_EQ(PostMeterEvent(ds, kNoticeSignature, "WP", ""), 0);
    EXPECT_EQ(PostMeterEvent(ds, kNoticeUnmetered, "", "C:\\GAME.EXE"), 0);
    EXPECT_TRUE(w.Dump<EventRecord>(kEventFile).empty());

    Switches({1, 1, 0, 1, 5, 6});
    EXPECT_EQ(PostMeterEvent(ds, kNoticeSignature, "WP", "C:\\WP.EXE"), 1);
    EXPECT_EQ(PostMeterEvent(ds, kNoticeUnmetered, "", "C:\\GAME.EXE"), 0);  // switched off
    EXPECT_EQ(PostMeterEvent(ds, 1, "WP", ""), 0);                           // unknown kinds
    EXPECT_EQ(PostMeterEvent(ds, 4, "WP", ""), 0);
    Switches({0, 0, 1, 0, 5, 6});
    EXPECT_EQ(PostMeterEvent(ds, kNoticeUnmetered, "", "C:\\GAME.EXE"), 1);

    auto events = w.Dump<EventRecord>(kEventFile);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_STREQ(events[0].tag, "METER_VIRUS");
    EXPECT_EQ(events[0].level, 5);
    EXPECT_STREQ(events[0].note, "Application metering detected a virus.");
    EXPECT_STREQ(events[0].user1, "C:\\WP.EXE");  // the second text
    EXPECT_STREQ(events[0].user2, "WP");          // the first text
    EXPECT_EQ(events[0].endTime, 0);
    EXPECT_STREQ(events[1].tag, "METER_NONSECURE");
    EXPECT_EQ(events[1].level, 6);
    EXPECT_STREQ(events[1].note, "An unmetered application was launched.");
    EXPECT_STREQ(events[1].user1, "C:\\GAME.EXE");
    EXPECT_STREQ(events[1].user2, "");
}

}  // namespace
