// kuvdb's metering files: their keys behave as the agents need, and their
// field names sit where the record layouts have them.
#include <gtest/gtest.h>

#include "meter_world.h"

namespace {

using meter_test::MeterWorld;
using meter_test::RunResult;

TEST(MeteringCatalogue, JsonFieldsMatchTheRecordLayouts) {
    MeterWorld w;
    struct Case {
        int16_t file;
        std::string json;
    } cases[] = {
        {kUserFile, R"({"userNumber":0,"userId":"alice","server":"FS1","groups":"ADMIN,STAFF"})"},
        {kApplicationFile, R"({"applicationId":7,"tag":"WP","checkFiles":1,"projectCodeFlags":5,"status":1,)"
                           R"("messageFlag":-1,"freeCopies":-3,"inUse":4})"},
        {kLoginFile, R"({"userNumber":3,"type":10,"applicationId":7,"station":"WS01","projectCode":"P-1",)"
                     R"("startTime":1000,"endTime":2147483647})"},
        {kApplicationDetailFile, R"({"applicationId":7,"projectTemplate":"%PROJ%","closedText":"Closed.",)"
                                 R"("launchMessage":"Hello."})"},
        {kScanTemplateFile, R"({"applicationId":7,"path":"D:\\WP.EXE","size":70000,"time":12345,)"
                            R"("date":6789,"checksum":200})"},
        {kAuditFile, R"({"userNumber":4294967295,"type":12,"applicationId":7,"station":"WS02",)"
                     R"("projectCode":"P-2","startTime":1000,"endTime":1060})"},
    };
    for (const Case& c : cases) {
        RunResult r = w.Kuvdb({"insert", w.DatasetHost(), std::to_string(c.file)}, c.json + "\n");
        EXPECT_EQ(r.code, 0) << c.file << " " << r.err;
    }
    auto user = w.Dump<UserRecord>(kUserFile).at(0);
    EXPECT_EQ(user.userNumber, 1u);  // assigned on insert
    EXPECT_STREQ(user.userId, "alice");
    EXPECT_STREQ(user.server, "FS1");
    EXPECT_STREQ(user.groups, "ADMIN,STAFF");

    auto app = w.Dump<ApplicationRecord>(kApplicationFile).at(0);
    EXPECT_EQ(app.applicationId, 7u);
    EXPECT_STREQ(app.tag, "WP");
    EXPECT_EQ(app.checkFiles, 1);
    EXPECT_EQ(app.projectCodeFlags, 5);
    EXPECT_EQ(app.status, 1);
    EXPECT_EQ(app.messageFlag, -1);
    EXPECT_EQ(app.freeCopies, -3);
    EXPECT_EQ(app.inUse, 4);

    auto login = w.Dump<LoginRecord>(kLoginFile).at(0);
    EXPECT_EQ(login.userNumber, 3u);
    EXPECT_EQ(login.type, 10);
    EXPECT_EQ(login.applicationId, 7u);
    EXPECT_STREQ(login.station, "WS01");
    EXPECT_STREQ(login.projectCode, "P-1");
    EXPECT_EQ(login.startTime, 1000);
    EXPECT_EQ(login.endTime, 0x7FFFFFFF);

    auto detail = w.Dump<ApplicationDetailRecord>(kApplicationDetailFile).at(0);
    EXPECT_EQ(detail.applicationId, 7u);
    EXPECT_STREQ(detail.projectTemplate, "%PROJ%");
    EXPECT_STREQ(detail.closedText, "Closed.");
    EXPECT_STREQ(detail.launchMessage, "Hello.");

    auto scan = w.Dump<ScanTemplateRecord>(kScanTemplateFile).at(0);
    EXPECT_EQ(scan.applicationId, 7u);
    EXPECT_STREQ(scan.path, "D:\\WP.EXE");
    EXPECT_EQ(uint32_t{scan.size}, 70000u);
    EXPECT_EQ(scan.time, 12345);
    EXPECT_EQ(scan.date, 6789);
    EXPECT_EQ(scan.checksum, 200);

    auto audit = w.Dump<AuditRecord>(kAuditFile).at(0);
    EXPECT_EQ(audit.userNumber, 0xFFFFFFFFu);
    EXPECT_EQ(audit.type, 12);
    EXPECT_STREQ(audit.station, "WS02");
    EXPECT_STREQ(audit.projectCode, "P-2");
    EXPECT_EQ(audit.startTime, 1000);
    EXPECT_EQ(audit.endTime, 1060);

    // The JSON dump gives the same names back.
    RunResult dump = w.Kuvdb({"dump", w.DatasetHost(), "14"});
    EXPECT_NE(dump.out.find(R"("station":"WS01","projectCode":"P-1","startTime":1000,"endTime":2147483647)"),
              std::string::npos)
        << dump.out;
}

TEST(MeteringCatalogue, KeysBehaveAsTheAgentsNeed) {
    MeterWorld w;
    struct Case {
        int16_t file;
        std::vector<std::string> lines;
        bool accepted;
    } cases[] = {
        // User ids repeat, one record per server; user numbers are assigned.
        {kUserFile, {R"({"userId":"alice","server":"FS1"})", R"({"userId":"alice","server":"FS2"})"}, true},
        {kUserFile, {R"({"userNumber":1,"userId":"bob"})"}, false},
        // Program ids and tags are unique.
        {kApplicationFile, {R"({"applicationId":1,"tag":"WP"})", R"({"applicationId":2,"tag":"CALC"})"}, true},
        {kApplicationFile, {R"({"applicationId":3,"tag":"WP"})"}, false},
        {kApplicationFile, {R"({"applicationId":1,"tag":"OTHER"})"}, false},
        // Several copies of one program by one user; several signatures per program.
        {kLoginFile, {R"({"userNumber":1,"type":10,"applicationId":1,"station":"A"})",
                      R"({"userNumber":1,"type":10,"applicationId":1,"station":"B"})"}, true},
        {kScanTemplateFile, {R"({"applicationId":1,"path":"A"})", R"({"applicationId":1,"path":"B"})"}, true},
        {kApplicationDetailFile, {R"({"applicationId":1})"}, true},
        {kApplicationDetailFile, {R"({"applicationId":1})"}, false},
        {kAuditFile, {R"({"userNumber":1,"type":11})", R"({"userNumber":1,"type":11})"}, true},
    };
    for (const Case& c : cases) {
        std::string input;
        for (const std::string& l : c.lines) input += l + "\n";
        RunResult r = w.Kuvdb({"insert", w.DatasetHost(), std::to_string(c.file)}, input);
        EXPECT_EQ(r.code == 0, c.accepted) << c.file << " " << input << r.err;
    }
    auto users = w.Dump<UserRecord>(kUserFile);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].userNumber, 1u);
    EXPECT_EQ(users[1].userNumber, 2u);
}

}  // namespace
