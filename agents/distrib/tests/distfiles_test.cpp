// The wrappers' create specifications against the administration tool's
// catalogue, and the interpreter path beside a script.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "agents/distrib/tests/drav_world.h"
#include "dataset/btrv.h"
#include "dataset/filelayer.h"

namespace {

// The stat answer (operation 15) of a file: its specification and keys.
std::string Stat(const std::string& dataset, int16_t number) {
    uint8_t pos[128] = {};
    EXPECT_EQ(OpenDatasetFile(pos, dataset.c_str(), number), 1) << number;
    uint8_t buf[4096] = {};
    uint16_t len = sizeof buf;
    char key[255] = {};
    EXPECT_EQ(BTRV(15, pos, buf, &len, key, 0), 0) << number;
    CloseDatasetFile(pos);
    return std::string(reinterpret_cast<char*>(buf), len);
}

TEST(DistributionFiles, CreatedAsTheCatalogueCreatesThem) {
    dravtest::World w;
    w.Start({"41", "42", "43"}, "KUV");
    ASSERT_EQ(CreateLogFile(w.Dataset("OWN").c_str()), 0);
    ASSERT_EQ(CreateJobFile(w.Dataset("OWN").c_str()), 0);
    ASSERT_EQ(CreateDoneFile(w.Dataset("OWN").c_str()), 0);
    for (int16_t number : {41, 42, 43}) {
        std::string own = Stat(w.Dataset("OWN"), number);
        EXPECT_GT(own.size(), 16u);
        EXPECT_EQ(own, Stat(w.Dataset("KUV"), number)) << number;
    }
    // A name that cannot be made is a failure, not a file.
    EXPECT_EQ(CreateLogFile(w.Dataset("SEVENCH").c_str()), kDistributionFileError);
    EXPECT_EQ(OpenDoneFile(w.Dataset("SEVENCH").c_str(), kDistOpenNormal), kDistributionFileError);
    EXPECT_EQ(OpenJobFile(w.Dataset("NONE").c_str(), kDistOpenReadOnly), kDistributionFileError);

    // The DONE key is unique over job and station together; the log keys allow duplicates.
    ASSERT_EQ(OpenDoneFile(w.Dataset("OWN").c_str(), kDistOpenNormal), 0);
    EXPECT_EQ(WriteDoneRecord(4, 7), 0);
    EXPECT_EQ(WriteDoneRecord(4, 8), 0);
    EXPECT_EQ(WriteDoneRecord(5, 7), 0);
    EXPECT_NE(WriteDoneRecord(4, 7), 0);
    EXPECT_EQ(CloseDoneFile(), 0);
    ASSERT_EQ(OpenLogFile(w.Dataset("OWN").c_str(), kDistOpenNormal), 0);
    EXPECT_EQ(WriteLogRecord(4, 7, 1), 0);
    EXPECT_EQ(WriteLogRecord(4, 7, 1), 0);
    EXPECT_EQ(CloseLogFile(), 0);
    EXPECT_EQ(w.Logs("OWN").size(), 2u);
}

TEST(DistributionFiles, InterpreterPath) {
    struct Case {
        std::string script;
        std::string interpreter;  // empty: does not fit
    } cases[] = {
        {"G:\\DIST\\JOB.BAT", "G:\\DIST\\quorlin.exe"},
        {"G:\\JOB.BAT", "G:\\quorlin.exe"},
        {"G:JOB.BAT", "G:quorlin.exe"},
        {"G:/dist/job.bat", "G:/dist/quorlin.exe"},
        {"G:\\DIST\\", "G:\\DIST\\quorlin.exe"},
        {"JOB.BAT", "quorlin.exe"},
        {"G:\\" + std::string(134, 'd') + "\\A", "G:\\" + std::string(134, 'd') + "\\quorlin.exe"},  // 149
        {"G:\\" + std::string(135, 'd') + "\\A", ""},
    };
    for (const Case& c : cases) {
        char out[kScriptPathSize];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(MakeInterpreterPath(out, c.script.c_str()), c.interpreter.empty() ? 0 : 1) << c.script;
        EXPECT_EQ(std::string(out), c.interpreter) << c.script;
    }
}

}  // namespace
