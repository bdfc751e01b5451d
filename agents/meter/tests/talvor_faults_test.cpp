// Logins and logouts whose records cannot all be read or written: nothing is
// counted, given back or audited twice.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "dataset/dataset.h"
#include "meter_world.h"

namespace {

using meter_test::MeterWorld;
using meter_test::Program;
using meter_test::RunResult;
using meter_test::User;

const std::string kD = std::string("-d:") + MeterWorld::kDataset;

bool HandedOver(const RunResult& r) {
    return r.code == 2 && r.out.size() >= 10 && r.out.compare(r.out.size() - 10, 10, "Loading...") == 0;
}

TEST(TalvorFaults, UserRecordThatCannotBeAddedFailsTheLogin) {
    // User ids without duplicates: alice's record on another server keeps hers on FS1 out.
    MeterWorld w({"13", "14", "16", "17", "19"});
    RunResult made = w.Kuvdb({"create", w.DatasetHost(), "12", "--record", "292", "--key", "1:4:autoinc",
                              "--key", "5:128:zstring"});
    ASSERT_EQ(made.code, 0) << made.out << made.err;
    w.Insert(kUserFile, std::vector{User(0, "bob", "FS1"), User(0, "alice", "FS2")});
    w.Insert(kApplicationFile, std::vector{Program(1, "WP", 0, 5)});

    RunResult r = w.Talvor({"-login", "-t:WP", kD});
    EXPECT_TRUE(HandedOver(r)) << r.code << r.out;
    EXPECT_TRUE(w.Dump<LoginRecord>(kLoginFile).empty());
    auto users = w.Dump<UserRecord>(kUserFile);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_STREQ(users[0].groups, "");  // no other user's record was rewritten
    EXPECT_STREQ(users[1].groups, "");
    auto programs = w.Dump<ApplicationRecord>(kApplicationFile);
    EXPECT_EQ(programs[0].inUse, 0);
    EXPECT_EQ(programs[0].freeCopies, 5);
    EXPECT_TRUE(HandedOver(w.Talvor({"-logout", "-t:WP", kD})));

    // bob, found at once, logs in as usual.
    EXPECT_EQ(w.Talvor({"-login", "-t:WP", kD}, "WS02", "bob").code, 0);
}

TEST(TalvorFaults, AnotherUsersRecordOnTheServerIsNeverTaken) {
    // alice has a record on FS2 only; bob's on FS1 follows hers on key 1.
    MeterWorld w;
    w.Insert(kUserFile, std::vector{User(0, "alice", "FS2"), User(0, "bob", "FS1")});
    w.Insert(kApplicationFile, std::vector{Program(1, "WP", 0, 5)});
    ASSERT_EQ(w.Talvor({"-login", "-t:WP", kD}).code, 0);
    auto users = w.Dump<UserRecord>(kUserFile);
    ASSERT_EQ(users.size(), 3u);
    EXPECT_STREQ(users[2].userId, "alice");
    EXPECT_STREQ(users[2].server, "FS1");
    auto logins = w.Dump<LoginRecord>(kLoginFile);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].userNumber, users[2].userNumber);
    // A reset of alice's records on FS1 finds hers, not bob's.
    ASSERT_EQ(w.Talvor({"-resetuser", kD}).code, 1);
    EXPECT_TRUE(w.Dump<LoginRecord>(kLoginFile).empty());
    EXPECT_EQ(w.Dump<AuditRecord>(kAuditFile)[0].userNumber, users[2].userNumber);
}

TEST(TalvorFaults, CountThatCannotBeStoredRefusesTheStart) {
    // A key on the copies-in-use field that may not change makes the count's update fail.
    MeterWorld w({"12", "14", "16", "17", "19"});
    RunResult made = w.Kuvdb({"create", w.DatasetHost(), "13", "--record", "82", "--key", "1:4:unsigned",
                              "--key", "5:32:zstring", "--key", "51:2:integer"});
    ASSERT_EQ(made.code, 0) << made.out << made.err;
    w.Insert(kApplicationFile, std::vector{Program(1, "WP", 0, 5)});

    RunResult r = w.Talvor({"-login", "-t:WP", kD});
    EXPECT_TRUE(HandedOver(r)) << r.code << r.out;
    EXPECT_TRUE(w.Dump<LoginRecord>(kLoginFile).empty());
    auto programs = w.Dump<ApplicationRecord>(kApplicationFile);
    EXPECT_EQ(programs[0].inUse, 0);
    EXPECT_EQ(programs[0].freeCopies, 5);
}

// Another workstation's session that holds one record's lock until it is released.
class LockHolder {
public:
    LockHolder(MeterWorld& w, int16_t file, int keyNumber, const void* key, size_t keyLength) {
        int toParent[2], toChild[2];
        EXPECT_EQ(::pipe(toParent), 0);
        EXPECT_EQ(::pipe(toChild), 0);
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            for (const auto& [k, v] : w.env()) ::setenv(k.c_str(), v.c_str(), 1);
            static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
            std::string name = w.DatasetDir() + "/MTR___" + digits[file / 36] + digits[file % 36] + ".B";
            uint8_t pos[128] = {}, data[1024] = {}, keyBuffer[256] = {};
            std::memcpy(keyBuffer, name.c_str(), name.size() + 1);
            uint16_t len = 0;
            int16_t status = BTRV(0, pos, nullptr, &len, keyBuffer, 0);
            std::memset(keyBuffer, 0, sizeof keyBuffer);
            std::memcpy(keyBuffer, key, keyLength);
            len = sizeof data;
            if (status == 0) status = BTRV(5 + 200, pos, data, &len, keyBuffer, int8_t(keyNumber));
            char answer = status == 0 ? 'L' : 'F';
            if (::write(toParent[1], &answer, 1) != 1) ::_exit(1);
            char release;
            if (::read(toChild[0], &release, 1) < 0) ::_exit(1);
            ::_exit(0);
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        release_ = toChild[1];
        char answer = 0;
        EXPECT_EQ(::read(toParent[0], &answer, 1), 1);
        ::close(toParent[0]);
        locked_ = answer == 'L';
    }
    ~LockHolder() { Release(); }
    bool locked() const { return locked_; }
    void Release() {
        if (pid_ <= 0) return;
        char go = 'g';
        if (::write(release_, &go, 1) != 1) ::kill(pid_, SIGKILL);
        ::close(release_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

TEST(TalvorFaults, LockedRecordsBeyondTheWait) {
    struct Case {
        const char* name;
        int16_t file;
        const char* command;
        const char* report;
    } cases[] = {
        // The in-use record stays locked: it is not deleted, so the copy is not
        // given back and no audit record is written.
        {"in-use record at logout", kLoginFile, "-logout", "Record Lock Failure in Logout.\n"},
        {"program record at login", kApplicationFile, "-login", "Record Lock Failure in MeterCheckAvailable.\n"},
        {"program record at logout", kApplicationFile, "-logout", "Record Lock Failure in Logout.\n"},
        // The user's record stays locked: the counted copy is given back.
        {"user record at login", kUserFile, "-login", "Record Lock Failure in WriteLogin.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeterWorld w;
        w.Insert(kApplicationFile, std::vector{Program(1, "WP", 0, 5)});
        ASSERT_EQ(w.Talvor({"-login", "-t:WP", kD}).code, 0);
        auto logins = w.Dump<LoginRecord>(kLoginFile);
        ASSERT_EQ(logins.size(), 1u);
        uint8_t key[128] = {};
        int keyNumber = 0;
        if (c.file == kLoginFile) std::memcpy(key, &logins[0], 12);
        if (c.file == kApplicationFile) key[0] = 1;
        if (c.file == kUserFile) std::memcpy(key, &logins[0].userNumber, 4);

        LockHolder holder(w, c.file, keyNumber, key, sizeof key);
        ASSERT_TRUE(holder.locked());
        RunResult r = w.Talvor({c.command, "-t:WP", kD});
        holder.Release();
        EXPECT_TRUE(HandedOver(r)) << r.code << r.out;
        std::string report = std::string(c.report) + "Press any key to continue.\n";
        EXPECT_NE(r.out.find(report), std::string::npos) << r.out;

        auto programs = w.Dump<ApplicationRecord>(kApplicationFile);
        EXPECT_EQ(programs[0].inUse, 1);
        EXPECT_EQ(programs[0].freeCopies, 4);
        EXPECT_EQ(w.Dump<LoginRecord>(kLoginFile).size(), 1u);
        EXPECT_TRUE(w.Dump<AuditRecord>(kAuditFile).empty());

        // Once the lock is gone the logout goes through, once.
        EXPECT_EQ(w.Talvor({"-logout", "-t:WP", kD}).code, 1);
        EXPECT_TRUE(HandedOver(w.Talvor({"-logout", "-t:WP", kD})));
        programs = w.Dump<ApplicationRecord>(kApplicationFile);
        EXPECT_EQ(programs[0].inUse, 0);
        EXPECT_EQ(programs[0].freeCopies, 5);
        EXPECT_EQ(w.Dump<AuditRecord>(kAuditFile).size(), 1u);
    }
}

}  // namespace
