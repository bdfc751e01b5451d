// The current users of a program: the walk over the in-use file joined with
// the user and program records.
#include <cstring>

#include "agents/meter/meter.h"
#include "dataset/dataset.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"

namespace {

using PositionBlock = uint8_t[recmgr::kPositionBlockSize];
using KeyBuffer = uint8_t[recmgr::kMaxKeyLength + 1];

int16_t Get(int16_t op, void* pos, void* record, uint16_t size, void* key, int8_t keyNumber) {
    uint16_t len = size;
    return BTRVCall(op, pos, record, &len, key, keyNumber);
}

}  // namespace

int16_t ListCurrentUsers(const char* dataset, const char* tag, CurrentUserCallback callback, void* context) {
    PositionBlock loginPos = {}, userPos = {}, programPos = {};
    if (!OpenDatasetFileReadOnly(loginPos, dataset, kLoginFile, "B")) return 0;
    if (!OpenDatasetFileReadOnly(userPos, dataset, kUserFile, "B")) {
        CloseDatasetFile(loginPos);
        return 0;
    }
    if (!OpenDatasetFileReadOnly(programPos, dataset, kApplicationFile, "B")) {
        CloseDatasetFile(userPos);
        CloseDatasetFile(loginPos);
        return 0;
    }
    char wanted[sizeof ApplicationRecord::tag] = {};
    CopyString(wanted, tag, sizeof wanted);

    // The program's id gives the walk's starting key; the tag decides what is listed.
    CurrentUser entry;
    std::memset(&entry, 0, sizeof entry);
    KeyBuffer key = {};
    std::memcpy(key, wanted, sizeof wanted);
    if (Get(recmgr::kOpGetEqual, programPos, &entry.program, sizeof entry.program, key, 1) != 0)
        entry.program.applicationId = 0;
    uint8_t start[12] = {};
    int32_t type = kLoginTypeInUse;
    std::memcpy(start + 4, &type, sizeof type);
    std::memcpy(start + 8, &entry.program.applicationId, 4);
    std::memset(key, 0, sizeof key);
    std::memcpy(key, start, sizeof start);

    int16_t status = Get(recmgr::kOpGetGreaterOrEqual, loginPos, &entry.login, sizeof entry.login, key, 0);
    bool stopped = false;
    while (status == 0) {
        KeyBuffer userKey = {}, programKey = {};
        std::memcpy(userKey, &entry.login.userNumber, 4);
        std::memcpy(programKey, &entry.login.applicationId, 4);
        if (Get(recmgr::kOpGetEqual, userPos, &entry.user, sizeof entry.user, userKey, 0) != 0 ||
            Get(recmgr::kOpGetEqual, programPos, &entry.program, sizeof entry.program, programKey, 0) != 0) {
            stopped = true;
            break;
        }
        if (std::strncmp(entry.program.tag, wanted, sizeof wanted) == 0 && callback && !callback(entry, context)) {
            stopped = true;
            break;
        }
        status = Get(recmgr::kOpGetNext, loginPos, &entry.login, sizeof entry.login, key, 0);
    }
    CloseDatasetFile(programPos);
    CloseDatasetFile(userPos);
    CloseDatasetFile(loginPos);
    return !stopped && status == recmgr::kEndOfFile;
}
