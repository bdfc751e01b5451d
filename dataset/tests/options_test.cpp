#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/testing/tempdir.h"
#include "platform/workstation/workstation.h"

namespace {

// What the handlers and the error handler were told.
std::vector<std::pair<int, std::string>> gCalls;
std::vector<std::pair<int16_t, std::string>> gErrors;

template <int I>
int16_t Accept(const char* value) {
    gCalls.emplace_back(I, value);
    return 1;
}
template <int I>
int16_t RefuseEmpty(const char* value) {
    gCalls.emplace_back(I, value);
    return *value != '\0';
}
template <int I>
int16_t Refuse(const char* value) {
    gCalls.emplace_back(I, value);
    return 0;
}
int16_t OnError(int16_t code, const char* text) {
    gErrors.emplace_back(code, text);
    return 0;
}

OptionEntry Entry(const char* name, int16_t required, OptionHandler handler, const char* key = "") {
    OptionEntry e{};
    std::strncpy(e.name, name, sizeof e.name);
    e.required = required;
    e.handler = handler;
    std::strncpy(e.key, key, sizeof e.key);
    return e;
}

using Calls = std::vector<std::pair<int, std::string>>;
using Error = std::pair<int16_t, std::string>;

const char* kSection = "Velmo Event Agent";

// Runs in a directory of its own, with an empty PATH and a master environment of its own.
class Options : public ::testing::Test {
protected:
    kuvtest::TempDir dir{"kuvopt"};
    std::string oldCwd, oldPath;

    void SetUp() override {
        char buf[4096];
        oldCwd = ::getcwd(buf, sizeof buf) ? buf : "/";
        const char* p = std::getenv("PATH");
        oldPath = p ? p : "";
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        ::setenv("PATH", (dir.path() + "/nothing").c_str(), 1);
        std::ofstream(dir.path() + "/master.env") << "V_USER=bob\nV_DASH=-l\nV_LONG=" << std::string(200, 'L') << "\n";
        ws::LoadProfileText("[dos]\nenvironment=" + dir.path() + "/master.env\n");
        dos::StoreArena();
        ResetMasterEnvironment();
        gCalls.clear();
        gErrors.clear();
    }
    void TearDown() override {
        SetOptionIniReader(nullptr, nullptr);
        ws::ResetProfile();
        dos::StoreArena();
        ResetMasterEnvironment();
        ::setenv("PATH", oldPath.c_str(), 1);
        (void)::chdir(oldCwd.c_str());
    }
    void WriteKuvIni(const std::string& text, const std::string& where = "") {
        std::ofstream((where.empty() ? dir.path() : where) + "/kuv.ini") << text;
    }
    int16_t Parse(std::vector<std::string> args, std::vector<OptionEntry>& table) {
        std::vector<std::string> copies = args;
        std::vector<char*> argv;
        for (auto& a : copies) argv.push_back(a.data());
        table.push_back(Entry("", 0, nullptr));
        int16_t rc = ParseOptions(argv.data(), int(argv.size()), table.data(), kSection, OnError);
        for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(copies[i], args[i]) << "arguments are not modified";
        return rc;
    }
};

// Entries: 0 l, 1 u1, 2 t (refuses empty), 3 ?, 4 d (required when the case says).
std::vector<OptionEntry> CommandTable(int16_t dRequired = 0) {
    return {Entry("l", 0, Accept<0>), Entry("u1", 0, Accept<1>), Entry("t", 0, RefuseEmpty<2>),
            Entry("?", 0, Accept<3>), Entry("d", dRequired, Accept<4>)};
}

TEST_F(Options, CommandLine) {
    const std::string long127 = "-l:" + std::string(124, 'x');
    const std::string long128 = "-l:" + std::string(125, 'x');
    struct Case {
        std::vector<std::string> args;
        int16_t dRequired;
        int16_t rc;
        Calls calls;
        std::vector<Error> errors;
    } cases[] = {
        {{"-L:5"}, 0, 1, {{0, "5"}}, {}},
        {{"-u1:abc", "-U1:abc"}, 0, 1, {{1, "abc"}, {1, "abc"}}, {}},
        {{"-t:"}, 0, 0, {{2, ""}}, {{3, "-t"}}},
        {{"-T"}, 0, 0, {{2, ""}}, {{3, "-T"}}},
        {{"-x:1"}, 0, 0, {}, {{1, "-x"}}},
        {{"abc"}, 0, 0, {}, {{1, "abc"}}},
        {{"-"}, 0, 0, {}, {{1, "-"}}},
        {{"-u"}, 0, 0, {}, {{1, "-u"}}},
        {{"-l:1", "-l:2"}, 0, 1, {{0, "1"}, {0, "2"}}, {}},
        {{"-l:a@'b@'"}, 0, 1, {{0, "a\"b\""}}, {}},
        {{"-l:a:b"}, 0, 1, {{0, "a:b"}}, {}},
        {{"bad", "-l:1"}, 0, 0, {}, {{1, "bad"}}},
        {{"-l:1", "-t", "-u1:x"}, 0, 0, {{0, "1"}, {2, ""}}, {{3, "-t"}}},
        {{"-l:%V_USER%\\x"}, 0, 1, {{0, "bob\\x"}}, {}},
        {{"%V_DASH%:1"}, 0, 1, {{0, "1"}}, {}},
        {{"%V_NONE%"}, 0, 0, {}, {{1, "%V_NONE%"}}},
        {{"-l:%V_LONG%"}, 0, 1, {{0, "%V_LONG%"}}, {}},
        {{long127}, 0, 1, {{0, long127.substr(3)}}, {}},
        {{long128}, 0, 0, {}, {{1, long128}}},
        {{"-l:1"}, 1, 0, {{0, "1"}}, {{2, "d"}}},
        {{"-?"}, 1, 1, {{3, ""}}, {}},
        {{"-d"}, 1, 1, {{4, ""}}, {}},
        {{}, 0, 1, {}, {}},
    };
    for (const Case& c : cases) {
        gCalls.clear();
        gErrors.clear();
        std::vector<OptionEntry> table = CommandTable(c.dRequired);
        std::string note = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(Parse(c.args, table), c.rc) << note;
        EXPECT_EQ(gCalls, c.calls) << note;
        EXPECT_EQ(gErrors, c.errors) << note;
    }
}

TEST_F(Options, SeenFlags) {
    std::vector<OptionEntry> table = CommandTable();
    EXPECT_EQ(Parse({"-l:1", "-x"}, table), 0);
    EXPECT_EQ(table[0].seen, 1);
    EXPECT_EQ(table[1].seen, 0);
    table = CommandTable();
    EXPECT_EQ(Parse({"-t"}, table), 0);
    EXPECT_EQ(table[2].seen, 0) << "a refused value leaves the entry unseen";
}

TEST_F(Options, FullWidthNamesAndKeys) {
    // Names and keys that fill all 32 bytes, with no NUL inside the entry.
    const std::string name(32, 'n'), key(32, 'k');
    OptionEntry e = Entry("", 0, Accept<0>);
    std::memcpy(e.name, name.data(), 32);
    std::memcpy(e.key, key.data(), 32);
    WriteKuvIni("[" + std::string(kSection) + "]\n" + key + "=from ini\n");
    std::vector<OptionEntry> table = {e};
    EXPECT_EQ(Parse({"-" + name + ":v"}, table), 1);
    EXPECT_EQ(gCalls, (Calls{{0, "v"}}));
    gCalls.clear();
    table = {e};
    EXPECT_EQ(Parse({}, table), 1);
    EXPECT_EQ(gCalls, (Calls{{0, "from ini"}}));
    table = {e};
    EXPECT_EQ(Parse({"-" + name + "n"}, table), 0);
    EXPECT_EQ(gErrors.back(), (Error{1, "-" + name + "n"}));
}

TEST_F(Options, KuvIniFallback) {
    WriteKuvIni(
        "[btrieve]\nmode=server\n"
        "[Velmo Event Agent]\n"
        "dataset=X:\\D\\EV.DSD\n"
        "tag=%V_USER%\\x\n"
        "note=a@'b\n"
        "level=\n"
        "user1=" + std::string(200, 'u') + "\n"
        "mode=local\n");
    struct Case {
        const char* note;
        std::vector<std::string> args;
        std::vector<OptionEntry> table;
        int16_t rc;
        Calls calls;
        std::vector<Error> errors;
    } cases[] = {
        {"values from the section, expanded, no quote escapes",
         {},
         {Entry("d", 1, Accept<0>, "dataset"), Entry("t", 0, Accept<1>, "tag"), Entry("n", 0, Accept<2>, "note")},
         1,
         {{0, "X:\\D\\EV.DSD"}, {1, "bob\\x"}, {2, "a@'b"}},
         {}},
        {"the command line wins, even with an empty value",
         {"-d"},
         {Entry("d", 1, Accept<0>, "dataset"), Entry("n", 0, Accept<2>, "note")},
         1,
         {{0, ""}, {2, "a@'b"}},
         {}},
        {"an empty kuv.ini value is missing",
         {},
         {Entry("v", 1, Accept<0>, "level")},
         0,
         {},
         {{2, "v"}}},
        {"no key, no fallback",
         {},
         {Entry("d", 1, Accept<0>, "")},
         0,
         {},
         {{2, "d"}}},
        {"a refused kuv.ini value reports the key",
         {"-n:x"},
         {Entry("n", 0, Accept<2>, "note"), Entry("t", 0, Refuse<1>, "tag")},
         0,
         {{2, "x"}, {1, "bob\\x"}},
         {{3, "tag"}}},
        {"a bad first argument reads nothing",
         {"oops"},
         {Entry("d", 1, Accept<0>, "dataset")},
         0,
         {},
         {{1, "oops"}}},
        {"help: kuv.ini still read, required not checked",
         {"-?"},
         {Entry("?", 0, Accept<3>), Entry("d", 0, Accept<0>, "dataset"), Entry("v", 1, Accept<1>, "level")},
         1,
         {{3, ""}, {0, "X:\\D\\EV.DSD"}},
         {}},
        {"kuv.ini values hold at most 127 characters",
         {},
         {Entry("u1", 0, Accept<0>, "user1")},
         1,
         {{0, std::string(127, 'u')}},
         {}},
        {"only the agent's own section",
         {},
         {Entry("m", 0, Accept<0>, "mode")},
         1,
         {{0, "local"}},
         {}},
    };
    for (Case& c : cases) {
        gCalls.clear();
        gErrors.clear();
        EXPECT_EQ(Parse(c.args, c.table), c.rc) << c.note;
        EXPECT_EQ(gCalls, c.calls) << c.note;
        EXPECT_EQ(gErrors, c.errors) << c.note;
    }
}

TEST_F(Options, KuvIniAlongPath) {
    kuvtest::TempDir elsewhere("kuvopt");
    WriteKuvIni("[Velmo Event Agent]\ndataset=FROM.DSD\n", elsewhere.path());
    ::setenv("PATH", (dir.path() + "/nothing:" + elsewhere.path()).c_str(), 1);
    std::vector<OptionEntry> table = {Entry("d", 1, Accept<0>, "dataset")};
    EXPECT_EQ(Parse({}, table), 1);
    EXPECT_EQ(gCalls, (Calls{{0, "FROM.DSD"}}));
    // The current directory comes first.
    WriteKuvIni("[Velmo Event Agent]\ndataset=HERE.DSD\n");
    gCalls.clear();
    table = {Entry("d", 1, Accept<0>, "dataset")};
    EXPECT_EQ(Parse({}, table), 1);
    EXPECT_EQ(gCalls, (Calls{{0, "HERE.DSD"}}));
}

// The Windows build reads kuv.ini through its own functions.
std::vector<std::string> gReads;
void SpecialLocator(char* out, size_t size) { std::snprintf(out, size, "%s", "C:\\WINDOWS\\KUV.INI"); }
int16_t SpecialReader(const char* section, const char* key, const char* def, char* out, int16_t size,
                      const char* fileName) {
    gReads.push_back(std::string(section) + "|" + key + "|" + fileName);
    return int16_t(std::snprintf(out, size_t(size), "%s", std::strcmp(key, "tag") == 0 ? "%V_USER%" : ""));
}

TEST_F(Options, InjectedReader) {
    WriteKuvIni("[Velmo Event Agent]\ndataset=IGNORED.DSD\n");
    SetOptionIniReader(SpecialReader, SpecialLocator);
    gReads.clear();
    std::vector<OptionEntry> table = {Entry("d", 0, Accept<0>, "dataset"), Entry("t", 0, Accept<1>, "tag"),
                                      Entry("l", 0, Accept<2>, "level")};
    EXPECT_EQ(Parse({"-l:1"}, table), 1);
    EXPECT_EQ(gCalls, (Calls{{2, "1"}, {1, "bob"}}));
    EXPECT_EQ(gReads, (std::vector<std::string>{"Velmo Event Agent|dataset|C:\\WINDOWS\\KUV.INI",
                                                "Velmo Event Agent|tag|C:\\WINDOWS\\KUV.INI"}));
    SetOptionIniReader(nullptr, nullptr);
    gCalls.clear();
    table = {Entry("d", 0, Accept<0>, "dataset")};
    EXPECT_EQ(Parse({}, table), 1);
    EXPECT_EQ(gCalls, (Calls{{0, "IGNORED.DSD"}}));
}

TEST(ExpandQuoteEscapes, Table) {
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"a@'b@'", "a\"b\""}, {"@'@'", "\"\""}, {"@@''", "@\"'"}, {"@", "@"}, {"'@", "'@"}, {"", ""},
    };
    for (const Case& c : cases) {
        char buf[16];
        std::strcpy(buf, c.text);
        ExpandQuoteEscapes(buf);
        EXPECT_STREQ(buf, c.want) << c.text;
    }
}

}  // namespace
