// The metering core's front end in the full-screen build: its errors and the
// program texts in message boxes, lock failures on the console under the
// dialogs, the project-code entry, and the notice of a changed program file.
#include <cstdio>
#include <cstring>

#include "agents/meter/notice.h"
#include "agents/meter/talvorfs.h"
#include "dataset/dataset.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"

void ShowErrorBox(const char* text) { messageBox(text, mfError | mfOKButton); }

void ShowRecordManagerError(int16_t status, const char* operation, const char* subject) {
    char text[160];
    std::snprintf(text, sizeof text, "%d error during %s on %s", status, operation, subject ? subject : "");
    ShowErrorBox(text);
}

namespace {

// The status of the core's last call, for the errors the core reports without one.
int16_t gLastStatus = 0;

int16_t RecordingCall(int16_t op, void* pos, void* data, uint16_t* len, void* key, int8_t keyNumber) {
    gLastStatus = AccessCall(kDatasetAccess, op, pos, data, len, key, keyNumber);
    return gLastStatus;
}

void ShowFormatted(const char* format, const char* value) {
    char text[200];
    std::snprintf(text, sizeof text, format, value ? value : "");
    ShowErrorBox(text);
}

// An information box; false when it could not be shown (no terminal).
bool ShowInformation(const char* text) {
    int refused = TScreen::refusals();
    messageBox(text, mfInformation | mfOKButton);
    return TScreen::refusals() == refused;
}

// The program's texts (file 16); false when the file does not open. A record
// that cannot be read leaves detail zero.
bool ReadDetail(const char* dataset, uint32_t applicationId, ApplicationDetailRecord& detail) {
    std::memset(&detail, 0, sizeof detail);
    uint8_t pos[recmgr::kPositionBlockSize] = {};
    if (!OpenDatasetFileReadOnly(pos, dataset, kApplicationDetailFile, "B")) return false;
    uint8_t key[recmgr::kMaxKeyLength + 1] = {};
    std::memcpy(key, &applicationId, sizeof applicationId);
    if (!BTRVGetEqual(pos, key, &detail, sizeof detail)) std::memset(&detail, 0, sizeof detail);
    CloseDatasetFile(pos);
    return true;
}

// A text field that may fill its whole width, as a terminated text (out has width + 1 bytes).
void FieldText(char* out, const char* field, size_t width) { CopyString(out, field, int16_t(width + 1)); }

void LockFailure(const char* line) {
    TScreen::suspend();
    ReportLockFailureAndWait(line);
    TScreen::resume();
}

void AuditOpenFailed(const char*) { ShowRecordManagerError(gLastStatus, "open", "Metering"); }

void AuditInsertFailed(int16_t status, const char*) { ShowRecordManagerError(status, "insert", "Metering"); }

void BadDataset(const char* dataset) { ShowFormatted("Bad Dataset: '%s'", dataset); }

void BadTag(const char* tag, int16_t status) {
    if (status == recmgr::kRecordLocked || status == recmgr::kFileLocked)
        ShowFormatted("Tag '%s' is busy.  Try again.", tag);
    else
        ShowFormatted("Bad Tag: '%s'", tag);
}

void LoginFailed(int16_t status, const char* operation) {
    if (std::strcmp(operation, "getdirect") == 0) ShowErrorBox("Unable to create user record.");
    else ShowRecordManagerError(status < 0 ? gLastStatus : status, operation, "");
}

void ResetOpenFailed(const char* dataset) { ShowRecordManagerError(gLastStatus, "open", dataset); }

int16_t ClosedProgram(const ApplicationRecord& program, const char* dataset) {
    ApplicationDetailRecord detail;
    if (program.messageFlag && ReadDetail(dataset, program.applicationId, detail) && detail.closedText[0]) {
        char text[sizeof detail.closedText + 1];
        FieldText(text, detail.closedText, sizeof detail.closedText);
        ShowInformation(text);
    }
    WriteAuditRecord(program.applicationId, dataset, "", kAuditClosed, 0);
    return 0;
}

// A launch message that cannot be shown refuses the start.
int16_t LaunchMessage(const ApplicationRecord&, const ApplicationDetailRecord& detail, const char*) {
    if (!detail.launchMessage[0]) return 1;
    char text[sizeof detail.launchMessage + 1];
    FieldText(text, detail.launchMessage, sizeof detail.launchMessage);
    return ShowInformation(text) ? 1 : 0;
}

void SignatureMismatch(const ApplicationRecord& program, const char* dataset) {
    char tag[sizeof program.tag + 1];
    FieldText(tag, program.tag, sizeof program.tag);
    ShowFormatted("can't run because of virus infected file: %s", tag);
    WriteAuditRecord(program.applicationId, dataset, "", kAuditSignature, 0);
    PostMeterEvent(dataset, kNoticeSignature, tag, "");
}

int16_t ProjectCode(const ApplicationRecord& program, const ApplicationDetailRecord& detail, char* code,
                    int16_t size, const char* dataset) {
    if (size < 64) return 0;  // the entry fills a 64-byte buffer
    char templ[sizeof detail.projectTemplate + 1];
    CopyString(templ, detail.projectTemplate, sizeof detail.projectTemplate);
    return EnterProjectCode(templ, program.projectCodeFlags, code, dataset);
}

}  // namespace

const MeterFrontEnd kFullScreenFrontEnd = [] {
    MeterFrontEnd f;
    f.call = &RecordingCall;
    f.lockFailure = &LockFailure;
    f.auditOpenFailed = &AuditOpenFailed;
    f.auditInsertFailed = &AuditInsertFailed;
    f.badDataset = &BadDataset;
    f.badTag = &BadTag;
    f.loginFailed = &LoginFailed;
    f.resetOpenFailed = &ResetOpenFailed;
    f.closedProgram = &ClosedProgram;
    f.launchMessage = &LaunchMessage;
    f.signatureMismatch = &SignatureMismatch;
    f.projectCode = &ProjectCode;
    f.resetNeedsUser = true;
    return f;
}();
