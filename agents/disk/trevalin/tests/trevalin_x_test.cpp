// trevalin on the interactive desktop under Xvfb: the selection dialog lists
// the server's volumes, and the status dialog's progress bar moves while a
// volume is scanned. The screenshots are kept as test artefacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <algorithm>
#include <unistd.h>

#include "platform/testing/lan.h"
#include "platform/testing/sandbox.h"
#include "platform/testing/xdisplay.h"

namespace {

std::string HostUser() {
    const passwd* pw = ::getpwuid(::getuid());
    return pw ? pw->pw_name : "";
}

TEST(TrevalinX, TheSelectionListsTheVolumesAndTheStatusBarMoves) {
    kuvtest::XDisplay x;
    KUV_REQUIRE_XDISPLAY(x);
    std::filesystem::create_directories(KUV_ARTEFACT_DIR);
    recmgr::testing::Sandbox box;
    kuvtest::Lan lan(box.Dir() + "/lan");
    const std::string c = box.Dir() + "/c";
    for (const std::string& d : {c, c + "/WIN", box.Files()}) ::mkdir(d.c_str(), 0755);
    lan.doc["servers"][0]["owners"] = {{HostUser(), "JOE"}};
    lan.Write();
    std::ofstream(box.Dir() + "/env") << "V_USER=JOE\n";
    box.Profile("[dos]\nversion=6.22\nenvironment=" + box.Dir() + "/env\n[drives]\nC=" + c +
                "\n[windows]\ndirectory=C:\\WIN\n" + lan.Profile("00001B000001", "JOE"));
    const std::string dataset = box.Files() + "/DISK.DSD";
    {
        std::ofstream out(dataset, std::ios::binary);
        const char header[] = {0x03, 'V', 'L', 0x01, 0, 0, 10, 0, 0, 0, 1, 0, 6, 0, 'D', 'i', 's', 'k', 's', 0};
        out.write(header, sizeof header);
    }
    ASSERT_EQ(box.StartServer(), 0);
    ASSERT_EQ(box.Run({"kuvdb", "create", dataset, "21", "22", "23", "24"}).exitCode, 0);
    // A volume big enough for the scan to take a few seconds, with a sparse file in each
    // directory whose size moves the bar over the host file system's used blocks: all of
    // them by two thirds of the walk, so that the shots early in the walk find the bar
    // about halfway, across its percentage.
    const std::string sys = lan.Volume("fs1/sys");
    struct statvfs fs{};
    ASSERT_EQ(::statvfs(sys.c_str(), &fs), 0);
    const uint64_t used = (uint64_t(fs.f_blocks) - uint64_t(fs.f_bavail)) * fs.f_frsize;
    const int dirs = 2000;
    const off_t sparse = off_t(std::min<uint64_t>(used * 3 / 2 / dirs, 0xF0000000u));
    for (int d = 0; d < dirs; ++d) {
        const std::string dir = sys + "/D" + std::to_string(d);
        ::mkdir(dir.c_str(), 0755);
        for (int f = 0; f < 50; ++f) std::ofstream(dir + "/F" + std::to_string(f)) << std::string(size_t(100 * f), 'q');
        ASSERT_EQ(::truncate((dir + "/SPARSE").c_str(), 0), -1);
        std::ofstream(dir + "/SPARSE").close();
        ASSERT_EQ(::truncate((dir + "/SPARSE").c_str(), sparse), 0);
    }

    const std::string path = std::string(KUV_BIN_DIR) + ":" + std::getenv("PATH");
    // The X libraries' own caches (cairo, fontconfig) are left to the process's end.
    const std::string suppressions = box.Dir() + "/lsan";
    std::ofstream(suppressions) << "leak:libcairo.so\nleak:libfontconfig.so\n";
    auto p = x.Start({std::string(KUV_BIN_DIR) + "/trevalin", "-d:" + dataset, "-v:FS1/SYS:"},
                     {"PATH=" + path, "LSAN_OPTIONS=suppressions=" + suppressions});
    const std::string select = x.WaitForWindow("Disk Monitor");
    ASSERT_FALSE(select.empty()) << p.Err();
    const std::string shot = x.Screenshot(select, "trevalin-select");
    EXPECT_TRUE(kuvtest::XDisplay::NotBlank(shot));

    // Start (the default button): the status dialog scans the volume given with -v.
    ASSERT_TRUE(x.Key(select, "Return"));
    const std::string status = x.WaitForWindow("Scanning: FS1/SYS:");
    ASSERT_FALSE(status.empty()) << p.Err();
    std::vector<std::string> shots;
    for (int i = 0; i < 2; ++i) {
        // The first at once (the dialog is drawn anew all through the walk), the next soon
        // after, so that both fall within the walk on a quiet machine too.
        const std::string s = x.Screenshot(status, "trevalin-status-" + std::to_string(i), i == 0 ? 0 : 150);
        if (!s.empty()) shots.push_back(s);
    }
    ASSERT_GE(shots.size(), 2u);
    std::string first, last;
    {
        std::ifstream a(shots.front(), std::ios::binary), b(shots.back(), std::ios::binary);
        first.assign(std::istreambuf_iterator<char>(a), {});
        last.assign(std::istreambuf_iterator<char>(b), {});
    }
    EXPECT_NE(first, last) << "the bar and the counts moved between the screenshots";
    EXPECT_EQ(p.Wait(120000), 0) << p.Err();
}

}  // namespace
