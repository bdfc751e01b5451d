// The banner line and the usage box of the DOS agents.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "agents/dosui/dosui.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A file whose modification time is the given local time.
struct StampedFile {
    std::string path;
    StampedFile(int year, int month, int day, int hour, int minute, int second) {
        char tmpl[] = "/tmp/kuv-banner-XXXXXX";
        int fd = ::mkstemp(tmpl);
        ::close(fd);
        path = tmpl;
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        tm.tm_isdst = -1;
        timeval times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
        ::utimes(path.c_str(), times);
    }
    ~StampedFile() { ::unlink(path.c_str()); }
};

const char* const kBody[] = {kUsageSeparator, " TOOL -X:value", "", "  -X:  A value.  √   X="};
const UsageBox kBox = {"Velmo Test Agent", "v5.0a", kBody, 4};

TEST(UsageBox, FrameIsSeventySevenCodePage437Columns) {
    StampedFile file(1995, 3, 7, 14, 5, 9);
    std::vector<std::string> lines = Lines(UsageBoxText(kBox, file.path.c_str()));
    ASSERT_EQ(lines.size(), 4u + 4u);
    for (const std::string& line : lines) EXPECT_EQ(line.size(), 77u) << line;

    EXPECT_EQ(lines[0], "\xDA" + std::string(75, '\xC4') + "\xBF");
    EXPECT_EQ(lines[2], "\xC3" + std::string(75, '\xC4') + "\xB4");  // the separator
    EXPECT_EQ(lines[4], "\xB3" + std::string(75, ' ') + "\xB3");     // an empty line
    EXPECT_EQ(lines[7], "\xC0" + std::string(75, '\xC4') + "\xD9");
    // The seconds are kept in two-second steps, as DOS stores them.
    EXPECT_EQ(lines[1], "\xB3 Velmo Test Agent                              v5.0a     03/07/95 14:05:08 \xB3");
    EXPECT_EQ(lines[5], "\xB3  -X:  A value.  \xFB   X=" + std::string(52, ' ') + "\xB3");
    std::string notice = "\xB3 " + std::string(kMakerNotice);
    EXPECT_EQ(lines[6].substr(0, notice.size()), notice);
}

TEST(UsageBox, ProgramFileOfThisCenturyKeepsTheFrame) {
    StampedFile file(2026, 12, 26, 9, 30, 0);
    std::vector<std::string> lines = Lines(UsageBoxText(kBox, file.path.c_str()));
    ASSERT_EQ(lines.size(), 8u);
    for (const std::string& line : lines) EXPECT_EQ(line.size(), 77u) << line;
    EXPECT_EQ(lines[1], "\xB3 Velmo Test Agent                              v5.0a     12/26/26 09:30:00 \xB3");
}

TEST(UsageBox, ProgramFileStamp) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char* date;
        const char* time;
    } cases[] = {
        {1980, 1, 1, 0, 0, 0, "01/01/80", "00:00:00"},
        {1999, 12, 31, 23, 59, 59, "12/31/99", "23:59:58"},
        {2000, 2, 29, 12, 30, 0, "02/29/00", "12:30:00"},  // the year in two digits
        {2024, 6, 15, 8, 1, 2, "06/15/24", "08:01:02"},
        {2099, 7, 4, 10, 0, 0, "07/04/99", "10:00:00"},
    };
    for (const Case& c : cases) {
        StampedFile file(c.year, c.month, c.day, c.hour, c.minute, c.second);
        std::string date, time;
        ProgramFileStamp(file.path.c_str(), date, time);
        EXPECT_EQ(date, c.date) << c.year;
        EXPECT_EQ(time, c.time) << c.year;
    }
    std::string date, time;
    ProgramFileStamp("/nonexistent/talvor", date, time);
    EXPECT_EQ(date, "  N/A   ");
    EXPECT_EQ(time, "        ");
    ProgramFileStamp("", date, time);
    EXPECT_EQ(date, "  N/A   ");
}

TEST(UsageBox, MissingProgramFileAndOtherVersionColumn) {
    UsageBox box = kBox;
    box.versionColumn = 48;
    std::vector<std::string> lines = Lines(UsageBoxText(box, "/nonexistent/agent"));
    EXPECT_EQ(lines[1], "\xB3 Velmo Test Agent                               v5.0a      N/A             \xB3");
}

TEST(UsageBox, LongerLinesAreKeptWhole) {
    std::string longLine(80, 'x');
    const char* body[] = {longLine.c_str()};
    UsageBox box = {"T", "v1", body, 1};
    std::vector<std::string> lines = Lines(UsageBoxText(box, ""));
    EXPECT_EQ(lines[2], "\xB3" + longLine + "\xB3");
}

TEST(CodePage437, Conversion) {
    struct Case {
        const char* utf8;
        const char* cp437;
    } cases[] = {
        {"plain", "plain"},
        {"┌─┐│├┤└┘", "\xDA\xC4\xBF\xB3\xC3\xB4\xC0\xD9"},
        {"√", "\xFB"},
        {"é ü", "\x82 \x81"},
        {"€", "?"},                 // not in the code page
        {"\xE2\x94", "?"},          // a cut sequence
        {"a\xFF" "b", "a?b"},       // a byte that starts nothing
    };
    for (const Case& c : cases) EXPECT_EQ(ToCodePage437(c.utf8), c.cp437) << c.utf8;
}

TEST(Banner, BlankLineTitleNoticeBlankLine) {
    testing::internal::CaptureStdout();
    PrintBanner("Velmo Application Agent v5.0a");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("\nVelmo Application Agent v5.0a, ") + kMakerNotice + "\n\n");
}

}  // namespace
