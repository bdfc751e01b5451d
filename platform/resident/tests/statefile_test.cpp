// State files: their names, what is mapped and what is refused, and their
// publishing whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/resident/resident.h"
#include "platform/testing/tempdir.h"

namespace {

constexpr char kMagic[8] = "TESTMAG";

// A layout of the kind the host maps: magic, size word, then the program's own.
struct alignas(8) Layout {
    char magic[8];
    uint32_t size;
    uint32_t value;
};

class StateFiles : public ::testing::Test {
protected:
    kuvtest::TempDir dir{"kuvstate"};
    std::string path = dir.path() + "/test-C3";

    static Layout Good(uint32_t value = 7) {
        Layout l{};
        std::memcpy(l.magic, kMagic, sizeof l.magic);
        l.size = sizeof(Layout);
        l.value = value;
        return l;
    }
    void Write(const std::string& to, const void* data, size_t size, mode_t mode = 0600) {
        std::ofstream(to, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
        ASSERT_EQ(::chmod(to.c_str(), mode), 0);
    }
    std::string Bytes(const std::string& of) {
        std::ifstream in(of, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(StateFiles, NamesCarryTheIdentifierInUpperCaseHexadecimal) {
    char out[64];
    ASSERT_TRUE(resident::StatePath("/run/kuv", "test-", 0xD3, out, sizeof out));
    EXPECT_STREQ(out, "/run/kuv/test-D3");
    EXPECT_FALSE(resident::StatePath("/run/kuv", "test-", 0xD3, out, 16)) << "does not fit";

    struct Case {
        const char* name;
        bool ok;
        uint8_t id;
    } cases[] = {
        {"test-D3", true, 0xD3}, {"test-00", true, 0x00}, {"test-FF", true, 0xFF},
        {"test-d3", false, 0},   {"test-D", false, 0},    {"test-D3x", false, 0},
        {"test-G0", false, 0},   {"tes-D3", false, 0},    {"other-D3", false, 0},
    };
    for (const Case& c : cases) {
        uint8_t id = 0x55;
        EXPECT_EQ(resident::ParseStateName(c.name, "test-", id), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(id, c.id) << c.name;
        }
    }
}

TEST_F(StateFiles, OnlyAPrivateFileOfTheLayoutIsMapped) {
    const Layout good = Good();
    Layout otherMagic = good, otherSize = good;
    otherMagic.magic[0] = 'X';
    otherSize.size = 99;
    const std::string aside = dir.path() + "/aside";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool maps;
    } cases[] = {
        {"a private file of the layout", [&] { Write(path, &good, sizeof good); }, true},
        {"missing", [] {}, false},
        {"readable by others", [&] { Write(path, &good, sizeof good, 0644); }, false},
        {"behind a symbolic link",
         [&] {
             Write(aside, &good, sizeof good);
             ASSERT_EQ(::symlink(aside.c_str(), path.c_str()), 0);
         },
         false},
        {"a directory", [&] { ASSERT_EQ(::mkdir(path.c_str(), 0600), 0); }, false},
        {"shorter", [&] { Write(path, &good, sizeof good - 1); }, false},
        {"another magic", [&] { Write(path, &otherMagic, sizeof otherMagic); }, false},
        {"another size word", [&] { Write(path, &otherSize, sizeof otherSize); }, false},
    };
    for (const Case& c : cases) {
        ::unlink(path.c_str());
        ::rmdir(path.c_str());
        ::unlink(aside.c_str());
        c.make();
        resident::StateMapping m;
        EXPECT_EQ(resident::MapState(path.c_str(), kMagic, sizeof(Layout), m), c.maps) << c.what;
        EXPECT_EQ(m.memory != nullptr, c.maps) << c.what;
        EXPECT_EQ(m.fd >= 0, c.maps) << c.what;
        resident::UnmapState(m);
        EXPECT_EQ(m.memory, nullptr);
        EXPECT_EQ(m.fd, -1);
    }
}

TEST_F(StateFiles, AMappingIsSharedAndOutlivesItsDescriptor) {
    const Layout good = Good(1);
    Write(path, &good, sizeof good);
    resident::StateMapping a, b;
    ASSERT_TRUE(resident::MapState(path.c_str(), kMagic, sizeof(Layout), a));
    ASSERT_TRUE(resident::MapState(path.c_str(), kMagic, sizeof(Layout), b));
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(a.device, uint64_t(st.st_dev));
    EXPECT_EQ(a.inode, uint64_t(st.st_ino));
    EXPECT_EQ(a.size, sizeof(Layout));
    ::close(a.fd);
    a.fd = -1;
    static_cast<Layout*>(a.memory)->value = 42;
    EXPECT_EQ(static_cast<Layout*>(b.memory)->value, 42u);
    resident::UnmapState(a);
    resident::UnmapState(b);
    Layout back{};
    std::memcpy(&back, Bytes(path).data(), sizeof back);
    EXPECT_EQ(back.value, 42u) << "written through to the file";
}

TEST_F(StateFiles, RefusalsSayWhatIsWrong) {
    const Layout good = Good();
    const std::string mine = std::to_string(::geteuid());
    const std::string why = "resident state " + path + " is not the user's own (";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string refusal;
    } cases[] = {
        {"missing", [] {}, ""},
        {"private", [&] { Write(path, &good, sizeof good); }, ""},
        {"readable by others", [&] { Write(path, &good, sizeof good, 0644); },
         why + "owner " + mine + ", mode 0644; it must be owner " + mine + ", mode 0600)"},
        {"a symbolic link", [&] { ASSERT_EQ(::symlink("elsewhere", path.c_str()), 0); }, why + "a symbolic link)"},
        {"a directory", [&] { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }, why + "not a regular file)"},
    };
    for (const Case& c : cases) {
        ::unlink(path.c_str());
        ::rmdir(path.c_str());
        c.make();
        EXPECT_EQ(resident::StateRefusal(path), c.refusal) << c.what;
    }
    EXPECT_EQ(resident::StateRefusal(dir.path() + "/file/below"), "") << "a missing directory is a missing file";
    std::ofstream(dir.path() + "/file") << "x";
    EXPECT_EQ(resident::StateRefusal(dir.path() + "/file/below"), dir.path() + "/file/below: Not a directory");
}

TEST_F(StateFiles, PublishedWholeWithMode0600AndReplacedOnlyWhenAllowed) {
    const mode_t umask = ::umask(0);
    Layout first = Good(1), second = Good(2);
    ASSERT_TRUE(resident::PublishState(path, &first, sizeof first, nullptr));
    ::umask(umask);
    struct stat st{};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "whatever the umask";
    EXPECT_EQ(Bytes(path), std::string(reinterpret_cast<const char*>(&first), sizeof first));

    static int asked = 0;
    static bool allow = false;
    auto replaceable = [](const char*) {
        ++asked;
        return allow;
    };
    EXPECT_FALSE(resident::PublishState(path, &second, sizeof second, replaceable));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(resident::PublishState(path, &second, sizeof second, nullptr));
    EXPECT_EQ(Bytes(path), std::string(reinterpret_cast<const char*>(&first), sizeof first)) << "left as it was";
    allow = true;
    EXPECT_TRUE(resident::PublishState(path, &second, sizeof second, replaceable));
    EXPECT_EQ(Bytes(path), std::string(reinterpret_cast<const char*>(&second), sizeof second));

    // No temporary file stays behind.
    EXPECT_NE(::access((path + ".new" + std::to_string(::getpid())).c_str(), F_OK), 0);
    EXPECT_FALSE(resident::PublishState(dir.path() + "/missing/test-C3", &first, sizeof first, nullptr));
}

}  // namespace
