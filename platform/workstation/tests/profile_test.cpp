// Reading the workstation profile: defaults, sections and keys without regard to
// case, and numbers that are checked against the range of what they feed.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "platform/regs/regs.h"
#include "platform/testing/tempdir.h"
#include "platform/workstation/lanman.h"
#include "platform/workstation/workstation.h"

namespace {

class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        const char* host = std::getenv("KUV_HOST");
        savedHost = host ? host : "";
        hadHost = host != nullptr;
        ::unsetenv("KUV_HOST");
        ws::ResetProfile();
    }
    void TearDown() override {
        if (hadHost) ::setenv("KUV_HOST", savedHost.c_str(), 1);
        ws::ResetProfile();
    }

    // What a read printed on the standard error stream.
    static std::string Stderr(const std::function<void()>& read) {
        testing::internal::CaptureStderr();
        read();
        return testing::internal::GetCapturedStderr();
    }

    std::string savedHost;
    bool hadHost = false;
};

std::string Version() {
    int major = -1, minor = -1;
    ws::DosVersion(major, minor);
    return std::to_string(major) + "." + std::to_string(minor);
}

// Interrupt 12h: conventional memory in KB.
int ConventionalKB() {
    dos::Regs r;
    EXPECT_TRUE(ws::DefaultInterrupt(0x12, r));
    return r.ax;
}

// Interrupt 15h AH=88h: extended memory in KB, -1 for none.
int ExtendedKB() {
    dos::Regs r;
    r.ax = 0x8800;
    EXPECT_TRUE(ws::DefaultInterrupt(0x15, r));
    return r.carry ? -1 : r.ax;
}

// The size the LAN Manager workstation answer needs, -1 when it does not answer.
int LanManNeeds() {
    ws::LanManWorkstation w = ws::ReadLanManWorkstation();
    return w.started ? w.answerSize : -1;
}

bool IpxAnswers() {
    dos::Regs r;
    r.ax = 0x7A00;
    ws::DefaultInterrupt(0x2F, r);
    return r.al() == 0xFF;
}

bool MousePresent() {
    uint16_t segment, offset;
    uint8_t before[4];
    return ws::DefaultVector(0x33, segment, offset, before);
}

// The interrupt the VINES client sits at, 0 when none.
int VinesAt() {
    for (int intno = 0; intno < 256; ++intno) {
        uint16_t segment, offset;
        uint8_t before[4];
        if (ws::DefaultVector(uint8_t(intno), segment, offset, before) && std::string(
                reinterpret_cast<const char*>(before), 4) == "BANV")
            return intno;
    }
    return 0;
}

TEST_F(Profile, DefaultsWithoutAProfile) {
    EXPECT_EQ(ws::ProfilePath(), "");
    EXPECT_EQ(Version(), "6.22");
    EXPECT_EQ(ws::WindowsDirectory(), "C:\\WINDOWS");
    EXPECT_EQ(ws::ProfileString("dos", "version", "x"), "x");
    EXPECT_EQ(ws::ProfileInt("hardware", "memory", 640), 640);
    EXPECT_FALSE(ws::ProfileHas("dos", "version"));
    EXPECT_EQ(ConventionalKB(), 640);
    EXPECT_EQ(ExtendedKB(), 3072);
    EXPECT_EQ(LanManNeeds(), -1);
    EXPECT_FALSE(IpxAnswers());
    EXPECT_TRUE(MousePresent());
    EXPECT_EQ(VinesAt(), 0);
}

TEST_F(Profile, TheFileOfKuvHost) {
    kuvtest::TempDir dir("kuvws");
    std::string path = dir.path() + "/host.ini";
    std::ofstream(path) << "; a comment\n[dos]\nversion = 3.30 \n# another\n[Windows]\nDirectory=D:\\WIN\n";
    ::setenv("KUV_HOST", path.c_str(), 1);
    ws::ResetProfile();
    EXPECT_EQ(ws::ProfilePath(), path);
    EXPECT_EQ(Version(), "3.30");
    EXPECT_EQ(ws::WindowsDirectory(), "D:\\WIN");
    // A profile that cannot be read is no profile.
    ::setenv("KUV_HOST", (dir.path() + "/missing.ini").c_str(), 1);
    ws::ResetProfile();
    EXPECT_EQ(ws::ProfilePath(), "");
    EXPECT_EQ(Version(), "6.22");
}

TEST_F(Profile, SectionsAndKeysWithoutRegardToCase) {
    ws::LoadProfileText("[DOS]\nVersion=5.0\n[ HardWare ]\nMEMORY=512\nExtended=0\n[network]\nIPX=1\n");
    EXPECT_EQ(Version(), "5.0");
    EXPECT_EQ(ws::ProfileString("Dos", "VERSION"), "5.0");
    EXPECT_TRUE(ws::ProfileHas("hardware", "memory"));
    EXPECT_EQ(ConventionalKB(), 512);
    EXPECT_EQ(ExtendedKB(), -1);
    EXPECT_TRUE(IpxAnswers());
    // A key of another section is not seen.
    EXPECT_FALSE(ws::ProfileHas("dos", "memory"));
}

TEST_F(Profile, DosVersionIsReadUpToTheFirstOtherCharacter) {
    struct Case {
        const char* value;
        const char* want;
    } cases[] = {
        {"6.22", "6.22"}, {"3.10", "3.10"}, {"3.1", "3.1"}, {"5", "5.0"}, {"7.10 OEM", "7.10"},
        {"2.11a", "2.11"}, {"255.255", "255.255"}, {"0.0", "0.0"},
    };
    for (const Case& c : cases) {
        ws::LoadProfileText(std::string("[dos]\nversion=") + c.value + "\n");
        std::string err = Stderr([&] { EXPECT_EQ(Version(), c.want) << c.value; });
        EXPECT_EQ(err, "") << c.value;
    }
}

TEST_F(Profile, OutOfRangeValuesGiveTheDefaultAndOneMessage) {
    const std::string twenty(20, '9');
    struct Case {
        std::string profile;
        std::function<std::string()> read;
        std::string want;
        const char* message;  // after "kuv: workstation profile (text): "
    } cases[] = {
        {"[dos]\nversion=" + twenty + "\n", Version, "6.22", "[dos] version: value out of range, using 6.22"},
        {"[dos]\nversion=6." + twenty + "\n", Version, "6.22", "[dos] version: value out of range, using 6.22"},
        {"[dos]\nversion=256.0\n", Version, "6.22", "[dos] version: value out of range, using 6.22"},
        {"[dos]\nversion=6.256\n", Version, "6.22", "[dos] version: value out of range, using 6.22"},
        {"[dos]\nversion=-3.30\n", Version, "6.22", "[dos] version: value out of range, using 6.22"},
        {"[hardware]\nmemory=" + twenty + "\n", [] { return std::to_string(ConventionalKB()); }, "640",
         "[hardware] memory: value out of range, using 640"},
        {"[hardware]\nmemory=641\n", [] { return std::to_string(ConventionalKB()); }, "640",
         "[hardware] memory: value out of range, using 640"},
        {"[hardware]\nmemory=-1\n", [] { return std::to_string(ConventionalKB()); }, "640",
         "[hardware] memory: value out of range, using 640"},
        {"[hardware]\nextended=65536\n", [] { return std::to_string(ExtendedKB()); }, "3072",
         "[hardware] extended: value out of range, using 3072"},
        {"[hardware]\nextended=-" + twenty + "\n", [] { return std::to_string(ExtendedKB()); }, "3072",
         "[hardware] extended: value out of range, using 3072"},
        {"[hardware]\nmouse=2\n", [] { return std::to_string(MousePresent()); }, "1",
         "[hardware] mouse: value out of range, using 1"},
        {"[network]\nipx=" + twenty + "\n", [] { return std::to_string(IpxAnswers()); }, "0",
         "[network] ipx: value out of range, using 0"},
        {"[network]\nlanman=1\nlanman_info=" + twenty + "\n", [] { return std::to_string(LanManNeeds()); }, "92",
         "[network] lanman_info: value out of range, using 92"},
        {"[network]\nvines=100\n", [] { return std::to_string(VinesAt()); }, "0",
         "[network] vines: value out of range, using 0"},
        {"[network]\nvines=" + twenty + "h\n", [] { return std::to_string(VinesAt()); }, "0",
         "[network] vines: value out of range, using 0"},
        {"[any]\nkey=" + twenty + "\n", [] { return std::to_string(ws::ProfileInt("any", "key", 7)); }, "7",
         "[any] key: value out of range, using 7"},
        {"[any]\nkey=-" + twenty + "\n", [] { return std::to_string(ws::ProfileInt("any", "key", -7)); }, "-7",
         "[any] key: value out of range, using -7"},
    };
    for (const Case& c : cases) {
        ws::LoadProfileText(c.profile);
        std::string got;
        std::string err = Stderr([&] {
            got = c.read();
            c.read();  // a second read says nothing more
        });
        EXPECT_EQ(got, c.want) << c.profile;
        EXPECT_EQ(err, std::string("kuv: workstation profile (text): ") + c.message + "\n") << c.profile;
    }
}

TEST_F(Profile, ValuesInRangeAndMalformedNumbers) {
    struct Case {
        std::string profile;
        std::function<std::string()> read;
        std::string want;
    } cases[] = {
        {"[hardware]\nmemory=0\n", [] { return std::to_string(ConventionalKB()); }, "0"},
        {"[hardware]\nmemory=640\n", [] { return std::to_string(ConventionalKB()); }, "640"},
        {"[hardware]\nextended=65535\n", [] { return std::to_string(ExtendedKB()); }, "65535"},
        {"[hardware]\nmouse=0\n", [] { return std::to_string(MousePresent()); }, "0"},
        {"[network]\nlanman=1\nlanman_info=100000\n", [] { return std::to_string(LanManNeeds()); }, "65535"},
        {"[network]\nlanman=1\nlanman_info=0\n", [] { return std::to_string(LanManNeeds()); }, "0"},
        {"[network]\nvines=64h\n", [] { return std::to_string(VinesAt()); }, "100"},
        {"[network]\nvines=0x61\n", [] { return std::to_string(VinesAt()); }, "97"},
        {"[network]\nvines=0\n", [] { return std::to_string(VinesAt()); }, "0"},
        {"[any]\nkey=0x10\n", [] { return std::to_string(ws::ProfileInt("any", "key", 7)); }, "16"},
        {"[any]\nkey=" + std::to_string(LONG_MAX) + "\n",
         [] { return std::to_string(ws::ProfileInt("any", "key", 7)); }, std::to_string(LONG_MAX)},
        // Not numbers: the default, as before, without a message.
        {"[hardware]\nmemory=lots\n", [] { return std::to_string(ConventionalKB()); }, "640"},
        {"[hardware]\nmemory=512K\n", [] { return std::to_string(ConventionalKB()); }, "640"},
        {"[hardware]\nmemory=\n", [] { return std::to_string(ConventionalKB()); }, "640"},
        {"[network]\nvines=6G\n", [] { return std::to_string(VinesAt()); }, "0"},
    };
    for (const Case& c : cases) {
        ws::LoadProfileText(c.profile);
        std::string got;
        std::string err = Stderr([&] { got = c.read(); });
        EXPECT_EQ(got, c.want) << c.profile;
        EXPECT_EQ(err, "") << c.profile;
    }
}

TEST_F(Profile, EachKeyIsReportedOncePerProfile) {
    ws::LoadProfileText("[hardware]\nmemory=1000\nextended=-5\n");
    std::string err = Stderr([] {
        ConventionalKB();
        ExtendedKB();
        ConventionalKB();
        ws::ProfileInt("HARDWARE", "Memory", 640, 0, 640);
    });
    EXPECT_EQ(err,
              "kuv: workstation profile (text): [hardware] memory: value out of range, using 640\n"
              "kuv: workstation profile (text): [hardware] extended: value out of range, using 3072\n");
    // A profile loaded again is reported again.
    ws::LoadProfileText("[hardware]\nmemory=1000\n");
    EXPECT_EQ(Stderr([] { ConventionalKB(); }),
              "kuv: workstation profile (text): [hardware] memory: value out of range, using 640\n");
}

TEST_F(Profile, TheMessageNamesTheProfileFile) {
    kuvtest::TempDir dir("kuvws");
    std::string path = dir.path() + "/host.ini";
    std::ofstream(path) << "[dos]\nversion=" << std::string(20, '1') << "\n";
    ::setenv("KUV_HOST", path.c_str(), 1);
    ws::ResetProfile();
    std::string err = Stderr([] { EXPECT_EQ(Version(), "6.22"); });
    EXPECT_EQ(err, "kuv: workstation profile " + path + ": [dos] version: value out of range, using 6.22\n");
}

}  // namespace
