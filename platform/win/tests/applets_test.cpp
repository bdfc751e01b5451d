// Applet libraries named by their path, their icons (ExtractIcon, also of an
// icon file), the system directory, the secret hashes, and the assignment
// browser NIVRADLL with its two callbacks.
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

#include "platform/testing/tempdir.h"
#include "platform/win/cpl.h"
#include "platform/win/nivradll/nivradll.h"
#include "platform/win/testing.h"
#include "platform/workstation/workstation.h"

namespace {

class WinApplets : public wintest::Model {
protected:
    void SetUp() override {
        Model::SetUp();
        for (const char* d : {"/c", "/c/WIN", "/c/WIN/SYSTEM"}) ::mkdir((dir.path() + d).c_str(), 0755);
        ws::LoadProfileText("[drives]\nC=" + dir.path() + "/c\n[windows]\ndirectory=C:\\WIN\n");
    }
    void TearDown() override {
        ws::ResetProfile();
        Model::TearDown();
    }
    void InstallMain() const {
        std::filesystem::copy_file(std::string(KUV_LIB_DIR) + "/MAIN.CPL", dir.path() + "/c/WIN/SYSTEM/MAIN.CPL",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    kuvtest::TempDir dir{"kuvcpl"};
};

TEST_F(WinApplets, TheSystemDirectory) {
    char out[80] = {};
    EXPECT_EQ(GetSystemDirectory(out, sizeof out), 13u);
    EXPECT_STREQ(out, "C:\\WIN\\SYSTEM");
    EXPECT_EQ(GetSystemDirectory(out, 5), 14u);  // too small: the size needed
}

TEST_F(WinApplets, ALibraryByItsPathWhileItsFileIsThere) {
    EXPECT_EQ(LoadLibrary("C:\\WIN\\SYSTEM\\MAIN.CPL"), 2);
    InstallMain();
    const HINSTANCE lib = LoadLibrary("c:\\win\\system\\main.cpl");
    ASSERT_GT(lib, 32);
    EXPECT_NE(GetProcAddress(lib, "CPlApplet"), nullptr);
    auto applet = reinterpret_cast<APPLET_PROC>(GetProcAddress(lib, "CPlApplet"));
    EXPECT_EQ(applet(0, CPL_GETCOUNT, 0, 0), 10);
    NEWCPLINFO info;
    applet(0, CPL_NEWINQUIRE, 3, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(info.szName, "&Mouse");
    FreeLibrary(lib);
    std::ofstream(dir.path() + "/c/WIN/SYSTEM/TEXT.CPL") << "no library";
    EXPECT_EQ(LoadLibrary("C:\\WIN\\SYSTEM\\TEXT.CPL"), 11);
}

TEST_F(WinApplets, ExtractIcon) {
    InstallMain();
    // A library's icons come from it once it is loaded; ExtractIcon loads none.
    const HINSTANCE main = LoadLibrary("C:\\WIN\\SYSTEM\\MAIN.CPL");
    ASSERT_GT(main, 32);
    EXPECT_EQ(ExtractIcon(0, "C:\\WIN\\SYSTEM\\MAIN.CPL", UINT(-1)), 10);
    const HICON icon = ExtractIcon(0, "C:\\WIN\\SYSTEM\\MAIN.CPL", 7);
    EXPECT_GT(icon, 1);
    EXPECT_EQ(win::IconSize(icon).cx, 32);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_EQ(ExtractIcon(0, "C:\\WIN\\SYSTEM\\MAIN.CPL", 10), 0);
    EXPECT_EQ(ExtractIcon(0, "C:\\WIN\\SYSTEM\\NONE.DLL", 0), 1);
    // An icon file of one 32-by-32 image of 16 colours.
    std::vector<uint8_t> ico = {0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 4, 0};
    const uint32_t size = 40 + 64 + 512 + 128, at = 22;
    for (uint32_t v : {size, at})
        for (int b = 0; b < 4; ++b) ico.push_back(uint8_t(v >> (8 * b)));
    std::vector<uint8_t> image(size, 0);
    image[0] = 40;
    image[4] = 32;
    image[8] = 64;
    image[12] = 1;
    image[14] = 4;
    ico.insert(ico.end(), image.begin(), image.end());
    std::ofstream(dir.path() + "/c/A.ICO", std::ios::binary).write(reinterpret_cast<const char*>(ico.data()), long(ico.size()));
    EXPECT_EQ(ExtractIcon(0, "C:\\A.ICO", UINT(-1)), 1);
    const HICON fromFile = ExtractIcon(0, "C:\\A.ICO", 0);
    EXPECT_GT(fromFile, 1);
    DestroyIcon(fromFile);
    EXPECT_EQ(ExtractIcon(0, "C:\\A.ICO", 1), 0);
    std::ofstream(dir.path() + "/c/BAD.ICO") << "not an icon";
    EXPECT_EQ(ExtractIcon(0, "C:\\BAD.ICO", 0), 1);
    // Only a regular file is read: a FIFO is not waited on.
    ASSERT_EQ(::mkfifo((dir.path() + "/c/PIPE.ICO").c_str(), 0644), 0);
    EXPECT_EQ(ExtractIcon(0, "C:\\PIPE.ICO", 0), 1);
    FreeLibrary(main);
}

TEST(WinSecret, SaltedHashes) {
    const std::string a = win::HashSecret("PASSWORD"), b = win::HashSecret("PASSWORD");
    EXPECT_NE(a, b);
    EXPECT_GT(a.size(), 50u);
    EXPECT_TRUE(win::IsSecretHash(a));
    EXPECT_TRUE(win::SecretMatches("PASSWORD", a));
    EXPECT_TRUE(win::SecretMatches("PASSWORD", b));
    EXPECT_FALSE(win::SecretMatches("password", a));
    EXPECT_FALSE(win::SecretMatches("PASSWORD", "PASSWORD"));
    EXPECT_EQ(win::HashSecret(""), "");
    for (const char* v : {"", "$5$", "$5$salt$short", "plain text", "$6$abc$0123456789012345678901234567890123456789012"})
        EXPECT_FALSE(win::IsSecretHash(v)) << v;
}

// The caller's side of the browser: an item with two entries, and what comes back.
std::vector<std::string>& Handed() {
    static std::vector<std::string> h;
    return h;
}
BOOL Put(nivradll::EntrySink sink, DWORD item, DWORD data) {
    sink(data, "JOE", nivradll::kUser, 0);
    sink(data, "STAFF", nivradll::kGroup, 1);
    return TRUE;
}
BOOL Get(nivradll::EntrySource source, DWORD item, DWORD data) {
    Handed().clear();
    const char* text = nullptr;
    WORD type = 0, exclude = 0;
    for (WORD n = 0; source(data, n, &text, &type, &exclude); ++n)
        Handed().push_back(std::to_string(item) + " " + text + " " + std::to_string(type) + " " + std::to_string(exclude));
    return TRUE;
}
void Objects(nivradll::AddObject add, void* data) {
    add("ANN", nivradll::kUser, data);
    add("MOUSE", nivradll::kHardware, data);
}

TEST_F(WinApplets, TheAssignmentBrowser) {
    const HINSTANCE lib = LoadLibrary("NIVRADLL");
    ASSERT_GT(lib, 32);
    auto browser = reinterpret_cast<decltype(&nivradll::AssignBrowser)>(GetProcAddress(lib, MAKEINTRESOURCE(21)));
    auto setSource = reinterpret_cast<decltype(&nivradll::SetAssignObjectSource)>(GetProcAddress(lib, MAKEINTRESOURCE(22)));
    ASSERT_TRUE(browser && setSource);
    setSource(Objects);
    desktop.Add("select 100 1");     // MOUSE
    desktop.Add("click 131");        // excluded
    desktop.Add("select 120 0");     // JOE
    desktop.Add("click 132");        // removed
    desktop.Add("type 110 lpt");
    desktop.Add("select 111 3");     // Hardware
    desktop.Add("click 130");
    desktop.Add("click 1");
    EXPECT_EQ(browser(0, "Dynamic Item Configuration", -1, 2, 1, 0, 0, 7, Put, Get), 1);
    EXPECT_EQ(Handed(), (std::vector<std::string>{"7 STAFF 4 1", "7 MOUSE 16 1", "7 LPT 16 0"}));
    EXPECT_EQ(desktop.LogLines("dialog \"Dynamic Item Configuration\"").size(), 1u);
    Handed().clear();
    desktop.Add("click 2");
    EXPECT_EQ(browser(0, "T", -1, 2, 1, 0, 0, 7, Put, Get), 0);
    EXPECT_TRUE(Handed().empty());
    setSource(nullptr);
    FreeLibrary(lib);
}

}  // namespace
