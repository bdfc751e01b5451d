// kuvnet end to end: a message sent at one workstation of the simulated LAN
// shows at the other, each workstation a profile of its own.
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/testing/lan.h"
#include "platform/testing/lanman.h"
#include "platform/testing/ndslan.h"
#include "platform/testing/vines.h"
#include "platform/testing/tempdir.h"

extern char** environ;

namespace {

struct Ran {
    int code = -1;
    std::string out, err;
};

class Kuvnet : public ::testing::Test {
protected:
    kuvtest::TempDir tmp{"kuvnet"};
    std::string dir = tmp.path();
    kuvtest::Lan lan{dir + "/lan"};

    void SetUp() override {
        ::mkdir((dir + "/run").c_str(), 0700);
        lan.Write();
        std::ofstream(dir + "/joe.ini") << lan.Profile("00001B000001", "JOE");
        std::ofstream(dir + "/ann.ini") << lan.Profile("00001B000002", "ANN");
    }

    // Runs kuvnet at the workstation of a profile.
    Ran Run(const std::string& profile, const std::vector<std::string>& args) {
        std::vector<std::string> env{"KUV_HOST=" + dir + "/" + profile, "XDG_RUNTIME_DIR=" + dir + "/run",
                                     "XDG_DATA_HOME=" + dir + "/data", "PATH=/usr/bin:/bin"};
        std::vector<std::string> argv{std::string(KUV_BIN_DIR) + "/kuvnet"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> a, e;
        for (auto& s : argv) a.push_back(s.data());
        a.push_back(nullptr);
        for (auto& s : env) e.push_back(s.data());
        e.push_back(nullptr);
        std::string out = dir + "/out", err = dir + "/err";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        Ran r;
        if (::posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data()) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&fa);
        std::ifstream o(out), x(err);
        std::stringstream so, sx;
        so << o.rdbuf();
        sx << x.rdbuf();
        r.out = so.str();
        r.err = sx.str();
        return r;
    }
};

TEST_F(Kuvnet, AMessageSentAtOneWorkstationShowsAtTheOther) {
    Ran r = Run("joe.ini", {"messages"});  // JOE's workstation starts: connection 1
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = Run("ann.ini", {"send", "JOE", "Backup starts at six"});
    EXPECT_EQ(r.code, 0) << r.err;
    r = Run("ann.ini", {"send", "[STAFF]", "Lunch"});
    EXPECT_EQ(r.code, 0) << r.err;
    r = Run("joe.ini", {"messages"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "From ANN[2]: Backup starts at six\nFrom ANN[2]: Lunch\n");
    EXPECT_EQ(Run("joe.ini", {"messages", "FS1"}).out, "") << "taken";
    r = Run("ann.ini", {"messages"});
    EXPECT_EQ(r.out, "From ANN[2]: Lunch\n") << "ANN is in STAFF too";
    r = Run("ann.ini", {"send", "@9", "nobody there"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "kuvnet: not every recipient of '@9' took the message\n");
}

TEST_F(Kuvnet, ADirectoryMessageShowsAtTheRecipientsWorkstation) {
    kuvtest::AddDirectory(lan);
    lan.Write();
    std::ofstream(dir + "/john.ini") << kuvtest::DirectoryProfile(lan, "00001B000003", kuvtest::kJohnDoe);
    std::ofstream(dir + "/mary.ini") << kuvtest::DirectoryProfile(lan, "00001B000004", kuvtest::kMary);
    Ran r = Run("mary.ini", {"messages"});  // Mary's workstation starts
    EXPECT_EQ(r.code, 0) << r.err;
    r = Run("john.ini", {"send", "Mary_Major.Sales.Acme", "Backup starts at six"});
    EXPECT_EQ(r.code, 0) << r.err;
    r = Run("john.ini", {"send", "STAFF.Sales.Acme,Nobody.Acme", "Lunch"});
    EXPECT_EQ(r.code, 0) << r.err;
    r = Run("mary.ini", {"messages"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "JOHN_DOE: Backup starts at six\nJOHN_DOE: Lunch\n");
    EXPECT_EQ(Run("john.ini", {"messages"}).out, "JOHN_DOE: Lunch\n") << "John is in STAFF too";
    r = Run("john.ini", {"send", "Nomad.Sales.Acme", "x"});
    EXPECT_EQ(r.code, 1) << "a user without a message server";
}

TEST_F(Kuvnet, ControlCharactersOfAMessageAreShownEscaped) {
    ASSERT_EQ(Run("joe.ini", {"messages"}).code, 0);
    ASSERT_EQ(Run("ann.ini", {"send", "JOE", "Hi\x1b[2J\a\rX\x7f\xc2\x9b" "6n\tZ \xc3\xa9 G:\\P"}).code, 0);
    Ran r = Run("joe.ini", {"messages"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "From ANN[2]: Hi\\x1B[2J\\x07\\x0DX\\x7F\\xC2\\x9B6n\\x09Z \xc3\xa9 G:\\P\n");
}

// A queue far longer than a station's own: each message taken costs one message.
TEST_F(Kuvnet, ALongQueueIsShownAtOnce) {
    ASSERT_EQ(Run("joe.ini", {"messages"}).code, 0);
    const std::string path = dir + "/lan/state/netware.json";
    std::ifstream in(path);
    nlohmann::json doc = nlohmann::json::parse(in);
    in.close();
    constexpr int kMessages = 10000;
    nlohmann::json& joe = doc["servers"]["FS1"]["1"];
    ASSERT_EQ(joe["station"], "00001B000001");
    for (int i = 0; i < kMessages; ++i) joe["messages"].push_back("From ANN[2]: message " + std::to_string(i));
    std::ofstream(path) << doc.dump(1);
    auto start = std::chrono::steady_clock::now();
    Ran r = Run("joe.ini", {"messages"});
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    int n = 0;
    for (std::string line; std::getline(lines, line); ++n)
        if (line != "From ANN[2]: message " + std::to_string(n)) {
            ADD_FAILURE() << "line " << n << ": " << line;
            break;
        }
    EXPECT_EQ(n, kMessages);
    EXPECT_LT(took, 20.0) << "a message taken costs what one message costs";
    EXPECT_EQ(Run("joe.ini", {"messages"}).out, "") << "taken";
}

TEST_F(Kuvnet, MessagesOfALanManagerWorkstation) {
    kuvtest::AddLanManDomain(lan);
    lan.Write();
    std::ofstream(dir + "/ws1.ini") << kuvtest::LanManProfile(lan, "WS1", "JOE");
    std::ofstream(dir + "/ws2.ini") << kuvtest::LanManProfile(lan, "WS2", "ANN");
    Ran r = Run("ws1.ini", {"messages"});  // JOE logs on at WS1
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(Run("ws2.ini", {"send", "JOE", "Backup starts at six"}).code, 0);
    ASSERT_EQ(Run("ws2.ini", {"send", "WS1", "Lunch\x1b[2J"}).code, 0);
    r = Run("ws1.ini", {"messages"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "From WS2: Backup starts at six\nFrom WS2: Lunch\\x1B[2J\n");
    EXPECT_EQ(Run("ws1.ini", {"messages"}).out, "") << "taken";
    EXPECT_EQ(Run("ws2.ini", {"messages"}).out, "") << "none for ANN";
}

TEST_F(Kuvnet, MessagesOfAVinesWorkstation) {
    kuvtest::AddStreetTalk(lan);
    lan.Write();
    std::ofstream(dir + "/ann.ini") << kuvtest::VinesProfile(lan, "ANN@SALES@ACME", "8001");
    std::ofstream(dir + "/joe.ini") << kuvtest::VinesProfile(lan, "JOE@ADMIN@ACME", "8002");
    ASSERT_EQ(Run("joe.ini", {"messages"}).code, 0);
    Ran r = Run("ann.ini", {"send", "joe@admin", "Backup starts at six"});
    EXPECT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(Run("ann.ini", {"send", "joe@admin", "Lunch\a"}).code, 0);
    r = Run("joe.ini", {"messages"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "From ANN@SALES@ACME: Backup starts at six\nFrom ANN@SALES@ACME: Lunch\\x07\n");
    EXPECT_EQ(Run("joe.ini", {"messages"}).out, "") << "taken";
}

TEST_F(Kuvnet, CommandLineAndNetwork) {
    EXPECT_EQ(Run("joe.ini", {}).code, 2);
    EXPECT_EQ(Run("joe.ini", {"send", "JOE"}).code, 2);
    EXPECT_EQ(Run("joe.ini", {"list"}).code, 2);
    std::ofstream(dir + "/plain.ini") << "[dos]\nversion=6.22\n";
    Ran r = Run("plain.ini", {"messages"});
    EXPECT_EQ(r.code, 0) << "no network: nothing waits";
    std::ofstream(dir + "/bad.ini") << "[network]\nipx=1\nlan=" << dir << "/none.json\n[netware]\nshell=1\nnode=00001B000001\n";
    r = Run("bad.ini", {"send", "JOE", "x"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "kuv: LAN description " + dir + "/none.json: cannot be read: No such file or directory\n"
                     "Network Initialization Error\n");
}

}  // namespace
