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
