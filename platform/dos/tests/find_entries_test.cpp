#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/testing/tempdir.h"
#include "platform/workstation/workstation.h"

namespace {

std::vector<std::string> Names(const std::vector<dos::FoundEntry>& found) {
    std::vector<std::string> names;
    for (const auto& f : found) names.push_back(f.name + (f.directory ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FindEntries, PatternsAttributesAndCase) {
    kuvtest::TempDir t("kuvfind");
    ::mkdir((t.path() + "/SYSTEM").c_str(), 0755);
    for (const char* f : {"MAIN.CPL", "extra.cpl", "readme.txt", "NOEXT"}) std::ofstream(t.path() + "/SYSTEM/" + f) << "x";
    ::mkdir((t.path() + "/SYSTEM/DIR.CPL").c_str(), 0755);
    ws::LoadProfileText("[drives]\nX=" + t.path() + "\n");
    struct Case {
        const char* pattern;
        uint8_t attributes;
        std::vector<std::string> want;
    } cases[] = {
        {"X:\\SYSTEM\\*.cpl", 0, {"MAIN.CPL", "extra.cpl"}},
        {"x:\\system\\*.CPL", 0, {"MAIN.CPL", "extra.cpl"}},
        {"X:\\SYSTEM\\*.CPL", dos::kFindDirectory, {"DIR.CPL/", "MAIN.CPL", "extra.cpl"}},
        {"X:\\SYSTEM\\*.*", 0, {"MAIN.CPL", "NOEXT", "extra.cpl", "readme.txt"}},
        {"X:\\SYSTEM\\????.CPL", 0, {"MAIN.CPL"}},
        {"X:\\SYSTEM\\", 0, {}},
        {"X:\\NONE\\*.CPL", 0, {}},
        {"Q:\\*.CPL", 0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Names(dos::FindEntries(c.pattern, c.attributes)), c.want) << c.pattern;
    ws::ResetProfile();
}

}  // namespace

namespace {

TEST(ReplaceFile, TakesThePlaceOfTheOld) {
    kuvtest::TempDir t("kuvrepl");
    ws::LoadProfileText("[drives]\nX=" + t.path() + "\n");
    std::ofstream(t.path() + "/OLD.OUT") << "old";
    std::ofstream(t.path() + "/NEW.TMP") << "new";
    EXPECT_TRUE(dos::ReplaceFile("X:\\NEW.TMP", "X:\\OLD.OUT"));
    std::ifstream in(t.path() + "/OLD.OUT");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");
    EXPECT_FALSE(dos::FileExists("X:\\NEW.TMP"));
    EXPECT_FALSE(dos::ReplaceFile("X:\\NONE.TMP", "X:\\OLD.OUT"));
    ws::ResetProfile();
}

}  // namespace

namespace {

// File handles for reading and writing: create (emptying or refusing a file
// that exists), open, seek, write, read; an exclusive open is refused while
// the file is open elsewhere.
TEST(FileHandles, CreateOpenWriteSeekRead) {
    kuvtest::TempDir t("kuvdos");
    ws::LoadProfileText("[drives]\nX=" + t.path() + "\n");
    const std::string name = "X:\\DATA.BIN";
    int fd = dos::CreateNew(name);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dos::Write(fd, "abcdef", 6), 6);
    dos::Close(fd);
    EXPECT_EQ(dos::CreateNew("x:\\data.bin"), -1) << "it exists";
    EXPECT_TRUE(dos::IsReadableFile("x:\\data.bin"));
    EXPECT_FALSE(dos::IsReadableFile("X:\\"));
    EXPECT_FALSE(dos::IsReadableFile("X:\\NONE.BIN"));

    fd = dos::OpenReadWrite("x:\\Data.Bin");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dos::Seek(fd, 2), 2);
    EXPECT_EQ(dos::Write(fd, "XY", 2), 2);
    EXPECT_EQ(dos::Seek(fd, 0), 0);
    char got[8] = {};
    EXPECT_EQ(dos::Read(fd, got, sizeof got), 6);
    EXPECT_STREQ(got, "abXYef");
    const int other = dos::OpenRead(name);
    ASSERT_GE(other, 0);
    dos::Close(fd);
    EXPECT_EQ(dos::OpenReadWrite(name, true), -1) << "open elsewhere";
    dos::Close(other);
    fd = dos::OpenReadWrite(name, true);
    EXPECT_GE(fd, 0);
    dos::Close(fd);

    fd = dos::Create(name);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dos::SeekEnd(fd), 0) << "emptied";
    dos::Close(fd);
    EXPECT_EQ(dos::OpenReadWrite("X:\\NONE.BIN"), -1);
    EXPECT_EQ(dos::Create("Q:\\NEW.BIN"), -1) << "no such drive";
    ws::ResetProfile();
}

}  // namespace
