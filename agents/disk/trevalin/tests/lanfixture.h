#pragma once
// A NetWare workstation of the test LAN (JOE on FS1, the host user's files
// owned by JOE), the real record-manager server in a sandbox, a dataset with
// a descriptor and its files 21 to 24, and the disk agent's module on a
// scripted desktop: the in-process tests of the scan, the records and the
// dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "agents/disk/trevalin/trevalin.h"
#include "netlib/netlib.h"
#include "platform/testing/lan.h"
#include "platform/testing/sandbox.h"
#include "platform/win/testing.h"
#include "windataset/windataset.h"

namespace trevalintest {

inline std::string HostUser() {
    const passwd* pw = ::getpwuid(::getuid());
    return pw ? pw->pw_name : "";
}

// A descriptor with the signature and one text entry.
inline void WriteDescriptor(const std::string& path, const std::string& text = "Disk usage") {
    std::ofstream out(path, std::ios::binary);
    const char header[10] = {0x03, 'V', 'L', 0x01, 0, 0, 10, 0, 0, 0};
    out.write(header, sizeof header);
    const uint16_t type = 1, length = uint16_t(text.size() + 1);
    out.write(reinterpret_cast<const char*>(&type), 2);
    out.write(reinterpret_cast<const char*>(&length), 2);
    out.write(text.c_str(), std::streamsize(text.size() + 1));
}

inline void WriteFile(const std::string& path, size_t size) {
    std::ofstream out(path, std::ios::binary);
    std::string block(size, 'x');
    out.write(block.data(), std::streamsize(block.size()));
}

class LanFixture : public wintest::Model {
protected:
    void SetUp() override {
        Model::SetUp();
        for (const std::string& d : {C(), C() + "/WIN", box.Files()}) ::mkdir(d.c_str(), 0755);
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        ::setenv("PATH", (std::string(KUV_BIN_DIR) + ":" + oldPath_).c_str(), 1);
        lan.doc["servers"][0]["owners"] = {{HostUser(), "JOE"}};
        lan.Write();
        std::ofstream(box.Dir() + "/env") << "V_USER=JOE\n";
        box.Profile("[dos]\nversion=6.22\nenvironment=" + box.Dir() + "/env\n[drives]\nC=" + C() +
                    "\n[windows]\ndirectory=C:\\WIN\n" + lan.Profile("00001B000001", "JOE"));
        ResetMasterEnvironment();
        ASSERT_EQ(trevalin::Net().NetInit(), 1);
        ASSERT_TRUE(windataset::UseWindowsBuild());
        trevalin::ResetState();
        trevalin::State().instance = win::RegisterProgramModule(&trevalin::Module());
        WriteDescriptor(Dataset());
        ASSERT_EQ(box.StartServer(), 0);
        auto r = box.Run({"kuvdb", "create", Dataset(), "21", "22", "23", "24"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    void TearDown() override {
        trevalin::SetEventPoster(nullptr);
        trevalin::ResetState();
        ::setenv("PATH", oldPath_.c_str(), 1);
        Model::TearDown();
    }
    // kuvdb, with the server started again when the last session ended it.
    recmgr::testing::RunResult Kuvdb(std::vector<std::string> args) {
        // The server ends with its last session; one ending now is waited for.
        for (int i = 0; i < 30 && box.ServerPid(); ++i) recmgr::testing::Sandbox::Sleep(10);
        if (!box.ServerPid()) box.StartServer();
        args.insert(args.begin(), "kuvdb");
        return box.Run(args);
    }
    std::string C() const { return box.Dir() + "/c"; }
    std::string Dataset() const { return box.Files() + "/DISK.DSD"; }
    // The host directory of FS1's SYS.
    std::string Sys() const { return lan.Volume("fs1/sys"); }

    // Every record of a dataset file, read through the agent's own classes.
    template <typename Record, typename File>
    std::vector<Record> All(int16_t (*open)(trevalin::RecordFile&, const char*)) {
        std::vector<Record> out;
        File f;
        if (!open(f, Dataset().c_str())) return out;
        trevalin::RecordCursor c(&f, 0);
        for (uint8_t* r = c.GetFirst(); r; r = c.GetNext()) {
            Record rec;
            std::memcpy(&rec, r, sizeof rec);
            out.push_back(rec);
        }
        return out;
    }
    std::vector<VolumeRecord> Volumes() { return All<VolumeRecord, trevalin::VolumeFile>(trevalin::OpenVolumeFile); }
    std::vector<DirectoryRecord> Directories() {
        return All<DirectoryRecord, trevalin::DirectoryFile>(trevalin::OpenDirectoryFile);
    }
    std::vector<OwnerRecord> Owners() { return All<OwnerRecord, trevalin::OwnerFile>(trevalin::OpenOwnerFile); }

    recmgr::testing::Sandbox box;
    kuvtest::Lan lan{box.Dir() + "/lan"};
    std::string oldPath_;
};

}  // namespace trevalintest
