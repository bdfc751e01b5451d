// The vpelutsr program end to end: each run is the real binary in a private
// runtime and data directory, against the resident state the earlier runs left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "agents/fileact/capture.h"
#include "agents/fileact/resident/resident.h"
#include "agents/fileact/resident/statefile.h"
#include "agents/fileact/resident/transient.h"
#include "platform/testing/sandbox.h"

namespace fileact {
namespace {

using recmgr::testing::RunResult;

std::string Msg(int number, const char* arg = nullptr) { return TransientMessageText(number, arg); }

// Variables of this process's environment (which the programs inherit) for one test.
class Env {
public:
    void Set(const char* name, const std::string& value) {
        Save(name);
        ::setenv(name, value.c_str(), 1);
    }
    void Unset(const char* name) {
        Save(name);
        ::unsetenv(name);
    }
    ~Env() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had) ::setenv(it->name.c_str(), it->value.c_str(), 1);
            else ::unsetenv(it->name.c_str());
        }
    }

private:
    void Save(const char* name) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? old : "", old != nullptr});
    }
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved_;
};

class Vpelutsr : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's own settings come only from what each test gives.
        for (const char* v : {"V_FILE", "V_FILEDIR", "V_FMONID", "V_MAXLOG", "LD_PRELOAD"}) env.Unset(v);
        ::mkdir(Data().c_str(), 0755);
    }

    RunResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), "vpelutsr");
        return box.Run(args);
    }
    // Output of a run that gets as far as the banner: the banner, then what follows.
    std::string Out(const std::string& rest) { return Msg(kMsgBanner) + rest; }

    // Drive C: is the data directory.
    std::string Data() const { return box.Dir() + "/data/kuv"; }
    std::string DefaultCaptureFile() const { return Data() + "/file.dat"; }

    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static int ActiveCount(const std::string& path) {
        std::string bytes = ReadAll(path);
        return bytes.empty() ? -1 : static_cast<unsigned char>(bytes[0]);
    }
    static bool Resident(uint8_t id = kDefaultMultiplexId) {
        MultiplexEntry entries[7];
        int count = 0;
        return MultiplexInstallationCheck(id, entries, 7, count);
    }

    Env env;
    recmgr::testing::Sandbox box;  // after env: its variables are restored first
    const std::string hint = Msg(kMsgLoadLibrary, PreloadLibraryPath(box.Bin("vpelutsr").c_str()).c_str());
};

TEST_F(Vpelutsr, NoArgumentsShowsTheUsageBox) {
    RunResult r = Run({});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, Out(Msg(kMsgUsage, box.Bin("vpelutsr").c_str())));
    EXPECT_NE(r.out.find(" v5.0a "), std::string::npos);
    // The title line shows the program file's date and time: "v5.0a     mm/dd/yyyy hh:mm:ss".
    size_t version = r.out.find("v5.0a     ");
    ASSERT_NE(version, std::string::npos);
    std::string stamp = r.out.substr(version + 10, 19);
    EXPECT_TRUE(stamp[2] == '/' && stamp[5] == '/' && stamp[10] == ' ' && stamp[13] == ':' &&
                stamp[16] == ':')
        << stamp;
    for (const char* opt : {"-H", "-?"}) EXPECT_EQ(Run({opt}).exitCode, 2) << opt;
}

TEST_F(Vpelutsr, InstallSwitchOnAndSetTheLimit) {
    RunResult r = Run({"-R", "-ON", "-S:200"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, Out(Msg(kMsgGoingResident) + Msg(kMsgCaptureEnabled) + Msg(kMsgSizeSet) + hint));
    EXPECT_TRUE(Resident());
    std::string file = ReadAll(DefaultCaptureFile());
    ASSERT_EQ(file.size(), kCaptureHeaderSize);
    EXPECT_EQ(file[0], 1) << "active count";
    EXPECT_EQ(file.substr(1, 2), std::string("\x1A\x00", 2));
    EXPECT_EQ(file.substr(3, 15), std::string("Velmo PeluTSR \0", 15));

    // A second installation is refused and changes nothing.
    r = Run({"-R", "-ON"});
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_EQ(r.out, Out(Msg(kMsgGoingResident) + Msg(kMsgAlreadyInstalled)));
    EXPECT_EQ(ReadAll(DefaultCaptureFile()), file);
}

TEST_F(Vpelutsr, AnExistingCaptureFileIsLeftUnchanged) {
    std::string existing = std::string("\x03\x1A\x00", 3) + std::string(26, 'x') + "record bytes";
    std::ofstream(DefaultCaptureFile(), std::ios::binary) << existing;
    RunResult r = Run({"-R"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, Out(Msg(kMsgGoingResident) + hint));
    EXPECT_EQ(ReadAll(DefaultCaptureFile()), existing);
    EXPECT_TRUE(Resident());
}

TEST_F(Vpelutsr, OnAndOffCountInTheCaptureFile) {
    ASSERT_EQ(Run({"-R"}).exitCode, 0);
    EXPECT_EQ(ActiveCount(DefaultCaptureFile()), 0);
    struct Step {
        const char* option;
        int message;
        int count;
    } steps[] = {
        {"-ON", kMsgCaptureEnabled, 1},  {"-ON", kMsgCaptureEnabled, 1},  // already on: counted once
        {"-OFF", kMsgCaptureDisabled, 0}, {"-OFF", kMsgCaptureDisabled, 0},
        {"-ON", kMsgCaptureEnabled, 1},
    };
    for (const Step& s : steps) {
        RunResult r = Run({s.option});
        EXPECT_EQ(r.exitCode, 0) << s.option;
        EXPECT_EQ(r.out, Out(Msg(s.message))) << s.option;
        EXPECT_EQ(ActiveCount(DefaultCaptureFile()), s.count) << s.option;
    }
    // -OFF wins over -ON.
    RunResult r = Run({"-ON", "-OFF"});
    EXPECT_EQ(r.out, Out(Msg(kMsgCaptureDisabled)));
    EXPECT_EQ(ActiveCount(DefaultCaptureFile()), 0);
}

TEST_F(Vpelutsr, FailedOnAndOffAreReported) {
    ASSERT_EQ(Run({"-R"}).exitCode, 0);
    ASSERT_EQ(::unlink(DefaultCaptureFile().c_str()), 0);
    RunResult r = Run({"-ON"});
    EXPECT_EQ(r.exitCode, 26);
    EXPECT_EQ(r.out, Out(Msg(kMsgEnableFailed)));
    r = Run({"-OFF"});
    EXPECT_EQ(r.exitCode, 27);
    EXPECT_EQ(r.out, Out(Msg(kMsgDisableFailed)));
}

TEST_F(Vpelutsr, CommandLineErrors) {
    ASSERT_EQ(Run({"-R"}).exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
    } cases[] = {
        {{"-X"}, 2, Out(Msg(kMsgUnknownOption))},
        {{"-ON", "X"}, 2, Out(Msg(kMsgUnknownOption))},
        {{"-S:0"}, 2, Out(Msg(kMsgInvalidSize))},
        {{"-S:70000"}, 2, Out(Msg(kMsgInvalidSize))},
        {{"-R", "-S:-1"}, 2, Out(Msg(kMsgGoingResident) + Msg(kMsgInvalidSize))},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
    // None of them switched capture on.
    EXPECT_EQ(ActiveCount(DefaultCaptureFile()), 0);
}

TEST_F(Vpelutsr, SettingsWithoutAResidentCopyDoNothing) {
    RunResult r = Run({"-ON", "-S:100", "-I:*.EXE"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Out(""));
    EXPECT_FALSE(Resident());
    EXPECT_NE(::access(DefaultCaptureFile().c_str(), F_OK), 0);
}

TEST_F(Vpelutsr, MasksAndLimitReachTheResidentCopy) {
    ASSERT_EQ(Run({"-R"}).exitCode, 0);
    RunResult r = Run({"-E:*.TMP"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Out(Msg(kMsgExcludeSet)));
    r = Run({"-I:*.EXE;*.COM"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Out(Msg(kMsgIncludeSet)));
    ResidentState state;
    ASSERT_TRUE(ReadResidentState(kDefaultMultiplexId, state));
    EXPECT_EQ(state.includeCount, 2);
    EXPECT_EQ(state.excludeCount, 0) << "a list not given is emptied";
    EXPECT_EQ(std::string(state.masks[0], 11), "????????EXE");
    EXPECT_EQ(std::string(state.masks[1], 11), "????????COM");
    EXPECT_EQ(state.sizeLimit, kDefaultSizeLimit);

    r = Run({"-S:300", "-I:*.C", "-E:*.TMP;*.BAK"});
    EXPECT_EQ(r.out, Out(Msg(kMsgSizeSet) + Msg(kMsgIncludeSet) + Msg(kMsgExcludeSet)));
    ASSERT_TRUE(ReadResidentState(kDefaultMultiplexId, state));
    EXPECT_EQ(state.sizeLimit, 300);
    EXPECT_EQ(state.includeCount, 1);
    EXPECT_EQ(state.excludeCount, 2);
    EXPECT_EQ(std::string(state.masks[1], 11), "????????TMP");
    EXPECT_EQ(std::string(state.masks[2], 11), "????????BAK");
}

TEST_F(Vpelutsr, Removal) {
    RunResult r = Run({"-U"});
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_EQ(r.out, Out(Msg(kMsgNotInMemory)));

    ASSERT_EQ(Run({"-R", "-ON"}).exitCode, 0);
    ASSERT_EQ(ActiveCount(DefaultCaptureFile()), 1);
    r = Run({"-U", "-S:10"});  // the other options are not applied
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_EQ(r.out, Out(Msg(kMsgRemoved)));
    EXPECT_FALSE(Resident());
    EXPECT_EQ(ActiveCount(DefaultCaptureFile()), 0) << "capture is switched off before the removal";

    r = Run({"-U"});
    EXPECT_EQ(r.exitCode, 7);
    // A new installation after the removal.
    EXPECT_EQ(Run({"-R"}).exitCode, 0);
}

TEST_F(Vpelutsr, OptionsCountOnlyAtTheStartOfAWord) {
    ASSERT_EQ(::mkdir((Data() + "/x-up").c_str(), 0755), 0);
    RunResult r = Run({"-R", "-F:C:\\X-UP\\F.DAT"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, Out(Msg(kMsgGoingResident) + Msg(kMsgFileSet) + hint));
    EXPECT_EQ(ReadAll(Data() + "/x-up/F.DAT").size(), kCaptureHeaderSize);
    EXPECT_TRUE(Resident()) << "the -U inside the file name removed nothing";
}

TEST_F(Vpelutsr, CaptureFileNames) {
    const std::string tooLong = "C:\\" + std::string(56, 'A') + "\\F.DAT";  // 65 characters
    ASSERT_EQ(tooLong.size(), 65u);
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::string>> vars;
        std::vector<std::string> args;
        int exitCode;
        std::string created;  // below the data directory, "" for none
    } cases[] = {
        {"V_FILE alone goes to C:\\", {{"V_FILE", "ENV.DAT"}}, {"-R"}, 0, "ENV.DAT"},
        {"V_FILEDIR in front", {{"V_FILE", "ENV.DAT"}, {"V_FILEDIR", "C:\\SUB"}}, {"-R"}, 0, "sub/ENV.DAT"},
        {"-F: wins over the environment", {{"V_FILE", "ENV.DAT"}}, {"-R", "-F:C:\\CMD.DAT"}, 0, "CMD.DAT"},
        {"too long on the command line", {}, {"-R", "-F:" + tooLong}, 17, ""},
        {"too long in the environment", {{"V_FILE", std::string(62, 'B')}}, {"-R"}, 17, ""},
        {"a later source that fits", {{"V_FILE", std::string(62, 'B')}}, {"-R", "-F:C:\\OK.DAT"}, 0,
         "OK.DAT"},
        {"a directory that does not exist", {}, {"-R", "-F:C:\\NONE\\F.DAT"}, 17, ""},
        {"a drive that does not exist", {}, {"-R", "-F:Q:\\F.DAT"}, 17, ""},
    };
    ASSERT_EQ(::mkdir((Data() + "/sub").c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Env vars;
        for (const auto& [name, value] : c.vars) vars.Set(name, value);
        RunResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        if (c.exitCode == 17) {
            EXPECT_EQ(r.out.substr(r.out.size() - Msg(kMsgCannotOpenFile).size()), Msg(kMsgCannotOpenFile));
            EXPECT_FALSE(Resident());
        } else {
            EXPECT_EQ(ReadAll(Data() + "/" + c.created).size(), kCaptureHeaderSize);
            EXPECT_EQ(Run({"-U"}).exitCode, 6);
        }
    }
}

TEST_F(Vpelutsr, KuvIniAlongThePath) {
    std::string dir = box.Dir() + "/etc";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((Data() + "/cap").c_str(), 0755), 0);
    std::ofstream(dir + "/kuv.ini") << "[Other]\r\nMAXLOG=9\r\n"
                                       "[Velmo File Agent]\r\nFileDir=C:\\CAP\r\nFile=INI.DAT\r\n"
                                       "FMONID=200\r\n";
    const char* path = std::getenv("PATH");
    env.Set("PATH", dir + ":" + (path ? path : "/usr/bin:/bin"));
    env.Set("V_MAXLOG", "300");

    RunResult r = Run({"-R"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out,
              Msg(kMsgReadingDefaults, (dir + "/kuv.ini").c_str()) + Out(Msg(kMsgGoingResident) + hint));
    EXPECT_EQ(ReadAll(Data() + "/cap/INI.DAT").size(), kCaptureHeaderSize);
    EXPECT_FALSE(Resident(kDefaultMultiplexId));
    ResidentState state;
    ASSERT_TRUE(ReadResidentState(200, state));
    EXPECT_EQ(state.sizeLimit, 300) << "a section without MAXLOG leaves the limit as it was";

    // The kuv.ini identifier finds the copy again; MAXLOG of the section wins over V_MAXLOG.
    EXPECT_EQ(Run({"-U"}).exitCode, 6);
    std::ofstream(dir + "/kuv.ini") << "[VELMO FILE AGENT]\r\nMAXLOG=250\r\n";
    ASSERT_EQ(Run({"-R"}).exitCode, 0);
    ASSERT_TRUE(ReadResidentState(kDefaultMultiplexId, state));
    EXPECT_EQ(state.sizeLimit, 250);
}

TEST_F(Vpelutsr, KuvIniInTheCurrentDirectoryIsReadSilently) {
    kuvtest::TempDir here("kuvtsrcwd");
    std::ofstream(here.path() + "/KUV.INI") << "[VELMO FILE AGENT]\nMAXLOG=123\n";
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(here.path().c_str()), 0);
    RunResult r = Run({"-R"});
    ASSERT_EQ(::chdir(old), 0);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, Out(Msg(kMsgGoingResident) + hint));
    ResidentState state;
    ASSERT_TRUE(ReadResidentState(kDefaultMultiplexId, state));
    EXPECT_EQ(state.sizeLimit, 123);
}

// The whole file is read, whatever its size: a section past the first 64 K counts.
TEST_F(Vpelutsr, AKuvIniLargerThanSixtyFourKIsRead) {
    kuvtest::TempDir here("kuvtsrbig");
    std::string text;
    while (text.size() <= 70000) text += "; a comment line of the other agents' sections, long enough\r\n";
    std::ofstream(here.path() + "/kuv.ini") << text << "[VELMO FILE AGENT]\r\nMAXLOG=77\r\nFMONID=201\r\n";
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(here.path().c_str()), 0);
    RunResult r = Run({"-R"});
    ASSERT_EQ(::chdir(old), 0);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    ResidentState state;
    ASSERT_TRUE(ReadResidentState(201, state));
    EXPECT_EQ(state.sizeLimit, 77);
    EXPECT_FALSE(Resident(kDefaultMultiplexId));
}

TEST_F(Vpelutsr, MultiplexIdentifierOfTheEnvironment) {
    env.Set("V_FMONID", "220");
    ASSERT_EQ(Run({"-R"}).exitCode, 0);
    EXPECT_TRUE(Resident(220));
    EXPECT_FALSE(Resident(kDefaultMultiplexId));
    {
        Env other;
        other.Unset("V_FMONID");
        EXPECT_EQ(Run({"-U"}).exitCode, 7) << "another identifier finds no copy";
        other.Set("V_FMONID", "100");  // out of range: the default identifier
        EXPECT_EQ(Run({"-U"}).exitCode, 7);
    }
    EXPECT_EQ(Run({"-U"}).exitCode, 6);
}

TEST_F(Vpelutsr, NeedsDos310ToGoResident) {
    box.Profile("[dos]\nversion=3.0\n");
    RunResult r = Run({"-R"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, Out(Msg(kMsgGoingResident) + Msg(kMsgDosVersion)));
    EXPECT_FALSE(Resident());
    box.Profile("[dos]\nversion=3.10\n");
    EXPECT_EQ(Run({"-R"}).exitCode, 0);
}

}  // namespace
}  // namespace fileact
