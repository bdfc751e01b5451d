// The dataset file layer: the one path to the record manager, and the layer's
// files, records, scans and messages over it.
#include "dataset/filelayer.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "dataset/btrv.h"
#include "dataset/naming.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"

int16_t DatasetOpenMode = 0;

namespace {

using namespace recmgr;

// Largest key the record manager returns; key buffers of the layer hold it and a NUL.
constexpr size_t kKeyBufferSize = kMaxKeyLength + 1;
constexpr int16_t kModeSize = 32;

void KuvIniMode(char* out, int16_t size) {
    ReadIniString("btrieve", "mode", "", out, size, "kuv.ini");
}

BtrvFunction g_call = nullptr;
ModeSourceFunction g_modeSource = nullptr;
int16_t g_lastOperation = 0;
int16_t g_lastStatus = 0;

// The layer's own calls.
int16_t Call(int16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength,
             void* keyBuffer, int8_t keyNumber) {
    return AccessCall(kDatasetAccess, operation, positionBlock, dataBuffer, dataLength, keyBuffer,
                      keyNumber);
}

void Record(int16_t operation, int16_t status) {
    g_lastOperation = operation;
    g_lastStatus = status;
}

bool Locked(int16_t status) { return status == kRecordLocked || status == kFileLocked; }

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
            BTRVCall(kOpDelete, positionBlock, nullptr, &none, key, keyNumber);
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
    int16_t status = get(kOpGetGreaterOrEqual, positionBlock, buffer, &len, key, 0);
    if (status == kEndOfFile) return 1;
    if (status != 0) return 0;
    if (prefixLength && std::memcmp(key, prefix, prefixLength) != 0) return 1;
    for (;;) {
        if (callback(buffer, user) == 0) return 0;
        if (prefixLength) std::memcpy(key, prefix, prefixLength);
        len = length;
        status = get(kOpGetNext, positionBlock, buffer, &len, key, 0);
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

int16_t AccessCall(const RecordAccess& access, int16_t operation, void* positionBlock,
                   void* dataBuffer, uint16_t* dataLength, void* keyBuffer, int8_t keyNumber) {
    BtrvFunction fn = access.call ? access.call : g_call ? g_call : &BTRV;
    return fn(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyNumber);
}

int16_t AccessOpenRetry(const RecordAccess& access, void* positionBlock, const char* filePath,
                        int16_t openMode) {
    // The record manager may write back into the key buffer: give it a copy of the path.
    char key[kKeyBufferSize] = {};
    CopyText(key, sizeof key, filePath);
    const bool withStart = access.openClock == OpenWaitClock::kWithStartAndAfterRetries;
    const std::time_t start = dos::Now();
    std::time_t now = withStart ? dos::Now() : start;
    uint16_t none = 0;
    int16_t status =
        AccessCall(access, kOpOpen, positionBlock, nullptr, &none, key, static_cast<int8_t>(openMode));
    while (status == kFileLocked) {
        if (!withStart) now = dos::Now();
        if (SecondsSince(start, now) >= LockWaitSeconds) break;
        none = 0;
        status = AccessCall(access, kOpOpen, positionBlock, nullptr, &none, key,
                            static_cast<int8_t>(openMode));
        if (withStart) now = dos::Now();
    }
    return status;
}

int16_t AccessLockWait(const RecordAccess& access, int16_t operation, void* positionBlock,
                       void* dataBuffer, uint16_t* dataLength, void* keyBuffer, int8_t keyNumber) {
    // Every attempt passes the caller's buffer size, whatever a refused one handed back,
    // and a get-direct the caller's position.
    uint16_t size = dataLength ? *dataLength : 0;
    uint8_t position[4] = {};
    const bool direct = operation == kOpGetDirect && dataBuffer && size >= sizeof position;
    if (direct) std::memcpy(position, dataBuffer, sizeof position);
    std::time_t start = dos::Now();
    for (;;) {
        if (dataLength) *dataLength = size;
        if (direct) std::memcpy(dataBuffer, position, sizeof position);
        int16_t status = AccessCall(access, static_cast<int16_t>(operation + kLockNoWaitBias),
                                    positionBlock, dataBuffer, dataLength, keyBuffer, keyNumber);
        std::time_t now = dos::Now();
        if (Locked(status) && SecondsSince(start, now) < LockWaitSeconds) continue;
        return status;
    }
}

int16_t AccessCreate(const RecordAccess& access, const void* fileSpec, uint16_t specLength,
                     const char* filePath) {
    // The call gets copies: the caller's specification may be read-only.
    if (!fileSpec) specLength = 0;
    std::vector<uint8_t> spec(static_cast<const uint8_t*>(fileSpec),
                              static_cast<const uint8_t*>(fileSpec) + specLength);
    char key[kKeyBufferSize] = {};
    CopyText(key, sizeof key, filePath);
    uint8_t block[kPositionBlockSize] = {};
    uint16_t len = specLength;
    return AccessCall(access, kOpCreate, block, spec.data(), &len, key, 0);
}

int16_t BTRVOpenRetry(void* positionBlock, const char* filePath, int16_t openMode) {
    int16_t status = AccessOpenRetry(kDatasetAccess, positionBlock, filePath, openMode);
    Record(kOpOpen, status);
    return status;
}

int16_t BTRVCall(int16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength,
                 void* keyBuffer, int8_t keyNumber) {
    int16_t status = Call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyNumber);
    Record(operation, status);
    return status;
}

int16_t BTRVLockWait(int16_t operation, void* positionBlock, void* dataBuffer,
                     uint16_t* dataLength, void* keyBuffer, int8_t keyNumber) {
    return AccessLockWait(kDatasetAccess, operation, positionBlock, dataBuffer, dataLength,
                          keyBuffer, keyNumber);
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
    int16_t status = AccessCreate(kDatasetAccess, fileSpec, specLength, name);
    Record(kOpCreate, status);
    return status == 0 ? 1 : 0;
}

int16_t CreateDatasetFile(const void* fileSpec, uint16_t specLength, const char* datasetPath,
                          int16_t fileNumber) {
    return CreateDatasetFileExt(fileSpec, specLength, datasetPath, fileNumber, "B");
}

int16_t CloseDatasetFile(void* positionBlock) {
    uint16_t none = 0;
    return BTRVCall(kOpClose, positionBlock, nullptr, &none, nullptr, 0) == 0 ? 1 : 0;
}

int16_t DeleteDatasetFile(const char* datasetPath, int16_t fileNumber) {
    char name[kDatasetFileNameSize] = {};
    if (FileName(datasetPath, fileNumber, "B", name)) dos::RemoveFile(name);
    return 1;
}

int16_t BTRVInsert(void* positionBlock, void* record, uint16_t length) {
    char key[kKeyBufferSize] = {};
    uint16_t len = length;
    return BTRVCall(kOpInsert, positionBlock, record, &len, key, 0) == 0 ? 1 : 0;
}

int16_t BTRVUpdate(void* positionBlock, void* record, uint16_t length) {
    uint16_t len = length;
    return BTRVCall(kOpUpdate, positionBlock, record, &len, record, 0) == 0 ? 1 : 0;
}

int16_t BTRVDelete(void* positionBlock) {
    char key[kKeyBufferSize] = {};
    uint16_t none = 0;
    return BTRVCall(kOpDelete, positionBlock, nullptr, &none, key, 0) == 0 ? 1 : 0;
}

int16_t BTRVGetEqual(void* positionBlock, void* key, void* buffer, uint16_t length) {
    uint16_t len = length;
    return BTRVCall(kOpGetEqual, positionBlock, buffer, &len, key, 0) == 0 ? 1 : 0;
}

int16_t BTRVGetLessThan(void* positionBlock, void* key, int8_t keyNumber, void* buffer,
                        uint16_t length) {
    uint16_t len = length;
    return BTRVCall(kOpGetLess, positionBlock, buffer, &len, key, keyNumber) == 0 ? 1 : 0;
}

int16_t BTRVGetDirect(void* positionBlock, uint32_t position, void* buffer, uint16_t length) {
    if (!buffer || length < sizeof position) return 0;
    uint8_t* p = static_cast<uint8_t*>(buffer);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(position >> (8 * i));
    char key[kKeyBufferSize] = {};
    uint16_t len = length;
    return BTRVCall(kOpGetDirect, positionBlock, buffer, &len, key, 0) == 0 ? 1 : 0;
}

uint32_t BTRVGetPosition(void* positionBlock) {
    uint8_t data[4] = {};
    char key[kKeyBufferSize] = {};
    uint16_t len = sizeof data;
    BTRVCall(kOpGetPosition, positionBlock, data, &len, key, 0);
    return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
           uint32_t(data[3]) << 24;
}

uint32_t BTRVRecordCount(void* positionBlock) {
    uint8_t data[1024] = {};
    char key[kKeyBufferSize] = {};
    uint16_t len = sizeof data;
    if (BTRVCall(kOpStat, positionBlock, data, &len, key, 0) != 0) return 0;
    return uint32_t(data[6]) | uint32_t(data[7]) << 8 | uint32_t(data[8]) << 16 |
           uint32_t(data[9]) << 24;
}

int16_t BTRVScan(void* positionBlock, RecordCallback callback, void* buffer, uint16_t length,
                 int8_t keyNumber, uintptr_t user) {
    return Walk(&BTRVCall, kOpGetFirst, kOpGetNext, positionBlock, callback, buffer, length, keyNumber,
                user);
}

int16_t BTRVScanLocked(void* positionBlock, RecordCallback callback, void* buffer,
                       uint16_t length, int8_t keyNumber, uintptr_t user) {
    return Walk(&BTRVLockWait, kOpGetFirst, kOpGetNext, positionBlock, callback, buffer, length,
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
    return Walk(&BTRVCall, kOpStepFirst, kOpStepNext, positionBlock, callback, buffer, length, 0, user);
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
        case kOpOpen: return "open";
        case kOpClose: return "close";
        case kOpInsert: return "insert";
        case kOpUpdate: return "update";
        case kOpDelete: return "delete";
        case kOpGetEqual: return "getequal";
        case kOpGetNext: return "getnext";
        case kOpGetGreaterOrEqual: return "getgreaterequal";
        case kOpGetFirst: return "getfirst";
        case kOpCreate: return "create";
        case kOpGetPosition: return "getposition";
        case kOpGetDirect: return "getdirect";
        case kOpStop: return "stop";
        case kOpGetNextExtended: return "getnextextended";
        default: return "unknown";
    }
}

int16_t BTRVLastStatus() { return g_lastStatus; }

const char* BTRVLastOpName() { return BtrieveOpNames(g_lastOperation); }

void ReportBtrieveError(const char* text) {
    std::fprintf(stderr, "%d error during %s on %s\n", g_lastStatus, BTRVLastOpName(),
                 text ? text : "");
}
