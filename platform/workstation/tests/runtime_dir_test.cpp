// The runtime directory: made private, and refused when it is not the user's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/testing/tempdir.h"
#include "platform/workstation/workstation.h"

namespace {

class RuntimeDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        had_ = old != nullptr;
        if (old) old_ = old;
        ::setenv("XDG_RUNTIME_DIR", top.path().c_str(), 1);
    }
    void TearDown() override {
        if (had_) ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
    }
    static unsigned ModeOf(const std::string& path) {
        struct stat st{};
        return ::lstat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    }

    kuvtest::TempDir top{"kuvrun"};
    const std::string dir = top.path() + "/kuv";
    const std::string other = top.path() + "/other";

private:
    bool had_ = false;
    std::string old_;
};

TEST_F(RuntimeDirectory, MadeOrClosedToTheUserAlone) {
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"missing", [] {}},
        {"mode 0755", [&] { ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0); }},
        {"mode 0777", [&] { ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0); ASSERT_EQ(::chmod(dir.c_str(), 0777), 0); }},
        {"mode 0500", [&] { ASSERT_EQ(::mkdir(dir.c_str(), 0500), 0); }},
    };
    for (const Case& c : cases) {
        ::rmdir(dir.c_str());
        c.make();
        EXPECT_EQ(ws::RuntimeDir(), dir) << c.what;
        EXPECT_EQ(ws::RuntimeDirError(), "") << c.what;
        EXPECT_EQ(ModeOf(dir), 0700u) << c.what;
    }
}

TEST_F(RuntimeDirectory, OneThatIsNotTheUsersOwnIsRefused) {
    ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
    const std::string mine = std::to_string(::geteuid());
    struct Case {
        const char* what;
        bool needsRoot;
        std::function<void()> make;
        std::string why;
    } cases[] = {
        // chmod through the link would have opened the directory it points to.
        {"a symbolic link", false, [&] { ASSERT_EQ(::symlink(other.c_str(), dir.c_str()), 0); }, "a symbolic link"},
        {"a file", false, [&] { std::ofstream(dir) << "x"; }, "not a directory"},
        {"another user's, open to all", true,
         [&] {
             ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
             ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
             ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
         },
         "owner 65534, mode 0777; it must be owner " + mine + ", mode 0700"},
        {"another user's, private", true,
         [&] {
             ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
             ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
         },
         "owner 65534, mode 0700; it must be owner " + mine + ", mode 0700"},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "skipped without root: " << c.what << "\n";
            continue;
        }
        ::unlink(dir.c_str());
        ::rmdir(dir.c_str());
        c.make();
        const unsigned before = ModeOf(dir);
        EXPECT_EQ(ws::RuntimeDir(), "") << c.what;
        EXPECT_EQ(ws::RuntimeDirError(), "runtime directory " + dir + " is not the user's own (" + c.why + ")")
            << c.what;
        EXPECT_EQ(ModeOf(dir), before) << c.what << ": left as it is";
        EXPECT_EQ(ModeOf(other), 0755u) << c.what;
    }
    // Once it is the user's own again, the error is gone.
    ::unlink(dir.c_str());
    ::rmdir(dir.c_str());
    EXPECT_EQ(ws::RuntimeDir(), dir);
    EXPECT_EQ(ws::RuntimeDirError(), "");
}

TEST_F(RuntimeDirectory, OneThatCannotBeMadeIsRefused) {
    ::setenv("XDG_RUNTIME_DIR", (top.path() + "/file/below").c_str(), 1);
    std::ofstream(top.path() + "/file") << "x";
    EXPECT_EQ(ws::RuntimeDir(), "");
    EXPECT_EQ(ws::RuntimeDirError().rfind("runtime directory " + top.path() + "/file/below/kuv cannot be made: ", 0),
              0u)
        << ws::RuntimeDirError();
}

// The name alone, as the interposer library takes it: made and checked by nothing.
TEST_F(RuntimeDirectory, NamedWithoutBeingMade) {
    const std::string fallback = "/tmp/kuv-" + std::to_string(::getuid());
    struct Case {
        const char* xdg;  // nullptr: unset
        std::string name;
    } cases[] = {
        {nullptr, fallback},
        {"", fallback},
        {"relative/run", fallback},
        {"/some/run", "/some/run/kuv"},
    };
    for (const Case& c : cases) {
        if (c.xdg) ::setenv("XDG_RUNTIME_DIR", c.xdg, 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
        char out[64];
        ASSERT_EQ(ws::RuntimeDirName(out, sizeof out), c.name.size()) << (c.xdg ? c.xdg : "(unset)");
        EXPECT_EQ(std::string(out), c.name);
    }
    // Too small a buffer: the whole length, and as much as fits.
    ::setenv("XDG_RUNTIME_DIR", "/some/run", 1);
    char small[6];
    EXPECT_EQ(ws::RuntimeDirName(small, sizeof small), 13u);
    EXPECT_STREQ(small, "/some");
    EXPECT_EQ(ws::RuntimeDirName(nullptr, 0), 13u);
    EXPECT_NE(ModeOf("/some/run"), 0700u);

    // A name longer than any short buffer is used whole.
    const std::string deep = top.path() + "/" + std::string(150, 'a') + "/" + std::string(150, 'b');
    ::setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    EXPECT_EQ(ws::RuntimeDir(), deep + "/kuv");
    EXPECT_EQ(ModeOf(deep + "/kuv"), 0700u);
}

TEST(RuntimeDirPrivate, OnlyADirectoryOfTheUserWithMode0700) {
    const unsigned me = ::geteuid();
    struct Case {
        unsigned mode, owner;
        bool own;
    } cases[] = {
        {S_IFDIR | 0700, me, true},
        {S_IFDIR | 0755, me, false},
        {S_IFDIR | 0500, me, false},
        {S_IFDIR | 01700, me, true},  // only the permission bits count
        {S_IFDIR | 0700, me + 1, false},
        {S_IFLNK | 0700, me, false},
        {S_IFREG | 0700, me, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ws::RuntimeDirPrivate(c.mode, c.owner), c.own) << std::oct << c.mode << " owner " << c.owner;
}

}  // namespace
