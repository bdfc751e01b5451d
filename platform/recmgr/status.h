#pragma once
// Every status the record manager returns. 0 is success; the call, the loader and
// the file layer treat 9, 20, 84 and 85 specially.
#include <cstdint>

namespace recmgr {

enum Status : int16_t {
    kOk = 0,
    kInvalidOperation = 1,      // unknown operation code or bias
    kIoError = 2,               // the file cannot be read or written (damaged, truncated)
    kFileNotOpen = 3,           // the position block does not name a file open in this session
    kKeyNotFound = 4,           // get equal found no record with the key
    kDuplicateKey = 5,          // a key without duplicates already holds the value
    kInvalidKeyNumber = 6,      // the key number is not a key of the file
    kInvalidPositioning = 8,    // no current record for the operation
    kEndOfFile = 9,             // nothing further in the direction asked
    kKeyNotModifiable = 10,     // an update changed a key that may not change
    kInvalidFileName = 11,      // empty, relative or overlong file name
    kFileNotFound = 12,         // no file of that name
    kDiskFull = 18,             // no room for the record (file full, or positions used up)
    kNotLoaded = 20,            // no record manager answers
    kKeyBufferTooShort = 21,    // the key given is shorter than the key
    kDataBufferTooShort = 22,   // the data length does not fit the record or the answer
    kBadPositionBlock = 23,     // no position block given where one is needed
    kPageSizeError = 24,        // create: page size not a multiple of 512 up to 4096
    kCreateIoError = 25,        // create: the file could not be written
    kNumberOfKeys = 26,         // create: too many keys, or fewer segments than the keys need
    kInvalidKeyPosition = 27,   // create: a segment outside the record
    kInvalidRecordLength = 28,  // create: record length out of range
    kInvalidKeyLength = 29,     // create: segment or key length not allowed for its type
    kNotRecordManagerFile = 30, // the file is not a record-manager file
    kInvalidRecordAddress = 43, // get direct: no record at that position
    kAccessDenied = 46,         // a write on a file opened read-only, or no file access
    kInvalidKeyType = 49,       // create: unknown extended type or flag
    kFileAlreadyExists = 59,    // create with key number -1: a file of that name exists
    kRejectCountReached = 60,   // get next extended: the filter rejected as many records as allowed
    kIncorrectDescriptor = 62,  // get next extended: the descriptor in the data buffer is malformed
    kFilterLimitReached = 64,   // get next extended: past the records the filter's key terms allow
    kDeadlock = 78,             // a waiting lock would wait for itself
    kRecordLocked = 84,         // another session holds the record's lock
    kFileLocked = 85,           // another session holds the file (exclusive open, or in use)
    kFileTableFull = 86,        // the session has too many files open
    kInvalidOpenMode = 88,      // an open mode other than 0, 1, -1, -2, -4
};

// A short English name of a status, for the administration tool's messages.
const char* StatusText(int16_t status);

}  // namespace recmgr
