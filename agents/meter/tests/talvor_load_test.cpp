// Many workstations logging one program in and out at once.
#include <gtest/gtest.h>

#include <set>

#include "meter_world.h"

namespace {

using meter_test::MeterWorld;
using meter_test::Process;
using meter_test::Program;
using meter_test::RunResult;
using meter_test::User;

TEST(TalvorLoad, ThirtyTwoLoginsThenThirtyTwoLogoutsAtOnce) {
    constexpr int kStations = 32;
    MeterWorld w;
    const std::string d = std::string("-d:") + MeterWorld::kDataset;
    w.Insert(kApplicationFile, std::vector{Program(1, "OTHER", 4, 4), Program(2, "WP", 3, 50)});
    // Half of the users are known already; the others get their record now.
    std::vector<UserRecord> known;
    for (int i = 0; i < kStations; i += 2) known.push_back(User(0, ("user" + std::to_string(i)).c_str(), "FS1"));
    w.Insert(kUserFile, known);

    auto runAll = [&](const char* command) {
        std::vector<Process> running;
        for (int i = 0; i < kStations; ++i)
            running.push_back(w.Start(MeterWorld::Bin("talvor"), {command, "-t:WP", d},
                                      {{"V_USER", "user" + std::to_string(i)},
                                       {"V_STATION", "ST" + std::to_string(i)}}));
        std::vector<RunResult> results;
        for (Process& p : running) results.push_back(p.Wait());
        return results;
    };

    for (const RunResult& r : runAll("-login")) EXPECT_EQ(r.code, 0) << r.out << r.err;
    auto logins = w.Dump<LoginRecord>(kLoginFile);
    EXPECT_EQ(logins.size(), size_t(kStations));
    auto users = w.Dump<UserRecord>(kUserFile);
    EXPECT_EQ(users.size(), size_t(kStations));
    std::set<uint32_t> numbers;
    for (const UserRecord& u : users) numbers.insert(uint32_t{u.userNumber});
    EXPECT_EQ(numbers.size(), size_t(kStations));  // every user its own number
    for (const LoginRecord& l : logins) EXPECT_TRUE(numbers.count(uint32_t{l.userNumber})) << l.station;
    auto programs = w.Dump<ApplicationRecord>(kApplicationFile);
    EXPECT_EQ(programs[1].inUse, 3 + kStations);  // no count was lost
    EXPECT_EQ(programs[1].freeCopies, 50 - kStations);

    for (const RunResult& r : runAll("-logout")) EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_TRUE(w.Dump<LoginRecord>(kLoginFile).empty());
    programs = w.Dump<ApplicationRecord>(kApplicationFile);
    EXPECT_EQ(programs[0].inUse, 4);
    EXPECT_EQ(programs[0].freeCopies, 4);
    EXPECT_EQ(programs[1].inUse, 3);
    EXPECT_EQ(programs[1].freeCopies, 50);

    auto audits = w.Dump<AuditRecord>(kAuditFile);
    EXPECT_EQ(audits.size(), size_t(kStations));
    std::set<std::string> stations;
    for (const AuditRecord& a : audits) {
        EXPECT_EQ(a.type, 11);
        EXPECT_EQ(a.applicationId, 2u);
        stations.insert(a.station);
    }
    EXPECT_EQ(stations.size(), size_t(kStations));  // one per logout
}

TEST(TalvorLoad, ThirtyTwoFirstLoginsOfOneUserAtOnceAddOneUserRecord) {
    constexpr int kStations = 32;
    MeterWorld w;
    const std::string d = std::string("-d:") + MeterWorld::kDataset;
    w.Insert(kApplicationFile, std::vector{Program(1, "WP", 0, 100)});
    // Each round a user new to the dataset starts the program on every station at once.
    for (const std::string user : {"carol", "dave", "erin"}) {
        SCOPED_TRACE(user);
        auto runAll = [&](const char* command) {
            std::vector<Process> running;
            for (int i = 0; i < kStations; ++i)
                running.push_back(w.Start(MeterWorld::Bin("talvor"), {command, "-t:WP", d},
                                          {{"V_USER", user}, {"V_STATION", "ST" + std::to_string(i)}}));
            std::vector<RunResult> results;
            for (Process& p : running) results.push_back(p.Wait());
            return results;
        };
        for (const RunResult& r : runAll("-login")) EXPECT_EQ(r.code, 0) << r.out << r.err;
        std::vector<uint32_t> numbers;
        for (const UserRecord& u : w.Dump<UserRecord>(kUserFile))
            if (u.userId == user) numbers.push_back(u.userNumber);
        ASSERT_EQ(numbers.size(), 1u);
        auto logins = w.Dump<LoginRecord>(kLoginFile);
        EXPECT_EQ(logins.size(), size_t(kStations));
        for (const LoginRecord& l : logins) EXPECT_EQ(l.userNumber, numbers[0]) << l.station;
        EXPECT_EQ(w.Dump<ApplicationRecord>(kApplicationFile)[0].inUse, kStations);

        for (const RunResult& r : runAll("-logout")) EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_TRUE(w.Dump<LoginRecord>(kLoginFile).empty());
        auto programs = w.Dump<ApplicationRecord>(kApplicationFile);
        EXPECT_EQ(programs[0].inUse, 0);
        EXPECT_EQ(programs[0].freeCopies, 100);
    }
    EXPECT_EQ(w.Dump<UserRecord>(kUserFile).size(), 3u);
    auto audits = w.Dump<AuditRecord>(kAuditFile);
    EXPECT_EQ(audits.size(), size_t(3 * kStations));
}

}  // namespace
