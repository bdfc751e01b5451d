#pragma once
// The monitor in the test's own process on the scripted desktop, against the
// real record-manager server: a dataset made by kuvdb, a workstation with
// drive C: and the Windows directory C:\WIN, and metered programs that are
// small scripts in C:\APPS.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "agents/monitor/intercept.h"
#include "agents/monitor/monitor.h"
#include "platform/testing/sandbox.h"
#include "platform/win/testing.h"
#include "windataset/windataset.h"

namespace montest {

using Json = nlohmann::json;

class World : public wintest::Model {
protected:
    void SetUp() override {
        wintest::Model::SetUp();
        win::RegisterProgramModule(&talvorwn::Module());
        for (const std::string& d : {C(), C() + "/WIN", C() + "/WIN/SYSTEM", C() + "/APPS", Away()})
            ::mkdir(d.c_str(), 0755);
        std::ofstream(box.Dir() + "/env") << "V_USER=alice\nV_SERVER=FS1\nV_STATION=WS01\nV_GROUPS=STAFF\n";
        box.Profile("[dos]\nversion=6.22\nenvironment=" + box.Dir() + "/env\n[drives]\nC=" + C() +
                    "\n[windows]\ndirectory=C:\\WIN\n");
        Save("PATH", std::string(KUV_BIN_DIR) + ":" + Env("PATH"));
        Save("TZ", "UTC");
        ::tzset();
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        cwd_ = cwd;
        ASSERT_EQ(::chdir(Away().c_str()), 0);
        ASSERT_EQ(box.StartServer(), 0);
        MakeDataset(Dataset());
        Program("WP.EXE", 0.3);
        // This process keeps a record-manager session of its own, so that a
        // monitor that ends in the middle of a test leaves the server running.
        ASSERT_TRUE(windataset::UseWindowsBuild());
        ASSERT_EQ(windataset::StartRecordManager(nullptr, nullptr), 1);
        holding_ = true;
    }
    void ReleaseRecordManager() {
        if (holding_) windataset::StopRecordManager();
        holding_ = false;
    }
    void TearDown() override {
        talvorwn::EndMonitor();
        ReleaseRecordManager();
        ASSERT_EQ(::chdir(cwd_.c_str()), 0);
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second.first) ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
        ::tzset();
        wintest::Model::TearDown();
    }
    static std::string Env(const char* name) {
        const char* v = std::getenv(name);
        return v ? v : "";
    }
    void Save(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, {old != nullptr, old ? old : ""}});
        ::setenv(name, value.c_str(), 1);
    }
    std::string C() const { return box.Dir() + "/c"; }
    std::string Away() const { return box.Dir() + "/away"; }
    std::string Dataset() const { return box.Files() + "/MTR.DSD"; }

    // A dataset with the programs WP (id 1, 3 copies) and CAD (id 2) and
    // their file tags.
    void MakeDataset(const std::string& dataset) {
        auto r = box.Run({"kuvdb", "create", dataset, "9", "12", "13", "14", "15", "16", "17", "19", "21"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Insert(dataset, 13, {{"applicationId", 1}, {"tag", "WP"}, {"freeCopies", 3}});
        Insert(dataset, 13, {{"applicationId", 2}, {"tag", "CAD"}, {"freeCopies", 2}});
        Tag(dataset, "C:\\APPS\\WP.EXE", 1);
        Tag(dataset, "C:\\APPS\\CAD.EXE", 2);
    }
    void Insert(const std::string& dataset, int file, const Json& record) {
        auto r = box.Run({"kuvdb", "insert", dataset, std::to_string(file)}, record.dump() + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // The file tag of a local file of this workstation.
    void Tag(const std::string& dataset, const std::string& path, uint32_t id) {
        Insert(dataset, 15, {{"path", "@WS01/" + path}, {"applicationId", id}});
    }
    std::vector<Json> Dump(int file, const std::string& dataset = "") {
        auto r = box.Run({"kuvdb", "dump", dataset.empty() ? Dataset() : dataset, std::to_string(file)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<Json> out;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) out.push_back(Json::parse(line));
        return out;
    }
    Json ProgramRecord(uint32_t id, const std::string& dataset = "") {
        for (const Json& j : Dump(13, dataset))
            if (j["applicationId"] == id) return j;
        return Json();
    }
    int InUse(uint32_t id, const std::string& dataset = "") { return ProgramRecord(id, dataset)["inUse"].get<int>(); }

    // A program of C:\APPS that runs for the seconds given (DOS name NAME.EXT,
    // host file the name without its extension).
    void Program(const std::string& dosName, double seconds) {
        std::string host = dosName.substr(0, dosName.find('.'));
        const std::string path = C() + "/APPS/" + host;
        std::ofstream(path) << "#!/bin/sh\nsleep " << seconds << "\n";
        ::chmod(path.c_str(), 0755);
    }

    // Starts the monitor with these options; its window or 0.
    HWND Start(std::vector<std::string> options) {
        args_ = options;
        argv_.clear();
        for (std::string& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        window = talvorwn::StartMonitor(win::ProgramInstance(), 0, argv_.data(), int(args_.size()));
        return window;
    }
    std::string D() const { return "-d:" + Dataset(); }

    // Timer ticks until no metered program runs (at most five seconds).
    bool TicksUntilIdle() {
        for (int i = 0; i < 500; ++i) {
            SendMessage(window, WM_TIMER, talvorwn::kTimerId, 0);
            if (talvorwn::RunningCount() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::vector<std::string> Boxes() const { return desktop.LogLines("box "); }
    std::vector<std::string> Beeps() const { return desktop.LogLines("beep"); }

    // A global block holding a text, as another program hands it over.
    static HGLOBAL Text(const std::string& text) {
        HGLOBAL h = GlobalAlloc(GHND | GMEM_SHARE, DWORD(text.size() + 1));
        char* p = static_cast<char*>(GlobalLock(h));
        std::memcpy(p, text.c_str(), text.size() + 1);
        GlobalUnlock(h);
        return h;
    }

    recmgr::testing::Sandbox box;
    HWND window = 0;
    std::string cwd_;
    std::vector<std::string> args_;
    std::vector<char*> argv_;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
    bool holding_ = false;
};

}  // namespace montest
