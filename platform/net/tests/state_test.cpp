// The LAN's state documents and the client libraries' test hooks.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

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
