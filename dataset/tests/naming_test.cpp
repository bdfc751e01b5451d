// Dataset file names and the catalogue of file numbers.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "dataset/naming.h"

namespace {

TEST(FileNumberToBase36, Digits) {
    struct Case { int16_t number; const char* digits; } cases[] = {
        {0, "00"}, {9, "09"}, {10, "0A"}, {35, "0Z"}, {36, "10"}, {41, "15"}, {1295, "ZZ"},
        {1296, ""}, {-1, ""}, {-300, ""},
    };
    for (auto& c : cases) {
        char out[3] = {'x', 'x', 'x'};
        FileNumberToBase36(c.number, out);
        EXPECT_STREQ(out, c.digits) << c.number;
    }
}

TEST(MakeDatasetFileName, Names) {
    const std::string dir60(56, 'd');  // with "X:\" and "\" a directory part of 60 characters
    struct Case {
        const char* path;
        int16_t number;
        const char* extension;
        const char* name;  // nullptr: refused
    } cases[] = {
        {"X:\\D\\MTR.DSD", 21, "B", "X:\\D\\MTR___0L.B"},
        {"X:\\D\\PAYROL.DSD", 41, "B", "X:\\D\\PAYROL15.B"},
        {"x:\\d\\mtr.dsd", 12, "B", "x:\\d\\mtr___0C.B"},
        {"X:\\D\\MTR.DSD", -1, "B", "X:\\D\\MTR.DSD"},
        {"X:\\D\\mtr.xyz", -1, "B", "X:\\D\\mtr.DSD"},
        {"MTR.DSD", 21, "B", "MTR___0L.B"},
        {"X:\\D\\MTR", 21, "B", "X:\\D\\MTR___0L.B"},
        {"X:\\D\\MTR.OLD", 21, "B", "X:\\D\\MTR___0L.B"},
        {"X:\\D\\A.DSD", 0, "B", "X:\\D\\A_____00.B"},
        {"X:\\D\\A.DSD", 35, "B", "X:\\D\\A_____0Z.B"},
        {"X:\\D\\A.DSD", 36, "B", "X:\\D\\A_____10.B"},
        {"X:\\D\\A.DSD", 1295, "B", "X:\\D\\A_____ZZ.B"},
        {"X:\\D\\SIXSIX.DSD", 13, "BH", "X:\\D\\SIXSIX0D.BH"},
        {"X:\\D\\SEVENSV.DSD", 13, "B", nullptr},
        {"X:\\D\\SEVENSV.DSD", -1, "B", nullptr},
        {"X:\\D\\MTR.DSD", 1296, "B", nullptr},
        {"X:\\D\\MTR.DSD", -2, "B", nullptr},
        {"/srv/data/mtr.dsd", 21, "B", "/srv/data/mtr___0L.B"},
        {"C:MTR.DSD", 21, "B", "C:MTR___0L.B"},
    };
    for (auto& c : cases) {
        char out[kDatasetFileNameSize];
        std::memset(out, '#', sizeof out);
        out[sizeof out - 1] = '\0';
        int16_t ok = MakeDatasetFileName(c.path, out, c.extension, c.number);
        if (c.name) {
            EXPECT_EQ(ok, 1) << c.path << " " << c.number;
            EXPECT_STREQ(out, c.name) << c.path << " " << c.number;
        } else {
            EXPECT_EQ(ok, 0) << c.path << " " << c.number;
            EXPECT_EQ(out[0], '#') << "out was touched for " << c.path;
        }
    }
}

TEST(MakeDatasetFileName, NamesMustFitSixtyFourBytes) {
    // "X:\" + directory + "\" + "MTR___0L.B": 63 characters fit, 64 do not.
    for (size_t dirLength : {49u, 50u, 51u, 200u}) {
        std::string path = "X:\\" + std::string(dirLength, 'd') + "\\MTR.DSD";
        size_t length = 3 + dirLength + 1 + 10;
        char out[kDatasetFileNameSize + 16];
        std::memset(out, '#', sizeof out);
        int16_t ok = MakeDatasetFileName(path.c_str(), out, "B", 21);
        EXPECT_EQ(ok, length <= 63 ? 1 : 0) << length;
        if (ok) {
            EXPECT_EQ(std::strlen(out), length);
        } else {
            EXPECT_EQ(out[0], '#');
        }
        EXPECT_EQ(out[kDatasetFileNameSize], '#') << "wrote past the 64-byte buffer";
    }
    // A long extension is measured the same way.
    char out[kDatasetFileNameSize];
    std::string path = "X:\\" + std::string(50, 'd') + "\\MTR.DSD";
    EXPECT_EQ(MakeDatasetFileName(path.c_str(), out, "BHHHH", 21), 0);
    EXPECT_EQ(MakeDatasetFileName(nullptr, out, "B", 21), 0);
}

TEST(FileNumbers, CatalogueOfRecordLengths) {
    EXPECT_EQ(RecordLength(kEventFile), 882);
    EXPECT_EQ(RecordLength(kStationFile), 2312);
    EXPECT_EQ(RecordLength(kDistributionDoneFile), 12);
    EXPECT_EQ(RecordLength(20), 0);
    ASSERT_NE(FindFileNumber(kUserFile), nullptr);
    EXPECT_STREQ(FindFileNumber(kUserFile)->record, "UserRecord");
    EXPECT_EQ(std::size(kFileNumbers), 19u);
    for (const FileNumberEntry& e : kFileNumbers) {
        char digits[3];
        FileNumberToBase36(e.number, digits);
        EXPECT_EQ(std::strlen(digits), 2u) << e.record;
    }
}

}  // namespace
