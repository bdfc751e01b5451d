// Agent names from the launcher's path, and the quoting of arguments.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "launchers/launchers.h"

namespace {

struct NameCase {
    const char* own;
    const char* suffix;
    const char* want;
};

TEST(AgentNames, FromLastDotOfFilePart) {
    const NameCase cases[] = {
        {"C:\\AGENTS\\NAME.EXE", kSuffixCommandLine, "C:\\AGENTS\\NAMEd.exe"},
        {"C:\\AGENTS\\EVENTS.EXE", kSuffixNetWare, "C:\\AGENTS\\EVENTSn.exe"},
        {"C:\\AGENTS\\EVENTS.EXE", kSuffixOther, "C:\\AGENTS\\EVENTSo.exe"},
        {"C:\\AGENTS\\NAME.OLD.EXE", kSuffixCommandLine, "C:\\AGENTS\\NAME.OLDd.exe"},
        // No '.' in the file part: the suffix goes after the name.
        {"/opt/kuv/agents/talvor", kSuffixCommandLine, "/opt/kuv/agents/talvord.exe"},
        {"C:\\AGENTS\\NAME", kSuffixCommandLine, "C:\\AGENTS\\NAMEd.exe"},
        // A '.' in a directory name is not the extension.
        {"/opt/kuv.d/agents/drav", kSuffixOther, "/opt/kuv.d/agents/dravo.exe"},
        {"C:\\A.B\\NAME", kSuffixNetWare, "C:\\A.B\\NAMEn.exe"},
        {"/opt/kuv.d\\NAME", kSuffixNetWare, "/opt/kuv.d\\NAMEn.exe"},
        {"NAME.EXE", kSuffixCommandLine, "NAMEd.exe"},
    };
    for (const auto& c : cases) {
        char buf[kAgentPathSize];
        ASSERT_EQ(MakeAgentPath(buf, sizeof buf, c.own, c.suffix), 1) << c.own;
        EXPECT_STREQ(buf, c.want) << c.own;
    }
}

TEST(AgentNames, EightCharacterBaseNameGivesUpItsLastCharacter) {
    const NameCase cases[] = {
        {"C:\\AGENTS\\NAME.EXE", kSuffixX, "C:\\AGENTS\\NAMEx.exe"},
        {"C:\\AGENTS\\ABCDEFG.EXE", kSuffixX, "C:\\AGENTS\\ABCDEFGx.exe"},
        {"C:\\AGENTS\\ABCDEFGH.EXE", kSuffixX, "C:\\AGENTS\\ABCDEFGx.exe"},
        {"C:\\AGENTS\\ABCDEFGHI.EXE", kSuffixX, "C:\\AGENTS\\ABCDEFGHIx.exe"},
        {"/opt/agents/abcdefgh", kSuffixX, "/opt/agents/abcdefgx.exe"},
        {"/opt/agents/abcdefg", kSuffixX, "/opt/agents/abcdefgx.exe"},
        {"ABCDEFGH.EXE", kSuffixX, "ABCDEFGx.exe"},
        // Eight characters between the last separator and a '.' of a directory do not count.
        {"/opt/abcdefgh.d/NAME", kSuffixX, "/opt/abcdefgh.d/NAMEx.exe"},
    };
    for (const auto& c : cases) {
        char buf[kAgentPathSize];
        ASSERT_EQ(MakeAgentPathEightChars(buf, sizeof buf, c.own, c.suffix), 1) << c.own;
        EXPECT_STREQ(buf, c.want) << c.own;
    }
}

TEST(AgentNames, SecondBuildReplacesTheSuffixLetter) {
    const NameCase cases[] = {
        {"C:\\AGENTS\\NAMEd.exe", kSuffixIpx, "C:\\AGENTS\\NAMEui.exe"},
        {"C:\\AGENTS\\NAMEd.exe", kSuffixNoIpx, "C:\\AGENTS\\NAMEun.exe"},
        {"/opt/kuv.d/agents/talvord.exe", kSuffixNoIpx, "/opt/kuv.d/agents/talvorun.exe"},
    };
    for (const auto& c : cases) {
        char buf[kAgentPathSize];
        std::strcpy(buf, c.own);
        ASSERT_EQ(ReplaceAgentSuffix(buf, sizeof buf, c.suffix), 1) << c.own;
        EXPECT_STREQ(buf, c.want) << c.own;
    }
    // Nothing before a '.' of the file part to replace.
    for (const char* bad : {"/opt/agents/NAME", "/opt/a.b/NAME", "/opt/agents/.exe"}) {
        char buf[kAgentPathSize];
        std::strcpy(buf, bad);
        EXPECT_EQ(ReplaceAgentSuffix(buf, sizeof buf, kSuffixIpx), 0) << bad;
        EXPECT_STREQ(buf, bad);
    }
}

// A buffer of kAgentPathSize bytes inside a larger one, so that a write past it shows.
struct GuardedBuffer {
    static constexpr size_t kGuard = 64;
    char bytes[kAgentPathSize + kGuard];
    GuardedBuffer() { std::memset(bytes, 0x5A, sizeof bytes); }
    char* buf() { return bytes; }
    bool guardIntact() const {
        for (size_t i = kAgentPathSize; i < sizeof bytes; ++i)
            if (bytes[i] != 0x5A) return false;
        return true;
    }
};

TEST(AgentNames, NameThatDoesNotFitIsRefusedWithoutOverrun) {
    // "/" + name + "d.exe": 127 characters fit the 128-byte buffer, 128 do not.
    std::string fits = "/" + std::string(121, 'a');
    std::string tooLong = "/" + std::string(122, 'a');
    {
        GuardedBuffer g;
        ASSERT_EQ(MakeAgentPath(g.buf(), kAgentPathSize, fits.c_str(), kSuffixCommandLine), 1);
        EXPECT_EQ(std::strlen(g.buf()), 127u);
        EXPECT_TRUE(g.guardIntact());
    }
    for (const std::string& own : {tooLong, std::string(500, 'b') + ".EXE", "/x/" + std::string(400, 'c')}) {
        GuardedBuffer g;
        EXPECT_EQ(MakeAgentPath(g.buf(), kAgentPathSize, own.c_str(), kSuffixCommandLine), 0);
        EXPECT_STREQ(g.buf(), "");
        EXPECT_TRUE(g.guardIntact());
        GuardedBuffer h;
        EXPECT_EQ(MakeAgentPathEightChars(h.buf(), kAgentPathSize, own.c_str(), kSuffixX), 0);
        EXPECT_TRUE(h.guardIntact());
    }
    // NAMEd.exe of 127 characters fits; NAMEui.exe would be 128 and is refused.
    {
        GuardedBuffer g;
        ASSERT_EQ(MakeAgentPath(g.buf(), kAgentPathSize, fits.c_str(), kSuffixCommandLine), 1);
        std::string before = g.buf();
        EXPECT_EQ(ReplaceAgentSuffix(g.buf(), kAgentPathSize, kSuffixIpx), 0);
        EXPECT_EQ(before, g.buf());
        EXPECT_EQ(ReplaceAgentSuffix(g.buf(), kAgentPathSize, kSuffixNoIpx), 0);
        EXPECT_TRUE(g.guardIntact());
    }
}

// Runs QuoteArguments over texts and returns what the arguments became; copies are freed.
std::vector<std::string> Quote(std::vector<std::string> in, QuoteRule rule, QuoteAllocator alloc = std::malloc) {
    std::vector<char*> args;
    for (auto& s : in) args.push_back(s.data());
    std::vector<char*> before = args;
    QuoteArguments(int(args.size()), args.data(), rule, alloc);
    std::vector<std::string> out;
    for (size_t i = 0; i < args.size(); ++i) {
        out.push_back(args[i]);
        if (args[i] != before[i]) std::free(args[i]);
    }
    return out;
}

TEST(QuoteArguments, RulesOfBothLaunchers) {
    struct Case {
        const char* arg;
        const char* skipQuoted;   // kipstard, kipstarn
        const char* everyBlank;   // the DOS part of the Windows event agent
    } cases[] = {
        {"-n:two words", "\"-n:two words\"", "\"-n:two words\""},
        {"plain", "plain", "plain"},
        {"\"a b\"", "\"a b\"", "\"\"a b\"\""},
        {"\"nospace", "\"nospace", "\"nospace"},
        {" ", "\" \"", "\" \""},
        {"tab\there", "tab\there", "tab\there"},  // only code 32 counts as a blank
        {"", "", ""},
    };
    std::vector<std::string> in = {"C:\\AGENTS\\MY PROG.EXE"};
    std::vector<std::string> wantSkip = {in[0]}, wantEvery = {in[0]};  // argument 0 is never quoted
    for (const auto& c : cases) {
        in.push_back(c.arg);
        wantSkip.push_back(c.skipQuoted);
        wantEvery.push_back(c.everyBlank);
    }
    EXPECT_EQ(Quote(in, QuoteRule::SkipQuoted), wantSkip);
    EXPECT_EQ(Quote(in, QuoteRule::EveryBlank), wantEvery);
}

TEST(QuoteArguments, ArgumentStaysUnquotedWhenNoCopyCanBeMade) {
    static int calls;
    calls = 0;
    // The second copy fails: that argument goes on as it was, the others are quoted.
    QuoteAllocator failSecond = [](size_t n) -> void* { return ++calls == 2 ? nullptr : std::malloc(n); };
    std::vector<std::string> got = Quote({"prog", "a b", "c d", "e f"}, QuoteRule::SkipQuoted, failSecond);
    EXPECT_EQ(got, (std::vector<std::string>{"prog", "\"a b\"", "c d", "\"e f\""}));
    EXPECT_EQ(calls, 3);
}

TEST(QuoteArguments, StopsAtTheCountAndAtANullEntry) {
    std::string a0 = "prog", a1 = "x y", a2 = "z w";
    char* args[] = {a0.data(), a1.data(), nullptr, a2.data()};
    QuoteArguments(2, args);
    EXPECT_STREQ(args[1], "\"x y\"");
    std::free(args[1]);
    char* more[] = {a0.data(), nullptr, a2.data()};
    QuoteArguments(3, more);
    EXPECT_EQ(more[2], a2.data());
    QuoteArguments(0, nullptr);
}

}  // namespace
