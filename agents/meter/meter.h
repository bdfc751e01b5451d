#pragma once
// The metering core: find the user's record, check and count a start, write
// the in-use record, give a copy back, log a copy out, reset in-use records,
// write audit records, and compare program files with their signatures.
//
// One text serves every build of the metering agents; what the builds show,
// and the start checks that only a build with dialogs can complete, come
// through the MeterFrontEnd table. Every file is opened by the operation that
// needs it and closed before it returns.
#include <cstdint>

#include "agents/meter/records.h"
#include "dataset/dataset.h"

// ---- State of one command ----------------------------------------------------------
struct MeterState {
    uint32_t userNumber = 0;     // 0 until found; 0xFFFFFFFF while a reset has not found it
    uint32_t userPosition = 0;   // record position of the user's UserRecord
    uint32_t applicationId = 0;  // set by MeterCheckAvailable
    int16_t changed = 0;         // set by CompareScanTemplate
    int16_t purge = 0;           // no audit record at logout
};
extern MeterState gMeter;

// User number of audit records written by a user who has no UserRecord.
constexpr uint32_t kUnknownUser = 0xFFFFFFFF;

// ResetLogins selections.
constexpr uint16_t kResetSameUser = 0x0001;
constexpr uint16_t kResetSameStation = 0x0002;
constexpr uint16_t kResetAll = 0x0008;

// ---- What differs between the builds -----------------------------------------------
using MeterCall = BtrvFunction;

struct MeterFrontEnd {
    // The record-manager call of the core's own calls; nullptr: the file layer's.
    MeterCall call = nullptr;
    // A record-lock failure, given its first line ("Record Lock Failure in Logout.\n").
    void (*lockFailure)(const char* line) = nullptr;
    // The audit file did not open / refused the insert.
    void (*auditOpenFailed)(const char* dataset) = nullptr;
    void (*auditInsertFailed)(int16_t status, const char* dataset) = nullptr;
    // The program file 13 did not open; the program record could not be read.
    void (*badDataset)(const char* dataset) = nullptr;
    void (*badTag)(const char* tag, int16_t status) = nullptr;
    // The user's record could not be re-read (operation "getdirect", also when
    // its file did not open) or the in-use record not written ("open", "insert");
    // status -1 for a file that did not open.
    void (*loginFailed)(int16_t status, const char* operation) = nullptr;
    // The in-use file did not open for a reset.
    void (*resetOpenFailed)(const char* dataset) = nullptr;

    // Start checks of MeterCheckAvailable. Each returns 1 to go on with the
    // start, 0 to refuse it (the core gives back a copy it counted).
    // A closed program (the copy is not counted).
    int16_t (*closedProgram)(const ApplicationRecord& program, const char* dataset) = nullptr;
    // A counted start of a program with the message flag.
    int16_t (*launchMessage)(const ApplicationRecord& program, const ApplicationDetailRecord& detail,
                             const char* dataset) = nullptr;
    // A program file no longer matches its signature (the copy is already given back).
    void (*signatureMismatch)(const ApplicationRecord& program, const char* dataset) = nullptr;
    // The project code of a start with project-code flag bit 0 or 1; code has
    // room for size bytes.
    int16_t (*projectCode)(const ApplicationRecord& program, const ApplicationDetailRecord& detail,
                           char* code, int16_t size, const char* dataset) = nullptr;

    // The monitor's build: a program it already counted as running (the
    // second start of it is not counted again).
    int16_t (*alreadyCounted)(uint32_t applicationId) = nullptr;

    // A start whose program has the message flag is refused before it is
    // counted (the build cannot show the message).
    bool refuseMessageStarts = false;
    // A reset of the user's own records ends at once when the user has no UserRecord.
    bool resetNeedsUser = false;
    // kResetAll counts only when neither other selection is given.
    bool resetAllAlone = false;
};

// The front end of the command-line build: lock failures printed with a key
// wait, the audit messages on the error output, every dialog refused.
extern const MeterFrontEnd kCommandLineFrontEnd;
// nullptr restores kCommandLineFrontEnd.
void SetMeterFrontEnd(const MeterFrontEnd* frontEnd);

// The lock-failure report of the DOS builds: the line, "Press any key to
// continue.\n", and a key wait.
void ReportLockFailureAndWait(const char* line);

// ---- Operations ----------------------------------------------------------------------
// Copies at most width - 1 characters and always terminates dest.
void CopyString(char* dest, const char* source, int16_t width);
// The file layer's open wait (AccessOpenRetry) through the front end's call,
// with the clock read after each locked open; a final 84 or 85 is reported as
// a lock failure. Returns the status.
int16_t BTRVOpenWait(void* positionBlock, const char* fileName, int16_t openMode);

// Finds (or adds) the UserRecord of this user id on this server and keeps its
// user number and position. 1 found or added, 0 not (then no login or logout
// can be completed).
int16_t FindUserRecord(const char* dataset);
// Checks a start of the program with this tag and counts one copy. 1 the start
// may go on (code holds its project code, at most 31 characters); 0 it may not.
int16_t MeterCheckAvailable(const char* tag, const char* dataset, char* code /* 64 */);
// The monitor's build: the program named by its application id (key 0); a
// program the front end already counts as running is allowed at once.
int16_t MeterCheckAvailableById(uint32_t applicationId, const char* dataset, char* code /* 64 */);
// Writes the in-use record of a counted start. 1 written.
int16_t WriteLogin(uint32_t applicationId, const char* dataset, const char* code, int32_t type);
// Writes an audit record; startTime 0: start now, end 0; else start startTime, end now.
int16_t WriteAuditRecord(uint32_t applicationId, const char* dataset, const char* code, int32_t type,
                         int32_t startTime);
// Gives one copy of the program back. 1 given back.
int16_t DecrementInUseCount(const char* dataset, uint32_t applicationId);
// Logs this station's copy of the program out. 1 logged out.
int16_t Logout(const char* tag, const char* dataset);
// The monitor's build: the program named by its application id.
int16_t LogoutById(uint32_t applicationId, const char* dataset);
// Removes the current in-use record of an open in-use file (read on key 1) and
// gives its copy back. 1 removed. *restart is set when the walk has to go on
// from the first record.
int16_t ResetLogin(void* positionBlock, const LoginRecord& login, const char* dataset, bool* restart);
// Removes the selected in-use records (kReset*), each with an audit record. 1
// done, 0 the in-use file could not be opened.
int16_t ResetLogins(uint16_t selection, const char* dataset);

// The preset project code: template with %NAME% references expanded, at most
// 31 characters, into code (size bytes).
void ExpandProjectCode(const char* templ, char* code, int16_t size);

// ---- Project codes and current users ---------------------------------------------
// 1 when the code may be used: always without flag bit 2 (kProjectCodeListed),
// else only when file 9 holds it (a file 9 that does not open holds nothing).
int16_t CheckProjectCode(const char* code, const char* dataset, uint16_t flags);
// One in-use record with its user and program records.
struct CurrentUser {
    LoginRecord login;
    UserRecord user;
    ApplicationRecord program;
};
// 1 to go on with the next record, 0 to stop.
using CurrentUserCallback = int16_t (*)(const CurrentUser& entry, void* context);
// Calls back for each in-use record of the program with this tag. 1 when the
// walk reached the end of the in-use file; 0 when it stopped (a file that did
// not open, a record whose user or program could not be read, the callback).
int16_t ListCurrentUsers(const char* dataset, const char* tag, CurrentUserCallback callback, void* context);
// ---- Signatures (signature.cpp) ------------------------------------------------------
// Scan callback over the program's ScanTemplateRecord records: 1 go on, 0 a
// file differs (gMeter.changed is set).
int16_t CompareScanTemplate(void* record, uintptr_t user);
// Signature checksum of a file (0-255), kChecksumNoFile when it cannot be opened.
uint16_t FileChecksum(const char* path);
