// The check of a project code against the list of valid codes (file 9).
#include <cstring>

#include "agents/meter/meter.h"
#include "dataset/dataset.h"
#include "platform/recmgr/protocol.h"

int16_t CheckProjectCode(const char* code, const char* dataset, uint16_t flags) {
    if (!(flags & kProjectCodeListed)) return 1;
    char name[kDatasetFileNameSize];
    if (!MakeDatasetFileName(dataset, name, "B", kProjectCodeFile)) return 0;
    // A plain open: no lock wait, no access test.
    uint8_t pos[recmgr::kPositionBlockSize] = {};
    uint8_t key[recmgr::kMaxKeyLength + 1] = {};
    CopyString(reinterpret_cast<char*>(key), name, sizeof key);
    uint16_t len = 0;
    if (AccessCall(kDatasetAccess, recmgr::kOpOpen, pos, nullptr, &len, key, kOpenNormal) != 0) return 0;
    ProjectCodeRecord record;
    std::memset(&record, 0, sizeof record);
    std::memset(key, 0, sizeof key);
    CopyString(reinterpret_cast<char*>(key), code, sizeof record.code);
    len = sizeof record;
    int16_t status = AccessCall(kDatasetAccess, recmgr::kOpGetEqual, pos, &record, &len, key, 1);
    len = 0;
    AccessCall(kDatasetAccess, recmgr::kOpClose, pos, nullptr, &len, key, 0);
    return status == 0;
}
