// Program-file signatures: the checksum and the comparison with a stored signature.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "agents/meter/checksum.h"
#include "agents/meter/meter.h"
#include "platform/dos/dos.h"
#include "platform/testing/tempdir.h"

namespace {

// A temporary directory in which files of given bytes are written.
struct TempDir : kuvtest::TempDir {
    TempDir() : kuvtest::TempDir("kuv-signature-") {}
    std::string File(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::string p = path() + "/" + name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 std::streamsize(bytes.size()));
        return p;
    }
};

TEST(FileChecksum, WeightsAndBlocks) {
    TempDir dir;
    auto file = [&](size_t size, std::vector<std::pair<size_t, uint8_t>> bytes) {
        std::vector<uint8_t> data(size, 0);
        for (auto [at, value] : bytes) data[at] = value;
        return dir.File("f" + std::to_string(size) + "_" + std::to_string(bytes.size()), data);
    };
    const unsigned w0 = kChecksumWeightStart, step = kChecksumWeightStep;
    const unsigned perBlock = kChecksumBlock / kChecksumSpacing;
    struct Case {
        std::string path;
        unsigned expected;
    } cases[] = {
        {file(0, {}), 0},
        {file(1, {{0, 1}}), (1 * w0) & 0xFF},                  // the first byte is weighted after it is added
        {file(2, {{0, 1}, {1, 1}}), (1 * w0 + 1) & 0xFF},
        {file(kChecksumSpacing + 1, {{kChecksumSpacing, 1}}), (1 * (w0 + step)) & 0xFF},
        {file(kChecksumSpacing + 1, {{kChecksumSpacing - 1, 1}}), ((1 * (w0 + step))) & 0xFF},
        // The weight keeps growing into the next block.
        {file(kChecksumBlock + 1, {{kChecksumBlock, 1}}), (1 * (w0 + perBlock * step)) & 0xFF},
        {file(3, {{0, 200}, {1, 100}, {2, 50}}), ((200 * w0) + 150) & 0xFF},
    };
    for (const Case& c : cases) EXPECT_EQ(FileChecksum(c.path.c_str()), c.expected) << c.path;
    EXPECT_EQ(FileChecksum((dir.path() + "/missing").c_str()), kChecksumNoFile);
    EXPECT_EQ(FileChecksum(dir.path().c_str()), kChecksumNoFile);  // a directory
}

// The stored signature of a file as it stands.
ScanTemplateRecord SignatureOf(const std::string& path) {
    ScanTemplateRecord scan;
    std::memset(&scan, 0, sizeof scan);
    CopyString(scan.path, path.c_str(), sizeof scan.path);
    dos::FindData entry;
    EXPECT_TRUE(dos::FindFirst(path, entry));
    scan.size = entry.size;
    scan.time = entry.time;
    scan.date = entry.date;
    scan.checksum = FileChecksum(path.c_str());
    return scan;
}

TEST(CompareScanTemplate, EachFieldCounts) {
    TempDir dir;
    std::string program = dir.File("PROG.EXE", std::vector<uint8_t>(3000, 7));
    timeval times[2] = {{815000000, 0}, {815000000, 0}};  // 1995, an even second
    ::utimes(program.c_str(), times);
    const ScanTemplateRecord base = SignatureOf(program);

    struct Case {
        const char* what;
        void (*change)(ScanTemplateRecord&);
        int16_t result;
    } cases[] = {
        {"unchanged", [](ScanTemplateRecord&) {}, 1},
        {"size", [](ScanTemplateRecord& s) { s.size += 1; }, 0},
        {"checksum", [](ScanTemplateRecord& s) { s.checksum = uint16_t(s.checksum ^ 1); }, 0},
        {"checksum high byte", [](ScanTemplateRecord& s) { s.checksum = uint16_t(s.checksum | 0x100); }, 0},
        {"seconds", [](ScanTemplateRecord& s) { s.time ^= 0x0001; }, 0},
        {"minutes", [](ScanTemplateRecord& s) { s.time ^= 0x0020; }, 0},
        {"hours", [](ScanTemplateRecord& s) { s.time ^= 0x0800; }, 0},
        {"day", [](ScanTemplateRecord& s) { s.date ^= 0x0001; }, 0},
        {"month", [](ScanTemplateRecord& s) { s.date ^= 0x0020; }, 0},
        {"year", [](ScanTemplateRecord& s) { s.date ^= 0x0200; }, 0},
        {"missing file", [](ScanTemplateRecord& s) { std::strcat(s.path, ".OLD"); }, 0},
    };
    for (const Case& c : cases) {
        ScanTemplateRecord scan = base;
        c.change(scan);
        gMeter.changed = 0;
        EXPECT_EQ(CompareScanTemplate(&scan, 0), c.result) << c.what;
        EXPECT_EQ(gMeter.changed, c.result ? 0 : 1) << c.what;
    }
}

TEST(CompareScanTemplate, PathsThatDoNotFitCountAsChanged) {
    TempDir dir;
    // Paths of 63 and 64 characters that both name existing files.
    auto named = [&](size_t length) {
        std::string name = dir.path() + "/";
        name += std::string(length - name.size() - 4, 'p') + ".EXE";
        EXPECT_EQ(name.size(), length);
        std::ofstream(name) << "program";
        return name;
    };
    ScanTemplateRecord fits = SignatureOf(named(63));
    gMeter.changed = 0;
    EXPECT_EQ(CompareScanTemplate(&fits, 0), 1);
    EXPECT_EQ(gMeter.changed, 0);

    ScanTemplateRecord tooLong = SignatureOf(named(64));
    gMeter.changed = 0;
    EXPECT_EQ(CompareScanTemplate(&tooLong, 0), 0);
    EXPECT_EQ(gMeter.changed, 1);

    // A path that fills the whole field without a terminator.
    ScanTemplateRecord unterminated = fits;
    std::memset(unterminated.path, 'x', sizeof unterminated.path);
    gMeter.changed = 0;
    EXPECT_EQ(CompareScanTemplate(&unterminated, 0), 0);
    EXPECT_EQ(gMeter.changed, 1);
}

TEST(CopyString, CutsAndTerminates) {
    char buf[32];
    std::memset(buf, 'z', sizeof buf);
    CopyString(buf, "0123456789012345678901234567890123456789", 32);
    EXPECT_EQ(std::string(buf), "0123456789012345678901234567890");
    CopyString(buf, "", 32);
    EXPECT_EQ(buf[0], '\0');
    CopyString(buf, nullptr, 32);
    EXPECT_EQ(buf[0], '\0');
    buf[0] = 'q';
    CopyString(buf, "abc", 1);
    EXPECT_EQ(buf[0], '\0');
}

}  // namespace
