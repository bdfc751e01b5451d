// The Windows build of the dataset library against the real server: kuv.ini
// through the profile calls, the record manager started and stopped with its
// count per process, the requester chosen by the Windows directory's kuv.ini,
// WIN.INI's options, and the exported event writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "eventwriter/eventwriter.h"
#include "agents/event/eventagent.h"
#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/recmgr/client.h"
#include "platform/testing/sandbox.h"
#include "platform/workstation/workstation.h"
#include "windataset/windataset.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class WinDataset : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir(C().c_str(), 0755);
        ::mkdir(Win().c_str(), 0755);
        ::mkdir(Away().c_str(), 0755);
        std::ofstream(box.Dir() + "/env") << "V_USER=alice\nV_SERVER=FS1\nV_STATION=WS01\nV_GROUPS=STAFF\n";
        box.Profile("[dos]\nversion=6.22\nenvironment=" + box.Dir() + "/env\n[drives]\nC=" + C() +
                    "\n[windows]\ndirectory=C:\\WIN\n");
        NetInit();
        ASSERT_TRUE(windataset::UseWindowsBuild());
        ResetDatasetLayer();
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        cwd_ = cwd;
        ASSERT_EQ(::chdir(Away().c_str()), 0);  // a directory that holds no kuv.ini and is not on PATH
        const char* path = std::getenv("PATH");
        path_ = path ? path : "";
    }
    void TearDown() override {
        ASSERT_EQ(::chdir(cwd_.c_str()), 0);
        ::setenv("PATH", path_.c_str(), 1);
        SetOptionIniReader(nullptr, nullptr);
        SetDatasetCall(nullptr);
        SetDatasetModeSource(nullptr);
        ResetDatasetLayer();
        windataset::UseWindowsBuild();
    }
    std::string C() const { return box.Dir() + "/c"; }
    std::string Win() const { return C() + "/WIN"; }
    std::string Away() const { return box.Dir() + "/away"; }
    std::string Dataset() const { return box.Files() + "/EV.DSD"; }

    // Makes file 21 through a server of its own, which is then stopped.
    void MakeEventFile() {
        ASSERT_EQ(box.StartServer(), 0);
        auto r = box.Run({"kuvdb", "create", Dataset(), "21"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = box.Run({"kuvdb", "stop"});
        ASSERT_TRUE(ServerGone());
    }
    bool ServerGone() {
        for (int i = 0; i < 1000; ++i) {
            if (box.ServerPid() == 0) return true;
            recmgr::testing::Sandbox::Sleep(10);
        }
        return false;
    }
    // The workstation names a record-manager server, which does not answer, and the requester's key.
    void RequesterProfile() {
    const std::string key = box.Dir() + "/requester.key";
    std::ofstream(key) << std::string(32, 'k');
    ::chmod(key.c_str(), 0600);
    box.Profile("[dos]\nversion=6.22\nenvironment=" + box.Dir() + "/env\n[drives]\nC=" + C() +
                "\n[windows]\ndirectory=C:\\WIN\n[recmgr]\nserver=127.0.0.1:1\nkey=" + key + "\n");
    }
    std::vector<EventRecord> Records() {
        std::vector<EventRecord> out;
        EXPECT_EQ(windataset::StartRecordManager(nullptr, nullptr), 1);
        uint8_t pos[128] = {};
        EXPECT_EQ(OpenDatasetFile(pos, Dataset().c_str(), EventFileNumber), 1);
        EventRecord buffer;
        BTRVScanAll(
            pos,
            [](void* record, uintptr_t user) -> int16_t {
                reinterpret_cast<std::vector<EventRecord>*>(user)->push_back(*static_cast<EventRecord*>(record));
                return 1;
            },
            &buffer, sizeof buffer, reinterpret_cast<uintptr_t>(&out));
        CloseDatasetFile(pos);
        EXPECT_EQ(windataset::StopRecordManager(), 1);
        return out;
    }

    recmgr::testing::Sandbox box;
    std::string cwd_;
    std::string path_;
};

std::string g_tag;
int16_t TakeTag(const char* v) {
    g_tag = v;
    return v[0] != '\0';
}

// Parses an empty command line with a table whose one option t is required.
int16_t Parse(int16_t* errorCode) {
    static int16_t code = 0;
    code = 0;
    g_tag.clear();
    OptionEntry table[] = {{"t", 1, 0, TakeTag, "tag"}, {"", 0, 0, nullptr, ""}};
    int16_t ok = ParseOptions(nullptr, 0, table, "Velmo Event Agent", [](int16_t c, const char*) -> int16_t {
        code = c;
        return 0;
    });
    *errorCode = code;
    return ok;
}

// The program's shared DOS code and the libraries it loads use one copy of
// the system library, the DOS layer and the model.
TEST(WinDatasetLinking, OneCopyOfEachLayerPerProcess) {
    struct Case {
        void* symbol;
        const char* library;
    } cases[] = {
        {reinterpret_cast<void*>(&NetInit), "libKRTL.so"},
        {reinterpret_cast<void*>(&NetCheckAccess), "libKRTL.so"},
        {reinterpret_cast<void*>(&dos::Now), "libkuvwin.so"},
        {reinterpret_cast<void*>(&ws::RuntimeDir), "libkuvwin.so"},
        {reinterpret_cast<void*>(&GetPrivateProfileString), "libkuvwin.so"},
    };
    for (const auto& c : cases) {
        Dl_info info{};
        ASSERT_TRUE(dladdr(c.symbol, &info));
        EXPECT_NE(std::string(info.dli_fname).find(c.library), std::string::npos) << info.dli_fname;
    }
}

TEST_F(WinDataset, KuvIniOnlyInTheWindowsDirectoryGivesTheWindowsBuildItsFallbacks) {
    std::ofstream(Win() + "/KUV.INI") << "[Velmo Event Agent]\r\nTag = NIGHTLY ; kept\r\n";
    int16_t code = 0;
    EXPECT_EQ(Parse(&code), 1);
    EXPECT_EQ(g_tag, "NIGHTLY ; kept") << "the profile call's rules: blanks trimmed, ';' part of the value";
    SetOptionIniReader(nullptr, nullptr);  // the DOS build
    EXPECT_EQ(Parse(&code), 0);
    EXPECT_EQ(code, 2) << "no kuv.ini in the current directory or along PATH: no fallback";
}

TEST_F(WinDataset, TheCurrentDirectorysKuvIniComesFirst) {
    std::ofstream(Win() + "/KUV.INI") << "[Velmo Event Agent]\ntag=WINDOWS\n";
    std::ofstream(Away() + "/kuv.ini") << "[velmo event agent]\ntag=HERE\n";
    int16_t code = 0;
    EXPECT_EQ(Parse(&code), 1);
    EXPECT_EQ(g_tag, "HERE");
}

TEST_F(WinDataset, TheModeComesFromTheWindowsDirectoryOnly) {
    const std::string onPath = box.Dir() + "/onpath";
    ::mkdir(onPath.c_str(), 0755);
    std::ofstream(onPath + "/kuv.ini") << "[btrieve]\nmode=server\n";
    ::setenv("PATH", (onPath + ":" + path_).c_str(), 1);
    BTRVReadMode();
    EXPECT_EQ(DatasetOpenMode, 1) << "a kuv.ini along PATH does not count";
    ResetDatasetLayer();
    std::ofstream(Win() + "/kuv.ini") << "[btrieve]\nmode= Server \n";
    BTRVReadMode();
    EXPECT_EQ(DatasetOpenMode, -1);
}

TEST_F(WinDataset, ModeServerStartsTheRequester) {
    // The requester beside the program: it answers on the local socket whether or not its server does.
    RequesterProfile();
    auto commandLine = [&] {
        std::string text = Slurp("/proc/" + std::to_string(box.ServerPid()) + "/cmdline");
        for (char& c : text)
            if (c == '\0') c = ' ';
        const size_t program = text.find(' ');
        return text.substr(text.find_last_of('/', program) + 1);
    };

    EXPECT_EQ(windataset::StartRecordManager(nullptr, nullptr), 1);
    ASSERT_NE(box.ServerPid(), 0);
    EXPECT_EQ(commandLine(), "btrieve /m:48 /p:4096 /u:4 ") << "no mode: the engine";
    EXPECT_EQ(windataset::StopRecordManager(), 1);
    ASSERT_TRUE(ServerGone());

    std::ofstream(Win() + "/KUV.INI") << "[btrieve]\nmode=SERVER\n";
    EXPECT_EQ(windataset::StartRecordManagerAlias(nullptr, "ignored"), 1);
    ASSERT_NE(box.ServerPid(), 0);
    EXPECT_EQ(commandLine(), "brequest /d:4096 /s:20 /r:20 /l ");
    EXPECT_EQ(windataset::StopRecordManagerAlias(), 1);
    EXPECT_TRUE(ServerGone());
}

TEST_F(WinDataset, AServerSomeoneElseStartedOutlivesTheProgramsStop) {
    RequesterProfile();
    struct Case {
        const char* mode;
        std::vector<std::string> administrator;  // what the administrator started
    } cases[] = {
        {"", {"btrieve", "/m:48", "/p:4096", "/u:4", "/e"}},
        {"server", {"brequest", "/d:4096", "/s:20", "/r:20", "/l"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.administrator[0]);
        std::ofstream(Win() + "/kuv.ini") << "[btrieve]\nmode=" << c.mode << "\n";
        ASSERT_EQ(box.Run(c.administrator).exitCode, 0);
        const pid_t server = box.ServerPid();
        ASSERT_NE(server, 0);
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(windataset::StartRecordManager(nullptr, nullptr), 1);
            ASSERT_EQ(windataset::StartRecordManager(nullptr, nullptr), 1);
            EXPECT_EQ(windataset::StopRecordManager(), 1);
            EXPECT_EQ(windataset::StopRecordManager(), 1);
            // A server asked to stop takes its socket away before it answers.
            EXPECT_TRUE(recmgr::Answers()) << "the stop left the administrator's server running";
            recmgr::Disconnect();
            EXPECT_EQ(box.ServerPid(), server);
        }
        auto r = box.Run({"kuvdb", "stop"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ASSERT_TRUE(ServerGone());
    }
}

TEST_F(WinDataset, AnEmptyWinIniOptionsIsWrittenOnce) {
    std::ofstream(Win() + "/WIN.INI") << "[windows]\r\nbeep=yes\r\n\r\n[btrieve]\r\noptions=\r\n";
    ASSERT_EQ(windataset::StartRecordManager(nullptr, nullptr), 1);
    EXPECT_EQ(Slurp(Win() + "/WIN.INI"), "[windows]\r\nbeep=yes\r\n\r\n[btrieve]\r\noptions=/m:48 /p:4096 /u:4\r\n");
    std::ofstream(Win() + "/WIN.INI") << "[btrieve]\noptions=/m:32\n";
    ASSERT_EQ(windataset::StartRecordManager(nullptr, nullptr), 1);
    EXPECT_EQ(Slurp(Win() + "/WIN.INI"), "[btrieve]\noptions=/m:32\n") << "a value present is left as it is";
    ASSERT_EQ(windataset::StartRecordManager("/m:16", nullptr), 1);  // options given: WIN.INI is not looked at
    for (int i = 0; i < 3; ++i) EXPECT_EQ(windataset::StopRecordManager(), 1);
    EXPECT_TRUE(ServerGone());
    ::unlink((Win() + "/WIN.INI").c_str());
    ASSERT_EQ(windataset::StartRecordManager(nullptr, nullptr), 1);
    EXPECT_EQ(Slurp(Win() + "/WIN.INI"), "[btrieve]\r\noptions=/m:48 /p:4096 /u:4\r\n") << "a missing WIN.INI is made";
    EXPECT_EQ(windataset::StopRecordManager(), 1);
}

TEST_F(WinDataset, AWriterInsideAProgramWithOpenFilesDoesNotCloseThem) {
    MakeEventFile();
    ASSERT_EQ(windataset::StartRecordManager(nullptr, nullptr), 1);
    uint8_t pos[128] = {};
    ASSERT_EQ(OpenDatasetFile(pos, Dataset().c_str(), EventFileNumber), 1);
    EXPECT_EQ(windataset::WriteVelmoEvent(Dataset().c_str(), "INNER", 2, "", "", ""), 1);
    EventRecord rec{};
    std::strcpy(rec.tag, "STILL-OPEN");
    rec.level = 1;
    EXPECT_EQ(BTRVInsert(pos, &rec, sizeof rec), 1) << "the program's file stayed open";
    EXPECT_EQ(CloseDatasetFile(pos), 1);
    EXPECT_EQ(windataset::StopRecordManager(), 1);
    ASSERT_TRUE(ServerGone());
    auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].tag, "INNER");
    EXPECT_STREQ(records[1].tag, "STILL-OPEN");
}

TEST_F(WinDataset, TwoExportedWriterCallsInARowBothSucceed) {
    MakeEventFile();
    const win::ExportEntry entry = windataset::EventWriterExportOf("keldanw");
    static const win::ModuleDefinition program = {"keldanw", {entry}, nullptr};
    const HINSTANCE instance = win::RegisterProgramModule(&program);
    FARPROC byName = GetProcAddress(instance, "_WRITEVELMOEVENT");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(GetProcAddress(instance, MAKEINTRESOURCE(1)), byName);
    auto write = reinterpret_cast<windataset::WriteVelmoEventFunction>(byName);
    for (const char* tag : {"FIRST", "SECOND"}) {
        EXPECT_EQ(write(Dataset().c_str(), tag, 3, "note", "u1", "u2"), 1) << tag;
        EXPECT_TRUE(ServerGone()) << "each call stops the record manager it started";
    }
    auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].tag, "FIRST");
    EXPECT_STREQ(records[1].tag, "SECOND");
    EXPECT_STREQ(records[1].userId, "alice");
    EXPECT_STREQ(records[1].note, "note");
    EXPECT_EQ(+records[1].endTime, 0);
}

TEST_F(WinDataset, AnUnreachableDatasetGivesZeroAndLeavesNoRecordManagerRunning) {
    EXPECT_EQ(windataset::WriteVelmoEvent((box.Files() + "/NONE/X.DSD").c_str(), "T", 1, "", "", ""), 0);
    EXPECT_TRUE(ServerGone());
    EXPECT_EQ(windataset::StopRecordManager(), 1) << "nothing is left to stop";
}

TEST_F(WinDataset, EachProgramsExportNameAndOrdinal) {
    struct Case {
        const char* program;
        const char* name;
        WORD ordinal;
    } cases[] = {{"talvorwn", "_WriteVelmoEvent", 4},
                 {"morusk", "_WriteVelmoEvent", 1},
                 {"trevalin", "_WRITEVELMOEVENT", 3},
                 {"keldanw", "_WRITEVELMOEVENT", 1}};
    for (const auto& c : cases) {
        const win::ExportEntry e = windataset::EventWriterExportOf(c.program);
        EXPECT_STREQ(e.name, c.name) << c.program;
        EXPECT_EQ(e.ordinal, c.ordinal) << c.program;
        EXPECT_EQ(e.proc, reinterpret_cast<FARPROC>(&windataset::WriteVelmoEvent)) << c.program;
    }
    EXPECT_EQ(windataset::EventWriterExportOf("keldan").proc, nullptr);
}

TEST_F(WinDataset, FilePairsInTheWindowsBuild) {
    ASSERT_EQ(windataset::StartRecordManager(nullptr, nullptr), 1);
    CreateFileSpec spec{};
    spec.recordLength = 16;
    spec.pageSize = 512;
    spec.keyCount = 1;
    CreateKeySpec key{};
    key.position = 1;
    key.length = 4;
    key.flags = kKeyDuplicates;
    uint8_t bytes[sizeof spec + sizeof key];
    std::memcpy(bytes, &spec, sizeof spec);
    std::memcpy(bytes + sizeof spec, &key, sizeof key);
    ASSERT_EQ(CreateFilePair(bytes, sizeof bytes, Dataset().c_str(), 50), 1);
    FilePair pair{};
    ASSERT_EQ(OpenFilePair(&pair, Dataset().c_str(), 50, FilePairCloseMain | FilePairChunks), 1);
    auto blob = CreateBlob(&pair, 7, "value", 2048);
    ASSERT_NE(blob, nullptr);
    uint8_t record[16] = {1, 2, 3, 4};
    EXPECT_EQ(PairInsert(&pair, record, sizeof record), 1);
    EXPECT_EQ(PairRecordCount(&pair), 1u);
    uint32_t chunks = BTRVRecordCount(pair.chunks);
    EXPECT_EQ(chunks, 2u) << "2048 bytes take two chunk records";
    EXPECT_EQ(CloseFilePair(&pair), 1);
    EXPECT_EQ(windataset::StopRecordManager(), 1);
}

}  // namespace
