// Names of the record manager's statuses.
#include "platform/recmgr/status.h"

namespace recmgr {

const char* StatusText(int16_t status) {
    switch (status) {
    case kOk: return "success";
    case kInvalidOperation: return "invalid operation";
    case kIoError: return "I/O error (damaged file)";
    case kFileNotOpen: return "file not open";
    case kKeyNotFound: return "key not found";
    case kDuplicateKey: return "duplicate key";
    case kInvalidKeyNumber: return "invalid key number";
    case kInvalidPositioning: return "no current record";
    case kEndOfFile: return "end of file";
    case kKeyNotModifiable: return "key not modifiable";
    case kInvalidFileName: return "invalid file name";
    case kFileNotFound: return "file not found";
    case kDiskFull: return "file full";
    case kNotLoaded: return "record manager not loaded";
    case kKeyBufferTooShort: return "key buffer too short";
    case kDataBufferTooShort: return "data length does not fit";
    case kBadPositionBlock: return "no position block";
    case kPageSizeError: return "invalid page size";
    case kCreateIoError: return "cannot create the file";
    case kNumberOfKeys: return "invalid number of keys";
    case kInvalidKeyPosition: return "invalid key position";
    case kInvalidRecordLength: return "invalid record length";
    case kInvalidKeyLength: return "invalid key length";
    case kNotRecordManagerFile: return "not a record-manager file";
    case kInvalidRecordAddress: return "invalid record position";
    case kAccessDenied: return "access denied";
    case kInvalidKeyType: return "invalid key type or flags";
    case kFileAlreadyExists: return "file already exists";
    case kRejectCountReached: return "reject count reached";
    case kIncorrectDescriptor: return "incorrect extended descriptor";
    case kFilterLimitReached: return "filter limit reached";
    case kDeadlock: return "deadlock";
    case kRecordLocked: return "record locked";
    case kFileLocked: return "file locked";
    case kFileTableFull: return "too many open files";
    case kInvalidOpenMode: return "invalid open mode";
    default: return "unknown status";
    }
}

}  // namespace recmgr
