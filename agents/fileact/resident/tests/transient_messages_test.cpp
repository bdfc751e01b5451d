// The capture program's message table, its exit codes and its usage box.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <sys/time.h>
#include <vector>

#include "agents/fileact/resident/transient.h"
#include "agents/dosui/dosui.h"
#include "platform/testing/tempdir.h"

namespace fileact {
namespace {

TEST(TransientMessages, TextsLineEndsAndExitCodes) {
    struct Case {
        int number;
        std::string bytes;
        int exitCode;
    } cases[] = {
        {1, "Error (pelutsr): Must have DOS 3.10 or above.\r\n", 2},
        {2, "Message (pelutsr): Data capture enabled.\r\n", -1},
        {3, "Message (pelutsr): Data capture disabled.\r\n", -1},
        {4, "Error (pelutsr): PeluTSR already installed.\r\n", 5},
        {5, "Message (pelutsr): PeluTSR removed from memory.\r\n", 6},
        {6, "Error (pelutsr): PeluTSR not in memory.\r\n", 7},
        {7,
         "Error (pelutsr): Cannot remove from memory.\r\n"
         "                  PeluTSR must be the last resident program.\r\n",
         8},
        {9, "Error (pelutsr): Command line option unknown.\r\n", 2},
        {11, std::string("\r\nVelmo File Agent - TSR v5.0a, ") + kMakerNotice + "\r\n", -1},
        {13, "-r going resident\r\n", -1},
        {16, "unable to open data file\r\n", 17},
        {17, "-i: include mask(s) set\r\n", -1},
        {18, "-e: exclude mask(s) set\r\n", -1},
        {19, "\r\nreading defaults from C:\\BIN\\KUV.INI\r\n", -1},
        {20, "\r\nError (pelutsr): SHARE.EXE must be loaded before loading PELUTSR", 21},
        {21, "\r\nError (pelutsr): Invalid capture file size specification", 2},
        {22, "-s: capture file size set\r\n", -1},
        {24, "-f: capture file path/name set\r\n", -1},
        {25, "Error (pelutsr): Data capture not enabled: capture file missing or locked.\r\n", 26},
        {26, "Error (pelutsr): Data capture not disabled: capture file missing or locked.\r\n", 27},
        {27, "Error (pelutsr): Cannot create the resident state.\r\n", 28},
        {29, "Error (pelutsr): Cannot use the resident state: runtime directory /tmp/kuv-7 is not the user's own\r\n",
         28},
    };
    for (const Case& c : cases) {
        const char* arg = c.number == 19 ? "C:\\BIN\\KUV.INI"
                        : c.number == 29 ? "runtime directory /tmp/kuv-7 is not the user's own"
                                         : nullptr;
        EXPECT_EQ(TransientMessageText(c.number, arg), c.bytes)
            << "message " << c.number;
        const TransientMessage* m = FindTransientMessage(c.number);
        ASSERT_NE(m, nullptr) << c.number;
        EXPECT_EQ(m->exitCode, c.exitCode) << "message " << c.number;
    }
    EXPECT_EQ(FindTransientMessage(10)->exitCode, 2);  // the usage box

    // Numbers that are not in the table print nothing.
    for (int n : {0, 8, 12, 14, 15, 23, 30}) {
        EXPECT_EQ(FindTransientMessage(n), nullptr) << n;
        EXPECT_EQ(TransientMessageText(n), "") << n;
    }
    // The messages added to the table end with codes the table did not use.
    std::vector<int> used;
    for (int n = 1; n <= 28; ++n)
        if (const TransientMessage* m = FindTransientMessage(n); m && m->exitCode >= 0 && n < 25)
            used.push_back(m->exitCode);
    for (int n : {25, 26, 27}) {
        int code = FindTransientMessage(n)->exitCode;
        EXPECT_EQ(code, n + 1);
        EXPECT_EQ(std::count(used.begin(), used.end(), code), 0) << n;
    }
    std::string hint = TransientMessageText(kMsgLoadLibrary);
    EXPECT_NE(hint.find(PreloadLibraryName()), std::string::npos);
    EXPECT_EQ(hint.substr(hint.size() - 2), "\r\n");
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

std::string Body(const std::string& text) {
    return "\xB3 " + text + std::string(76 - text.size(), ' ') + "\xB3";
}

TEST(TransientUsage, BoxLines) {
    kuvtest::TempDir dir("kuvtsr");
    std::string program = dir.path() + "/vpelutsr";
    FILE* f = std::fopen(program.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = 3;
    tm.tm_hour = 9;
    tm.tm_min = 7;
    tm.tm_sec = 5;
    tm.tm_isdst = -1;
    timeval times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ASSERT_EQ(::utimes(program.c_str(), times), 0);

    std::string text = TransientMessageText(kMsgUsage, program.c_str());
    ASSERT_EQ(text.substr(0, 2), "\r\n");  // a line end before the box
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    std::vector<std::string> lines = Lines(text.substr(2));
    const std::string rule(77, '\xC4');
    const std::vector<std::string> want = {
        "\xDA" + rule + "\xBF",
        // The seconds are kept in two-second steps, as DOS stores them.
        "\xB3 Velmo File Agent - TSR                        v5.0a     06/03/2024 09:07:04 \xB3",
        "\xC3" + rule + "\xB4",
        Body("VPELUTSR -R -On -Off -F:filename -S:nnn -I:includefiles -E:excludefiles"),
        "\xC3" + rule + "\xB4",
        Body("Option        Description                                  Req  KUV.INI"),
        Body(""),
        Body("-R       Make TSR resident and return to DOS prompt."),
        Body("-On      Enable file activity data collection."),
        Body("-Off     Disable file activity data collection."),
        Body("-F:      Filename of binary file. Specify complete path     \xFB   File="),
        Body("         and filename."),
        Body("-S:      Maximum size for the the binary file in K."),
        Body("-I:      List of files by specification to include in audit."),
        Body("-E:      List of files by specification to exclude from audit."),
        Body(""),
        Body(""),
        Body(""),
        Body(""),
        Body("Note: For examples, please consult the Velmo KUV Agent Toolkit manual."),
        "\xC3" + rule + "\xB4",
        Body(kMakerNotice),
        "\xC0" + rule + "\xD9",
    };
    ASSERT_EQ(lines.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(lines[k], want[k]) << "line " << k;
        EXPECT_EQ(lines[k].size(), 79u) << "line " << k;  // 77 between the borders
    }
    // The check mark stands under "Req", File= under "KUV.INI".
    EXPECT_EQ(lines[10].find('\xFB'), lines[5].find("Req") + 1);
    EXPECT_EQ(lines[10].find("File="), lines[5].find("KUV.INI"));
}

TEST(TransientUsage, TitleLeftBlankWithoutTheProgramFile) {
    for (const char* path : {"/nonexistent/vpelutsr", "", static_cast<const char*>(nullptr)}) {
        std::vector<std::string> lines = Lines(TransientUsageBox(path).substr(2));
        ASSERT_GT(lines.size(), 1u);
        EXPECT_EQ(lines[1],
                  "\xB3 Velmo File Agent - TSR                        v5.0a" + std::string(25, ' ') + "\xB3");
    }
}

}  // namespace
}  // namespace fileact
