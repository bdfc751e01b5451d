// Start checks of a login end to end: project codes, program-file signatures,
// and starts whose records cannot all be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/time.h>

#include "agents/meter/checksum.h"
#include "agents/meter/meter.h"
#include "meter_world.h"
#include "platform/dos/dos.h"

namespace {

using meter_test::MeterWorld;
using meter_test::Program;
using meter_test::RunResult;

const std::string kD = std::string("-d:") + MeterWorld::kDataset;

bool HandedOver(const RunResult& r) {
    return r.code == 2 && r.out.size() >= 10 && r.out.compare(r.out.size() - 10, 10, "Loading...") == 0;
}

ApplicationDetailRecord Detail(uint32_t id, const char* templ) {
    ApplicationDetailRecord d;
    std::memset(&d, 0, sizeof d);
    d.applicationId = id;
    std::memcpy(d.projectTemplate, templ, std::min(std::strlen(templ), sizeof d.projectTemplate));  // may fill it
    return d;
}

TEST(TalvorProjectCode, Flags) {
    const std::string longValue(250, 'L');
    struct Case {
        uint16_t flags;
        const char* templ;  // nullptr: no detail record
        bool completed;
        std::string code;
    } cases[] = {
        {0, "PRESET", true, ""},                      // no code asked for
        {1, "PRESET", true, "PRESET"},                // preset, no dialog
        {1, "%PROJ%", true, "ACME-17"},               // expanded from the environment
        {1, "X%PROJ%Y", true, "XACME-17Y"},
        {1, "%LONG%", true, longValue.substr(0, 31)},  // a long value is cut to 31
        {1, "0123456789012345678901234567890123", true, "0123456789012345678901234567890"},
        {1, nullptr, true, ""},                       // no detail record: an empty code
        {5, "%PROJ%", true, "ACME-17"},               // not looked up in the project-code file here
        {4, "PRESET", true, ""},                      // bit 2 alone asks for nothing
        {2, "[99]", false, ""},                       // must be entered: the full-screen agent asks
        {3, "PRESET", false, ""},
        {6, "[99]", false, ""},
        {7, "%PROJ%", false, ""},
    };
    MeterWorld w;
    w.env()["PROJ"] = "ACME-17";
    w.env()["LONG"] = longValue;
    std::vector<ApplicationRecord> programs;
    std::vector<ApplicationDetailRecord> details;
    for (size_t i = 0; i < std::size(cases); ++i) {
        ApplicationRecord a = Program(uint32_t(100 + i), ("P" + std::to_string(i)).c_str());
        a.projectCodeFlags = cases[i].flags;
        programs.push_back(a);
        if (cases[i].templ) details.push_back(Detail(uint32_t(100 + i), cases[i].templ));
    }
    w.Insert(kApplicationFile, programs);
    w.Insert(kApplicationDetailFile, details);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " template " + (c.templ ? c.templ : "none"));
        std::string tag = "-t:P" + std::to_string(i);
        size_t loginsBefore = w.Dump<LoginRecord>(kLoginFile).size();
        RunResult r = w.Talvor({"-login", tag, kD});
        auto logins = w.Dump<LoginRecord>(kLoginFile);
        auto a = w.Dump<ApplicationRecord>(kApplicationFile)[i];
        if (c.completed) {
            EXPECT_EQ(r.code, 0) << r.out;
            ASSERT_EQ(logins.size(), loginsBefore + 1);
            EXPECT_EQ(std::string(logins.back().projectCode), c.code);
            EXPECT_EQ(a.inUse, 1);
            // The logout's audit record carries the same code.
            ASSERT_EQ(w.Talvor({"-logout", tag, kD}).code, 1);
            EXPECT_EQ(std::string(w.Dump<AuditRecord>(kAuditFile).back().projectCode), c.code);
        } else {
            EXPECT_TRUE(HandedOver(r)) << r.code << r.out;
            EXPECT_EQ(logins.size(), loginsBefore);
            EXPECT_EQ(a.inUse, 0);  // the counted copy was given back
            EXPECT_EQ(a.freeCopies, 10);
        }
    }
}

TEST(TalvorProjectCode, MissingDetailFileLetsTheStartGoOn) {
    MeterWorld w;
    w.RemoveFile(kApplicationDetailFile);
    ApplicationRecord a = Program(1, "WP");
    a.projectCodeFlags = 2;
    w.Insert(kApplicationFile, std::vector{a});
    EXPECT_EQ(w.Talvor({"-login", "-t:WP", kD}).code, 0);
    EXPECT_EQ(w.Dump<LoginRecord>(kLoginFile).size(), 1u);
}

// A program with two files to check, and the signature of each as it stands.
struct SignedProgram {
    std::string exe, dll;
    ScanTemplateRecord exeSig, dllSig;
};

ScanTemplateRecord SignatureOf(const std::string& dosPath, const std::string& hostPath) {
    ScanTemplateRecord s;
    std::memset(&s, 0, sizeof s);
    s.applicationId = 9;
    std::strcpy(s.path, dosPath.c_str());
    dos::FindData entry;
    EXPECT_TRUE(dos::FindFirst(hostPath, entry));
    s.size = entry.size;
    s.time = entry.time;
    s.date = entry.date;
    s.checksum = FileChecksum(hostPath.c_str());
    return s;
}

TEST(TalvorSignature, ChangedFilesHandOverAndGiveTheCopyBack) {
    struct Case {
        const char* name;
        void (*change)(ScanTemplateRecord&);
        bool completed;
    } cases[] = {
        {"unchanged", [](ScanTemplateRecord&) {}, true},
        {"size", [](ScanTemplateRecord& s) { s.size -= 1; }, false},
        {"date", [](ScanTemplateRecord& s) { s.date = uint16_t(s.date + 1); }, false},
        {"time", [](ScanTemplateRecord& s) { s.time = uint16_t(s.time ^ 0x20); }, false},
        {"checksum", [](ScanTemplateRecord& s) { s.checksum = uint16_t((s.checksum + 1) & 0xFF); }, false},
        {"missing program file", [](ScanTemplateRecord& s) { std::strcpy(s.path, "D:\\APP\\GONE.EXE"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeterWorld w;
        std::filesystem::create_directory(w.DatasetDir() + "/app");
        std::string exe = w.DatasetDir() + "/app/prog.exe", dll = w.DatasetDir() + "/app/prog.dll";
        std::ofstream(exe) << std::string(5000, 'e');
        std::ofstream(dll) << "library";
        timeval t[2] = {{820000000, 0}, {820000000, 0}};
        ::utimes(exe.c_str(), t);
        ScanTemplateRecord exeSig = SignatureOf("D:\\APP\\PROG.EXE", exe);
        ScanTemplateRecord dllSig = SignatureOf("d:/app/PROG.DLL", dll);
        c.change(dllSig);  // the second file of the program differs
        ScanTemplateRecord other = exeSig;
        other.applicationId = 10;  // another program's record is not compared
        other.size = 1;
        w.Insert(kScanTemplateFile, std::vector{other, exeSig, dllSig});
        ApplicationRecord a = Program(9, "WP");
        a.checkFiles = 1;
        w.Insert(kApplicationFile, std::vector{Program(8, "OTHER"), a});

        RunResult r = w.Talvor({"-login", "-t:WP", kD});
        auto after = w.Dump<ApplicationRecord>(kApplicationFile)[1];
        if (c.completed) {
            EXPECT_EQ(r.code, 0) << r.out;
            EXPECT_EQ(after.inUse, 1);
        } else {
            EXPECT_TRUE(HandedOver(r)) << r.code << r.out;
            EXPECT_EQ(after.inUse, 0);
            EXPECT_EQ(after.freeCopies, 10);
            EXPECT_TRUE(w.Dump<LoginRecord>(kLoginFile).empty());
        }
    }
}

TEST(TalvorSignature, NoCheckWithoutTheFlagOrTheSignatureFile) {
    MeterWorld w;
    ScanTemplateRecord gone;
    std::memset(&gone, 0, sizeof gone);
    gone.applicationId = 1;
    std::strcpy(gone.path, "D:\\GONE.EXE");
    w.Insert(kScanTemplateFile, std::vector{gone, [] {
                                              ScanTemplateRecord g;
                                              std::memset(&g, 0, sizeof g);
                                              g.applicationId = 2;
                                              std::strcpy(g.path, "D:\\GONE.EXE");
                                              return g;
                                          }()});
    ApplicationRecord checked = Program(2, "CHECKED");
    checked.checkFiles = 1;
    w.Insert(kApplicationFile, std::vector{Program(1, "UNCHECKED"), checked});
    EXPECT_EQ(w.Talvor({"-login", "-t:UNCHECKED", kD}).code, 0);
    EXPECT_EQ(w.Talvor({"-login", "-t:CHECKED", kD}).code, 2);
    w.RemoveFile(kScanTemplateFile);
    EXPECT_EQ(w.Talvor({"-login", "-t:CHECKED", kD}).code, 0);  // no signature file: no check
}

TEST(TalvorLoginFailure, InUseRecordNotWrittenGivesTheCopyBack) {
    MeterWorld w;
    w.Insert(kApplicationFile, std::vector{Program(1, "WP", 2, 8)});
    w.RemoveFile(kLoginFile);
    RunResult r = w.Talvor({"-login", "-t:WP", kD});
    EXPECT_TRUE(HandedOver(r)) << r.code << r.out;
    auto a = w.Dump<ApplicationRecord>(kApplicationFile)[0];
    EXPECT_EQ(a.inUse, 2);
    EXPECT_EQ(a.freeCopies, 8);
}

TEST(TalvorLoginFailure, MissingFilesFailWithoutChanges) {
    struct Case {
        int16_t missing;
        const char* command;
    } cases[] = {{kUserFile, "-login"}, {kApplicationFile, "-login"}, {kUserFile, "-logout"},
                 {kApplicationFile, "-logout"}, {kLoginFile, "-logout"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.missing) + c.command);
        MeterWorld w;
        w.Insert(kApplicationFile, std::vector{Program(1, "WP", 1, 9)});
        ASSERT_EQ(w.Talvor({"-login", "-t:WP", kD}).code, 0);
        w.RemoveFile(c.missing);
        RunResult r = w.Talvor({c.command, "-t:WP", kD});
        EXPECT_TRUE(HandedOver(r)) << r.code << r.out;
        if (c.missing != kApplicationFile) {
            auto a = w.Dump<ApplicationRecord>(kApplicationFile)[0];
            EXPECT_EQ(a.inUse, 2);
            EXPECT_EQ(a.freeCopies, 8);
        }
        EXPECT_TRUE(w.Dump<AuditRecord>(kAuditFile).empty());
    }
}

TEST(TalvorAudit, MissingAuditFileIsReported) {
    MeterWorld w;
    w.Insert(kApplicationFile, std::vector{Program(1, "WP")});
    ASSERT_EQ(w.Talvor({"-login", "-t:WP", kD}).code, 0);
    w.RemoveFile(kAuditFile);
    RunResult r = w.Talvor({"-logout", "-t:WP", kD});
    EXPECT_EQ(r.code, 1);  // the copy was logged out
    EXPECT_EQ(r.err, "Invalid Dataset\n");
    EXPECT_TRUE(w.Dump<LoginRecord>(kLoginFile).empty());
}

}  // namespace
