// The dataset file layer over the record-manager call.
#include "dataset/filelayer.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "dataset/btrv.h"
#include "dataset/naming.h"
#include "netlib/ini.h"
#include "netlib/net.h"
#include "platform/dos/dos.h"
#include "platform/dos/remove.h"

int16_t DatasetOpenMode = 0;

namespace {

constexpr int16_t kOpen = 0, kClose = 1, kInsert = 2, kUpdate = 3, kDelete = 4, kGetEqual = 5,
                  kGetNext = 6, kGetGreaterEqual = 9, kGetLessThan = 10, kGetFirst = 12,
                  kCreate = 14, kStat = 15, kGetPosition = 22, kGetDirect = 23, kStepNext = 24,
                  kStepFirst = 33;
constexpr int16_t kNoWaitLock = 200;
constexpr int16_t kEndOfFile = 9, kRecordLocked = 84, kFileLocked = 85;
// Largest key the record manager returns; key buffers of the layer hold it and a NUL.
constexpr size_t kKeyBufferSize = 256;
constexpr size_t kMaxKeyLength = 255;
constexpr size_t kPositionBlockSize = 128;
constexpr int16_t kModeSize = 32;

void KuvIniMode(char* out, int16_t size) {
    ReadIniString("btrieve", "mode", "", out, size, "kuv.ini");
}

BtrvFunction g_call = nullptr;
ModeSourceFunction g_modeSource = nullptr;
int16_t g_lastOperation = 0;
int16_t g_lastStatus = 0;

int16_t Call(int16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength,
             void* keyBuffer, int8_t keyNumber) {
    BtrvFunction fn = g_call ? g_call : &BTRV;
    return fn(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyNumber);
}

int32_t SecondsSince(std::time_t start, std::time_t now) { return static_cast<int32_t>(now - start); }

// Shared walk of the full scans; get is the unlocked or the locked call.
using GetFunction = int16_t (*)(int16_t, void*, void*, uint16_t*, void*, int8_t);

int16_t Walk(GetFunction get, int16_t first, int16_t next, void* positionBlock,
             RecordCallback callback, void* buffer, uint16_t length, int8_t keyNumber,
             uintptr_t user) {
    char key[kKeyBufferSize] = {};
    uint16_t len = length;
    int16_t status = get(first, positionBlock, buffer, &len, key, keyNumber);
    if (status == kEndOfFile) return 1;
    if (status != 0) return 0;
    for (;;) {
        int16_t result = callback(buffer, user);
        if (result == 0) return 0;
        if (result < 0) {
            uint16_t none = 0;
            BTRVCall(kDelete, positionBlock, nullptr, &none, key, keyNumber);
        }
        len = length;
        status = get(next, positionBlock, buffer, &len, key, keyNumber);
        if (status == kEndOfFile) return 1;
        if (status != 0) return 0;
    }
}

// Shared walk of the range scans on key 0.
int16_t WalkRange(GetFunction get, void* positionBlock, RecordCallback callback, const void* prefix,
                  uint16_t prefixLength, void* buffer, uint16_t length, uintptr_t user) {
    if (prefixLength > kMaxKeyLength || (prefixLength > 0 && !prefix)) return 0;
    char key[kKeyBufferSize] = {};
    if (prefixLength) std::memcpy(key, prefix, prefixLength);
    uint16_t len = length;
    int16_t status = get(kGetGreaterEqual, positionBlock, buffer, &len, key, 0);
    if (status == kEndOfFile) return 1;
    if (status != 0) return 0;
    if (prefixLength && std::memcmp(key, prefix, prefixLength) != 0) return 1;
    for (;;) {
        if (callback(buffer, user) == 0) return 0;
        if (prefixLength) std::memcpy(key, prefix, prefixLength);
        len = length;
        status = get(kGetNext, positionBlock, buffer, &len, key, 0);
        if (status == kEndOfFile) return 1;
        if (status != 0) return 0;
        if (prefixLength && std::memcmp(key, prefix, prefixLength) != 0) return 1;
    }
}

// Name of a file of the dataset into out (kDatasetFileNameSize bytes); 0 when it cannot be built.
int16_t FileName(const char* datasetPath, int16_t fileNumber, const char* extension, char* out) {
    if (!datasetPath || !extension) return 0;
    return MakeDatasetFileName(datasetPath, out, extension, fileNumber) == 1 ? 1 : 0;
}

int16_t OpenChecked(void* positionBlock, const char* datasetPath, int16_t fileNumber,
                    const char* extension, int16_t accessMode, int16_t openMode) {
    char name[kDatasetFileNameSize] = {};
    if (!FileName(datasetPath, fileNumber, extension, name)) return 0;
    if (NetCheckAccess(name, accessMode) != 1) return 0;
    return BTRVOpenRetry(positionBlock, name, openMode) == 0 ? 1 : 0;
}

}  // namespace

void SetDatasetCall(BtrvFunction call) { g_call = call; }
void SetDatasetModeSource(ModeSourceFunction source) { g_modeSource = source; }

void ResetDatasetLayer() {
    DatasetOpenMode = 0;
    g_lastOperation = 0;
    g_lastStatus = 0;
}

void BTRVReadMode() {
    if (DatasetOpenMode != 0) return;
    char mode[kModeSize] = {};
    (g_modeSource ? g_modeSource : &KuvIniMode)(mode, kModeSize);
    mode[kModeSize - 1] = '\0';
    DatasetOpenMode = ::strcasecmp(mode, "server") == 0 ? -1 : 1;
}

int16_t BTRVOpenRetry(void* positionBlock, const char* filePath, int16_t openMode) {
    // The record manager may write back into the key buffer: give it a copy of the path.
    char key[kKeyBufferSize] = {};
    if (filePath) std::strncpy(key, filePath, kKeyBufferSize - 1);
    std::time_t start = dos::Now();
    std::time_t now = dos::Now();
    uint16_t none = 0;
    int16_t status = Call(kOpen, positionBlock, nullptr, &none, key, static_cast<int8_t>(openMode));
    while (status == kFileLocked && SecondsSince(start, now) < LockWaitSeconds) {
        none = 0;
        status = Call(kOpen, positionBlock, nullptr, &none, key, static_cast<int8_t>(openMode));
        now = dos::Now();
    }
    g_lastOperation = kOpen;
    g_lastStatus = status;
    return status;
}

int16_t BTRVCall(int16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength,
                 void* keyBuffer, int8_t keyNumber) {
    int16_t status = Call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyNumber);
    g_lastOperation = operation;
    g_lastStatus = status;
    return status;
}

int16_t BTRVLockWait(int16_t operation, void* positionBlock, void* dataBuffer,
                     uint16_t* dataLength, void* keyBuffer, int8_t keyNumber) {
    // Every attempt passes the caller's buffer size, whatever a refused one handed back.
    uint16_t size = dataLength ? *dataLength : 0;
    std::time_t start = dos::Now();
    for (;;) {
        if (dataLength) *dataLength = size;
        int16_t status = Call(static_cast<int16_t>(operation + kNoWaitLock), positionBlock,
                              dataBuffer, dataLength, keyBuffer, keyNumber);
        std::time_t now = dos::Now();
        if ((status == kRecordLocked || status == kFileLocked) &&
            SecondsSince(start, now) < LockWaitSeconds)
            continue;
        return status;
    }
}

int16_t OpenDatasetFileExt(void* positionBlock, const char* datasetPath, int16_t fileNumber,
                           const char* extension) {
    BTRVReadMode();
    return OpenChecked(positionBlock, datasetPath, fileNumber, extension, 6, DatasetOpenMode);
}

int16_t OpenDatasetFile(void* positionBlock, const char* datasetPath, int16_t fileNumber) {
    return OpenDatasetFileExt(positionBlock, datasetPath, fileNumber, "B");
}

int16_t OpenDatasetFileAlt(void* positionBlock, const char* datasetPath, int16_t fileNumber) {
    return OpenDatasetFile(positionBlock, datasetPath, fileNumber);
}

int16_t OpenDatasetFileReadOnly(void* positionBlock, const char* datasetPath, int16_t fileNumber,
                                const char* extension) {
    BTRVReadMode();
    return OpenChecked(positionBlock, datasetPath, fileNumber, extension, 4, -2);
}

int16_t CreateDatasetFileExt(const void* fileSpec, uint16_t specLength, const char* datasetPath,
                             int16_t fileNumber, const char* extension) {
    char name[kDatasetFileNameSize] = {};
    if (!FileName(datasetPath, fileNumber, extension, name)) return 0;
    if (!fileSpec && specLength) return 0;
    dos::RemoveFile(name);
    // The call gets copies: the caller's specification may be read-only.
    std::vector<uint8_t> spec(static_cast<const uint8_t*>(fileSpec),
                              static_cast<const uint8_t*>(fileSpec) + specLength);
    char key[kKeyBufferSize] = {};
    std::memcpy(key, name, sizeof name);
    uint8_t block[kPositionBlockSize] = {};
    uint16_t len = specLength;
    return BTRVCall(kCreate, block, spec.data(), &len, key, 0) == 0 ? 1 : 0;
}

int16_t CreateDatasetFile(const void* fileSpec, uint16_t specLength, const char* datasetPath,
                          int16_t fileNumber) {
    return CreateDatasetFileExt(fileSpec, specLength, datasetPath, fileNumber, "B");
}

int16_t CloseDatasetFile(void* positionBlock) {
    uint16_t none = 0;
    return BTRVCall(kClose, positionBlock, nullptr, &none, nullptr, 0) == 0 ? 1 : 0;
}

int16_t DeleteDatasetFile(const char* datasetPath, int16_t fileNumber) {
    char name[kDatasetFileNameSize] = {};
    if (FileName(datasetPath, fileNumber, "B", name)) dos::RemoveFile(name);
    return 1;
}

int16_t BTRVInsert(void* positionBlock, void* record, uint16_t length) {
    char key[kKeyBufferSize] = {};
    uint16_t len = length;
    return BTRVCall(kInsert, positionBlock, record, &len, key, 0) == 0 ? 1 : 0;
}

int16_t BTRVUpdate(void* positionBlock, void* record, uint16_t length) {
    uint16_t len = length;
    return BTRVCall(kUpdate, positionBlock, record, &len, record, 0) == 0 ? 1 : 0;
}

int16_t BTRVDelete(void* positionBlock) {
    char key[kKeyBufferSize] = {};
    uint16_t none = 0;
    return BTRVCall(kDelete, positionBlock, nullptr, &none, key, 0) == 0 ? 1 : 0;
}

int16_t BTRVGetEqual(void* positionBlock, void* key, void* buffer, uint16_t length) {
    uint16_t len = length;
    return BTRVCall(kGetEqual, positionBlock, buffer, &len, key, 0) == 0 ? 1 : 0;
}

int16_t BTRVGetLessThan(void* positionBlock, void* key, int8_t keyNumber, void* buffer,
                        uint16_t length) {
    uint16_t len = length;
    return BTRVCall(kGetLessThan, positionBlock, buffer, &len, key, keyNumber) == 0 ? 1 : 0;
}

int16_t BTRVGetDirect(void* positionBlock, uint32_t position, void* buffer, uint16_t length) {
    if (!buffer || length < sizeof position) return 0;
    uint8_t* p = static_cast<uint8_t*>(buffer);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(position >> (8 * i));
    char key[kKeyBufferSize] = {};
    uint16_t len = length;
    return BTRVCall(kGetDirect, positionBlock, buffer, &len, key, 0) == 0 ? 1 : 0;
}

uint32_t BTRVGetPosition(void* positionBlock) {
    uint8_t data[4] = {};
    char key[kKeyBufferSize] = {};
    uint16_t len = sizeof data;
    BTRVCall(kGetPosition, positionBlock, data, &len, key, 0);
    return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
           uint32_t(data[3]) << 24;
}

uint32_t BTRVRecordCount(void* positionBlock) {
    uint8_t data[1024] = {};
    char key[kKeyBufferSize] = {};
    uint16_t len = sizeof data;
    if (BTRVCall(kStat, positionBlock, data, &len, key, 0) != 0) return 0;
    return uint32_t(data[6]) | uint32_t(data[7]) << 8 | uint32_t(data[8]) << 16 |
           uint32_t(data[9]) << 24;
}

int16_t BTRVScan(void* positionBlock, RecordCallback callback, void* buffer, uint16_t length,
                 int8_t keyNumber, uintptr_t user) {
    return Walk(&BTRVCall, kGetFirst, kGetNext, positionBlock, callback, buffer, length, keyNumber,
                user);
}

int16_t BTRVScanLocked(void* positionBlock, RecordCallback callback, void* buffer,
                       uint16_t length, int8_t keyNumber, uintptr_t user) {
    return Walk(&BTRVLockWait, kGetFirst, kGetNext, positionBlock, callback, buffer, length,
                keyNumber, user);
}

int16_t BTRVScanAll(void* positionBlock, RecordCallback callback, void* buffer, uint16_t length,
                    uintptr_t user) {
    return BTRVScan(positionBlock, callback, buffer, length, 0, user);
}

int16_t BTRVScanAllLocked(void* positionBlock, RecordCallback callback, void* buffer,
                          uint16_t length, uintptr_t user) {
    return BTRVScanLocked(positionBlock, callback, buffer, length, 0, user);
}

int16_t BTRVStepAll(void* positionBlock, RecordCallback callback, void* buffer, uint16_t length,
                    uintptr_t user) {
    return Walk(&BTRVCall, kStepFirst, kStepNext, positionBlock, callback, buffer, length, 0, user);
}

int16_t BTRVScanRange(void* positionBlock, RecordCallback callback, const void* prefix,
                      uint16_t prefixLength, void* buffer, uint16_t length, uintptr_t user) {
    return WalkRange(&BTRVCall, positionBlock, callback, prefix, prefixLength, buffer, length, user);
}

int16_t BTRVScanRangeLocked(void* positionBlock, RecordCallback callback, const void* prefix,
                            uint16_t prefixLength, void* buffer, uint16_t length, uintptr_t user) {
    return WalkRange(&BTRVLockWait, positionBlock, callback, prefix, prefixLength, buffer, length,
                     user);
}

const char* BtrieveOpNames(int16_t operation) {
    switch (operation) {
        case 0: return "open";
        case 1: return "close";
        case 2: return "insert";
        case 3: return "update";
        case 4: return "delete";
        case 5: return "getequal";
        case 6: return "getnext";
        case 9: return "getgreaterequal";
        case 12: return "getfirst";
        case 14: return "create";
        case 22: return "getposition";
        case 23: return "getdirect";
        case 25: return "stop";
        case 36: return "getnextextended";
        default: return "unknown";
    }
}

int16_t BTRVLastStatus() { return g_lastStatus; }

const char* BTRVLastOpName() { return BtrieveOpNames(g_lastOperation); }

void ReportBtrieveError(const char* text) {
    std::fprintf(stderr, "%d error during %s on %s\n", g_lastStatus, BTRVLastOpName(),
                 text ? text : "");
}
