// The wrappers' create specifications against the administration tool's
// catalogue, and the interpreter path beside a script.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "agents/distrib/tests/drav_world.h"
#include "dataset/dataset.h"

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

// The create calls' specifications, byte for byte, and the names they create.
TEST(DistributionFiles, CreateSpecificationBytes) {
    static std::vector<std::pair<std::string, std::string>> calls;  // path, specification in hex
    calls.clear();
    SetDatasetCall([](int16_t op, void*, void* data, uint16_t* len, void* key, int8_t keyNumber) -> int16_t {
        if (op != 14 || keyNumber != 0) return 1;
        std::string hex;
        for (uint16_t i = 0; i < *len; ++i) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", static_cast<uint8_t*>(data)[i]);
            hex += b;
        }
        calls.emplace_back(static_cast<char*>(key), hex);
        return 0;
    });
    EXPECT_EQ(CreateJobFile("X:\\D\\KUV.DSD"), 0);
    EXPECT_EQ(CreateLogFile("X:\\D\\KUV.DSD"), 0);
    EXPECT_EQ(CreateDoneFile("X:\\D\\KUV.DSD"), 0);
    SetDatasetCall(nullptr);
    const std::string none(8, '0'), reserved(10, '0');
    // Record length, page size 4096, keys, record count, file flags, reserved;
    // per key: position, length, flags, reserved, extended type, reserved.
    const std::pair<std::string, std::string> want[] = {
        {"X:\\D\\KUV___16.B", "6e04" "0010" "0200" + none + "0000" + none +
                                 "0100" "0400" "0001" + none + "0f" + reserved +
                                 "0500" "2800" "0001" + none + "00" + reserved},
        {"X:\\D\\KUV___15.B", "0d00" "0010" "0300" + none + "0000" + none +
                                 "0100" "0400" "0101" + none + "0e" + reserved +
                                 "0500" "0400" "0101" + none + "0e" + reserved +
                                 "0900" "0200" "0101" + none + "0e" + reserved},
        {"X:\\D\\KUV___17.B", "0c00" "0010" "0100" + none + "0000" + none +
                                 "0100" "0800" "0001" + none + "0e" + reserved},
    };
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].first, want[i].first);
        EXPECT_EQ(calls[i].second, want[i].second) << want[i].first;
    }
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
