// Change watches of files: every change another process makes reaches the
// next ask, and where no watch can be had every ask says so.
#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/watch.h"
#include "platform/testing/tempdir.h"

namespace {

class Watch : public ::testing::Test {
protected:
    kuvtest::TempDir tmp{"kuvwatch"};
    std::string dir = tmp.path();
    std::string file = dir + "/a/b/state.json";
    void SetUp() override {
        ::mkdir((dir + "/a").c_str(), 0700);
        ::mkdir((dir + "/a/b").c_str(), 0700);
        std::ofstream(file) << "1";
        dos::WatchFilesFrom(0);
    }
    void TearDown() override { dos::WatchFilesFrom(dos::kAsksBeforeWatch); }
    // Runs change in another process and waits for it.
    static void Elsewhere(const std::function<bool()>& change) {
        pid_t pid = ::fork();
        if (pid == 0) ::_exit(change() ? 0 : 1);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
};

TEST_F(Watch, EveryChangeOfAnotherProcessReachesTheNextAsk) {
    const std::string b = dir + "/a/b", a = dir + "/a";
    struct Case {
        const char* what;
        std::function<bool()> change;
    } cases[] = {
        {"written in place", [&] { return bool(std::ofstream(file) << "2"); }},
        {"replaced by rename", [&] { return bool(std::ofstream(file + ".new") << "3") && std::rename((file + ".new").c_str(), file.c_str()) == 0; }},
        {"its mode changed", [&] { return ::chmod(file.c_str(), 0600) == 0 && ::chmod(file.c_str(), 0644) == 0; }},
        {"its times set", [&] { return Run("touch -d '2001-01-01' '" + file + "'"); }},
        {"its directory replaced", [&] { return Run("mv '" + b + "' '" + b + ".old' && mkdir '" + b + "' && echo 4 > '" + file + "'"); }},
        {"a directory above replaced", [&] { return Run("mv '" + a + "' '" + a + ".old' && mkdir -p '" + b + "' && echo 5 > '" + file + "'"); }},
        {"removed", [&] { return ::unlink(file.c_str()) == 0; }},
        {"made where none was", [&] { return bool(std::ofstream(file) << "6"); }},
        {"its directory removed", [&] { return Run("rm -r '" + b + "'"); }},
        {"its directory made again", [&] { return ::mkdir(b.c_str(), 0700) == 0; }},
        {"made in the new directory", [&] { return bool(std::ofstream(file) << "7"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = dos::WatchEpoch(file);
        ASSERT_NE(before, 0u);
        EXPECT_EQ(dos::WatchEpoch(file), before) << "no change, no news";
        std::ofstream(dir + "/a/other") << "x";
        ::mkdir((dir + "/other").c_str(), 0700);
        ::rmdir((dir + "/other").c_str());
        EXPECT_EQ(dos::WatchEpoch(file), before) << "nor from other names beside it and above";
        Elsewhere(c.change);
        EXPECT_NE(dos::WatchEpoch(file), before);
    }
}

// A child of fork() asks on an instance of its own: what it reads is not lost to its parent.
TEST_F(Watch, AChildDoesNotTakeItsParentsNews) {
    const uint64_t before = dos::WatchEpoch(file);
    ASSERT_NE(before, 0u);
    Elsewhere([&] {
        const uint64_t mine = dos::WatchEpoch(file);
        std::ofstream(file) << "child";
        return mine != 0 && mine != before && dos::WatchEpoch(file) != mine;
    });
    EXPECT_NE(dos::WatchEpoch(file), before);
}

TEST_F(Watch, WithoutWatchesEveryAskSaysSo) {
    const std::string link = dir + "/link";
    ASSERT_EQ(::symlink((dir + "/a").c_str(), link.c_str()), 0);
    EXPECT_EQ(dos::WatchEpoch(link + "/b/state.json"), 0u) << "a link on the way";
    EXPECT_EQ(dos::WatchEpoch("relative/name"), 0u);
    dos::WatchFilesFrom(-1);
    EXPECT_EQ(dos::WatchEpoch(file), 0u);
    dos::WatchFilesFrom(3);
    const std::string other = dir + "/a/other.json";
    for (int ask = 1; ask <= 3; ++ask) EXPECT_EQ(dos::WatchEpoch(other), 0u) << "a file asked about " << ask << " times";
    EXPECT_NE(dos::WatchEpoch(other), 0u);
}

}  // namespace
