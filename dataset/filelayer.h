#pragma once
// The dataset file layer: the one path by which programs reach the record
// manager (a call hook, the open with its lock wait, the read lock wait, the
// create), opens with the access test, record operations, scans with a
// callback per record, and the record of the last call for messages.
#include <cstddef>
#include <cstdint>

// Open mode of files opened for reading and writing: -1 when [btrieve] mode is
// "server" (any case), 1 otherwise, 0 until the first open reads it.
extern int16_t DatasetOpenMode;

// A locked open or read is repeated while the whole-second clock shows less
// than this many seconds since the first attempt.
constexpr int32_t LockWaitSeconds = 5;

// The record-manager call the layer makes; the record manager of this build
// unless another is set.
using BtrvFunction = int16_t (*)(int16_t operation, void* positionBlock, void* dataBuffer,
                                 uint16_t* dataLength, void* keyBuffer, int8_t keyNumber);
// Writes the [btrieve] mode setting (NUL-terminated, at most size - 1
// characters, "" when unset) into out.
using ModeSourceFunction = void (*)(char* out, int16_t size);

// nullptr restores the default: BTRV, and [btrieve] mode of the kuv.ini found
// in the current directory or along PATH.
void SetDatasetCall(BtrvFunction call);
void SetDatasetModeSource(ModeSourceFunction source);
// Back to the state at program start: mode not read, last call "open" with 0.
void ResetDatasetLayer();

// Open modes (the key number of an open) besides DatasetOpenMode.
constexpr int16_t kOpenNormal = 0;
constexpr int16_t kOpenReadOnly = -2;

// ---- The one path to the record manager ------------------------------------------------
// Every caller (this layer, the metering core, the distribution files) reaches
// the record manager through these, with its own call and wait rule. They are
// not recorded as the last call; the layer's own functions below record theirs.

// When an open wait reads the clock it compares with its start.
enum class OpenWaitClock : uint8_t {
    // With the start, before the first open, and again after each repeated open:
    // a first open answered 85 is always tried once more.
    kWithStartAndAfterRetries,
    // After each open answered 85.
    kAfterEachLockedOpen,
};

// How one caller reaches the record manager.
struct RecordAccess {
    BtrvFunction call = nullptr;  // nullptr: the layer's call (SetDatasetCall, else BTRV)
    OpenWaitClock openClock = OpenWaitClock::kWithStartAndAfterRetries;
};

// The rule of this layer's own calls.
inline constexpr RecordAccess kDatasetAccess{};

// One call through the access's hook.
int16_t AccessCall(const RecordAccess& access, int16_t operation, void* positionBlock,
                   void* dataBuffer, uint16_t* dataLength, void* keyBuffer, int8_t keyNumber);
// Open (0) with a copy of the path as key buffer and the open mode as key
// number, repeated at once while the status is 85 (file locked) and the clock
// shows less than LockWaitSeconds since the start. Returns the last status.
int16_t AccessOpenRetry(const RecordAccess& access, void* positionBlock, const char* filePath,
                        int16_t openMode);
// The operation with the no-wait lock bias, repeated at once while the status
// is 84 or 85 and the clock, read after each attempt, shows less than
// LockWaitSeconds since the first. Every attempt passes the data length the
// caller gave and, for a get-direct, the position the caller put in the first
// 4 bytes of the data buffer. Returns the last status; *dataLength is what the
// last attempt handed back.
int16_t AccessLockWait(const RecordAccess& access, int16_t operation, void* positionBlock,
                       void* dataBuffer, uint16_t* dataLength, void* keyBuffer, int8_t keyNumber);
// Create (14) of the file at filePath from a create specification, key number
// 0, on a position block of its own; the call gets copies of the specification
// and the path. An existing file is replaced by the record manager. Returns the
// status; the new file is not left open.
int16_t AccessCreate(const RecordAccess& access, const void* fileSpec, uint16_t specLength,
                     const char* filePath);

// ---- Create specifications -------------------------------------------------------------
// The create call's data: the file specification, then one block per key
// segment. Positions count from 1; numbers are little-endian.
#pragma pack(push, 1)
struct CreateFileSpec {
    uint16_t recordLength;
    uint16_t pageSize;
    uint16_t keyCount;
    uint32_t recordCount;  // 0 at create
    uint16_t fileFlags;
    uint8_t reserved[4];
};
struct CreateKeySpec {
    uint16_t position;
    uint16_t length;
    uint16_t flags;
    uint32_t reserved;
    uint8_t extendedType;
    uint8_t reserved2[5];
};
#pragma pack(pop)
static_assert(sizeof(CreateFileSpec) == 16 && offsetof(CreateFileSpec, recordCount) == 6 &&
              offsetof(CreateFileSpec, fileFlags) == 10);
static_assert(sizeof(CreateKeySpec) == 16 && offsetof(CreateKeySpec, flags) == 4 &&
              offsetof(CreateKeySpec, extendedType) == 10);

// Key flags and extended types of a CreateKeySpec.
constexpr uint16_t kKeyDuplicates = 0x0001;
constexpr uint16_t kKeyModifiable = 0x0002;
constexpr uint16_t kKeyExtendedType = 0x0100;
constexpr uint8_t kKeyTypeString = 0;
constexpr uint8_t kKeyTypeUnsignedBinary = 14;
constexpr uint8_t kKeyTypeAutoIncrement = 15;

// The function a scan calls for each record read into the buffer. 0 stops the
// scan; a negative result, in the full scans, deletes the record just read;
// any other value goes on. user is passed through unchanged.
using RecordCallback = int16_t (*)(void* record, uintptr_t user);

// ---- The layer's record-manager calls (kDatasetAccess) -----------------------------------
// Sets DatasetOpenMode when it is still 0.
void BTRVReadMode();
// AccessOpenRetry; the final status is recorded as an open.
int16_t BTRVOpenRetry(void* positionBlock, const char* filePath, int16_t openMode);
// The call, recorded as the last call.
int16_t BTRVCall(int16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength,
                 void* keyBuffer, int8_t keyNumber);
// AccessLockWait. Not recorded.
int16_t BTRVLockWait(int16_t operation, void* positionBlock, void* dataBuffer,
                     uint16_t* dataLength, void* keyBuffer, int8_t keyNumber);

// ---- Files (1 success, 0 failure) ---------------------------------------------------
int16_t OpenDatasetFileExt(void* positionBlock, const char* datasetPath, int16_t fileNumber,
                           const char* extension);
int16_t OpenDatasetFile(void* positionBlock, const char* datasetPath, int16_t fileNumber);
int16_t OpenDatasetFileAlt(void* positionBlock, const char* datasetPath, int16_t fileNumber);
int16_t OpenDatasetFileReadOnly(void* positionBlock, const char* datasetPath, int16_t fileNumber,
                                const char* extension);
// Deletes any file of that name, then AccessCreate; the create is recorded.
int16_t CreateDatasetFileExt(const void* fileSpec, uint16_t specLength, const char* datasetPath,
                             int16_t fileNumber, const char* extension);
int16_t CreateDatasetFile(const void* fileSpec, uint16_t specLength, const char* datasetPath,
                          int16_t fileNumber);
int16_t CloseDatasetFile(void* positionBlock);
// Deletes the ".B" file from the disk; always 1.
int16_t DeleteDatasetFile(const char* datasetPath, int16_t fileNumber);

// ---- Records (1 success, 0 failure) ---------------------------------------------------
// A length is the size of the caller's buffer (for writes, of the record); the
// caller's value never changes.
int16_t BTRVInsert(void* positionBlock, void* record, uint16_t length);
int16_t BTRVUpdate(void* positionBlock, void* record, uint16_t length);
int16_t BTRVDelete(void* positionBlock);
int16_t BTRVGetEqual(void* positionBlock, void* key, void* buffer, uint16_t length);
int16_t BTRVGetLessThan(void* positionBlock, void* key, int8_t keyNumber, void* buffer,
                        uint16_t length);
// The buffer must hold at least 4 bytes: the position goes into its start.
int16_t BTRVGetDirect(void* positionBlock, uint32_t position, void* buffer, uint16_t length);
// The physical position of the current record (meaningless after a failure:
// BTRVLastStatus tells).
uint32_t BTRVGetPosition(void* positionBlock);
// The number of records of the file, 0 on failure.
uint32_t BTRVRecordCount(void* positionBlock);

// ---- Scans (1 when the walk ended at the end of the file, 0 on a failure or a stop) --
int16_t BTRVScan(void* positionBlock, RecordCallback callback, void* buffer, uint16_t length,
                 int8_t keyNumber, uintptr_t user);
int16_t BTRVScanLocked(void* positionBlock, RecordCallback callback, void* buffer,
                       uint16_t length, int8_t keyNumber, uintptr_t user);
int16_t BTRVScanAll(void* positionBlock, RecordCallback callback, void* buffer, uint16_t length,
                    uintptr_t user);
int16_t BTRVScanAllLocked(void* positionBlock, RecordCallback callback, void* buffer,
                          uint16_t length, uintptr_t user);
// In physical order, never locked.
int16_t BTRVStepAll(void* positionBlock, RecordCallback callback, void* buffer, uint16_t length,
                    uintptr_t user);
// The records whose key 0 begins with the prefix (at most 255 bytes); nothing
// is deleted.
int16_t BTRVScanRange(void* positionBlock, RecordCallback callback, const void* prefix,
                      uint16_t prefixLength, void* buffer, uint16_t length, uintptr_t user);
int16_t BTRVScanRangeLocked(void* positionBlock, RecordCallback callback, const void* prefix,
                            uint16_t prefixLength, void* buffer, uint16_t length, uintptr_t user);

// ---- Messages ----------------------------------------------------------------------
// The name of an operation code ("unknown" for codes without one).
const char* BtrieveOpNames(int16_t operation);
int16_t BTRVLastStatus();
const char* BTRVLastOpName();
// Prints "<status> error during <operation> on <text>" and a line end to the
// standard error stream.
void ReportBtrieveError(const char* text);
