// The capture file codec: header and record bytes, the cut rule, appending,
// completion in place, and reading back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "agents/fileact/capture.h"
#include "platform/testing/tempdir.h"

namespace fileact {
namespace {

using Bytes = std::vector<uint8_t>;

std::tm Local(int year, int month, int day, int hour, int minute, int second, int weekday = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_wday = weekday;
    return t;
}

Bytes Build(CaptureFixed fixed, std::vector<std::string> strings) {
    std::vector<std::string_view> views(strings.begin(), strings.end());
    uint8_t out[kMaxCaptureRecord];
    size_t size = BuildCaptureRecord(fixed, views.data(), static_cast<int>(views.size()), out);
    return Bytes(out, out + size);
}

CaptureFixed Fixed(uint8_t type) {
    CaptureFixed f{};
    f.type = type;
    return f;
}

class CaptureFile : public ::testing::Test {
protected:
    kuvtest::TempDir dir{"kuvcapture"};
    std::string path = dir.path() + "/FILE.DAT";

    int Open(int flags = O_RDWR | O_CREAT) { return ::open(path.c_str(), flags, 0644); }

    Bytes Contents() {
        Bytes out;
        int fd = ::open(path.c_str(), O_RDONLY);
        uint8_t buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.insert(out.end(), buffer, buffer + n);
        ::close(fd);
        return out;
    }

    void Put(const Bytes& bytes) {
        int fd = Open(O_RDWR | O_CREAT | O_TRUNC);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }

    Bytes Header() {
        CaptureHeader h = MakeCaptureHeader(Local(2024, 3, 5, 13, 45, 7, 2));
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&h);
        return Bytes(p, p + sizeof h);
    }

    // Every record the reader gives, then how reading ended.
    std::vector<Bytes> ReadAll(CaptureRead& last, size_t& lastSize) {
        std::vector<Bytes> out;
        CaptureReader reader;
        reader.fd = ::open(path.c_str(), O_RDONLY);
        EXPECT_TRUE(reader.SkipHeader());
        uint8_t buffer[kMaxCaptureRecord];
        while ((last = reader.Next(buffer, lastSize)) == CaptureRead::kRecord)
            out.emplace_back(buffer, buffer + lastSize);
        ::close(reader.fd);
        return out;
    }
};

TEST_F(CaptureFile, NewFileIsExactlyTheHeader) {
    int fd = Open();
    ASSERT_TRUE(WriteCaptureHeader(fd, MakeCaptureHeader(Local(2024, 3, 5, 13, 45, 7, 2))));
    ::close(fd);
    Bytes expected = {0x00, 0x1A, 0x00};
    for (char c : std::string("Velmo PeluTSR ")) expected.push_back(static_cast<uint8_t>(c));
    expected.insert(expected.end(), {0x00, 0xE8, 0x07, 5, 3, 2, 13, 45, 7, 0x1A, 0x03, 0x90});
    EXPECT_EQ(Contents(), expected);
}

TEST(CaptureRecord, FixedPartBytes) {
    CaptureFixed f = Fixed(kCaptureOpen);
    const uint8_t node[6] = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A};
    std::memcpy(f.node, node, 6);
    f.connection = 7;
    f.dosAttributes = 0x20;
    f.netwareAttributes = 0x80;
    f.sizeAtOpen = 0x01020304;
    f.operationTime = MakeCaptureTime(Local(2024, 12, 31, 23, 59, 58));
    Bytes r = Build(f, {"A", "", "", ""});
    const Bytes expected = {42, 0,  2,  0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 7, 0x20, 0x80, 0,  4, 3, 2, 1,
                            0,  0,  0,  0,    23,   59,   58,   12,   31,   0xE8, 0x07, 0, 0, 0, 0, 0, 0, 0,
                            0,  0,  0,  0,    1,    'A',  0,    0,    0};
    EXPECT_EQ(r, expected);
}

TEST(CaptureRecord, StringsOfEachType) {
    struct Case {
        const char* what;
        uint8_t type;
        std::vector<std::string> strings;
        Bytes tail;  // bytes after the fixed part
    };
    const Case cases[] = {
        {"program start", kCaptureProgramStart, {"C:\\APP.EXE", " /X", "BOB", "FS1", "SYS:APPS"},
         {10, 'C', ':', '\\', 'A', 'P', 'P', '.', 'E', 'X', 'E', 3, ' ', '/', 'X', 3, 'B', 'O', 'B', 3, 'F', 'S',
          '1', 8, 'S', 'Y', 'S', ':', 'A', 'P', 'P', 'S'}},
        {"program without arguments", kCaptureProgramStart, {"X.COM", "", "", "", ""},
         {5, 'X', '.', 'C', 'O', 'M', 0, 0, 0, 0}},
        {"open", kCaptureOpen, {"a.txt", "U", "S", "V:"}, {5, 'a', '.', 't', 'x', 't', 1, 'U', 1, 'S', 2, 'V', ':'}},
        {"delete of a local file", kCaptureDelete, {"B.DOC", "", "", ""}, {5, 'B', '.', 'D', 'O', 'C', 0, 0, 0}},
        {"rename", kCaptureRename, {"A.TXT", "B.TXT", "", "", ""},
         {5, 'A', '.', 'T', 'X', 'T', 5, 'B', '.', 'T', 'X', 'T', 0, 0, 0}},
        {"duplicated handle", kCaptureDuplicate, {"", "", "", ""}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Bytes r = Build(Fixed(c.type), c.strings);
        ASSERT_EQ(r.size(), kCaptureFixedSize + c.tail.size()) << c.what;
        EXPECT_EQ(r[0] | (r[1] << 8), static_cast<int>(r.size() - 2)) << c.what;
        EXPECT_EQ(r[2], c.type) << c.what;
        EXPECT_EQ(Bytes(r.begin() + kCaptureFixedSize, r.end()), c.tail) << c.what;

        CaptureStringView view;
        ASSERT_TRUE(ParseCaptureStrings(r.data(), r.size(), static_cast<int>(c.strings.size()), view)) << c.what;
        ASSERT_EQ(view.count, static_cast<int>(c.strings.size()));
        for (size_t i = 0; i < c.strings.size(); ++i) EXPECT_EQ(view.text[i], c.strings[i]) << c.what << " " << i;
    }
}

// Long strings are cut to keep the rest length within the reader's limit: the
// directory path first, then the names (longest first), then user and server.
TEST(CaptureRecord, CutsKeepTheRestLengthWithinTheLimit) {
    struct Case {
        const char* what;
        std::vector<size_t> lengths;
        std::vector<size_t> cut;
    };
    // Budget for texts: 512 - 37 fixed bytes - one count byte per string.
    const Case cases[] = {
        {"fits untouched", {200, 100, 20, 20, 128}, {200, 100, 20, 20, 128}},
        {"exactly at the limit", {200, 100, 20, 20, 130}, {200, 100, 20, 20, 130}},
        {"path cut first", {200, 100, 20, 20, 200}, {200, 100, 20, 20, 130}},
        {"path emptied, then the longer name", {255, 127, 47, 47, 255}, {249, 127, 47, 47, 0}},
        {"both names cut evenly", {255, 255, 47, 47, 255}, {188, 188, 47, 47, 0}},
        {"one name, then user and server evenly", {255, 255, 255, 255}, {0, 235, 235, 0}},
        {"everything at its maximum", {255, 255, 255, 255, 255}, {0, 0, 235, 235, 0}},
        {"overlong strings count as 255", {300, 0, 0, 0}, {255, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> strings;
        for (size_t i = 0; i < c.lengths.size(); ++i) strings.emplace_back(c.lengths[i], static_cast<char>('a' + i));
        Bytes r = Build(Fixed(c.lengths.size() == 5 ? kCaptureRename : kCaptureOpen), strings);
        ASSERT_GE(r.size(), kCaptureFixedSize) << c.what;
        EXPECT_LE(r.size() - 2, kMaxCaptureBody) << c.what;
        CaptureStringView view;
        ASSERT_TRUE(ParseCaptureStrings(r.data(), r.size(), static_cast<int>(c.lengths.size()), view)) << c.what;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            EXPECT_EQ(view.text[i].size(), c.cut[i]) << c.what << " string " << i;
            EXPECT_EQ(view.text[i], strings[i].substr(0, c.cut[i])) << c.what << " keeps the start of " << i;
        }
    }
}

TEST_F(CaptureFile, AppendAndCompleteInPlace) {
    Put(Header());
    int fd = Open(O_RDWR);
    Bytes first = Build(Fixed(kCaptureOpen), {"DATA.TXT", "U", "S", "P"});
    Bytes second = Build(Fixed(kCaptureDelete), {"OLD.TXT", "", "", ""});
    uint32_t at1 = 0, at2 = 0;
    ASSERT_TRUE(AppendCaptureRecord(fd, first.data(), first.size(), at1));
    ASSERT_TRUE(AppendCaptureRecord(fd, second.data(), second.size(), at2));
    EXPECT_EQ(at1, kCaptureHeaderSize);
    EXPECT_EQ(at2, kCaptureHeaderSize + first.size());
    Bytes before = Contents();

    CaptureTime closed = MakeCaptureTime(Local(2024, 3, 5, 14, 0, 1));
    ASSERT_TRUE(CompleteCaptureRecord(fd, at1, 4096, closed, kAccessOpened | kAccessWritten | kAccessClosed));
    Bytes after = Contents();
    ASSERT_EQ(after.size(), before.size());
    CaptureFixed done;
    std::memcpy(&done, after.data() + at1, sizeof done);
    EXPECT_EQ(+done.restLength, first.size() - 2);
    EXPECT_EQ(+done.sizeAtClose, 4096u);
    EXPECT_EQ(std::memcmp(&done.closeTime, &closed, sizeof closed), 0);
    EXPECT_EQ(+done.accessFlags, 0x16);
    // Nothing outside the three fields changed.
    for (size_t i = 0; i < after.size(); ++i) {
        size_t field = i - at1;
        bool changed = i >= at1 && ((field >= 17 && field < 21) || (field >= 28 && field < 37));
        if (!changed) {
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    // Records that are not open or duplicated handles, and places that hold no
    // record, are left alone.
    EXPECT_FALSE(CompleteCaptureRecord(fd, at2, 1, closed, kAccessClosed));
    EXPECT_FALSE(CompleteCaptureRecord(fd, at2 + 1, 1, closed, kAccessClosed));
    EXPECT_FALSE(CompleteCaptureRecord(fd, static_cast<uint32_t>(after.size()), 1, closed, kAccessClosed));
    EXPECT_EQ(Contents(), after);
    ::close(fd);

    // A record cut short by the end of the file cannot be completed.
    Bytes cut = after;
    cut.resize(at2 + second.size() - 1);
    cut[at2 + 2] = kCaptureOpen;
    Put(cut);
    fd = Open(O_RDWR);
    EXPECT_FALSE(CompleteCaptureRecord(fd, at2, 1, closed, kAccessClosed));
    ::close(fd);
    // pwrite would land at the end of a descriptor in append mode.
    fd = Open(O_RDWR | O_APPEND);
    EXPECT_FALSE(CompleteCaptureRecord(fd, at1, 1, closed, kAccessClosed));
    ::close(fd);
    EXPECT_EQ(Contents(), cut);
}

TEST_F(CaptureFile, AppendRefusesMalformedRecords) {
    Put(Header());
    int fd = Open(O_RDWR | O_APPEND);
    Bytes r = Build(Fixed(kCaptureOpen), {"A", "", "", ""});
    uint32_t at = 0;
    EXPECT_TRUE(AppendCaptureRecord(fd, r.data(), r.size(), at));
    EXPECT_EQ(at, kCaptureHeaderSize);
    Bytes wrongLength = r;
    wrongLength[0]++;
    EXPECT_FALSE(AppendCaptureRecord(fd, wrongLength.data(), wrongLength.size(), at));
    EXPECT_FALSE(AppendCaptureRecord(fd, r.data(), 10, at));
    ::close(fd);
    EXPECT_EQ(Contents().size(), kCaptureHeaderSize + r.size());
}

TEST_F(CaptureFile, ReaderStopsQuietlyAtATruncatedLastRecord) {
    Bytes a = Build(Fixed(kCaptureOpen), {"A", "", "", ""});
    Bytes b = Build(Fixed(kCaptureDelete), {"B", "", "", ""});
    Bytes file = Header();
    file.insert(file.end(), a.begin(), a.end());
    file.insert(file.end(), b.begin(), b.end());
    // Each cut of the last record: inside its body, inside its length word.
    for (size_t drop : {size_t{0}, size_t{1}, b.size() - 2, b.size() - 1}) {
        Bytes f = file;
        f.resize(f.size() - drop);
        Put(f);
        CaptureRead last;
        size_t size = 0;
        auto records = ReadAll(last, size);
        EXPECT_EQ(last, CaptureRead::kEnd) << drop;
        ASSERT_EQ(records.size(), drop == 0 ? 2u : 1u) << drop;
        EXPECT_EQ(records[0], a);
        if (drop == 0) {
            EXPECT_EQ(records[1], b);
        }
    }
}

// Records read a block at a time come back whole and in order wherever the
// blocks end, whether each read fills the block or gives only a few bytes.
TEST_F(CaptureFile, ReaderGivesEveryRecordAcrossBlocks) {
    Bytes file = Header();
    std::vector<Bytes> written;
    for (int i = 0; written.size() < 4 * kCaptureBlock / 100; ++i) {
        std::string name(size_t(1 + i * 37 % 250), char('A' + i % 26));
        written.push_back(Build(Fixed(kCaptureOpen), {name, "U", "S", std::string(size_t(i % 200), 'p')}));
        file.insert(file.end(), written.back().begin(), written.back().end());
    }
    ASSERT_GT(file.size(), 2 * kCaptureBlock);
    Put(file);
    struct Case {
        const char* what;
        long (*read)(int, void*, size_t);
    };
    const Case cases[] = {
        {"whole blocks", nullptr},
        {"seven bytes a read", [](int fd, void* b, size_t n) -> long { return ::read(fd, b, n < 7 ? n : 7); }},
    };
    for (const Case& c : cases) {
        CaptureReader reader;
        reader.fd = ::open(path.c_str(), O_RDONLY);
        reader.read = c.read;
        ASSERT_TRUE(reader.SkipHeader()) << c.what;
        uint8_t buffer[kMaxCaptureRecord];
        size_t size = 0;
        size_t k = 0;
        CaptureRead last;
        while ((last = reader.Next(buffer, size)) == CaptureRead::kRecord) {
            ASSERT_LT(k, written.size()) << c.what;
            EXPECT_EQ(Bytes(buffer, buffer + size), written[k]) << c.what << " record " << k;
            ++k;
        }
        EXPECT_EQ(last, CaptureRead::kEnd) << c.what;
        EXPECT_EQ(k, written.size()) << c.what;
        ::close(reader.fd);
    }
}

TEST_F(CaptureFile, ReaderReportsBadLengths) {
    Bytes good = Build(Fixed(kCaptureOpen), {"A", "", "", ""});
    for (uint16_t length : {uint16_t{600}, uint16_t{513}, uint16_t{0xFFFF}, uint16_t{36}, uint16_t{0}}) {
        Bytes f = Header();
        f.insert(f.end(), good.begin(), good.end());
        f.push_back(static_cast<uint8_t>(length));
        f.push_back(static_cast<uint8_t>(length >> 8));
        f.resize(f.size() + 700, 0);
        Put(f);
        CaptureRead last;
        size_t size = 0;
        auto records = ReadAll(last, size);
        EXPECT_EQ(records.size(), 1u) << length;
        EXPECT_EQ(last, CaptureRead::kBadLength) << length;
        EXPECT_EQ(size, length);
    }
}

// A header whose rest length passes the buffer is seeked past, not read.
TEST_F(CaptureFile, LongHeaderIsSkipped) {
    Bytes f = {0, 0xE8, 0x03};  // rest length 1000
    f.resize(3 + 1000, 0xEE);
    Bytes r = Build(Fixed(kCaptureOpen), {"X", "", "", ""});
    f.insert(f.end(), r.begin(), r.end());
    Put(f);
    CaptureRead last;
    size_t size = 0;
    auto records = ReadAll(last, size);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], r);

    Put({0, 5});  // header cut inside its length word
    CaptureReader reader;
    reader.fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_FALSE(reader.SkipHeader());
    ::close(reader.fd);
}

// A counted string that runs past the record's end is refused, whatever the
// bytes after the record hold.
TEST(CaptureRecord, StringsAreBoundedByTheRecord) {
    Bytes r = Build(Fixed(kCaptureRename), {"OLD", "NEW", "U", "S", "P"});
    CaptureStringView view;
    struct Case {
        const char* what;
        size_t at;  // byte to change
        uint8_t value;
        int wanted;
    };
    const Case cases[] = {
        {"first count too long", kCaptureFixedSize, 200, 5},
        {"last count one too long", r.size() - 2, 2, 5},
        {"count running exactly to the end is fine", r.size() - 2, 1, 5},
    };
    for (const Case& c : cases) {
        Bytes bad = r;
        bad[c.at] = c.value;
        bad.resize(kMaxCaptureRecord, 'z');  // what follows is not the record
        bool ok = ParseCaptureStrings(bad.data(), r.size(), c.wanted, view);
        EXPECT_EQ(ok, std::string(c.what).find("fine") != std::string::npos) << c.what;
    }
    // More strings wanted than the record holds.
    EXPECT_FALSE(ParseCaptureStrings(r.data(), r.size() - 2, 5, view));
    EXPECT_TRUE(ParseCaptureStrings(r.data(), r.size() - 2, 4, view));
    EXPECT_EQ(view.text[3], "S");
    Bytes bare = Build(Fixed(9), {});
    EXPECT_EQ(bare.size(), kCaptureFixedSize);
    EXPECT_FALSE(ParseCaptureStrings(bare.data(), bare.size(), 1, view));
    EXPECT_TRUE(ParseCaptureStrings(bare.data(), bare.size(), 0, view));
}

}  // namespace
}  // namespace fileact
