#pragma once
// File pairs: a numbered record file (".B") with a companion chunk file (".BH")
// that keeps long values in 2048-byte chunks, and the chunked values' handles.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "dataset/filelayer.h"

constexpr uint16_t FilePairCloseMain = 0x0001;  // close the ".B" file when the pair is closed
constexpr uint16_t FilePairChunks = 0x0002;     // the pair has its ".BH" chunk file open

constexpr size_t ChunkDataSize = 2048;
constexpr size_t BlobNameSize = 128;

#pragma pack(push, 1)
struct FilePair {
    uint16_t flags;
    uint8_t main[128];    // position block of the ".B" file
    uint8_t chunks[128];  // position block of the ".BH" file
};

// One record of a ".BH" file; key 0 is bytes 0-133 (id, name, chunk index).
struct ChunkRecord {
    uint32_t valueId;
    char name[BlobNameSize];
    uint16_t chunkIndex;
    uint32_t totalLength;
    uint8_t data[ChunkDataSize];
};

struct BlobHandle {
    uint32_t valueId;
    char name[BlobNameSize];
    uint16_t length;        // low 16 bits of the total length
    uint16_t position;
    uint16_t dirty;
    uint16_t currentChunk;  // always 0
    uint8_t window[ChunkDataSize];
};
#pragma pack(pop)

static_assert(sizeof(FilePair) == 258);
static_assert(offsetof(FilePair, main) == 2 && offsetof(FilePair, chunks) == 130);
static_assert(sizeof(ChunkRecord) == 2186);
static_assert(offsetof(ChunkRecord, name) == 4 && offsetof(ChunkRecord, chunkIndex) == 132 &&
              offsetof(ChunkRecord, totalLength) == 134 && offsetof(ChunkRecord, data) == 138);
static_assert(sizeof(BlobHandle) == 2188);
static_assert(offsetof(BlobHandle, name) == 4 && offsetof(BlobHandle, length) == 132 &&
              offsetof(BlobHandle, position) == 134 && offsetof(BlobHandle, dirty) == 136 &&
              offsetof(BlobHandle, currentChunk) == 138 && offsetof(BlobHandle, window) == 140);

// The create specification of a ".BH" file (48 bytes).
extern const uint8_t ChunkFileSpec[48];

// ---- Pairs (1 success, 0 failure) -------------------------------------------------------
int16_t CreateFilePair(const void* fileSpec, uint16_t specLength, const char* datasetPath,
                       int16_t fileNumber);
int16_t OpenFilePair(FilePair* pair, const char* datasetPath, int16_t fileNumber, uint16_t flags);
int16_t CloseFilePair(FilePair* pair);

// The file layer's operations on the pair's ".B" file.
int16_t PairInsert(FilePair* pair, void* record, uint16_t length);
int16_t PairUpdate(FilePair* pair, void* record, uint16_t length);
int16_t PairDelete(FilePair* pair);
int16_t PairGetEqual(FilePair* pair, void* key, void* buffer, uint16_t length);
int16_t PairGetLessThan(FilePair* pair, void* key, int8_t keyNumber, void* buffer, uint16_t length);
int16_t PairGetDirect(FilePair* pair, uint32_t position, void* buffer, uint16_t length);
uint32_t PairGetPosition(FilePair* pair);
uint32_t PairRecordCount(FilePair* pair);
int16_t PairScanAll(FilePair* pair, RecordCallback callback, void* buffer, uint16_t length,
                    uintptr_t user);
int16_t PairStepAll(FilePair* pair, RecordCallback callback, void* buffer, uint16_t length,
                    uintptr_t user);
int16_t PairScanRange(FilePair* pair, RecordCallback callback, const void* prefix,
                      uint16_t prefixLength, void* buffer, uint16_t length, uintptr_t user);
int16_t PairDeleteFile(const char* datasetPath, int16_t fileNumber);
int16_t PairLastStatus();
const char* PairLastOpName();

// ---- Chunked values ----------------------------------------------------------------------
// Inserts the value's (totalLength / 2048) + 1 chunk records and returns its
// handle; none when the pair has no ".BH" file or an insert fails.
std::unique_ptr<BlobHandle> CreateBlob(FilePair* pair, uint32_t valueId, const char* name,
                                       uint32_t totalLength);
// Origin 0 from the start, 1 from the position, 2 from the length. Returns the
// target (the position moves only to a target inside the value), or -1.
int32_t SeekBlob(FilePair* pair, BlobHandle* handle, int32_t offset, int16_t origin);
// One transfer between the buffer and the window at the position, made only
// when it ends before the length and inside the window. Both return 0.
int16_t ReadBlob(FilePair* pair, BlobHandle* handle, void* buffer, uint16_t count);
int16_t WriteBlob(FilePair* pair, BlobHandle* handle, const void* buffer, uint16_t count);
// The handle's length, 0 when the pair has no ".BH" file.
uint16_t BlobLength(FilePair* pair, BlobHandle* handle);
// Loads and stores the current chunk: returns 1 and does nothing.
int16_t SyncBlobChunk(FilePair* pair, BlobHandle* handle);
int16_t BlobReserved1();
int16_t BlobReserved2();
int16_t BlobReserved3(FilePair* pair);
