// The capture program's number, mask, kuv.ini and command-line parsers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "agents/fileact/resident/transient.h"

namespace fileact {
namespace {

std::string Mask(const char (&m)[11]) { return std::string(m, 11); }

TEST(TransientNumbers, EnvironmentFormTakesTheNumberAlone) {
    struct Case {
        const char* text;
        bool taken;
        long value;
    } cases[] = {
        {"200", true, 200},       {"  \t200", true, 200}, {"+7", true, 7},   {"-7", true, -7},
        {"0", true, 0},           {"65535", true, 65535}, {"65536", false, 0}, {"99999999999", false, 0},
        {"200x", false, 0},       {"200 ", false, 0},     {"", false, 0},    {"-", false, 0},
        {"+-5", false, 0},        {"x1", false, 0},
    };
    for (const Case& c : cases) {
        long v = 12345;
        EXPECT_EQ(ParseEnvironmentNumber(c.text, v), c.taken) << '"' << c.text << '"';
        EXPECT_EQ(v, c.taken ? c.value : 12345) << '"' << c.text << '"';
    }
}

TEST(TransientNumbers, TextFormEndsAtTheFirstNonDigit) {
    struct Case {
        const char* text;
        long value;
    } cases[] = {
        {"200", 200}, {"200K", 200}, {" \t42;x", 42}, {"-3", -3}, {"+3", 3},   {"", 0},
        {"abc", 0},   {"-", 0},      {"65535", 65535}, {"65536", -1}, {"12345678901234567890", -1},
        {"-65536", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseLeadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(TransientMasks, PaddedForm) {
    struct Case {
        const char* spec;
        const char* mask;
    } cases[] = {
        {"*.EXE", "????????EXE"},      {"FOO.*", "FOO     ???"},    {"*.*", "???????????"},
        {"A", "A          "},          {"A.B", "A       B  "},    {"LONGFILENAME.TEXT", "LONGFILETEX"},
        {"AB*CD.E*F", "AB??????E??"},  {"?X.C", "?X      C  "},    {".C", "        C  "},
        {"*", "????????   "},          {"", "           "},
    };
    for (const Case& c : cases) {
        char m[11];
        MakeMask(c.spec, m);
        EXPECT_EQ(Mask(m), c.mask) << c.spec;
    }
}

TEST(TransientMasks, Lists) {
    struct Case {
        const char* list;
        std::vector<std::string> masks;
    } cases[] = {
        {"*.EXE;*.COM", {"????????EXE", "????????COM"}},
        {"*.EXE;*.COM -ON", {"????????EXE", "????????COM"}},  // ends at a blank
        {"A.B\tC.D", {"A       B  "}},                          // and at a control character
        {"A.B;;C.D;", {"A       B  ", "C       D  "}},          // empty entries are skipped
        {"", {}},
        {"1;2;3;4;5;6;7;8;9;10", {"1          ", "2          ", "3          ", "4          ",
                                  "5          ", "6          ", "7          ", "8          "}},
    };
    for (const Case& c : cases) {
        char masks[kMaxMasksPerList][11];
        int n = ParseMaskList(c.list, masks, kMaxMasksPerList);
        ASSERT_EQ(n, int(c.masks.size())) << c.list;
        for (int k = 0; k < n; ++k) EXPECT_EQ(Mask(masks[k]), c.masks[size_t(k)]) << c.list;
    }
}

TEST(TransientCommandLine, Options) {
    struct Case {
        const char* tail;
        int stop;
        bool resident, on, off, remove;
        int sizeLimit;  // 0: not given
        const char* file;  // nullptr: not given
        int includeCount, excludeCount;
        std::vector<int> messages;
    } cases[] = {
        {"", kMsgUsage, false, false, false, false, 0, nullptr, 0, 0, {}},
        {"-R -ON -S:200", 0, true, true, false, false, 200, nullptr, 0, 0, {kMsgGoingResident}},
        {"-s:200 -on -r", 0, true, true, false, false, 200, nullptr, 0, 0, {kMsgGoingResident}},
        {"-ON -OFF", 0, false, true, true, false, 0, nullptr, 0, 0, {}},
        {"-OFF", 0, false, false, true, false, 0, nullptr, 0, 0, {}},
        {"-X", kMsgUnknownOption, false, false, false, false, 0, nullptr, 0, 0, {}},
        {"-ON X", kMsgUnknownOption, false, true, false, false, 0, nullptr, 0, 0, {}},
        {" ", kMsgUnknownOption, false, false, false, false, 0, nullptr, 0, 0, {}},
        {"-ON -ON", kMsgUnknownOption, false, true, false, false, 0, nullptr, 0, 0, {}},
        {"-S:0", kMsgInvalidSize, false, false, false, false, 0, nullptr, 0, 0, {}},
        {"-S:-5", kMsgInvalidSize, false, false, false, false, 0, nullptr, 0, 0, {}},
        {"-S:70000", kMsgInvalidSize, false, false, false, false, 0, nullptr, 0, 0, {}},
        {"-S:", kMsgInvalidSize, false, false, false, false, 0, nullptr, 0, 0, {}},
        {"-S:65535", 0, false, false, false, false, 65535, nullptr, 0, 0, {}},
        {"-R -S:0 -F:X", kMsgInvalidSize, true, false, false, false, 0, nullptr, 0, 0, {kMsgGoingResident}},
        {"-H", kMsgUsage, false, false, false, false, 0, nullptr, 0, 0, {}},
        {"-? -ON", kMsgUsage, false, true, false, false, 0, nullptr, 0, 0, {}},
        {"-R -F:c:\\cap\\f.dat", 0, true, false, false, false, 0, "C:\\CAP\\F.DAT", 0, 0,
         {kMsgGoingResident, kMsgFileSet}},
        // An option counts only at the start of its own word.
        {"-F:C:\\X-UP\\F.DAT", 0, false, false, false, false, 0, "C:\\X-UP\\F.DAT", 0, 0, {kMsgFileSet}},
        {"-F:C:\\A-R\\-ON.DAT -OFF", 0, false, false, true, false, 0, "C:\\A-R\\-ON.DAT", 0, 0, {kMsgFileSet}},
        {"X-U", kMsgUnknownOption, false, false, false, false, 0, nullptr, 0, 0, {}},
        {"-I:*.EXE;*.COM", 0, false, false, false, false, 0, nullptr, 2, 0, {}},
        {"-I:*.EXE -E:*.TMP", 0, false, false, false, false, 0, nullptr, 1, 1, {}},
        {"-U", 0, false, false, false, true, 0, nullptr, 0, 0, {}},
        {"-OFF -U X", 0, false, false, true, true, 0, nullptr, 0, 0, {}},  // removal starts at once
        {"-ON\t-S:10", 0, false, true, false, false, 10, nullptr, 0, 0, {}},
    };
    for (const Case& c : cases) {
        TransientOptions o;
        ParseTransientCommandLine(c.tail, o);
        SCOPED_TRACE(std::string("tail \"") + c.tail + "\"");
        EXPECT_EQ(o.stop, c.stop);
        if (c.stop != kMsgUnknownOption) {
            EXPECT_EQ(o.resident, c.resident);
            EXPECT_EQ(o.on, c.on);
            EXPECT_EQ(o.off, c.off);
        }
        EXPECT_EQ(o.remove, c.remove);
        EXPECT_EQ(o.sizeGiven, c.sizeLimit != 0);
        if (c.sizeLimit) {
            EXPECT_EQ(o.sizeLimit, c.sizeLimit);
        }
        EXPECT_EQ(o.fileGiven, c.file != nullptr);
        if (c.file) {
            EXPECT_EQ(o.file, c.file);
        }
        EXPECT_EQ(o.includeCount, c.includeCount);
        EXPECT_EQ(o.excludeCount, c.excludeCount);
        EXPECT_EQ(std::vector<int>(o.messages, o.messages + o.messageCount), c.messages);
    }
}

TEST(TransientCommandLine, MasksOfTheCommandLine) {
    TransientOptions o;
    ParseTransientCommandLine("-i:*.exe;foo.* -e:*.tmp", o);
    ASSERT_EQ(o.includeCount, 2);
    EXPECT_EQ(Mask(o.include[0]), "????????EXE");
    EXPECT_EQ(Mask(o.include[1]), "FOO     ???");
    ASSERT_EQ(o.excludeCount, 1);
    EXPECT_EQ(Mask(o.exclude[0]), "????????TMP");
    EXPECT_TRUE(o.includeGiven && o.excludeGiven);

    ParseTransientCommandLine("-E:", o);
    EXPECT_EQ(o.stop, 0);
    EXPECT_TRUE(o.excludeGiven);
    EXPECT_EQ(o.excludeCount, 0);
}

TEST(TransientSettingsText, KuvIniSection) {
    struct Case {
        const char* text;
        const char* file;
        int id;
        int limit;
    } cases[] = {
        {"[velmo file agent]\r\nFILEDIR=D:\\CAP\r\nFILE=X.DAT\r\nMAXLOG=300\r\nFMONID=200\r\n", "D:\\CAP\\X.DAT",
         200, 300},
        {"[VELMO FILE AGENT]\nfiledir=D:\\CAP\nfile=X.DAT\n", "D:\\CAP\\X.DAT", 0xD3, 500},  // no MAXLOG
        {"[VELMO FILE AGENT]\r\nFILE=X.DAT\r\n", "c:\\file.dat", 0xD3, 500},                // FILE alone
        {"[VELMO FILE AGENT]\r\nMAXLOG=0\r\nFMONID=191\r\n", "c:\\file.dat", 0xD3, 500},
        {"[VELMO FILE AGENT]\r\nMAXLOG=70000\r\nFMONID=256\r\n", "c:\\file.dat", 0xD3, 500},
        {"[VELMO FILE AGENT]\r\nMAXLOG=250K\r\nFMONID=255\r\n", "c:\\file.dat", 255, 250},
        // A FILE value without a line end ends the reading: MAXLOG is not taken.
        {"[VELMO FILE AGENT]\r\nMAXLOG=300\r\nFILEDIR=D:\\\r\nFILE=X.DAT", "c:\\file.dat", 0xD3, 500},
        // Keys of another section are not read.
        {"[OTHER]\r\nMAXLOG=300\r\n[VELMO FILE AGENT]\r\nFMONID=199\r\n[NEXT]\r\nMAXLOG=9\r\n", "c:\\file.dat",
         199, 500},
        {"MAXLOG=300\r\nFMONID=200\r\n", "c:\\file.dat", 0xD3, 500},  // no section at all
        // The transfer agent's keys in the same section are not taken for these.
        {"[Velmo File Agent]\r\ndataset=C:\\DS\\DS.DSD\r\ndatfile=C:\\OTHER.DAT\r\n  filedir=C:\\CAP\r\n"
         "\tfile=X.DAT\r\n",
         "C:\\CAP\\X.DAT", 0xD3, 500},
        {"[VELMO FILE AGENT]\r\n; MAXLOG=300\r\nXFMONID=200\r\n", "c:\\file.dat", 0xD3, 500},
    };
    for (const Case& c : cases) {
        TransientSettings s;
        ReadKuvIniText(c.text, s);
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(s.captureFile, c.file);
        EXPECT_EQ(s.multiplexId, c.id);
        EXPECT_EQ(s.sizeLimit, c.limit);
    }
}

TEST(TransientSettingsText, CaptureFileNameOfAtMostSixtyFourCharacters) {
    TransientSettings s;
    std::string dir = "D:\\" + std::string(55, 'A');  // with "\X.DAT" exactly 64
    ReadKuvIniText("[VELMO FILE AGENT]\r\nFILEDIR=" + dir + "\r\nFILE=X.DAT\r\n", s);
    EXPECT_EQ(std::string(s.captureFile), dir + "\\X.DAT");
    EXPECT_FALSE(s.captureFileTooLong);

    ReadKuvIniText("[VELMO FILE AGENT]\r\nFILEDIR=" + dir + "A\r\nFILE=X.DAT\r\n", s);
    EXPECT_TRUE(s.captureFileTooLong);
    EXPECT_STREQ(s.captureFile, "");

    // A later source with a name that fits takes its place.
    SetCaptureFileName(s, "C:\\OK.DAT");
    EXPECT_FALSE(s.captureFileTooLong);
    EXPECT_STREQ(s.captureFile, "C:\\OK.DAT");
}

// Environment variables for the length of a test.
class Env {
public:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? old : "", old != nullptr});
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~Env() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had) ::setenv(it->name.c_str(), it->value.c_str(), 1);
            else ::unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved_;
};

TEST(TransientSettingsText, Environment) {
    struct Case {
        const char *file, *dir, *id, *maxlog;
        const char* wantFile;
        int wantId, wantLimit;
        bool tooLong;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "c:\\file.dat", 0xD3, 500, false},
        {"X.DAT", nullptr, "200", "300", "C:\\X.DAT", 200, 300, false},
        {"X.DAT", "D:\\CAP", " 255", "+1", "D:\\CAP\\X.DAT", 255, 1, false},
        {nullptr, "D:\\CAP", "191", "0", "c:\\file.dat", 0xD3, 500, false},   // V_FILEDIR alone
        {"", nullptr, "256", "-5", "c:\\file.dat", 0xD3, 500, false},         // V_MAXLOG only above 0
        {"X.DAT", nullptr, "200x", "300K", "C:\\X.DAT", 0xD3, 500, false},    // numbers alone
        {"X.DAT", nullptr, nullptr, "70000", "C:\\X.DAT", 0xD3, 500, false},  // not 16 bits
        {"X.DAT", "D:\\12345678901234567890123456789012345678901234567890123456", nullptr, nullptr, "", 0xD3,
         500, true},
    };
    for (const Case& c : cases) {
        Env env;
        env.Set("V_FILE", c.file);
        env.Set("V_FILEDIR", c.dir);
        env.Set("V_FMONID", c.id);
        env.Set("V_MAXLOG", c.maxlog);
        TransientSettings s;
        ReadEnvironmentSettings(s);
        SCOPED_TRACE(c.wantFile);
        EXPECT_STREQ(s.captureFile, c.wantFile);
        EXPECT_EQ(s.multiplexId, c.wantId);
        EXPECT_EQ(s.sizeLimit, c.wantLimit);
        EXPECT_EQ(s.captureFileTooLong, c.tooLong);
    }
}

}  // namespace
}  // namespace fileact
