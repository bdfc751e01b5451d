// trevalin end to end on a NetWare workstation of the test LAN, against the
// real server: a batch scan whose records agree with find over the volume's
// host directory, the threshold events, and the option decisions.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "agents/disk/trevalin/diskrecords.h"
#include "platform/testing/lan.h"
#include "platform/testing/sandbox.h"

namespace {

using recmgr::testing::RunResult;

std::string HostUser() {
    const passwd* pw = ::getpwuid(::getuid());
    return pw ? pw->pw_name : "";
}

std::string Capture(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

class TrevalinRun : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& d : {C(), C() + "/WIN", box.Files()}) ::mkdir(d.c_str(), 0755);
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        ::setenv("PATH", (std::string(KUV_BIN_DIR) + ":" + oldPath_).c_str(), 1);
        lan.doc["servers"][0]["owners"] = {{HostUser(), "JOE"}};
        lan.Write();
        std::ofstream(box.Dir() + "/env") << "V_USER=JOE\n";
        box.Profile("[dos]\nversion=6.22\nenvironment=" + box.Dir() + "/env\n[drives]\nC=" + C() +
                    "\n[windows]\ndirectory=C:\\WIN\n" + lan.Profile("00001B000001", "JOE"));
        std::ofstream out(Dataset(), std::ios::binary);
        const char header[] = {0x03, 'V', 'L', 0x01, 0, 0, 10, 0, 0, 0, 1, 0, 6, 0, 'D', 'i', 's', 'k', 's', 0};
        out.write(header, sizeof header);
        out.close();
        ASSERT_EQ(box.StartServer(), 0);
        auto r = box.Run({"kuvdb", "create", Dataset(), "21", "22", "23", "24"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        box.Run({"kuvdb", "stop"});
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        ::unsetenv("KUV_DESKTOP");
    }
    std::string C() const { return box.Dir() + "/c"; }
    std::string Dataset() const { return box.Files() + "/DISK.DSD"; }
    std::string Sys() const { return lan.Volume("fs1/sys"); }
    RunResult Trevalin(std::vector<std::string> args, const std::string& desktop = "headless") {
        args.insert(args.begin(), "trevalin");
        ::setenv("KUV_DESKTOP", desktop.c_str(), 1);
        RunResult r = box.Run(args);
        ::unsetenv("KUV_DESKTOP");
        return r;
    }
    std::vector<nlohmann::json> Dump(const char* number) {
        for (int i = 0; i < 30 && box.ServerPid(); ++i) recmgr::testing::Sandbox::Sleep(10);
        if (!box.ServerPid()) box.StartServer();
        auto r = box.Run({"kuvdb", "dump", Dataset(), number});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<nlohmann::json> out;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.push_back(nlohmann::json::parse(line));
        return out;
    }
    void Tree() {
        auto file = [](const std::string& p, size_t n) { std::ofstream(p, std::ios::binary) << std::string(n, 'z'); };
        for (const char* d : {"/APPS", "/APPS/WP", "/APPS/WP/DOCS", "/HOME", "/HOME/ANN", "/.cache"})
            ::mkdir((Sys() + d).c_str(), 0755);
        file(Sys() + "/AUTOEXEC.NCF", 120);
        file(Sys() + "/.profile", 7);
        file(Sys() + "/APPS/WP/WP.EXE", 300000);
        file(Sys() + "/APPS/WP/WP.INI", 4097);
        file(Sys() + "/APPS/WP/DOCS/LETTER.DOC", 3500000);
        file(Sys() + "/APPS/WP/DOCS/EMPTY.DOC", 0);
        file(Sys() + "/HOME/ANN/NOTES.TXT", 999);
        file(Sys() + "/.cache/X", 50);
    }

    recmgr::testing::Sandbox box;
    kuvtest::Lan lan{box.Dir() + "/lan"};
    std::string oldPath_;
};

TEST_F(TrevalinRun, ABatchScanAgreesWithFindOverTheVolume) {
    Tree();
    // Thresholds: every volume over -1 percent, every owner over 2 megabytes.
    const int16_t t[6] = {1, -1, 4, 1, 2, 6};
    std::ofstream(box.Files() + "/DISK__0M.DAT", std::ios::binary).write(reinterpret_cast<const char*>(t), sizeof t);
    RunResult r = Trevalin({"-batch", "-d:" + Dataset(), "-v:FS1/SYS:"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");

    // find: per directory the entries directly in it and their bytes (names beginning with a
    // dot neither counted nor walked), per owner the files and bytes.
    struct Totals {
        uint64_t entries = 0, bytes = 0;
    };
    std::map<std::string, Totals> dirs;
    uint64_t files = 0, bytes = 0;
    dirs["\\"];
    const std::string listing =
        Capture("cd '" + Sys() + "' && find . -mindepth 1 \\( -name '.*' -prune \\) -o -printf '%h|%f|%y|%s\\n'");
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        std::string h, f, y, s;
        std::istringstream l(line);
        std::getline(l, h, '|');
        std::getline(l, f, '|');
        std::getline(l, y, '|');
        std::getline(l, s, '|');
        std::string dir = h == "." ? "\\" : "\\" + h.substr(2) + "\\";
        for (char& c : dir)
            if (c == '/') c = '\\';
        Totals& d = dirs[dir];
        ++d.entries;
        if (y == "d") {
            dirs[dir == "\\" ? "\\" + f + "\\" : dir + f + "\\"];
            continue;
        }
        d.bytes += std::stoull(s);
        ++files;
        bytes += std::stoull(s);
    }
    ASSERT_GT(files, 0u);

    auto volumes = Dump("22");
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0]["server"], "FS1");
    EXPECT_EQ(volumes[0]["volumeName"], "SYS");
    const uint32_t volumeId = volumes[0]["id"];

    auto directories = Dump("23");
    std::map<std::string, Totals> recorded;
    for (const auto& d : directories) {
        EXPECT_EQ(d["volumeId"], volumeId);
        recorded[d["path"]] = Totals{d["entries"], d["bytes"]};
    }
    ASSERT_EQ(recorded.size(), dirs.size());
    for (const auto& [path, want] : dirs) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(recorded.count(path));
        EXPECT_EQ(recorded[path].entries, want.entries);
        EXPECT_EQ(recorded[path].bytes, want.bytes);
    }

    auto owners = Dump("24");
    uint64_t ownedFiles = 0, ownedBytes = 0;
    for (const auto& o : owners) {
        if (o["owner"] != "JOE") continue;
        ownedFiles += uint64_t(o["files"]);
        ownedBytes += uint64_t(o["bytes"]);
        EXPECT_EQ(o["volumeId"], volumeId);
    }
    EXPECT_EQ(ownedFiles, files) << "every file is the host user's, JOE's on the LAN";
    EXPECT_EQ(ownedBytes, bytes);

    auto events = Dump("21");
    std::multiset<std::string> tags;
    for (const auto& e : events) tags.insert(std::string(e["tag"]) + " " + std::to_string(int(e["level"])) + " " + std::string(e["note"]));
    EXPECT_EQ(tags, (std::multiset<std::string>{"DISK_VOLUME_LIMIT 4 FS1/SYS: has exceeded the threshold of -1 percent.",
                                                "DISK_OWNER_LIMIT 6 JOE has exceeded the threshold of 2 MBs on FS1/SYS:."}));
    for (const auto& e : events) EXPECT_EQ(e["userId"], "JOE");
}

// The headless desktop cancels the selection dialog, and its help closes.
const std::string kDialog =
    "Disk Monitor: no display to answer it (cancel dialog \"Disk Monitor\")\nHelp: TREVALIH.HLP is not shown without "
    "a display\n";

TEST_F(TrevalinRun, AScanLeavesTheAdministratorsServerRunning) {
    Tree();
    ASSERT_EQ(box.StartServer(), 0);
    const pid_t server = box.ServerPid();
    RunResult r = Trevalin({"-batch", "-d:" + Dataset(), "-v:FS1/SYS:"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // A server asked to stop goes once its last session ends: two sessions after the scan's.
    for (int i = 0; i < 2; ++i) {
        r = box.Run({"kuvdb", "dump", Dataset(), "22"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    EXPECT_EQ(box.ServerPid(), server);
    EXPECT_FALSE(Dump("22").empty());
}

TEST_F(TrevalinRun, OptionDecisions) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
        bool scans;
    } cases[] = {
        {"usage, also after other options", {"-batch", "-v:FS1/SYS:", "-?"},
         "Disk Monitor: -? Displays help information\n-D: Dataset - Required\n-V: Volumes - Required\n -NoOwner  "
         "Disables Novell owner information\n -Batch Enables batch mode\n",
         false},
        {"batch without volumes shows the dialog", {"-batch", "-d:" + Dataset()}, kDialog, false},
        {"NoOwner No is refused", {"-batch", "-d:" + Dataset(), "-v:FS1/VOL1:", "-NoOwner:No"},
         "TREVALIN: Invalid Value for Argument '-NoOwner'\n" + kDialog, false},
        {"the dataset without its extension", {"-batch", "-d:" + box.Files() + "/DISK", "-v:FS1/VOL1:", "-NoOwner"}, "",
         true},
        {"a volume of the default server", {"-batch", "-d:" + Dataset(), "-v:SYS:", "-NoOwner"}, "", true},
    };
    size_t scanned = 0;  // volume records so far, one a scanned volume
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = Trevalin(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, c.err);
        if (c.scans) ++scanned;
        EXPECT_EQ(Dump("22").size(), scanned);
    }
    EXPECT_TRUE(Dump("24").empty()) << "NoOwner";
    auto volumes = Dump("22");
    ASSERT_EQ(volumes.size(), 2u);
    for (const auto& v : volumes) EXPECT_EQ(v["server"], "FS1") << v["volumeName"] << ": SYS: is the default server's";
}

TEST_F(TrevalinRun, TheSelectionDialogOnTheScriptedDesktopStartsTheScan) {
    const std::string script = box.Dir() + "/script";
    std::ofstream(script) << "select 104 1\ntype 101 " << Dataset() << "\nclick 1\n";
    RunResult r = Trevalin({}, "scripted:" + script);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto volumes = Dump("22");
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0]["volumeName"], "VOL1") << "FS1/SYS:, FS1/VOL1: sorted";
    std::ifstream log(script + ".log");
    std::vector<std::string> ctl3d;
    for (std::string l; std::getline(log, l);)
        if (l.rfind("ctl3d ", 0) == 0) ctl3d.push_back(l);
    EXPECT_EQ(ctl3d, (std::vector<std::string>{"ctl3d Ctl3dRegister -> 1", "ctl3d Ctl3dAutoSubclass -> 1",
                                               "ctl3d Ctl3dUnregister -> 1"}));
}

}  // namespace
