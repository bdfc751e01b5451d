// File pairs and chunked values over the file layer.
#include "dataset/filepair.h"

#include <cstring>
#include <new>

#include "netlib/netlib.h"

namespace {

constexpr uint16_t kChunkRecordLength = sizeof(ChunkRecord);
constexpr uint16_t kChunkPageSize = 4096;
constexpr uint16_t kChunkFileFlags = 0x0008;  // data compression
constexpr uint16_t kChunkKeyLength = 134;     // id, name and chunk index as one string
constexpr uint16_t kChunkKeyFlags = 0x0102;   // extended type, modifiable

bool HasChunks(const FilePair* pair) { return pair && (pair->flags & FilePairChunks); }

}  // namespace

// File specification: record length, page size, key count, 4 unused bytes, file
// flags, 2 reserved, preallocation. Key segment: position (from 1), length,
// flags, 4 unused bytes, extended type (0 string), null value, 4 reserved.
const uint8_t ChunkFileSpec[48] = {
    kChunkRecordLength & 0xFF, kChunkRecordLength >> 8,
    kChunkPageSize & 0xFF,     kChunkPageSize >> 8,
    1,                         0,
    0,                         0, 0, 0,
    kChunkFileFlags & 0xFF,    kChunkFileFlags >> 8,
    0,                         0,
    0,                         0,
    1,                         0,
    kChunkKeyLength & 0xFF,    kChunkKeyLength >> 8,
    kChunkKeyFlags & 0xFF,     kChunkKeyFlags >> 8,
    0,                         0, 0, 0,
    0,
};

int16_t CreateFilePair(const void* fileSpec, uint16_t specLength, const char* datasetPath,
                       int16_t fileNumber) {
    if (!CreateDatasetFile(fileSpec, specLength, datasetPath, fileNumber)) return 0;
    return CreateDatasetFileExt(ChunkFileSpec, sizeof ChunkFileSpec, datasetPath, fileNumber, "BH");
}

int16_t OpenFilePair(FilePair* pair, const char* datasetPath, int16_t fileNumber, uint16_t flags) {
    if (!pair) return 0;
    pair->flags = flags;
    if (!OpenDatasetFileExt(pair->main, datasetPath, fileNumber, "B")) return 0;
    if (flags & FilePairChunks) {
        if (!OpenDatasetFileExt(pair->chunks, datasetPath, fileNumber, "BH")) {
            CloseDatasetFile(pair->main);
            return 0;
        }
    }
    return 1;
}

int16_t CloseFilePair(FilePair* pair) {
    if (!pair) return 0;
    int16_t ok = 1;
    if ((pair->flags & FilePairCloseMain) && !CloseDatasetFile(pair->main)) ok = 0;
    if ((pair->flags & FilePairChunks) && !CloseDatasetFile(pair->chunks)) ok = 0;
    return ok;
}

int16_t PairInsert(FilePair* pair, void* record, uint16_t length) {
    return BTRVInsert(pair->main, record, length);
}
int16_t PairUpdate(FilePair* pair, void* record, uint16_t length) {
    return BTRVUpdate(pair->main, record, length);
}
int16_t PairDelete(FilePair* pair) { return BTRVDelete(pair->main); }
int16_t PairGetEqual(FilePair* pair, void* key, void* buffer, uint16_t length) {
    return BTRVGetEqual(pair->main, key, buffer, length);
}
int16_t PairGetLessThan(FilePair* pair, void* key, int8_t keyNumber, void* buffer, uint16_t length) {
    return BTRVGetLessThan(pair->main, key, keyNumber, buffer, length);
}
int16_t PairGetDirect(FilePair* pair, uint32_t position, void* buffer, uint16_t length) {
    return BTRVGetDirect(pair->main, position, buffer, length);
}
uint32_t PairGetPosition(FilePair* pair) { return BTRVGetPosition(pair->main); }
uint32_t PairRecordCount(FilePair* pair) { return BTRVRecordCount(pair->main); }
int16_t PairScanAll(FilePair* pair, RecordCallback callback, void* buffer, uint16_t length,
                    uintptr_t user) {
    return BTRVScanAll(pair->main, callback, buffer, length, user);
}
int16_t PairStepAll(FilePair* pair, RecordCallback callback, void* buffer, uint16_t length,
                    uintptr_t user) {
    return BTRVStepAll(pair->main, callback, buffer, length, user);
}
int16_t PairScanRange(FilePair* pair, RecordCallback callback, const void* prefix,
                      uint16_t prefixLength, void* buffer, uint16_t length, uintptr_t user) {
    return BTRVScanRange(pair->main, callback, prefix, prefixLength, buffer, length, user);
}
int16_t PairDeleteFile(const char* datasetPath, int16_t fileNumber) {
    return DeleteDatasetFile(datasetPath, fileNumber);
}
int16_t PairLastStatus() { return BTRVLastStatus(); }
const char* PairLastOpName() { return BTRVLastOpName(); }

std::unique_ptr<BlobHandle> CreateBlob(FilePair* pair, uint32_t valueId, const char* name,
                                       uint32_t totalLength) {
    if (!HasChunks(pair)) return nullptr;
    ChunkRecord chunk{};
    chunk.valueId = valueId;
    CopyText(chunk.name, sizeof chunk.name, name);
    chunk.totalLength = totalLength;
    uint32_t chunks = totalLength / ChunkDataSize + 1;
    for (uint32_t i = 0; i < chunks; ++i) {
        chunk.chunkIndex = static_cast<uint16_t>(i);
        if (!BTRVInsert(pair->chunks, &chunk, sizeof chunk)) return nullptr;
    }
    std::unique_ptr<BlobHandle> handle(new (std::nothrow) BlobHandle{});
    if (!handle) return nullptr;
    handle->valueId = valueId;
    std::memcpy(handle->name, chunk.name, BlobNameSize);
    handle->length = static_cast<uint16_t>(totalLength & 0xFFFF);
    return handle;
}

int32_t SeekBlob(FilePair* pair, BlobHandle* handle, int32_t offset, int16_t origin) {
    if (!HasChunks(pair) || !handle) return -1;
    int64_t target;
    switch (origin) {
        case 0: target = offset; break;
        case 1: target = int64_t(handle->position) + offset; break;
        case 2: target = int64_t(handle->length) + offset; break;
        default: return -1;
    }
    if (target < 0) return -1;
    if (target >= handle->length) return static_cast<int32_t>(target);
    if (target == handle->position) return static_cast<int32_t>(target);
    handle->position = static_cast<uint16_t>(target);
    if (!SyncBlobChunk(pair, handle)) return -1;
    return static_cast<int32_t>(target);
}

namespace {

// The window range of a transfer at the position, or false when none is made.
bool TransferFits(const FilePair* pair, const BlobHandle* handle, uint16_t count) {
    if (!HasChunks(pair) || !handle) return false;
    uint32_t end = uint32_t(handle->position) + count;
    return end < handle->length && end <= ChunkDataSize;
}

}  // namespace

int16_t ReadBlob(FilePair* pair, BlobHandle* handle, void* buffer, uint16_t count) {
    if (!TransferFits(pair, handle, count) || (count && !buffer)) return 0;
    if (count) std::memcpy(buffer, handle->window + handle->position, count);
    handle->position = static_cast<uint16_t>(handle->position + count);
    SyncBlobChunk(pair, handle);
    return 0;
}

int16_t WriteBlob(FilePair* pair, BlobHandle* handle, const void* buffer, uint16_t count) {
    if (!TransferFits(pair, handle, count) || (count && !buffer)) return 0;
    if (count) std::memcpy(handle->window + handle->position, buffer, count);
    handle->dirty = 1;
    handle->position = static_cast<uint16_t>(handle->position + count);
    SyncBlobChunk(pair, handle);
    return 0;
}

uint16_t BlobLength(FilePair* pair, BlobHandle* handle) {
    if (!HasChunks(pair) || !handle) return 0;
    return handle->length;
}

int16_t SyncBlobChunk(FilePair* pair, BlobHandle* handle) { return 1; }

int16_t BlobReserved1() { return 0; }
int16_t BlobReserved2() { return 0; }
int16_t BlobReserved3(FilePair* pair) { return 0; }
