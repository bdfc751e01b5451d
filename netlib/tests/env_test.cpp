#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/testing/tempdir.h"
#include "platform/workstation/workstation.h"

namespace {

// A master environment kept in a store file that the tests rewrite.
class MasterEnv : public ::testing::Test {
protected:
    kuvtest::TempDir dir{"kuvenv"};
    std::string store = dir.path() + "/master.env";

    void SetUp() override {
        WriteStore({"V_USER=bob", "V_SERVER=FS1"});
        ws::LoadProfileText("[dos]\nenvironment=" + store + "\n");
        dos::StoreArena();
        ResetMasterEnvironment();
    }
    void TearDown() override {
        ws::ResetProfile();
        dos::StoreArena();
        ResetMasterEnvironment();
    }
    void WriteStore(const std::vector<std::string>& lines) {
        std::ofstream out(store, std::ios::binary | std::ios::trunc);
        for (const auto& l : lines) out << l << "\n";
    }
    std::string Get(const char* name, int16_t size = 254) {
        std::vector<char> out(size_t(size) + 8, '#');
        int16_t rc = GetMasterEnvVar(name, out.data(), size);
        lastRc = rc;
        for (size_t i = size_t(size); i < out.size(); ++i) EXPECT_EQ(out[i], '#') << name;
        return out.data();
    }
    int16_t lastRc = 0;
};

TEST_F(MasterEnv, Lookup) {
    const std::string name81(81, 'N'), name82(82, 'M');
    WriteStore({"V_USER=bob", "  V_X = 1", "EMPTY=", name81 + "=eighty-one", name82 + "=eighty-two",
                "V_LONG=" + std::string(300, 'L')});
    struct Case {
        std::string name;
        int16_t size;
        int16_t rc;
        std::string want;
    } cases[] = {
        {"V_USER", 64, 0, "bob"},
        {"v_user", 64, 0, "bob"},
        {"  V_USER\t", 64, 0, "bob"},
        {"V_X", 64, 0, " 1"},
        {"EMPTY", 64, 0, ""},
        {"V_NONE", 64, -1, ""},
        {"V_USE", 64, -1, ""},
        {"", 64, -1, ""},
        {name81, 64, 0, "eighty-one"},
        {std::string(82, 'm'), 64, -1, ""},
        {"V_USER", 3, 0, "bo"},
        {"V_LONG", 254, 0, std::string(253, 'L')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Get(c.name.c_str(), c.size), c.want) << c.name;
        EXPECT_EQ(lastRc, c.rc) << c.name;
    }
    char out[8] = "junk";
    EXPECT_EQ(LookupMasterEnv("V_NONE", out, sizeof out), -1);
    EXPECT_STREQ(out, "");
}

TEST_F(MasterEnv, FollowsTheStoreNotTheOwnEnvironment) {
    EXPECT_EQ(Get("V_USER"), "bob");
    ASSERT_TRUE(dos::SetMasterVariable("V_LATE", "set later"));
    EXPECT_EQ(Get("V_LATE"), "set later");
    WriteStore({"V_USER=amy"});  // same length as before: the contents are compared
    EXPECT_EQ(Get("V_USER"), "amy");
    EXPECT_EQ(Get("V_LATE"), "");
    ASSERT_TRUE(dos::SetMasterVariable("v_user", ""));
    EXPECT_EQ(Get("V_USER"), "");
    EXPECT_EQ(lastRc, -1);
    ::setenv("V_OWNCOPY", "mine", 1);
    EXPECT_EQ(Get("V_OWNCOPY"), "") << "the program's own environment is not the master";
    ::unsetenv("V_OWNCOPY");
}

TEST(MasterEnvFallback, ProcessEnvironmentAtStart) {
    ws::LoadProfileText("");
    dos::StoreArena();
    ResetMasterEnvironment();
    const char* path = std::getenv("PATH");
    ::setenv("V_AFTER_START", "x", 1);
    char out[254];
    if (path && std::strlen(path) < sizeof out) {
        EXPECT_EQ(GetMasterEnvVar("PATH", out, sizeof out), 0);
        EXPECT_STREQ(out, path);
    }
    EXPECT_EQ(GetMasterEnvVar("V_AFTER_START", out, sizeof out), -1);
    ::unsetenv("V_AFTER_START");
    ASSERT_TRUE(dos::SetMasterVariable("V_SET", "in process"));
    EXPECT_EQ(GetMasterEnvVar("V_SET", out, sizeof out), 0);
    EXPECT_STREQ(out, "in process");
    dos::SetMasterVariable("V_SET", "");
    ws::ResetProfile();
    dos::StoreArena();
    ResetMasterEnvironment();
}

// Arenas laid out by hand. Segments: DOS data 0100h, shell block 0200h (prefix
// 0201h), then the blocks each test places.
class MasterArena : public ::testing::Test {
protected:
    static constexpr uint16_t kShellPsp = 0x0201;
    void SetUp() override { ResetMasterEnvironment(); }
    void TearDown() override {
        dos::StoreArena();
        ResetMasterEnvironment();
    }
    void Begin(uint16_t programPsp) {
        dos::CustomArena(programPsp, 0x0100);
        dos::WriteMcb(0x0100, 'M', 0x0008, 0x00FF);
        dos::WriteMcb(0x0200, 'M', kShellPsp, 0x00FF);
    }
    std::string Get(const char* name) {
        char out[254];
        lastRc = GetMasterEnvVar(name, out, sizeof out);
        return out;
    }
    int16_t lastRc = 0;
};

TEST_F(MasterArena, MasterBeforeTheProgramsMatchingCopy) {
    // master 0300h (16 paragraphs), program copy 0311h, program prefix 0322h ('Z').
    Begin(0x0323);
    dos::WritePsp(kShellPsp, 0x0301);
    dos::WriteMcb(0x0300, 'M', kShellPsp, 0x0010);
    dos::WriteEnvironment(0x0301, {"COMSPEC=C:\\COMMAND.COM", "V_USER=master"});
    dos::WriteMcb(0x0311, 'M', 0x0323, 0x0010);
    dos::WriteEnvironment(0x0312, {"COMSPEC=C:\\COMMAND.COM", "V_USER=copy"});
    dos::WriteMcb(0x0322, 'Z', 0x0323, 0x1000);
    dos::WritePsp(0x0323, 0x0312, kShellPsp);
    EXPECT_EQ(FindMasterEnvironment(), 0);
    EXPECT_EQ(Get("V_USER"), "master");
}

TEST_F(MasterArena, CandidateNeedsItsOwnersPrefixAndTheSignature) {
    // 0300h: the program's environment, with the signature, owned by the shell
    // whose prefix names another block; 0311h: owned by the shell, without the
    // signature; 0322h: the master.
    Begin(0x0345);
    dos::WritePsp(kShellPsp, 0x0323);
    dos::WriteMcb(0x0300, 'M', kShellPsp, 0x0010);
    dos::WriteEnvironment(0x0301, {"COMSPEC=C:\\COMMAND.COM", "V_USER=stray"});
    dos::WriteMcb(0x0311, 'M', kShellPsp, 0x0010);
    dos::WriteEnvironment(0x0312, {"PROMPT=$P$G", "V_USER=unsigned"});
    dos::WriteMcb(0x0322, 'M', kShellPsp, 0x0010);
    dos::WriteEnvironment(0x0323, {"COMSPEC=C:\\COMMAND.COM", "V_USER=master"});
    dos::WriteMcb(0x0333, 'M', 0, 0x0010);  // free
    dos::WriteMcb(0x0344, 'Z', 0x0345, 0x1000);
    dos::WritePsp(0x0345, 0x0301, kShellPsp);
    EXPECT_EQ(FindMasterEnvironment(), 0);
    EXPECT_EQ(Get("V_USER"), "master");
}

TEST_F(MasterArena, WalkFailures) {
    struct Case {
        const char* note;
        char secondKind;       // kind of the block at 0300h
        uint16_t secondSize;   // its paragraphs
        int16_t rc;
    } cases[] = {
        {"broken chain", 'X', 0x0010, -2},
        {"the last block is not examined", 'Z', 0x0010, -1},
    };
    for (const Case& c : cases) {
        ResetMasterEnvironment();
        Begin(0x0323);
        dos::WritePsp(kShellPsp, 0x0301);
        dos::WriteMcb(0x0300, c.secondKind, kShellPsp, c.secondSize);
        dos::WriteEnvironment(0x0301, {"COMSPEC=C:\\COMMAND.COM", "V_USER=master"});
        dos::WriteMcb(0x0311, 'Z', 0x0323, 0x1000);
        dos::WritePsp(0x0323, 0x0301, kShellPsp);
        EXPECT_EQ(FindMasterEnvironment(), c.rc) << c.note;
        EXPECT_EQ(Get("V_USER"), "") << c.note;
        EXPECT_EQ(lastRc, -2) << c.note;
        char text[128] = "%V_USER%";
        ExpandEnvVars(text);
        EXPECT_STREQ(text, "%V_USER%") << c.note;
    }
}

TEST_F(MasterArena, ChainThatLoopsOnItselfEnds) {
    // A size of FFFFh brings the next segment back to this one in 16-bit arithmetic.
    Begin(0x0400);
    dos::WriteMcb(0x0300, 'M', 0x0400, 0xFFFF);
    EXPECT_EQ(FindMasterEnvironment(), -2);
}

TEST_F(MasterArena, ScanStaysInsideTheBlock) {
    // The master block is 2 paragraphs; its last entry runs on into the next
    // block's bytes without a NUL.
    Begin(0x0323);
    dos::WritePsp(kShellPsp, 0x0301);
    dos::WriteMcb(0x0300, 'M', kShellPsp, 0x0002);
    const char bytes[] = "COMSPEC=C:\\X\0V_A=0123456789abcdefghij";
    dos::PokeMemory(0x0301, 0, bytes, sizeof bytes - 1);
    dos::WriteMcb(0x0303, 'Z', 0x0323, 0x1000);
    dos::WritePsp(0x0323, 0x0301, kShellPsp);
    EXPECT_EQ(Get("V_A"), std::string("0123456789abcdefghij").substr(0, 32 - 17));
    EXPECT_EQ(Get("V_B"), "");
    EXPECT_EQ(lastRc, -1);
}

TEST_F(MasterEnv, Expand) {
    const std::string name81(81, 'N'), name82(82, 'M');
    const std::string long200(200, 'L');
    WriteStore({"V_USER=bob", "V_SELF=a%V_SELF%", "V_REF=<%V_USER%>", "V_LEAD=%V_USER%!", "EMPTY=",
                "V_LONG=" + long200, name81 + "=81", name82 + "=82"});
    struct Case {
        std::string text;
        size_t size;
        std::string want;
    } cases[] = {
        {"x%v_user%y", 128, "xboby"},
        {"5% off %V_USER%", 128, "5% off bob"},
        {"% V_USER%", 128, "% V_USER%"},
        {"%V_USER %", 128, "%V_USER %"},
        {"%V_NONE%", 128, "%V_NONE%"},
        {"%EMPTY%", 128, "%EMPTY%"},
        {"%%", 128, "%%"},
        {"100%", 128, "100%"},
        {"%V_USER%%V_USER%", 128, "bobbob"},
        {"%V_NONE%V_USER%", 128, "%V_NONEbob"},
        {"%V_REF%", 128, "<bob>"},
        {"%V_LEAD%", 128, "%V_USER%!"},
        {"%V_SELF%", 128, std::string(119, 'a') + "%V_SELF%"},
        {"%V_SELF%", 16, std::string(7, 'a') + "%V_SELF%"},
        {"x%V_LONG%", 128, "x%V_LONG%"},
        {"x%V_LONG%", 254, "x" + long200},
        {"%V_LONG%" + std::string(60, '.'), 512, "%V_LONG%" + std::string(60, '.')},
        {"%" + name81 + "%", 128, "81"},
        {"%" + name82 + "%", 128, "%" + name82 + "%"},
        {"%V_USER%", 4, "bob"},
        {"%V_USER%", 3, "%V_USER%"},
    };
    for (const Case& c : cases) {
        std::vector<char> buf(c.size + 16, '#');
        // A text may be longer than the buffer it is said to have only in the cases that shrink.
        std::memcpy(buf.data(), c.text.c_str(), c.text.size() + 1);
        ExpandEnvVars(buf.data(), c.size);
        EXPECT_EQ(std::string(buf.data()), c.want) << c.text << " in " << c.size;
        for (size_t i = std::max(c.size, c.text.size() + 1); i < buf.size(); ++i)
            EXPECT_EQ(buf[i], '#') << c.text << " in " << c.size;
    }
}

TEST(NextToken, Fields) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    } cases[] = {
        {",,a,,b,", ",", {"a", "b"}},
        {"a b  c", " ", {"a", "b", "c"}},
        {"a;b,c", ";,", {"a", "b", "c"}},
        {"abc", "", {"abc"}},
        {"", ",", {}},
        {",,,", ",", {}},
    };
    for (const Case& c : cases) {
        std::string source = c.text;
        void* state = nullptr;
        std::vector<std::string> got;
        char* tok = NextToken(source.c_str(), c.delimiters, &state);
        source.assign(source.size(), 'z');  // the scan works on its own copy
        for (; tok; tok = NextToken(nullptr, c.delimiters, &state)) got.emplace_back(tok);
        EXPECT_EQ(got, c.tokens) << c.text;
        EXPECT_EQ(NextToken(nullptr, c.delimiters, &state), nullptr) << c.text;
        std::free(state);
    }
    void* none = nullptr;
    EXPECT_EQ(NextToken(nullptr, ",", &none), nullptr);
}

TEST(Trim, Table) {
    struct Case {
        const char* text;
        const char* right;
        const char* left;
        const char* both;
    } cases[] = {
        {"  a b  ", "  a b", "a b  ", "a b"},
        {"\t\r\n x\x01", "\t\r\n x", "x\x01", "x"},
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"\xE9 x \xA0", "\xE9 x \xA0", "\xE9 x \xA0", "\xE9 x \xA0"},
    };
    for (const Case& c : cases) {
        char r[32], l[32], b[32];
        std::strcpy(r, c.text);
        std::strcpy(l, c.text);
        std::strcpy(b, c.text);
        EXPECT_EQ(TrimRight(r), r);
        EXPECT_STREQ(r, c.right);
        EXPECT_EQ(TrimLeft(l), l);
        EXPECT_STREQ(l, c.left);
        EXPECT_EQ(Trim(b), b);
        EXPECT_STREQ(b, c.both);
    }
}

TEST(CopyText, CutToTheBufferAndTerminated) {
    struct Case {
        const char* text;
        size_t size;
        const char* want;  // nullptr: nothing written
        bool fitted;
    } cases[] = {
        {"abc", 8, "abc", true},
        {"abcdefg", 8, "abcdefg", true},
        {"abcdefgh", 8, "abcdefg", false},
        {"abcdefghijkl", 8, "abcdefg", false},
        {"a", 1, "", false},
        {"", 1, "", true},
        {nullptr, 8, "", true},
        {"abc", 0, nullptr, false},
        {"", 0, nullptr, true},
    };
    for (const Case& c : cases) {
        char out[12];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(CopyText(out, c.size, c.text), c.fitted) << (c.text ? c.text : "null") << " " << c.size;
        if (!c.want) {
            EXPECT_EQ(out[0], 'x');
            continue;
        }
        EXPECT_STREQ(out, c.want);
        // Nothing is written past the NUL.
        size_t n = std::strlen(c.want);
        for (size_t i = n + 1; i < sizeof out; ++i) EXPECT_EQ(out[i], 'x') << i;
    }
}

TEST(CopyText, TextOfKnownLength) {
    // A field that fills its width without a NUL is read only to its width.
    const char field[4] = {'W', 'S', '0', '1'};
    char out[8] = {};
    EXPECT_TRUE(CopyText(out, sizeof out, FieldText(field, sizeof field)));
    EXPECT_STREQ(out, "WS01");
    EXPECT_FALSE(CopyText(out, 3, FieldText(field, sizeof field)));
    EXPECT_STREQ(out, "WS");
    const char shorter[4] = {'A', '\0', 'B', 'C'};
    EXPECT_EQ(FieldText(shorter, sizeof shorter), "A");
    EXPECT_TRUE(CopyText(out, sizeof out, std::string("a long text").substr(2, 4)));
    EXPECT_STREQ(out, "long");
}

}  // namespace
