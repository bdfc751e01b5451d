#pragma once
// The full-screen agent in this process, on a virtual screen with scripted
// keys, against the real record-manager server in a private runtime
// directory, with a dataset made by kuvdb.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agents/meter/talvorfs.h"
#include "meter_world.h"
#include "platform/testing/sandbox.h"

namespace meter_test {

class FullScreenWorld {
public:
    static inline const std::vector<std::string> kAllFiles = {"9", "12", "13", "14", "16", "17", "19", "21"};

    explicit FullScreenWorld(const std::vector<std::string>& files = kAllFiles) {
        std::ofstream(box_.Dir() + "/env") << "V_USER=alice\nV_SERVER=FS1\nV_STATION=WS01\nPROJ=ACME-17\nLONG="
                                           << std::string(250, 'L') << "\n";
        box_.Profile("[dos]\nenvironment=" + box_.Dir() + "/env\n");
        EXPECT_EQ(box_.StartServer(), 0);
        dataset_ = box_.Files() + "/MTR.DSD";
        Create(files);
    }
    ~FullScreenWorld() {
        TScreen::setDevice(nullptr);
        SetMeterFrontEnd(nullptr);
    }

    recmgr::testing::Sandbox& box() { return box_; }
    const std::string& dataset() const { return dataset_; }
    std::string D() const { return "-d:" + dataset_; }

    // Makes the files anew, empty.
    void Create(std::vector<std::string> files = kAllFiles) {
        std::vector<std::string> args = {"kuvdb", "create", dataset_};
        args.insert(args.end(), files.begin(), files.end());
        args.push_back("--replace");
        auto r = box_.Run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    void Remove(int16_t file) {
        static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::filesystem::remove(box_.Files() + "/MTR___" + digits[file / 36] + digits[file % 36] + ".B");
    }

    // The keys of the next run.
    VirtualScreen& Keys() {
        if (!next_) next_ = std::make_unique<VirtualScreen>();
        return *next_;
    }
    // Runs the agent with these arguments; the screen of the run stays for Shown().
    int Run(const std::vector<std::string>& args) {
        last_ = next_ ? std::move(next_) : std::make_unique<VirtualScreen>();
        TScreen::setDevice(last_.get());
        std::vector<std::string> text = {"talvorfs"};
        text.insert(text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : text) argv.push_back(a.data());
        argv.push_back(nullptr);
        int code = TalvorFsMain(int(text.size()), argv.data());
        EXPECT_FALSE(last_->isOpen()) << "the screen was not given back";
        TScreen::setDevice(nullptr);
        return code;
    }
    const VirtualScreen& Shown() const { return *last_; }

    template <class Record>
    void Insert(int16_t file, const std::vector<Record>& records) {
        std::string lines;
        for (const Record& r : records) lines += Hex(&r, sizeof r) + "\n";
        auto run = box_.Run({"kuvdb", "insert", "--hex", dataset_, std::to_string(file)}, lines);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    void InsertJson(int16_t file, const std::string& lines) {
        auto run = box_.Run({"kuvdb", "insert", dataset_, std::to_string(file)}, lines);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    template <class Record>
    std::vector<Aligned<Record>> Dump(int16_t file) {
        auto r = box_.Run({"kuvdb", "dump", "--hex", dataset_, std::to_string(file)});
        std::vector<Aligned<Record>> out;
        std::istringstream in(r.out);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<uint8_t> bytes = Unhex(line);
            if (bytes.size() != sizeof(Record)) {
                ADD_FAILURE() << "record of " << bytes.size() << " bytes in file " << file;
                continue;
            }
            Aligned<Record> rec;
            std::memcpy(static_cast<Record*>(&rec), bytes.data(), sizeof(Record));
            out.push_back(rec);
        }
        return out;
    }
    // Copies in use and free copies of the first program.
    std::pair<int, int> Copies() {
        auto programs = Dump<ApplicationRecord>(kApplicationFile);
        if (programs.empty()) return {-1, -1};
        return {programs[0].inUse, programs[0].freeCopies};
    }

private:
    recmgr::testing::Sandbox box_;
    std::string dataset_;
    std::unique_ptr<VirtualScreen> next_, last_;
};

inline ApplicationDetailRecord Detail(uint32_t id, const char* templ, const char* closed = "",
                                      const char* launch = "") {
    ApplicationDetailRecord d;
    std::memset(&d, 0, sizeof d);
    d.applicationId = id;
    std::memcpy(d.projectTemplate, templ, std::min(std::strlen(templ), sizeof d.projectTemplate));  // may fill it
    std::strncpy(d.closedText, closed, sizeof d.closedText - 1);
    std::strncpy(d.launchMessage, launch, sizeof d.launchMessage - 1);
    return d;
}

}  // namespace meter_test
