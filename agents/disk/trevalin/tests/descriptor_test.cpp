// Dataset descriptors: the files the check accepts and refuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "agents/disk/trevalin/trevalin.h"
#include "platform/testing/tempdir.h"
#include "platform/win/testing.h"

namespace {

using namespace trevalin;

std::string Entry(int16_t type, const std::string& data) {
    std::string e(4, '\0');
    const uint16_t length = uint16_t(data.size());
    std::memcpy(e.data(), &type, 2);
    std::memcpy(e.data() + 2, &length, 2);
    return e + data;
}

const std::string kHeader("\x03VL\x01\0\0\x0a\0\0\0", 10);

class Descriptor : public wintest::Model {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    kuvtest::TempDir dir{"trevdsd"};
};

TEST_F(Descriptor, TheCheckAcceptsAndRefuses) {
    std::string badSignature[4];
    for (int i = 0; i < 4; ++i) {
        badSignature[i] = kHeader;
        badSignature[i][size_t(i)] = char(badSignature[i][size_t(i)] ^ 0x20);
    }
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        int16_t valid;
    } cases[] = {
        {"a text entry and the end", "A.DSD", kHeader + Entry(1, std::string("Disks\0", 6)) + Entry(0, ""), 1},
        {"a type 2 entry without an end", "B.DSD", kHeader + Entry(2, std::string("Disks\0", 6)), 1},
        {"other types first", "C.DSD", kHeader + Entry(7, "xyz") + Entry(-3, "") + Entry(1, std::string("T\0", 2)), 1},
        {"the end before the text", "D.DSD", kHeader + Entry(0, "") + Entry(1, std::string("T\0", 2)), 0},
        {"no text entry", "E.DSD", kHeader + Entry(5, "abc"), 0},
        {"shorter than its header", "F.DSD", kHeader.substr(0, 7), 0},
        {"an incomplete entry head ends the walk", "G.DSD", kHeader + Entry(9, "") + std::string("\x01", 1), 0},
        {"signature byte 0", "H.DSD", badSignature[0] + Entry(1, std::string("T\0", 2)), 0},
        {"signature byte 1", "I.DSD", badSignature[1] + Entry(1, std::string("T\0", 2)), 0},
        {"signature byte 2", "J.DSD", badSignature[2] + Entry(1, std::string("T\0", 2)), 0},
        {"signature byte 3", "K.DSD", badSignature[3] + Entry(1, std::string("T\0", 2)), 0},
        {"a descriptor under another extension", "L.DAT", kHeader + Entry(1, std::string("T\0", 2)), 1},
        {"any case of .dsd", "m.dsd", kHeader + Entry(1, std::string("T\0", 2)), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidDataset(Write(c.file, c.bytes).c_str(), nullptr), c.valid);
    }
    EXPECT_EQ(IsValidDataset((dir.path() + "/MISSING.DSD").c_str(), nullptr), 0);
}

TEST_F(Descriptor, ANewDescriptorIsItsHeaderAloneAndNoDataset) {
    const std::string path = dir.path() + "/NEW.DSD";
    EXPECT_EQ(CreateDatasetDescriptor(path.c_str()), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 10);
    EXPECT_EQ(IsValidDataset(path.c_str(), nullptr), 0);
    EXPECT_EQ(CreateDatasetDescriptor(path.c_str()), -1) << "an existing file is never touched";
    const int fd = OpenDatasetDescriptor(path.c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(WriteDescriptorEntry(fd, 1, 6, "Disks"), 0);
    EXPECT_EQ(WriteDescriptorEntry(fd, 0, 0, nullptr), 0);
    CloseDatasetDescriptor(fd);
    char text[16] = {};
    EXPECT_EQ(IsValidDataset(path.c_str(), text, sizeof text), 1);
    EXPECT_STREQ(text, "Disks");
    EXPECT_EQ(win::LiveGlobalBlocks(), 0u) << "every entry block freed";
}

TEST_F(Descriptor, AFileHeldOpenElsewhereIsRefused) {
    const std::string path = Write("HELD.DSD", kHeader + Entry(1, std::string("T\0", 2)));
    ASSERT_EQ(IsValidDataset(path.c_str(), nullptr), 1);
    const int other = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    EXPECT_EQ(IsValidDataset(path.c_str(), nullptr), 0) << "exclusive sharing";
    ::close(other);
    EXPECT_EQ(IsValidDataset(path.c_str(), nullptr), 1);
}

TEST_F(Descriptor, ALongTextIsCutToTheBuffer) {
    const std::string longText(65535, 'L');  // no NUL within the entry
    const std::string path = Write("LONG.DSD", kHeader + Entry(1, longText));
    char text[8];
    std::memset(text, '#', sizeof text);
    char guard[8];
    std::memset(guard, '#', sizeof guard);
    EXPECT_EQ(IsValidDataset(path.c_str(), text, sizeof text), 1);
    EXPECT_STREQ(text, "LLLLLLL");
    EXPECT_EQ(std::string(guard, sizeof guard), std::string(8, '#'));
    const std::string two = Write("TWO.DSD", kHeader + Entry(1, std::string("first\0", 6)) + Entry(2, std::string("last\0", 5)));
    char last[16] = {};
    EXPECT_EQ(IsValidDataset(two.c_str(), last, sizeof last), 1);
    EXPECT_STREQ(last, "last") << "the last text entry";
}

}  // namespace
