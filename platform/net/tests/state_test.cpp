// The LAN's state documents and the client libraries' test hooks.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/dos/watch.h"
#include "platform/net/tests/lan_fixture.h"

namespace {

using nlohmann::json;

class State : public LanTest {
protected:
    lan::Description d;
    void SetUp() override {
        LanTest::SetUp();
        std::string error;
        ASSERT_TRUE(lan::LoadDescription(lan.Write(), d, error)) << error;
        d.stateDir = dir + "/shared/state";
    }
};

TEST_F(State, DocumentsStartEmptyAndKeepWhatIsWritten) {
    json doc;
    ASSERT_TRUE(lan::ReadState(d, "netware", doc));
    EXPECT_EQ(doc, json::object());
    ASSERT_TRUE(lan::UpdateState(d, "netware", [](json& j) {
        j["n"] = 1;
        return true;
    }));
    // A change that answers false is not written.
    ASSERT_TRUE(lan::UpdateState(d, "netware", [](json& j) {
        j["n"] = 2;
        return false;
    }));
    ASSERT_TRUE(lan::ReadState(d, "netware", doc));
    EXPECT_EQ(doc, json({{"n", 1}}));
    ASSERT_TRUE(lan::ReadState(d, "other", doc));
    EXPECT_EQ(doc, json::object()) << "documents are apart";
}

TEST_F(State, ChangesOfSeveralProcessesAreNotLost) {
    constexpr int kProcesses = 4, kChanges = 50;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0; i < kChanges; ++i)
                if (!lan::UpdateState(d, "count", [](json& j) {
                        j["n"] = j.value("n", 0) + 1;
                        return true;
                    }))
                    ::_exit(1);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    json doc;
    ASSERT_TRUE(lan::ReadState(d, "count", doc));
    EXPECT_EQ(doc.value("n", 0), kProcesses * kChanges);
}

TEST_F(State, ADamagedDocumentIsReportedAndLeftAlone) {
    ASSERT_TRUE(lan::UpdateState(d, "netware", [](json& j) { return true; }));
    std::ofstream(d.stateDir + "/netware.json") << "{ half";
    std::string error;
    bool called = false;
    EXPECT_FALSE(lan::UpdateState(
        d, "netware",
        [&](json&) {
            called = true;
            return true;
        },
        &error));
    EXPECT_FALSE(called);
    EXPECT_EQ(error, "LAN state " + d.stateDir + "/netware.json: is not a state document (remove it to start the LAN afresh)");
    json doc;
    EXPECT_FALSE(lan::ReadState(d, "netware", doc));
}

TEST_F(State, AStateDirectoryThatCannotBeMade) {
    std::ofstream(dir + "/file") << "x";
    d.stateDir = dir + "/file/state";
    std::string error;
    EXPECT_FALSE(lan::UpdateState(d, "netware", [](json&) { return true; }, &error));
    EXPECT_EQ(error.rfind("LAN state " + d.stateDir + ": cannot be made: ", 0), 0u) << error;
}

unsigned ModeOf(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

TEST_F(State, TheDirectoryIsTheUsersAndTheDocumentsAreNotForOthers) {
    ASSERT_EQ(::mkdir((dir + "/shared").c_str(), 0755), 0);
    struct Case {
        unsigned before, after;
    } cases[] = {{0777, 0755}, {0770, 0750}, {0755, 0755}, {0700, 0700}, {01777, 01755}};
    for (const Case& c : cases) {
        ::system(("rm -rf " + d.stateDir).c_str());
        ASSERT_EQ(::mkdir(d.stateDir.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(d.stateDir.c_str(), c.before), 0);
        std::string error;
        ASSERT_TRUE(lan::UpdateState(d, "netware", [](json& j) { return j["n"] = 1, true; }, &error)) << error;
        EXPECT_EQ(ModeOf(d.stateDir), c.after) << std::oct << c.before;
        EXPECT_EQ(ModeOf(d.stateDir + "/netware.json"), 0600u) << std::oct << c.before;
        EXPECT_EQ(ModeOf(d.stateDir + "/lock"), 0600u) << std::oct << c.before;
    }
    ::system(("rm -rf " + d.stateDir).c_str());
    ASSERT_TRUE(lan::UpdateState(d, "netware", [](json&) { return true; }));
    EXPECT_EQ(ModeOf(d.stateDir), 0700u) << "made";
}

TEST_F(State, AnotherUsersDirectoryIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the directory away";
    ASSERT_EQ(::mkdir((dir + "/shared").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(d.stateDir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(d.stateDir.c_str(), 0777), 0);
    ASSERT_EQ(::chown(d.stateDir.c_str(), 65534, 65534), 0);
    std::string error;
    bool called = false;
    EXPECT_FALSE(lan::UpdateState(d, "netware", [&](json&) { return called = true; }, &error));
    EXPECT_FALSE(called);
    EXPECT_EQ(error, "LAN state " + d.stateDir + ": is not the user's own (owner 65534, mode 0777)");
    EXPECT_EQ(ModeOf(d.stateDir), 0777u) << "left as it is";
}

TEST_F(State, ALinkWhereTheTemporaryFileGoesIsNotFollowed) {
    ASSERT_TRUE(lan::UpdateState(d, "netware", [](json&) { return true; }));
    const std::string target = dir + "/precious";
    std::ofstream(target) << "keep me\n";
    const std::string tmp = d.stateDir + "/netware.json.tmp" + std::to_string(::getpid());
    ASSERT_EQ(::symlink(target.c_str(), tmp.c_str()), 0);
    std::string error;
    ASSERT_TRUE(lan::UpdateState(d, "netware", [](json& j) { return j["n"] = 2, true; }, &error)) << error;
    std::ifstream in(target);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "keep me\n");
    json doc;
    ASSERT_TRUE(lan::ReadState(d, "netware", doc));
    EXPECT_EQ(doc, json({{"n", 2}}));
    struct stat st{};
    EXPECT_NE(::lstat(tmp.c_str(), &st), 0) << "nothing is left behind";
}

TEST_F(State, OnlyRegularDocumentsOfABoundedSizeAreRead) {
    ASSERT_TRUE(lan::UpdateState(d, "netware", [](json&) { return true; }));
    const std::string path = d.stateDir + "/netware.json";
    const std::string remove = " (remove it to start the LAN afresh)";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string error;
    } cases[] = {
        {"a link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
         "is not a regular file"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "is not a regular file"},
        {"a directory", [&] { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }, "is not a regular file"},
        {"a file of 17 MiB", [&] { ASSERT_EQ(::truncate((std::ofstream(path), path).c_str(), 17L << 20), 0); },
         "is larger than 16 MiB"},
    };
    for (const Case& c : cases) {
        ::unlink(path.c_str());
        ::rmdir(path.c_str());
        c.make();
        const std::string want = "LAN state " + path + ": " + c.error + remove;
        json doc;
        std::string error, text;
        EXPECT_FALSE(lan::ReadState(d, "netware", doc, &error)) << c.what;
        EXPECT_EQ(error, want) << c.what;
        error.clear();
        EXPECT_FALSE(lan::ReadStateText(d, "netware", text, &error)) << c.what;
        EXPECT_EQ(error, want) << c.what;
        error.clear();
        EXPECT_FALSE(lan::UpdateState(d, "netware", [](json&) { return true; }, &error)) << c.what;
        EXPECT_EQ(error, want) << c.what;
    }
    ::unlink(path.c_str());
    ::rmdir(path.c_str());
    // Up to the bound, a document is read.
    std::string big = "{\"pad\": \"" + std::string(size_t(lan::kMaxStateDocument) - 20, 'x') + "\"}";
    std::ofstream(path) << big;
    json doc;
    std::string error;
    EXPECT_TRUE(lan::ReadState(d, "netware", doc, &error)) << error;
}

// What a process read is kept, but a change by another is seen: written
// whole by rename, or in place.
TEST_F(State, AChangeOfAnotherProcessIsSeen) {
    json doc;
    ASSERT_TRUE(lan::UpdateState(d, "netware", [](json& j) { return j["n"] = 1, true; }));
    ASSERT_TRUE(lan::ReadState(d, "netware", doc));
    ASSERT_EQ(doc, json({{"n", 1}}));
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(lan::UpdateState(d, "netware", [](json& j) { return j["n"] = 2, true; }) ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(lan::ReadState(d, "netware", doc));
    EXPECT_EQ(doc, json({{"n", 2}}));
    std::ofstream(d.stateDir + "/netware.json") << "{\"n\": 333}";
    ASSERT_TRUE(lan::ReadState(d, "netware", doc));
    EXPECT_EQ(doc, json({{"n", 333}}));
    // Within a batch the document is checked once; a change is always made on the document as it stands.
    {
        lan::StateBatch batch;
        ASSERT_TRUE(lan::ReadState(d, "netware", doc));
        std::ofstream(d.stateDir + "/netware.json") << "{\"n\": 4444}";
        ASSERT_TRUE(lan::ReadState(d, "netware", doc));
        EXPECT_EQ(doc, json({{"n", 333}})) << "one state for the batch";
        int seen = 0;
        ASSERT_TRUE(lan::UpdateState(d, "netware", [&](json& j) { return seen = j.value("n", 0), false; }));
        EXPECT_EQ(seen, 4444);
    }
    ASSERT_TRUE(lan::ReadState(d, "netware", doc));
    EXPECT_EQ(doc, json({{"n", 4444}}));
    ::unlink((d.stateDir + "/netware.json").c_str());
    ASSERT_TRUE(lan::ReadState(d, "netware", doc));
    EXPECT_EQ(doc, json::object()) << "removed: the LAN starts afresh";
}

// With a change watch and without (a look at the file each time), the next
// read sees what another process did: a document replaced by rename, the
// state's directory replaced, or one above it.
TEST_F(State, EveryChangeOfAnotherProcessIsSeenAtTheNextRead) {
    const std::string state = d.stateDir, shared = dir + "/shared";
    struct Case {
        const char* what;
        std::string command;  // run by another process
        json want;
    } cases[] = {
        {"the document replaced", "", json({{"n", 2}})},
        {"its directory replaced", "mv '" + state + "' '" + state + ".old' && mkdir -m 700 '" + state +
             "' && echo '{\"n\": 3}' > '" + state + "/netware.json'", json({{"n", 3}})},
        {"a directory above replaced", "mv '" + shared + "' '" + shared + ".old' && mkdir -m 700 -p '" + state +
             "' && echo '{\"n\": 4}' > '" + state + "/netware.json'", json({{"n", 4}})},
        {"the document removed", "rm '" + state + "/netware.json'", json::object()},
    };
    for (int watchFrom : {0, -1}) {
        dos::WatchFilesFrom(watchFrom);
        std::system(("rm -rf '" + shared + "' '" + shared + ".old' '" + state + ".old'").c_str());
        ASSERT_TRUE(lan::UpdateState(d, "netware", [](json& j) { return j["n"] = 1, true; }));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (watchFrom < 0 ? ", no watch" : ", watched"));
            json doc;
            for (int i = 0; i < 3; ++i) ASSERT_TRUE(lan::ReadState(d, "netware", doc));
            pid_t pid = ::fork();
            if (pid == 0) {
                if (c.command.empty())
                    ::_exit(lan::UpdateState(d, "netware", [](json& j) { return j["n"] = 2, true; }) ? 0 : 1);
                ::_exit(std::system(c.command.c_str()) == 0 ? 0 : 1);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            ASSERT_TRUE(lan::ReadState(d, "netware", doc));
            EXPECT_EQ(doc, c.want);
        }
    }
    dos::WatchFilesFrom(dos::kAsksBeforeWatch);
}

TEST_F(State, ADocumentIsReadOnlyWhenItChanged) {
    ASSERT_TRUE(lan::UpdateState(d, "netware", [](json& j) { return j["n"] = 1, true; }));
    lan::ResetCounters();
    json doc;
    std::string text;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(lan::ReadState(d, "netware", doc));
        ASSERT_TRUE(lan::ReadStateText(d, "netware", text));
    }
    EXPECT_EQ(lan::Counter("state read"), 0) << "what this process wrote is known";
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(lan::UpdateState(d, "netware", [](json& j) { return j["n"] = 2, true; }) ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(lan::ReadState(d, "netware", doc));
    EXPECT_EQ(doc, json({{"n", 2}}));
    EXPECT_EQ(lan::Counter("state read"), 1) << "read once after another process changed it";
}

TEST(Hooks, CallsFailByNameAndCount) {
    lan::ClearFaults();
    lan::ResetCounters();
    lan::FailCall("A", 0x8801, 2);  // the second call of A from now
    lan::FailCall("B", 0x89FF, 0);  // every call of B
    std::vector<int32_t> a, b;
    for (int i = 0; i < 4; ++i) {
        a.push_back(lan::EnterCall("A"));
        b.push_back(lan::EnterCall("B"));
    }
    EXPECT_EQ(a, (std::vector<int32_t>{0, 0x8801, 0, 0}));
    EXPECT_EQ(b, (std::vector<int32_t>{0x89FF, 0x89FF, 0x89FF, 0x89FF}));
    EXPECT_EQ(lan::CallCount("A"), 4);
    EXPECT_EQ(lan::CallCount("C"), 0);
    // Counting from the calls made when it was set, across a reset of the counters.
    lan::FailCall("A", 7, 3);
    lan::ResetCounters();
    EXPECT_EQ(lan::CallCount("A"), 0);
    EXPECT_EQ(lan::EnterCall("A"), 0);
    EXPECT_EQ(lan::EnterCall("A"), 0);
    EXPECT_EQ(lan::EnterCall("A"), 7);
    EXPECT_EQ(lan::EnterCall("A"), 0);
    lan::ClearFaults();
    EXPECT_EQ(lan::EnterCall("B"), 0);
}

TEST(Hooks, Counters) {
    lan::ResetCounters();
    lan::Count("attach");
    lan::Count("attach");
    lan::Count("detach", 2);
    EXPECT_EQ(lan::Counter("attach"), 2);
    EXPECT_EQ(lan::Counter("detach"), 2);
    EXPECT_EQ(lan::Counter("temp-handle"), 0);
    lan::ResetCounters();
    EXPECT_EQ(lan::Counter("attach"), 0);
}

}  // namespace
