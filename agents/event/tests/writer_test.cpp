// The event writer against the real server.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "eventwriter/eventwriter.h"
#include "agents/event/tests/event_support.h"
#include "dataset/dataset.h"
#include "platform/dos/dos.h"

extern char** environ;

namespace {

using eventtest::Identity;
using eventtest::ZeroFilledText;

std::time_t g_now = 0;

class EventWriter : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDatasetLayer();
        g_now = 1000000;
        dos::SetClock([] { return g_now; });
        env.StartWithEventFile();
    }
    void TearDown() override {
        dos::SetClock({});
        SetDatasetCall(nullptr);
        ResetDatasetLayer();
    }
    int16_t Post(const char* tag, int16_t level, const char* note = "", const char* u1 = "",
                 const char* u2 = "") {
        return WriteEventRecord(ds().c_str(), tag, level, note, u1, u2, 0);
    }
    int16_t End(const char* tag, int16_t level, const char* note = "", const char* u1 = "",
                const char* u2 = "") {
        return WriteEventRecord(ds().c_str(), tag, level, note, u1, u2, 1);
    }
    std::string ds() const { return env.Dataset(); }
    eventtest::EventSandbox env;
};

TEST_F(EventWriter, NewEventHoldsEveryFieldZeroFilled) {
    ASSERT_EQ(Post("BACKUP", 2, "nightly run", "first", "second"), 1);
    g_now += 10;
    ASSERT_EQ(Post("BACKUP", -7), 1);  // the level is stored as given; empty texts stay zero

    auto records = env.Records();
    ASSERT_EQ(records.size(), 2u);
    const EventRecord& r = records[0];
    EXPECT_TRUE(ZeroFilledText(r.tag, 32, "BACKUP"));
    EXPECT_EQ(+r.level, 2);
    EXPECT_TRUE(ZeroFilledText(r.server, 32, "FS1"));
    EXPECT_TRUE(ZeroFilledText(r.userId, 128, "alice"));
    EXPECT_TRUE(ZeroFilledText(r.station, 32, "WS01"));
    EXPECT_TRUE(ZeroFilledText(r.groups, 128, "STAFF"));
    EXPECT_TRUE(ZeroFilledText(r.note, 128, "nightly run"));
    EXPECT_EQ(+r.startTime, 1000000);
    EXPECT_EQ(+r.endTime, 0);
    EXPECT_TRUE(ZeroFilledText(r.user1, 128, "first"));
    EXPECT_TRUE(ZeroFilledText(r.user2, 128, "second"));
    for (uint8_t b : r.reserved1) EXPECT_EQ(b, 0);
    for (uint8_t b : r.reserved2) EXPECT_EQ(b, 0);

    const EventRecord& e = records[1];
    EXPECT_EQ(+e.level, -7);
    EXPECT_EQ(+e.startTime, 1000010);
    EXPECT_TRUE(ZeroFilledText(e.note, 128, ""));
    EXPECT_TRUE(ZeroFilledText(e.user1, 128, ""));
    EXPECT_TRUE(ZeroFilledText(e.user2, 128, ""));
}

TEST_F(EventWriter, EndTimeModeClosesOpenEventsOneByOneThenInserts) {
    ASSERT_EQ(Post("T", 3, "first", "a1", "a2"), 1);
    ASSERT_EQ(Post("T", 3, "second", "b1", "b2"), 1);

    g_now = 1000100;
    ASSERT_EQ(End("T", 3, "end note", "e1", "e2"), 1);
    auto r = env.Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(+r[0].endTime, 1000100);
    EXPECT_EQ(+r[1].endTime, 0);
    // The closed record keeps its note, user fields and start time.
    EXPECT_TRUE(ZeroFilledText(r[0].note, 128, "first"));
    EXPECT_TRUE(ZeroFilledText(r[0].user1, 128, "a1"));
    EXPECT_TRUE(ZeroFilledText(r[0].user2, 128, "a2"));
    EXPECT_EQ(+r[0].startTime, 1000000);

    g_now = 1000200;
    ASSERT_EQ(End("T", 3, "end note", "e1", "e2"), 1);
    r = env.Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(+r[0].endTime, 1000100);
    EXPECT_EQ(+r[1].endTime, 1000200);
    EXPECT_TRUE(ZeroFilledText(r[1].note, 128, "second"));
    EXPECT_TRUE(ZeroFilledText(r[1].user1, 128, "b1"));
    EXPECT_EQ(+r[1].startTime, 1000000);

    // Nothing left open: a record both opened and closed now, with the given texts.
    g_now = 1000300;
    ASSERT_EQ(End("T", 3, "end note", "e1", "e2"), 1);
    r = env.Records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(+r[2].startTime, 1000300);
    EXPECT_EQ(+r[2].endTime, 1000300);
    EXPECT_TRUE(ZeroFilledText(r[2].note, 128, "end note"));
    EXPECT_TRUE(ZeroFilledText(r[2].user1, 128, "e1"));
    EXPECT_TRUE(ZeroFilledText(r[2].user2, 128, "e2"));
    EXPECT_EQ(+r[0].endTime, 1000100);
    EXPECT_EQ(+r[1].endTime, 1000200);
}

int g_calls = 0;
int16_t CountCalls(int16_t op, void* pos, void* data, uint16_t* len, void* key, int8_t keyNumber) {
    ++g_calls;
    return BTRV(op, pos, data, len, key, keyNumber);
}

// However many closed events share the key, closing one takes the same few calls:
// the open, the first record of the key, the search for the open one, the update, the close.
TEST_F(EventWriter, EndTimeModeFindsTheOpenEventAmongManyClosedInFewCalls) {
    for (int i = 0; i < 300; ++i) ASSERT_EQ(End("T", 3, "closed"), 1);
    ASSERT_EQ(Post("T", 3, "the open one", "o1"), 1);
    ASSERT_EQ(Post("T", 4, "another key"), 1);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(End("T", 3, "closed"), 1);  // closes it at the first
    ASSERT_EQ(Post("T", 3, "open again", "o2"), 1);
    for (int round = 0; round < 2; ++round) {
        SetDatasetCall(CountCalls);
        g_calls = 0;
        g_now = 2000000 + round;
        EXPECT_EQ(End("T", 3, "end"), 1);
        SetDatasetCall(nullptr);
        EXPECT_LE(g_calls, 5);
    }
    auto r = env.Records();
    ASSERT_EQ(r.size(), 300u + 1 + 19 + 1 + 1 + 1);
    size_t open = 0, closedFirst = 0, closedNew = 0;
    for (const EventRecord& e : r) {
        if (e.endTime == 0) ++open;
        if (e.endTime == 2000000) {  // the open one, closed with its own texts
            ++closedFirst;
            EXPECT_TRUE(ZeroFilledText(e.note, 128, "open again"));
            EXPECT_TRUE(ZeroFilledText(e.user1, 128, "o2"));
        }
        if (e.endTime == 2000001) {  // none was left open: a new closed one
            ++closedNew;
            EXPECT_EQ(+e.startTime, 2000001);
            EXPECT_TRUE(ZeroFilledText(e.note, 128, "end"));
        }
    }
    EXPECT_EQ(open, 1u);  // the other key's event
    EXPECT_EQ(closedFirst, 1u);
    EXPECT_EQ(closedNew, 1u);
    EXPECT_EQ(+r.back().level, 4);  // key order: level 4 after all of level 3
    EXPECT_EQ(+r.back().endTime, 0);
}

// The end-time mode for any other key adds its own closed record and leaves
// the open T level 3 event alone; the group list is not part of the key.
TEST_F(EventWriter, EndTimeModeMatchesTheWholeKey) {
    struct Case {
        const char* name;
        const char* tag;
        int16_t level;
        Identity id;
        bool closes;
    } cases[] = {
        {"other level", "T", 4, Identity{}, false},
        {"longer tag", "TX", 3, Identity{}, false},
        {"other user", "T", 3, Identity{"bob", "FS1", "WS01", "STAFF"}, false},
        {"other server", "T", 3, Identity{"alice", "FS2", "WS01", "STAFF"}, false},
        {"other station", "T", 3, Identity{"alice", "FS1", "WS02", "STAFF"}, false},
        {"user with another case", "T", 3, Identity{"ALICE", "FS1", "WS01", "STAFF"}, false},
        {"other groups", "T", 3, Identity{"alice", "FS1", "WS01", "ADMIN"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.SetIdentity(Identity{});
        ASSERT_EQ(Post("T", 3, "open"), 1);
        size_t before = env.Records().size();
        env.SetIdentity(c.id);
        g_now += 5;
        ASSERT_EQ(End(c.tag, c.level), 1);
        auto r = env.Records();
        int openT3 = 0, closedOther = 0;
        for (const EventRecord& e : r) {
            bool t3 = std::string(e.tag) == "T" && e.level == 3 && std::string(e.userId) == "alice" &&
                      std::string(e.server) == "FS1" && std::string(e.station) == "WS01";
            if (t3 && e.endTime == 0) ++openT3;
            if (!t3 && e.endTime == g_now && e.startTime == g_now) ++closedOther;
        }
        if (c.closes) {
            EXPECT_EQ(r.size(), before);
            EXPECT_EQ(openT3, 0);
        } else {
            EXPECT_EQ(r.size(), before + 1);
            EXPECT_EQ(openT3, 1);
            EXPECT_EQ(closedOther, 1);
            // Close it for the next case.
            env.SetIdentity(Identity{});
            ASSERT_EQ(End("T", 3), 1);
        }
    }
}

TEST_F(EventWriter, LongValuesAreCutWithinTheirFields) {
    std::string groups(200, 'g');
    std::string server(40, 's');
    std::string station(40, 'w');
    std::string user(130, 'u');
    env.SetIdentity(Identity{user, server, station, groups});
    std::string tag(40, 't');
    std::string note(200, 'n');
    ASSERT_EQ(Post(tag.c_str(), 1, note.c_str(), note.c_str(), note.c_str()), 1);

    auto r = env.Records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(ZeroFilledText(r[0].groups, 128, groups.substr(0, 127)));
    EXPECT_TRUE(ZeroFilledText(r[0].server, 32, server.substr(0, 31)));
    EXPECT_TRUE(ZeroFilledText(r[0].station, 32, station.substr(0, 31)));
    EXPECT_TRUE(ZeroFilledText(r[0].userId, 128, user.substr(0, 127)));
    EXPECT_TRUE(ZeroFilledText(r[0].tag, 32, tag.substr(0, 31)));
    EXPECT_TRUE(ZeroFilledText(r[0].note, 128, note.substr(0, 127)));
    EXPECT_TRUE(ZeroFilledText(r[0].user1, 128, note.substr(0, 127)));
    EXPECT_TRUE(ZeroFilledText(r[0].user2, 128, note.substr(0, 127)));

    // The end-time mode builds its key from the same cut values, so it finds the event.
    g_now += 1;
    ASSERT_EQ(End(tag.c_str(), 1), 1);
    r = env.Records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(+r[0].endTime, g_now);
}

TEST_F(EventWriter, MissingEventFileWritesNothing) {
    std::string other = env.box.Files() + "/OTHER.DSD";
    EXPECT_EQ(WriteEventRecord(other.c_str(), "T", 1, "", "", "", 0), 0);
    EXPECT_EQ(WriteEventRecord(other.c_str(), "T", 1, "", "", "", 1), 0);
    EXPECT_FALSE(dos::FileExists(env.box.Files() + "/OTHER_0L.B"));
    // A dataset whose base name is too long has no file names at all.
    std::string tooLong = env.box.Files() + "/TOOLONGNAME.DSD";
    EXPECT_EQ(WriteEventRecord(tooLong.c_str(), "T", 1, "", "", "", 0), 0);
    EXPECT_TRUE(env.Records().empty());
}

// The real call, except that updates are refused.
int16_t RefuseUpdates(int16_t op, void* pos, void* data, uint16_t* len, void* key, int8_t keyNumber) {
    if (op == 3) return 80;
    return BTRV(op, pos, data, len, key, keyNumber);
}

TEST_F(EventWriter, RefusedEndTimeUpdateFails) {
    ASSERT_EQ(Post("T", 3, "open"), 1);
    SetDatasetCall(RefuseUpdates);
    g_now += 1;
    EXPECT_EQ(End("T", 3), 0);
    SetDatasetCall(nullptr);
    auto r = env.Records();
    ASSERT_EQ(r.size(), 1u);  // no closed record added in its place
    EXPECT_EQ(+r[0].endTime, 0);
}

// A second process that holds a record lock until its standard input closes.
struct LockHolder {
    pid_t pid = 0;
    int toChild = -1;
    bool Start(const std::string& dataset) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC)) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::string prog = EVENT_LOCK_HOLDER;
        char* argv[] = {prog.data(), const_cast<char*>(dataset.c_str()), nullptr};
        int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        toChild = in[1];
        std::string got;
        char c;
        while (rc == 0 && ::read(out[0], &c, 1) == 1 && c != '\n') got += c;
        ::close(out[0]);
        return rc == 0 && got == "locked";
    }
    int Stop() {
        if (toChild >= 0) ::close(toChild);
        toChild = -1;
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
        pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~LockHolder() { Stop(); }
};

TEST_F(EventWriter, OpenEventLockedBeyondTheWaitGetsANewClosedEvent) {
    ASSERT_EQ(Post("T", 3, "held"), 1);
    LockHolder holder;
    ASSERT_TRUE(holder.Start(ds()));
    // Every reading of the clock moves it on a second, so the wait runs out at once.
    dos::SetClock([] { return ++g_now; });
    EXPECT_EQ(End("T", 3, "while locked"), 1);
    dos::SetClock([] { return g_now; });
    EXPECT_EQ(holder.Stop(), 0);

    auto r = env.Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(+r[0].endTime, 0);
    EXPECT_TRUE(ZeroFilledText(r[1].note, 128, "while locked"));
    EXPECT_NE(+r[1].endTime, 0);
    EXPECT_GE(+r[1].endTime, +r[1].startTime);

    // With the lock gone, the held event closes.
    EXPECT_EQ(End("T", 3), 1);
    r = env.Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(+r[0].endTime, g_now);
}

// WriteVelmoEvent starts the record manager through the loader for each event
// and stops it again.
class VelmoEvent : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDatasetLayer();
        env.StartWithEventFile();
        recmgr::Disconnect();
        env.box.StopServer();
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
    }
    void TearDown() override {
        ::setenv("PATH", savedPath.c_str(), 1);
        ResetDatasetLayer();
    }
    eventtest::EventSandbox env;
    std::string savedPath;
};

TEST_F(VelmoEvent, EachEventStartsAndStopsTheRecordManager) {
    ::setenv("PATH", (std::string(KUV_BIN_DIR) + ":" + savedPath).c_str(), 1);
    ASSERT_EQ(BTRVPresent(), 0);
    EXPECT_EQ(WriteVelmoEvent(env.Dataset().c_str(), "FIRST", 1, "", "", ""), 1);
    EXPECT_EQ(BTRVPresent(), 0);
    // A server still on its way out holds the runtime directory; a start then fails.
    ASSERT_TRUE(env.ServerGone());
    EXPECT_EQ(WriteVelmoEvent(env.Dataset().c_str(), "SECOND", 2, "", "", ""), 1);
    EXPECT_EQ(BTRVPresent(), 0);

    ASSERT_TRUE(env.ServerGone());
    ASSERT_EQ(env.box.StartServer(), 0);
    auto r = env.Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_STREQ(r[0].tag, "FIRST");
    EXPECT_STREQ(r[1].tag, "SECOND");
    EXPECT_EQ(+r[1].endTime, 0);
}

TEST_F(VelmoEvent, UnreachableDatasetLeavesNoRecordManagerRunning) {
    ::setenv("PATH", (std::string(KUV_BIN_DIR) + ":" + savedPath).c_str(), 1);
    std::string missing = env.box.Files() + "/NONE.DSD";
    EXPECT_EQ(WriteVelmoEvent(missing.c_str(), "T", 1, "", "", ""), 0);
    EXPECT_EQ(BTRVPresent(), 0);
}

TEST_F(VelmoEvent, RecordManagerThatCannotStartWritesNothing) {
    ::setenv("PATH", env.box.Dir().c_str(), 1);  // no btrieve anywhere along PATH
    EXPECT_EQ(WriteVelmoEvent(env.Dataset().c_str(), "T", 1, "", "", ""), 0);
    EXPECT_EQ(BTRVPresent(), 0);
    ::setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(env.ServerGone());
    ASSERT_EQ(env.box.StartServer(), 0);
    EXPECT_TRUE(env.Records().empty());
}

}  // namespace
