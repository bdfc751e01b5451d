// File pairs against the real record-manager server.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dataset/filepair.h"
#include "dataset/tests/filelayer_fixture.h"

using namespace fltest;

namespace {

constexpr const char* kDataset = "C:\\PAIR.DSD";
const std::vector<uint8_t> kMainSpec = Spec(32, {{1, 8, 0}});

struct MainRec {
    char key[8];
    char text[24];
};
static_assert(sizeof(MainRec) == 32);

MainRec Main(const char* key) {
    MainRec r{};
    std::memcpy(r.key, key, std::min(std::strlen(key), sizeof r.key));
    std::strcpy(r.text, "text");
    return r;
}

int16_t CollectChunk(void* record, uintptr_t user) {
    auto* out = reinterpret_cast<std::vector<ChunkRecord>*>(user);
    out->push_back(*static_cast<ChunkRecord*>(record));
    return 1;
}

class FilePairServer : public RecordManagerTest {
protected:
    void MakePair() {
        ASSERT_EQ(CreateFilePair(kMainSpec.data(), uint16_t(kMainSpec.size()), kDataset, 9), 1)
            << BTRVLastStatus();
    }
    // The chunk records of the ".BH" file in key order, read through a session block of its own.
    std::vector<ChunkRecord> Chunks() {
        std::vector<ChunkRecord> out;
        uint8_t block[128] = {};
        if (!OpenDatasetFileExt(block, kDataset, 9, "BH")) {
            ADD_FAILURE() << "open .BH: " << BTRVLastStatus();
            return out;
        }
        ChunkRecord c{};
        EXPECT_EQ(BTRVScanAll(block, &CollectChunk, &c, sizeof c, reinterpret_cast<uintptr_t>(&out)), 1);
        CloseDatasetFile(block);
        return out;
    }
    FilePair pair{};
};

TEST_F(FilePairServer, CreateMakesBothFilesWithTheChunkLayout) {
    MakePair();
    EXPECT_TRUE(std::filesystem::exists(Host("PAIR__09.B")));
    EXPECT_TRUE(std::filesystem::exists(Host("PAIR__09.BH")));
    uint8_t block[128] = {};
    ASSERT_EQ(OpenDatasetFileExt(block, kDataset, 9, "BH"), 1);
    uint8_t stat[1024] = {};
    char key[256] = {};
    uint16_t len = sizeof stat;
    ASSERT_EQ(BTRVCall(15, block, stat, &len, key, 0), 0);
    EXPECT_EQ(stat[0] | stat[1] << 8, 2186);  // record length
    EXPECT_EQ(stat[4] | stat[5] << 8, 1);     // one key

    // Key 0 is bytes 0-133: id, name and chunk index, without duplicates.
    ChunkRecord a{};
    a.valueId = 1;
    std::strcpy(a.name, "v");
    a.chunkIndex = 0x0100;  // differs from b only in the key's last byte
    ChunkRecord b = a;
    b.chunkIndex = 0x0000;
    ChunkRecord c = b;
    c.totalLength = 99;  // outside the key: the same key as b
    EXPECT_EQ(BTRVInsert(block, &a, sizeof a), 1);
    EXPECT_EQ(BTRVInsert(block, &b, sizeof b), 1);
    EXPECT_EQ(BTRVInsert(block, &c, sizeof c), 0);
    EXPECT_EQ(BTRVLastStatus(), 5);
    EXPECT_EQ(CloseDatasetFile(block), 1);
}

TEST_F(FilePairServer, CreateMakesNoChunkFileWhenTheRecordFileFails) {
    std::vector<uint8_t> bad = kMainSpec;
    Put16(bad, 0, 0);  // no record length
    EXPECT_EQ(CreateFilePair(bad.data(), uint16_t(bad.size()), kDataset, 9), 0);
    EXPECT_FALSE(std::filesystem::exists(Host("PAIR__09.BH")));
}

TEST_F(FilePairServer, CreateBlobInsertsItsChunkRecords) {
    MakePair();
    ASSERT_EQ(OpenFilePair(&pair, kDataset, 9, FilePairCloseMain | FilePairChunks), 1);
    struct {
        uint32_t id;
        uint32_t length;
        uint16_t chunks;
    } cases[] = {{1, 0, 1}, {2, 2047, 1}, {3, 2048, 2}, {4, 5000, 3}};
    for (const auto& c : cases) {
        auto h = CreateBlob(&pair, c.id, "notes", c.length);
        ASSERT_NE(h, nullptr) << c.length << " " << PairLastStatus();
        EXPECT_EQ(BlobLength(&pair, h.get()), c.length);
    }
    EXPECT_EQ(BTRVRecordCount(pair.chunks), 7u);
    std::vector<ChunkRecord> chunks = Chunks();
    ASSERT_EQ(chunks.size(), 7u);
    size_t i = 0;
    for (const auto& c : cases) {
        for (uint16_t n = 0; n < c.chunks; ++n, ++i) {
            EXPECT_EQ(+chunks[i].valueId, c.id);
            EXPECT_STREQ(chunks[i].name, "notes");
            EXPECT_EQ(+chunks[i].chunkIndex, n);
            EXPECT_EQ(+chunks[i].totalLength, c.length);
        }
    }
    // The same value again collides with its first chunk.
    EXPECT_EQ(CreateBlob(&pair, 1, "notes", 10), nullptr);
    EXPECT_EQ(PairLastStatus(), 5);
    EXPECT_STREQ(PairLastOpName(), "insert");
    EXPECT_EQ(CloseFilePair(&pair), 1);
}

TEST_F(FilePairServer, PairWithoutChunkFileWritesNoChunks) {
    MakePair();
    ASSERT_EQ(OpenFilePair(&pair, kDataset, 9, FilePairCloseMain), 1);
    EXPECT_EQ(CreateBlob(&pair, 1, "notes", 100), nullptr);
    EXPECT_EQ(CloseFilePair(&pair), 1);
    EXPECT_TRUE(Chunks().empty());
}

TEST_F(FilePairServer, CloseFlagsDecideWhatCloses) {
    MakePair();
    // Flags 2: the ".B" file stays open after the pair is closed.
    ASSERT_EQ(OpenFilePair(&pair, kDataset, 9, FilePairChunks), 1);
    EXPECT_EQ(CloseFilePair(&pair), 1);
    MainRec r = Main("k1");
    EXPECT_EQ(PairInsert(&pair, &r, sizeof r), 1);
    uint8_t stat[1024];
    char key[256] = {};
    uint16_t len = sizeof stat;
    EXPECT_EQ(BTRVCall(15, pair.chunks, stat, &len, key, 0), 3);  // the ".BH" file is closed
    EXPECT_EQ(CloseDatasetFile(pair.main), 1);

    // Flags 0: nothing to close.
    ASSERT_EQ(OpenFilePair(&pair, kDataset, 9, 0), 1);
    EXPECT_EQ(CloseFilePair(&pair), 1);
    EXPECT_EQ(PairRecordCount(&pair), 1u);
    EXPECT_EQ(CloseDatasetFile(pair.main), 1);

    // Flags 3: both close; a second close fails.
    ASSERT_EQ(OpenFilePair(&pair, kDataset, 9, FilePairCloseMain | FilePairChunks), 1);
    EXPECT_EQ(CloseFilePair(&pair), 1);
    EXPECT_EQ(CloseFilePair(&pair), 0);
}

TEST_F(FilePairServer, OpenFailsAndClosesTheRecordFileWithoutItsChunkFile) {
    ASSERT_EQ(CreateDatasetFile(kMainSpec.data(), uint16_t(kMainSpec.size()), kDataset, 9), 1);
    ASSERT_EQ(OpenFilePair(&pair, kDataset, 9, FilePairCloseMain), 1);
    EXPECT_EQ(CloseFilePair(&pair), 1);
    EXPECT_EQ(OpenFilePair(&pair, kDataset, 9, FilePairCloseMain | FilePairChunks), 0);
    MainRec r = Main("k1");
    EXPECT_EQ(PairInsert(&pair, &r, sizeof r), 0);
    EXPECT_EQ(PairLastStatus(), 3);  // closed again
    EXPECT_EQ(OpenFilePair(&pair, "C:\\NOPAIR.DSD", 9, FilePairCloseMain), 0);
}

TEST_F(FilePairServer, PairFormsWorkOnTheRecordFile) {
    MakePair();
    ASSERT_EQ(OpenFilePair(&pair, kDataset, 9, FilePairCloseMain | FilePairChunks), 1);
    for (const char* k : {"b", "a", "ab", "c"}) {
        MainRec r = Main(k);
        ASSERT_EQ(PairInsert(&pair, &r, sizeof r), 1);
    }
    EXPECT_EQ(PairRecordCount(&pair), 4u);
    MainRec r{};
    char key[256] = "ab";
    ASSERT_EQ(PairGetEqual(&pair, key, &r, sizeof r), 1);
    uint32_t pos = PairGetPosition(&pair);
    std::strcpy(r.text, "changed");
    ASSERT_EQ(PairUpdate(&pair, &r, sizeof r), 1);
    MainRec d{};
    ASSERT_EQ(PairGetDirect(&pair, pos, &d, sizeof d), 1);
    EXPECT_STREQ(d.text, "changed");
    std::memset(key, 0, sizeof key);
    std::strcpy(key, "b");
    ASSERT_EQ(PairGetLessThan(&pair, key, 0, &d, sizeof d), 1);
    EXPECT_STREQ(d.key, "ab");

    std::vector<std::string> seen;
    auto collect = [](void* rec, uintptr_t u) -> int16_t {
        reinterpret_cast<std::vector<std::string>*>(u)->push_back(static_cast<MainRec*>(rec)->key);
        return 1;
    };
    EXPECT_EQ(PairScanRange(&pair, collect, "a", 1, &d, sizeof d, reinterpret_cast<uintptr_t>(&seen)), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab"}));
    seen.clear();
    EXPECT_EQ(PairStepAll(&pair, collect, &d, sizeof d, reinterpret_cast<uintptr_t>(&seen)), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "a", "ab", "c"}));
    seen.clear();
    EXPECT_EQ(PairScanAll(&pair, collect, &d, sizeof d, reinterpret_cast<uintptr_t>(&seen)), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab", "b", "c"}));

    std::strcpy(key, "c");
    ASSERT_EQ(PairGetEqual(&pair, key, &d, sizeof d), 1);
    ASSERT_EQ(PairDelete(&pair), 1);
    EXPECT_EQ(PairRecordCount(&pair), 3u);
    EXPECT_STREQ(PairLastOpName(), "unknown");  // the stat
    EXPECT_EQ(PairLastStatus(), 0);
    EXPECT_EQ(CloseFilePair(&pair), 1);

    // The pair's delete removes the ".B" file only.
    EXPECT_EQ(PairDeleteFile(kDataset, 9), 1);
    EXPECT_FALSE(std::filesystem::exists(Host("PAIR__09.B")));
    EXPECT_TRUE(std::filesystem::exists(Host("PAIR__09.BH")));
}

}  // namespace
