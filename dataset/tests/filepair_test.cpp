// Chunked values and the chunk file's create specification, over a scripted call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dataset/filepair.h"

namespace {

struct Inserted {
    int16_t op;
    void* block;
    ChunkRecord chunk;
};
std::vector<Inserted> g_calls;
int g_failAt = -1;  // index of the call that answers 5 (duplicate key)

int16_t Recording(int16_t op, void* pos, void* data, uint16_t* len, void*, int8_t) {
    Inserted in{op, pos, {}};
    if (op == 2 && data && *len == sizeof(ChunkRecord)) std::memcpy(&in.chunk, data, sizeof in.chunk);
    g_calls.push_back(in);
    return int(g_calls.size()) - 1 == g_failAt ? 5 : 0;
}

class ChunkedValue : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDatasetLayer();
        SetDatasetCall(&Recording);
        g_calls.clear();
        g_failAt = -1;
        std::memset(&pair, 0, sizeof pair);
        pair.flags = FilePairCloseMain | FilePairChunks;
    }
    void TearDown() override {
        SetDatasetCall(nullptr);
        ResetDatasetLayer();
    }
    FilePair pair;
};

TEST(ChunkFileSpec, Bytes) {
    uint8_t want[48] = {};
    auto put16 = [&](int at, uint16_t v) {
        want[at] = uint8_t(v);
        want[at + 1] = uint8_t(v >> 8);
    };
    put16(0, 2186);    // record length
    put16(2, 4096);    // page size
    put16(4, 1);       // one key
    put16(10, 8);      // data compression
    put16(16, 1);      // key position, counted from 1
    put16(18, 134);    // key length
    put16(20, 0x102);  // extended type, modifiable
    // extended key type 0 (string) at 26; everything else 0
    EXPECT_EQ(std::memcmp(ChunkFileSpec, want, sizeof want), 0);
}

TEST_F(ChunkedValue, CreateInsertsOneChunkPerStartedWindowPlusOne) {
    struct {
        uint32_t length;
        size_t chunks;
    } cases[] = {{0, 1}, {1, 1}, {2047, 1}, {2048, 2}, {4095, 2}, {4096, 3}};
    for (const auto& c : cases) {
        g_calls.clear();
        auto h = CreateBlob(&pair, 77, "value", c.length);
        ASSERT_NE(h, nullptr) << c.length;
        ASSERT_EQ(g_calls.size(), c.chunks) << c.length;
        for (size_t i = 0; i < g_calls.size(); ++i) {
            const Inserted& in = g_calls[i];
            EXPECT_EQ(in.op, 2);
            EXPECT_EQ(in.block, pair.chunks);
            EXPECT_EQ(+in.chunk.valueId, 77u);
            EXPECT_STREQ(in.chunk.name, "value");
            EXPECT_EQ(+in.chunk.chunkIndex, i);
            EXPECT_EQ(+in.chunk.totalLength, c.length);
            EXPECT_EQ(std::count(in.chunk.data, in.chunk.data + ChunkDataSize, 0), long(ChunkDataSize));
        }
        EXPECT_EQ(+h->valueId, 77u);
        EXPECT_STREQ(h->name, "value");
        EXPECT_EQ(+h->length, c.length);
        EXPECT_EQ(+h->position, 0);
        EXPECT_EQ(+h->dirty, 0);
        EXPECT_EQ(+h->currentChunk, 0);
    }
}

TEST_F(ChunkedValue, CreateWithoutChunkFileWritesNothing) {
    pair.flags = FilePairCloseMain;
    EXPECT_EQ(CreateBlob(&pair, 1, "v", 10), nullptr);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(ChunkedValue, CreateStopsAtTheFirstFailedInsert) {
    g_failAt = 1;
    EXPECT_EQ(CreateBlob(&pair, 1, "v", 5000), nullptr);
    EXPECT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(PairLastStatus(), 5);
    EXPECT_STREQ(PairLastOpName(), "insert");
}

TEST_F(ChunkedValue, LongNamesAreCutAndLengthsKeepTheirLow16Bits) {
    std::string name(300, 'n');
    auto h = CreateBlob(&pair, 1, name.c_str(), 70000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::strlen(h->name), 127u);
    EXPECT_EQ(std::strlen(g_calls[0].chunk.name), 127u);
    EXPECT_EQ(+g_calls[0].chunk.totalLength, 70000u);
    EXPECT_EQ(+h->length, 70000 - 65536);
    EXPECT_EQ(BlobLength(&pair, h.get()), 70000 - 65536);
    FilePair plain{};
    EXPECT_EQ(BlobLength(&plain, h.get()), 0);
}

TEST_F(ChunkedValue, Seek) {
    auto h = CreateBlob(&pair, 1, "v", 100);
    ASSERT_NE(h, nullptr);
    struct {
        int32_t offset;
        int16_t origin;
        int32_t result;
        uint16_t position;  // afterwards
    } steps[] = {
        {50, 0, 50, 50},   {10, 1, 60, 60},   {-10, 2, 90, 90},  {0, 1, 90, 90},
        {0, 2, 100, 90},   // at the length: answered, not moved
        {200, 0, 200, 90}, {10, 1, 100, 90},  {-90, 1, 0, 0},    {99, 0, 99, 99},
        {-1, 0, -1, 99},   // before the start
        {5, 3, -1, 99},    // no such origin
    };
    for (const auto& s : steps) {
        EXPECT_EQ(SeekBlob(&pair, h.get(), s.offset, s.origin), s.result) << s.offset << "/" << s.origin;
        EXPECT_EQ(+h->position, s.position) << s.offset << "/" << s.origin;
    }
    FilePair plain{};
    EXPECT_EQ(SeekBlob(&plain, h.get(), 1, 0), -1);
}

TEST_F(ChunkedValue, WriteAndReadTransferOnceInsideTheWindow) {
    auto h = CreateBlob(&pair, 1, "v", 100);
    ASSERT_NE(h, nullptr);
    const char text[] = "0123456789";
    ASSERT_EQ(SeekBlob(&pair, h.get(), 90, 0), 90);
    EXPECT_EQ(WriteBlob(&pair, h.get(), text, 10), 0);  // 90 + 10 reaches the length
    EXPECT_EQ(+h->position, 90);
    EXPECT_EQ(+h->dirty, 0);
    EXPECT_EQ(+h->window[90], 0);
    EXPECT_EQ(WriteBlob(&pair, h.get(), text, 9), 0);
    EXPECT_EQ(+h->position, 99);
    EXPECT_EQ(+h->dirty, 1);
    EXPECT_EQ(std::memcmp(h->window + 90, text, 9), 0);

    // A single write moves the position by its count once.
    ASSERT_EQ(SeekBlob(&pair, h.get(), 0, 0), 0);
    EXPECT_EQ(WriteBlob(&pair, h.get(), text, 4), 0);
    EXPECT_EQ(+h->position, 4);
    EXPECT_EQ(+h->window[4], 0);
    ASSERT_EQ(SeekBlob(&pair, h.get(), 0, 0), 0);
    char back[16] = {};
    EXPECT_EQ(ReadBlob(&pair, h.get(), back, 4), 0);
    EXPECT_STREQ(back, "0123");
    EXPECT_EQ(+h->position, 4);

    // Reading is refused exactly as writing is.
    ASSERT_EQ(SeekBlob(&pair, h.get(), 90, 0), 90);
    std::memset(back, 'x', sizeof back);
    EXPECT_EQ(ReadBlob(&pair, h.get(), back, 10), 0);
    EXPECT_EQ(back[0], 'x');
    EXPECT_EQ(+h->position, 90);
    EXPECT_EQ(ReadBlob(&pair, h.get(), back, 9), 0);
    EXPECT_EQ(std::memcmp(back, text, 9), 0);
    EXPECT_EQ(+h->position, 99);
    // Only the chunk inserts reached the record manager.
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(ChunkedValue, TransfersNeverLeaveTheWindow) {
    auto h = CreateBlob(&pair, 1, "v", 60000);
    ASSERT_NE(h, nullptr);
    std::vector<char> big(4096, 'b');
    ASSERT_EQ(SeekBlob(&pair, h.get(), 2040, 0), 2040);
    EXPECT_EQ(WriteBlob(&pair, h.get(), big.data(), 9), 0);  // would end at 2049
    EXPECT_EQ(+h->position, 2040);
    EXPECT_EQ(WriteBlob(&pair, h.get(), big.data(), 8), 0);  // ends at the window's end
    EXPECT_EQ(+h->position, 2048);
    ASSERT_EQ(SeekBlob(&pair, h.get(), 0, 0), 0);
    EXPECT_EQ(ReadBlob(&pair, h.get(), big.data(), 4096), 0);
    EXPECT_EQ(+h->position, 0);
    EXPECT_EQ(WriteBlob(&pair, h.get(), big.data(), 65535), 0);
    EXPECT_EQ(+h->position, 0);
}

TEST_F(ChunkedValue, WithoutChunkFileNothingMoves) {
    auto h = CreateBlob(&pair, 1, "v", 100);
    ASSERT_NE(h, nullptr);
    FilePair plain{};
    char buf[4] = "abc";
    EXPECT_EQ(WriteBlob(&plain, h.get(), buf, 3), 0);
    EXPECT_EQ(ReadBlob(&plain, h.get(), buf, 3), 0);
    EXPECT_EQ(+h->position, 0);
    EXPECT_EQ(+h->dirty, 0);
}

TEST_F(ChunkedValue, ChunkStepAndReservedEntries) {
    auto h = CreateBlob(&pair, 1, "v", 100);
    EXPECT_EQ(SyncBlobChunk(&pair, h.get()), 1);
    EXPECT_EQ(BlobReserved1(), 0);
    EXPECT_EQ(BlobReserved2(), 0);
    EXPECT_EQ(BlobReserved3(&pair), 0);
    EXPECT_EQ(g_calls.size(), 1u);
}

}  // namespace
