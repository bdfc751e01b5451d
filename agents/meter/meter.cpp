// The metering core: the user's record, the start check and count, the in-use
// and audit records, copies given back, logouts and resets. The signature check
// of program files is in signature.cpp.
#include "agents/meter/meter.h"

#include <cstdio>
#include <cstring>

#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"

MeterState gMeter;

namespace {

using namespace recmgr;

constexpr int16_t kOpGetPreviousKeyOnly = kOpGetPrevious + kKeyOnlyBias;

using PositionBlock = uint8_t[kPositionBlockSize];
using KeyBuffer = uint8_t[kMaxKeyLength + 1];

const MeterFrontEnd* gFrontEnd = &kCommandLineFrontEnd;

// The core's path to the record manager: the front end's call, and an open
// wait that reads the clock after each locked open.
RecordAccess Access() { return RecordAccess{gFrontEnd->call, OpenWaitClock::kAfterEachLockedOpen}; }

int16_t Call(int16_t op, void* pos, void* data, uint16_t* len, void* key, int8_t keyNumber) {
    return AccessCall(Access(), op, pos, data, len, key, keyNumber);
}

bool Locked(int16_t status) { return status == kRecordLocked || status == kFileLocked; }

void LockFailure(const char* operation) {
    char line[96];
    std::snprintf(line, sizeof line, "Record Lock Failure in %s.\n", operation);
    if (gFrontEnd->lockFailure) gFrontEnd->lockFailure(line);
}

// A read with the no-wait lock under the lock wait. A get-direct names its
// record by the position, which goes into the first 4 bytes of data.
int16_t LockedRead(int16_t op, void* pos, void* data, uint16_t size, void* key, int8_t keyNumber,
                   const uint32_t* position = nullptr) {
    if (position) std::memcpy(data, position, sizeof *position);
    uint16_t len = size;
    return AccessLockWait(Access(), op, pos, data, &len, key, keyNumber);
}

int16_t Plain(int16_t op, void* pos, void* data, uint16_t size, void* key, int8_t keyNumber) {
    uint16_t len = size;
    return Call(op, pos, data, &len, key, keyNumber);
}

void Close(void* pos) {
    uint16_t len = 0;
    KeyBuffer key = {};
    Call(kOpClose, pos, nullptr, &len, key, 0);
}

// Opens a numbered file of the dataset through BTRVOpenWait. 1 open.
int16_t OpenFile(void* pos, const char* dataset, int16_t number, int16_t mode) {
    char name[kDatasetFileNameSize];
    if (!MakeDatasetFileName(dataset, name, "B", number)) return 0;
    return BTRVOpenWait(pos, name, mode) == 0;
}

// A plain open without the lock wait. 1 open.
int16_t OpenFileNoWait(void* pos, const char* dataset, int16_t number, int16_t mode) {
    char name[kDatasetFileNameSize];
    if (!MakeDatasetFileName(dataset, name, "B", number)) return 0;
    KeyBuffer key = {};
    CopyString(reinterpret_cast<char*>(key), name, sizeof key);
    uint16_t len = 0;
    return Call(kOpOpen, pos, nullptr, &len, key, int8_t(mode)) == 0;
}

// Identity of this workstation, each cut to its record field.
void UserId(char* out) { CopyString(out, NetGetUserId(), 128); }
void ServerName(char* out) { CopyString(out, NetGetServerName(), 32); }
void StationName(char* out) { CopyString(out, NetGetStationName(), 32); }
void UserGroups(char* out) { CopyString(out, NetGetUserGroups(), 128); }

void GiveBack(ApplicationRecord& program) {
    int in = program.inUse - 1;
    program.inUse = int16_t(in < 0 ? 0 : in);
    program.freeCopies = int16_t(program.freeCopies + 1);
}

// A program record named by its tag (key 1) or, in the monitor's build, by
// its application id (key 0).
struct ProgramKey {
    const char* tag = nullptr;
    uint32_t id = 0;
    bool byId = false;

    int8_t Number() const { return byId ? 0 : 1; }
    void Fill(KeyBuffer& key) const {
        std::memset(key, 0, sizeof key);
        if (byId) std::memcpy(key, &id, sizeof id);
        else CopyString(reinterpret_cast<char*>(key), tag, 32);
    }
};

ProgramKey ByTag(const char* tag) { return ProgramKey{tag, 0, false}; }
ProgramKey ById(uint32_t id) { return ProgramKey{nullptr, id, true}; }

// Reads the program record by its key with the no-wait lock. The failure is
// reported as the build does; returns the status.
int16_t ReadProgram(void* pos, const ProgramKey& which, ApplicationRecord& program, const char* operation) {
    KeyBuffer key;
    which.Fill(key);
    std::memset(&program, 0, sizeof program);
    int16_t status = LockedRead(kOpGetEqual, pos, &program, sizeof program, key, which.Number());
    if (Locked(status)) LockFailure(operation);
    return status;
}

// ---- Front end of the command-line build -----------------------------------------------

void CommandLineAuditOpenFailed(const char*) { std::fputs("Invalid Dataset\n", stderr); }

void CommandLineAuditInsertFailed(int16_t status, const char* dataset) {
    std::fprintf(stderr, "%d error during %s on %s\n", status, "insert", dataset);
}

// Only a preset code (bit 0 without bit 1) is given here; the command-line
// build does not look it up in the project-code file.
int16_t CommandLineProjectCode(const ApplicationRecord& program, const ApplicationDetailRecord& detail,
                               char* code, int16_t size, const char*) {
    if (program.projectCodeFlags & kProjectCodeEnter) return 0;
    char templ[sizeof detail.projectTemplate + 1];
    CopyString(templ, detail.projectTemplate, sizeof detail.projectTemplate);
    ExpandProjectCode(templ, code, size);
    return 1;
}

}  // namespace

const MeterFrontEnd kCommandLineFrontEnd = [] {
    MeterFrontEnd f;
    f.lockFailure = &ReportLockFailureAndWait;
    f.auditOpenFailed = &CommandLineAuditOpenFailed;
    f.auditInsertFailed = &CommandLineAuditInsertFailed;
    f.projectCode = &CommandLineProjectCode;
    f.refuseMessageStarts = true;
    return f;
}();

void SetMeterFrontEnd(const MeterFrontEnd* frontEnd) {
    gFrontEnd = frontEnd ? frontEnd : &kCommandLineFrontEnd;
}

void ReportLockFailureAndWait(const char* line) {
    std::fputs(line, stdout);
    std::fputs("Press any key to continue.\n", stdout);
    std::fflush(stdout);
    dos::WaitKey();
}

void CopyString(char* dest, const char* source, int16_t width) {
    if (dest && width > 0) CopyText(dest, size_t(width), source);
}

int16_t BTRVOpenWait(void* positionBlock, const char* fileName, int16_t openMode) {
    int16_t status = AccessOpenRetry(Access(), positionBlock, fileName, openMode);
    if (Locked(status) && gFrontEnd->lockFailure) {
        char line[128];
        std::snprintf(line, sizeof line, "Record Lock Failure in BTRVOpenWait \n%s.\n", fileName);
        gFrontEnd->lockFailure(line);
    }
    return status;
}

void ExpandProjectCode(const char* templ, char* code, int16_t size) {
    char expanded[254];
    CopyString(expanded, templ, sizeof expanded);
    ExpandEnvVars(expanded, sizeof expanded);
    CopyString(code, expanded, int16_t(size < 32 ? size : 32));
}

namespace {

// Reads the first record of the user id on this server (key 1); false when there is none.
bool FirstUserRecord(void* pos, const char* userId, const char* server, UserRecord& user) {
    KeyBuffer key = {};
    std::memcpy(key, userId, sizeof user.userId);
    std::memset(&user, 0, sizeof user);
    int16_t status = Plain(kOpGetEqual, pos, &user, sizeof user, key, 1);
    // The records of this user id follow each other on key 1; the one of this
    // server is the user's (a record past them is another user's).
    while (status == 0 && std::strncmp(user.userId, userId, sizeof user.userId) == 0) {
        if (std::strncmp(user.server, server, sizeof user.server) == 0) return true;
        status = Plain(kOpGetNext, pos, &user, sizeof user, key, 1);
    }
    return false;
}

}  // namespace

int16_t FindUserRecord(const char* dataset) {
    char server[32] = {}, userId[128] = {};
    ServerName(server);
    UserId(userId);
    gMeter.userNumber = 0;

    PositionBlock pos = {};
    if (!OpenFile(pos, dataset, kUserFile, kOpenNormal)) return 0;

    UserRecord user;
    uint32_t position = 0;
    KeyBuffer positionKey = {};
    if (!FirstUserRecord(pos, userId, server, user)) {
        std::memset(&user, 0, sizeof user);
        CopyString(user.server, server, sizeof user.server);
        CopyString(user.userId, userId, sizeof user.userId);
        KeyBuffer insertKey = {};
        if (Plain(kOpInsert, pos, &user, sizeof user, insertKey, 1) != 0 ||
            Plain(kOpGetPosition, pos, &position, sizeof position, positionKey, 1) != 0) {
            Close(pos);
            return 0;
        }
        // Another program may have added the same user at the same moment: equal keys
        // keep their order, so the first record is the user's, and a later one is taken back.
        UserRecord first;
        uint32_t firstPosition = 0;
        if (FirstUserRecord(pos, userId, server, first) && first.userNumber != user.userNumber &&
            Plain(kOpGetPosition, pos, &firstPosition, sizeof firstPosition, positionKey, 1) == 0) {
            UserRecord mine;
            KeyBuffer directKey = {};
            std::memcpy(&mine, &position, sizeof position);
            if (Plain(kOpGetDirect, pos, &mine, sizeof mine, directKey, 1) == 0) {
                uint16_t len = 0;
                Call(kOpDelete, pos, nullptr, &len, directKey, 1);
            }
            user = first;
            position = firstPosition;
        }
    } else if (Plain(kOpGetPosition, pos, &position, sizeof position, positionKey, 1) != 0) {
        Close(pos);
        return 0;
    }
    Close(pos);
    gMeter.userPosition = position;
    gMeter.userNumber = user.userNumber;
    return 1;
}

namespace {

int16_t CheckAvailable(const ProgramKey& which, const char* dataset, char* code) {
    PositionBlock pos = {};
    if (!OpenFile(pos, dataset, kApplicationFile, kOpenNormal)) {
        if (gFrontEnd->badDataset) gFrontEnd->badDataset(dataset);
        return 0;
    }
    ApplicationRecord program;
    int16_t status = ReadProgram(pos, which, program, "MeterCheckAvailable");
    if (status != 0) {
        Close(pos);
        if (gFrontEnd->badTag) gFrontEnd->badTag(which.byId ? "" : which.tag, status);
        return 0;
    }
    gMeter.applicationId = program.applicationId;

    if (program.status == kApplicationClosed) {
        Close(pos);
        if (gFrontEnd->closedProgram) gFrontEnd->closedProgram(program, dataset);
        return 0;
    }
    if (program.messageFlag && gFrontEnd->refuseMessageStarts) {
        Close(pos);
        return 0;
    }

    // Count the copy; a start whose count was not stored is refused.
    program.inUse = int16_t(program.inUse + 1);
    program.freeCopies = int16_t(program.freeCopies - 1);
    KeyBuffer key;
    which.Fill(key);
    status = Plain(kOpUpdate, pos, &program, sizeof program, key, which.Number());
    Close(pos);
    if (status != 0) return 0;

    gMeter.changed = 0;
    if (program.checkFiles) {
        PositionBlock scanPos = {};
        if (OpenFile(scanPos, dataset, kScanTemplateFile, kOpenReadOnly)) {
            ScanTemplateRecord scan;
            uint32_t id = program.applicationId;
            BTRVScanRange(scanPos, &CompareScanTemplate, &id, sizeof id, &scan, sizeof scan, 0);
            Close(scanPos);
        }
    }
    if (gMeter.changed) {
        DecrementInUseCount(dataset, program.applicationId);
        if (gFrontEnd->signatureMismatch) gFrontEnd->signatureMismatch(program, dataset);
        return 0;
    }

    bool wantsCode = program.projectCodeFlags & (kProjectCodePreset | kProjectCodeEnter);
    if (!program.messageFlag && !wantsCode) return 1;

    PositionBlock detailPos = {};
    if (!OpenFile(detailPos, dataset, kApplicationDetailFile, kOpenReadOnly)) return 1;
    ApplicationDetailRecord detail;
    std::memset(&detail, 0, sizeof detail);
    KeyBuffer detailKey = {};
    std::memcpy(detailKey, &program.applicationId, sizeof program.applicationId);
    if (Plain(kOpGetEqual, detailPos, &detail, sizeof detail, detailKey, 0) != 0)
        std::memset(&detail, 0, sizeof detail);
    Close(detailPos);

    if (program.messageFlag && gFrontEnd->launchMessage &&
        !gFrontEnd->launchMessage(program, detail, dataset)) {
        DecrementInUseCount(dataset, program.applicationId);
        return 0;
    }
    if (!wantsCode) return 1;
    if (!gFrontEnd->projectCode || !gFrontEnd->projectCode(program, detail, code, 64, dataset)) {
        if (code) code[0] = '\0';
        DecrementInUseCount(dataset, program.applicationId);
        return 0;
    }
    return 1;
}

}  // namespace

int16_t MeterCheckAvailable(const char* tag, const char* dataset, char* code) {
    return CheckAvailable(ByTag(tag), dataset, code);
}

int16_t MeterCheckAvailableById(uint32_t applicationId, const char* dataset, char* code) {
    if (gFrontEnd->alreadyCounted && gFrontEnd->alreadyCounted(applicationId)) return 1;
    return CheckAvailable(ById(applicationId), dataset, code);
}

int16_t WriteLogin(uint32_t applicationId, const char* dataset, const char* code, int32_t type) {
    LoginRecord login;
    std::memset(&login, 0, sizeof login);

    PositionBlock userPos = {};
    if (!OpenFile(userPos, dataset, kUserFile, kOpenNormal)) {  // the user's record cannot be re-read
        if (gFrontEnd->loginFailed) gFrontEnd->loginFailed(-1, "getdirect");
        return 0;
    }
    UserRecord user;
    std::memset(&user, 0, sizeof user);
    KeyBuffer key = {};
    int16_t status = LockedRead(kOpGetDirect, userPos, &user, sizeof user, key, 1, &gMeter.userPosition);
    if (status == 0) {
        UserGroups(user.groups);
        status = Plain(kOpUpdate, userPos, &user, sizeof user, key, 1);
    }
    Close(userPos);
    if (Locked(status)) LockFailure("WriteLogin");
    if (status != 0) {
        if (gFrontEnd->loginFailed) gFrontEnd->loginFailed(status, "getdirect");
        return 0;
    }

    login.userNumber = user.userNumber;
    login.type = type;
    login.applicationId = applicationId;
    StationName(login.station);
    CopyString(login.projectCode, code, sizeof login.projectCode);
    login.startTime = int32_t(dos::Now());
    login.endTime = kLoginOpenEnd;

    PositionBlock loginPos = {};
    if (!OpenFile(loginPos, dataset, kLoginFile, kOpenNormal)) {
        if (gFrontEnd->loginFailed) gFrontEnd->loginFailed(-1, "open");
        return 0;
    }
    KeyBuffer insertKey = {};
    status = Plain(kOpInsert, loginPos, &login, sizeof login, insertKey, 0);
    Close(loginPos);
    if (status != 0) {
        if (gFrontEnd->loginFailed) gFrontEnd->loginFailed(status, "insert");
        return 0;
    }
    return 1;
}

int16_t WriteAuditRecord(uint32_t applicationId, const char* dataset, const char* code, int32_t type,
                         int32_t startTime) {
    AuditRecord audit;
    std::memset(&audit, 0, sizeof audit);
    audit.userNumber = gMeter.userNumber;
    audit.type = type;
    audit.applicationId = applicationId;
    StationName(audit.station);
    CopyString(audit.projectCode, code, sizeof audit.projectCode);
    int32_t now = int32_t(dos::Now());
    audit.startTime = startTime ? startTime : now;
    audit.endTime = startTime ? now : 0;

    PositionBlock pos = {};
    if (!OpenFile(pos, dataset, kAuditFile, kOpenNormal)) {
        if (gFrontEnd->auditOpenFailed) gFrontEnd->auditOpenFailed(dataset);
        return 0;
    }
    KeyBuffer key = {};
    int16_t status = Plain(kOpInsert, pos, &audit, sizeof audit, key, 0);
    if (status != 0 && gFrontEnd->auditInsertFailed) gFrontEnd->auditInsertFailed(status, dataset);
    Close(pos);
    return status == 0;
}

int16_t DecrementInUseCount(const char* dataset, uint32_t applicationId) {
    PositionBlock pos = {};
    if (!OpenFile(pos, dataset, kApplicationFile, kOpenNormal)) return 0;
    ApplicationRecord program;
    std::memset(&program, 0, sizeof program);
    KeyBuffer key = {};
    std::memcpy(key, &applicationId, sizeof applicationId);
    int16_t status = LockedRead(kOpGetEqual, pos, &program, sizeof program, key, 0);
    if (Locked(status)) LockFailure("DecrementInUseCount");
    if (status == 0) {
        GiveBack(program);
        status = Plain(kOpUpdate, pos, &program, sizeof program, key, 0);
    }
    Close(pos);
    return status == 0;
}

namespace {

int16_t LogoutProgram(const ProgramKey& which, const char* dataset) {
    if (!FindUserRecord(dataset)) return 0;

    PositionBlock programPos = {};
    if (!OpenFile(programPos, dataset, kApplicationFile, kOpenNormal)) {
        if (gFrontEnd->badDataset) gFrontEnd->badDataset(dataset);
        return 0;
    }
    PositionBlock loginPos = {};
    if (!OpenFile(loginPos, dataset, kLoginFile, kOpenNormal)) {
        Close(programPos);
        return 0;
    }
    ApplicationRecord program;
    if (ReadProgram(programPos, which, program, "Logout") != 0) {
        Close(loginPos);
        Close(programPos);
        return 0;
    }

    // This station's in-use record among those of the same user and program.
    char station[32] = {};
    StationName(station);
    uint8_t wanted[12];
    int32_t type = kLoginTypeInUse;
    std::memcpy(wanted, &gMeter.userNumber, 4);
    std::memcpy(wanted + 4, &type, 4);
    std::memcpy(wanted + 8, &program.applicationId, 4);
    KeyBuffer key = {};
    std::memcpy(key, wanted, sizeof wanted);
    LoginRecord login;
    std::memset(&login, 0, sizeof login);
    int16_t status = Plain(kOpGetEqual, loginPos, &login, sizeof login, key, 0);
    bool found = false;
    while (status == 0 && std::memcmp(&login, wanted, sizeof wanted) == 0) {
        if (std::strncmp(login.station, station, 32) == 0) {
            found = true;
            break;
        }
        status = Plain(kOpGetNext, loginPos, &login, sizeof login, key, 0);
    }
    if (!found) {
        Close(loginPos);
        Close(programPos);
        return 0;
    }

    uint32_t position = 0;
    Plain(kOpGetPosition, loginPos, &position, sizeof position, key, 0);
    LoginRecord current;
    status = LockedRead(kOpGetDirect, loginPos, &current, sizeof current, key, 0, &position);
    if (status == 0) login = current;
    if (Locked(status)) LockFailure("Logout");

    // The copy is given back only once its in-use record is gone, so that no
    // later reset gives it back a second time.
    uint16_t none = 0;
    status = Call(kOpDelete, loginPos, nullptr, &none, key, 0);
    if (status != 0) {
        Close(loginPos);
        Close(programPos);
        return 0;
    }
    GiveBack(program);
    KeyBuffer programKey;
    which.Fill(programKey);
    Plain(kOpUpdate, programPos, &program, sizeof program, programKey, which.Number());
    Close(loginPos);
    Close(programPos);

    if (!gMeter.purge) WriteAuditRecord(program.applicationId, dataset, login.projectCode, kAuditLogout,
                                        login.startTime);
    return 1;
}

}  // namespace

int16_t Logout(const char* tag, const char* dataset) { return LogoutProgram(ByTag(tag), dataset); }

int16_t LogoutById(uint32_t applicationId, const char* dataset) { return LogoutProgram(ById(applicationId), dataset); }

int16_t ResetLogin(void* positionBlock, const LoginRecord& current, const char* dataset, bool* restart) {
    if (restart) *restart = false;
    KeyBuffer key = {};
    uint32_t position = 0;
    if (Plain(kOpGetPosition, positionBlock, &position, sizeof position, key, 1) != 0) return 0;
    LoginRecord login;
    std::memset(&login, 0, sizeof login);
    std::memcpy(&login, &position, sizeof position);
    if (Plain(int16_t(kOpGetDirect + kLockWaitBias), positionBlock, &login, sizeof login, key, 1) != 0) return 0;

    // Delete first: a copy is given back only for a record that is gone.
    uint16_t none = 0;
    if (Call(kOpDelete, positionBlock, nullptr, &none, key, 1) != 0) return 0;
    DecrementInUseCount(dataset, current.applicationId);

    // Step back so that the walk's next get-next reaches the record that
    // followed the deleted one; with none before it, the walk starts again.
    LoginRecord previous;
    if (Plain(kOpGetPreviousKeyOnly, positionBlock, &previous, sizeof previous, key, 1) != 0 && restart)
        *restart = true;
    return 1;
}

int16_t ResetLogins(uint16_t selection, const char* dataset) {
    char server[32] = {}, userId[128] = {}, station[32] = {};
    ServerName(server);
    UserId(userId);
    StationName(station);
    gMeter.userNumber = kUnknownUser;

    PositionBlock userPos = {};
    if (OpenFileNoWait(userPos, dataset, kUserFile, kOpenNormal)) {
        UserRecord user;
        std::memset(&user, 0, sizeof user);
        KeyBuffer key = {};
        std::memcpy(key, userId, sizeof userId);
        int16_t status = Plain(kOpGetEqual, userPos, &user, sizeof user, key, 1);
        while (status == 0 && std::strncmp(user.userId, userId, sizeof user.userId) == 0) {
            if (std::strncmp(user.server, server, sizeof user.server) == 0) {
                gMeter.userNumber = user.userNumber;
                break;
            }
            status = Plain(kOpGetNext, userPos, &user, sizeof user, key, 1);
        }
        Close(userPos);
    }
    bool sameUser = selection & kResetSameUser;
    bool sameStation = selection & kResetSameStation;
    bool all = (selection & kResetAll) && !(gFrontEnd->resetAllAlone && (sameUser || sameStation));
    if (gFrontEnd->resetNeedsUser && sameUser && gMeter.userNumber == kUnknownUser) return 1;

    PositionBlock pos = {};
    if (!OpenFileNoWait(pos, dataset, kLoginFile, kOpenNormal)) {
        if (gFrontEnd->resetOpenFailed) gFrontEnd->resetOpenFailed(dataset);
        return 0;
    }
    LoginRecord login;
    KeyBuffer key = {};
    std::memset(&login, 0, sizeof login);
    int16_t status = Plain(kOpGetFirst, pos, &login, sizeof login, key, 1);
    while (status == 0) {
        bool selected = (sameUser && login.userNumber == gMeter.userNumber) ||
                        (sameStation && std::strncmp(login.station, station, sizeof login.station) == 0) ||
                        (!sameUser && !sameStation) || all;
        bool restart = false;
        if (selected && ResetLogin(pos, login, dataset, &restart))
            WriteAuditRecord(login.applicationId, dataset, login.projectCode, kAuditReset, login.startTime);
        std::memset(&login, 0, sizeof login);
        status = Plain(restart ? kOpGetFirst : kOpGetNext, pos, &login, sizeof login, key, 1);
    }
    Close(pos);
    return 1;
}
