// The event agent's option table and handlers, through the real parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "agents/event/eventagent.h"
#include "dataset/dataset.h"
#include "netlib/netlib.h"

namespace {

struct Reported {
    int16_t code = 0;
    std::string text;
    int calls = 0;
} g_reported;

int16_t RecordError(int16_t code, const char* text) {
    g_reported.code = code;
    g_reported.text = text;
    ++g_reported.calls;
    return 0;
}

std::string g_iniPath;
void LocateTestIni(char* out, size_t size) { std::snprintf(out, size, "%s", g_iniPath.c_str()); }

// Parses with the agent's table and section; kuv.ini holds the given text.
struct Parse {
    explicit Parse(std::vector<std::string> args, const std::string& ini = "") {
        char dir[] = "/tmp/kuvevtoptXXXXXX";
        tempDir = ::mkdtemp(dir);
        g_iniPath = tempDir + "/kuv.ini";
        std::ofstream(g_iniPath) << ini;  // always there, so no kuv.ini along PATH is read
        SetOptionIniReader(nullptr, LocateTestIni);
        g_reported = Reported{};
        ResetEventOptions();
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        result = ParseOptions(argv.data(), int(argv.size()), g_eventOptionTable, EventAgentSection,
                              RecordError);
        SetOptionIniReader(nullptr, nullptr);
        std::remove(g_iniPath.c_str());
        ::rmdir(tempDir.c_str());
    }
    int16_t result = 0;
    std::string tempDir;
};

TEST(EventOptions, TableOrderNamesKeysAndRequired) {
    struct Row { const char* name; int16_t required; const char* key; } want[] = {
        {"?", 0, ""}, {"l", 0, "level"}, {"t", 1, "tag"}, {"d", 1, "dataset"},
        {"e", 0, ""}, {"n", 0, "note"}, {"u1", 0, "user1"}, {"u2", 0, "user2"},
    };
    int i = 0;
    for (; g_eventOptionTable[i].name[0]; ++i) {
        ASSERT_LT(i, 8);
        EXPECT_STREQ(g_eventOptionTable[i].name, want[i].name);
        EXPECT_EQ(g_eventOptionTable[i].required, want[i].required) << want[i].name;
        EXPECT_STREQ(g_eventOptionTable[i].key, want[i].key) << want[i].name;
    }
    EXPECT_EQ(i, 8);
}

TEST(EventOptions, LevelValues) {
    struct Case { const char* value; bool accepted; int16_t level; } cases[] = {
        {"1", true, 1},   {"9", true, 9},     {"7x", true, 7},   {" 5", true, 5},
        {"+3", true, 3},  {"0", false, 1},    {"10", false, 1},  {"", false, 1},
        {"x", false, 1},  {"-3", false, 1},   {"65541", false, 1}, {"65537", false, 1},
        {"-65531", false, 1}, {"99999999999999999999", false, 1},
    };
    for (const Case& c : cases) {
        Parse p({"-t:T", "-d:D.DSD", std::string("-l:") + c.value});
        EXPECT_EQ(p.result, c.accepted ? 1 : 0) << c.value;
        EXPECT_EQ(g_eventOptions.level, c.level) << c.value;
        if (!c.accepted) {
            EXPECT_EQ(g_reported.code, 3) << c.value;
            EXPECT_EQ(g_reported.text, "-l") << c.value;
        }
    }
}

// Each refused case reports exactly one error, with the code and text given.
TEST(EventOptions, RefusedOptions) {
    struct Case { std::vector<std::string> args; std::string ini; int16_t code; const char* text; } cases[] = {
        {{"-t:T", "-d:D.DSD", "-e:yes"}, "", 3, "-e"},
        {{"-t:", "-d:D.DSD"}, "", 3, "-t"},
        {{"-t", "-d:D.DSD"}, "", 3, "-t"},
        {{"-t:T", "-d:"}, "", 3, "-d"},
        {{"-d:D.DSD"}, "[Velmo Event Agent]\ntag=\n", 2, "t"},
        {{"-t:T"}, "", 2, "d"},
        {{}, "", 2, "t"},
        {{"-t:T", "-d:D.DSD", "-x:1"}, "", 1, "-x"},
        {{"-?", "-l:0"}, "", 3, "-l"},
        {{"-t:T", "-d:D.DSD"}, "[Velmo Event Agent]\nlevel=12\n", 3, "level"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        Parse p(c.args, c.ini);
        EXPECT_EQ(p.result, 0) << label;
        EXPECT_EQ(g_reported.calls, 1) << label;
        EXPECT_EQ(g_reported.code, c.code) << label;
        EXPECT_EQ(g_reported.text, c.text) << label;
    }
}

TEST(EventOptions, AcceptedValues) {
    Parse p({"-T:first", "-d:X:\\DATA\\MTR.DSD", "-t:second", "-n:say@'hi@'", "-U1:a", "-u2:",
             "-E", "-L:4"});
    ASSERT_EQ(p.result, 1) << g_reported.text;
    EXPECT_STREQ(g_eventOptions.tag, "second");
    EXPECT_STREQ(g_eventOptions.dataset, "X:\\DATA\\MTR.DSD");
    EXPECT_STREQ(g_eventOptions.note, "say\"hi\"");
    EXPECT_STREQ(g_eventOptions.user1, "a");
    EXPECT_STREQ(g_eventOptions.user2, "");
    EXPECT_EQ(g_eventOptions.endFlag, 1);
    EXPECT_EQ(g_eventOptions.level, 4);
    EXPECT_EQ(g_eventOptions.helpFlag, 0);

    Parse empty({"-t:T", "-d:D.DSD", "-e:"});
    EXPECT_EQ(empty.result, 1);
    EXPECT_EQ(g_eventOptions.endFlag, 1);
    EXPECT_EQ(g_eventOptions.level, 1);  // the start value
}

TEST(EventOptions, HelpAloneNeedsNoTagOrDataset) {
    Parse p({"-?"});
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(g_reported.calls, 0);
    EXPECT_EQ(g_eventOptions.helpFlag, 1);
    EXPECT_STREQ(g_eventOptions.tag, "");
}

TEST(EventOptions, KuvIniFallback) {
    Parse p({"-t:CMD"},
            "[Velmo Event Agent]\ntag=INI\ndataset=C:\\D\\EV.DSD\nlevel=6\nnote=from@'ini\n"
            "user1=one\nuser2=two\n");
    ASSERT_EQ(p.result, 1) << g_reported.text;
    EXPECT_STREQ(g_eventOptions.tag, "CMD");  // the command line wins
    EXPECT_STREQ(g_eventOptions.dataset, "C:\\D\\EV.DSD");
    EXPECT_EQ(g_eventOptions.level, 6);
    EXPECT_STREQ(g_eventOptions.note, "from@'ini");  // no quote escapes from kuv.ini
    EXPECT_STREQ(g_eventOptions.user1, "one");
    EXPECT_STREQ(g_eventOptions.user2, "two");
}

TEST(EventOptions, ValuesStayWithinTheirBuffers) {
    // The handlers copy at most 127 characters, whatever they are given.
    std::string longValue(300, 'v');
    ResetEventOptions();
    EXPECT_EQ(EventNoteHandler(longValue.c_str()), 1);
    EXPECT_EQ(EventTagHandler(longValue.c_str()), 1);
    EXPECT_EQ(std::string(g_eventOptions.note), std::string(127, 'v'));
    EXPECT_EQ(std::string(g_eventOptions.tag), std::string(127, 'v'));
}

}  // namespace
