// The monitor's boxes, and the metering core's front end of the monitor
// build: its errors and texts in boxes, the project code through PROJID, the
// signature notice, and starts of programs that already run counted once.
#include <cstdio>
#include <cstring>
#include <string>

#include "agents/meter/meter.h"
#include "agents/meter/notice.h"
#include "agents/monitor/internal.h"
#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"

namespace talvorwn {

namespace {

constexpr size_t kTextSize = 512;

std::string Load(UINT id) {
    char text[kTextSize] = {};
    LoadString(Instance(), id, text, int(sizeof text));
    return text;
}

int Box(const std::string& text, const std::string& caption, UINT style) {
    return MessageBox(0, text.c_str(), caption.c_str(), style | MB_SYSTEMMODAL);
}

void LockBox(const char* line) {
    std::string text = line ? line : "";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    Box(text, "Btrieve Debug Message", MB_ICONEXCLAMATION);
}

void RecordManagerError(int16_t status, const char* operation, UINT subject) {
    char text[kTextSize];
    std::snprintf(text, sizeof text, Load(kRecordManagerFailure).c_str(), int(status), operation,
                  Load(subject).c_str());
    Box(text, Load(kRecordManagerCaption), MB_ICONEXCLAMATION);
}

void AuditOpenFailed(const char*) { RecordManagerError(-1, "open", kSubjectOpening); }
void AuditInsertFailed(int16_t status, const char*) { RecordManagerError(status, "insert", kSubjectMetering); }
void BadDataset(const char* dataset) { ShowString(kBadDataset, dataset); }

void BadTag(const char* tag, int16_t status) {
    if (status == recmgr::kRecordLocked || status == recmgr::kFileLocked) ShowString(kProgramLocked);
    else ShowString(kBadTag, tag);
}

void LoginFailed(int16_t status, const char* operation) {
    if (std::strcmp(operation, "getdirect") == 0) ShowString(kUnableUserRecord);
    else RecordManagerError(status, operation, std::strcmp(operation, "open") == 0 ? kSubjectOpening : kSubjectMetering);
}

std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

int16_t ClosedProgram(const ApplicationRecord& program, const char* dataset) {
    ApplicationDetailRecord detail;
    std::memset(&detail, 0, sizeof detail);
    uint8_t pos[128] = {};
    if (program.messageFlag && OpenDatasetFileReadOnly(pos, dataset, kApplicationDetailFile, "B")) {
        uint8_t key[256] = {};
        std::memcpy(key, &program.applicationId, 4);
        uint16_t len = sizeof detail;
        if (BTRVCall(recmgr::kOpGetEqual, pos, &detail, &len, key, 0) != 0) std::memset(&detail, 0, sizeof detail);
        CloseDatasetFile(pos);
        const std::string text = Field(detail.closedText, sizeof detail.closedText);
        if (!text.empty()) Box(text, Load(kClosedCaption), MB_ICONINFORMATION);
    }
    WriteAuditRecord(program.applicationId, dataset, "", kAuditClosed, 0);
    return 0;
}

int16_t LaunchMessage(const ApplicationRecord&, const ApplicationDetailRecord& detail, const char*) {
    const std::string text = Field(detail.launchMessage, sizeof detail.launchMessage);
    if (!text.empty()) Box(text, Load(kCaption), MB_ICONINFORMATION);
    return 1;
}

void SignatureMismatch(const ApplicationRecord& program, const char* dataset) {
    const std::string tag = Field(program.tag, sizeof program.tag);
    WriteAuditRecord(program.applicationId, dataset, "", kAuditSignature, 0);
    PostMeterEvent(dataset, kNoticeSignature, tag.c_str(), gLastStarted);
    ShowString(kVirusCancelled, tag.c_str());
}

int16_t ProjectCode(const ApplicationRecord& program, const ApplicationDetailRecord& detail, char* code,
                    int16_t size, const char* dataset) {
    char templ[sizeof detail.projectTemplate + 1];
    CopyString(templ, detail.projectTemplate, sizeof templ);
    char entered[32] = {};
    if (!EnterMonitorProjectCode(templ, program.projectCodeFlags, entered, dataset)) {
        ShowString(kRefused);
        return 0;
    }
    CopyString(code, entered, int16_t(size < 32 ? size : 32));
    return 1;
}

int16_t AlreadyCounted(uint32_t applicationId) { return JoinRunning(applicationId) ? 1 : 0; }

}  // namespace

const MeterFrontEnd kMonitorFrontEnd = [] {
    MeterFrontEnd f;
    f.lockFailure = &LockBox;
    f.auditOpenFailed = &AuditOpenFailed;
    f.auditInsertFailed = &AuditInsertFailed;
    f.badDataset = &BadDataset;
    f.badTag = &BadTag;
    f.loginFailed = &LoginFailed;
    f.closedProgram = &ClosedProgram;
    f.launchMessage = &LaunchMessage;
    f.signatureMismatch = &SignatureMismatch;
    f.projectCode = &ProjectCode;
    f.alreadyCounted = &AlreadyCounted;
    f.resetAllAlone = true;
    return f;
}();

int ShowString(UINT id, const char* text, UINT captionId, UINT style) {
    std::string format = Load(id);
    const size_t at = format.find("%s");
    if (at != std::string::npos) format.replace(at, 2, text ? text : "");
    return Box(format, Load(captionId), style ? style : MB_ICONEXCLAMATION);
}

}  // namespace talvorwn
