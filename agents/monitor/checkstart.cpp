// The start check of MM_CHECKSTART: the started file's normalised path looked
// up in the file-tag file (15), with the exemptions, the modes and the notices.
#include <cstring>
#include <string>
#include <strings.h>

#include "agents/meter/notice.h"
#include "agents/monitor/internal.h"
#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/recmgr/protocol.h"

namespace talvorwn {

char gLastStarted[128] = {};

namespace {

const char* FileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

// The system directory's GDI.EXE, and only that file, passes unchecked.
bool SystemGdi(const std::string& fullPath) {
    char windows[144] = {};
    GetWindowsDirectory(windows, sizeof windows);
    std::string gdi = windows;
    if (!gdi.empty() && gdi.back() != '\\') gdi += '\\';
    gdi += "SYSTEM\\GDI.EXE";
    return strcasecmp(fullPath.c_str(), gdi.c_str()) == 0;
}

bool MenuTemporaryFile(const char* name) {
    if (strncasecmp(name, "~QZT", 4) != 0) return false;
    const char* dot = std::strrchr(name, '.');
    return dot && (strcasecmp(dot + 1, "BAT") == 0 || strcasecmp(dot + 1, "PIF") == 0);
}

// Without a dataset (or its file-tag file): modes 1 and 2 allow, secure refuses.
LRESULT WithoutDataset() {
    if (CurrentSettings().mode != kSecure) return 1;
    ShowString(kRefused);
    return 0;
}

}  // namespace

void NormalisePath(char* path, size_t size) {
    if (!path || size == 0) return;
    const std::string whole(path, strnlen(path, size));
    if (whole.size() < 2 || whole[1] != ':') return;
    char device[3] = {whole[0], ':', '\0'};
    char mapping[258] = {};
    std::string normal;
    if (NetGetDriveMapping(device, mapping, int16_t(sizeof mapping)) == 1)
        normal = std::string(mapping) + whole.substr(1);
    else
        normal = std::string("@") + NetGetStationName() + "/" + whole;
    CopyText(path, size, normal);
}

LRESULT CheckStart(StartCheckRequest& request) {
    const Settings& s = CurrentSettings();
    if (!HasDataset()) return WithoutDataset();

    request.path[sizeof request.path - 1] = '\0';
    const std::string full = request.path;
    NormalisePath(request.path, sizeof request.path);
    CopyText(gLastStarted, sizeof gLastStarted, request.path);

    const char* name = FileName(full.c_str());
    if (SystemGdi(full)) return 1;
    if (s.ignoreTemp && MenuTemporaryFile(name)) return 1;
    if (s.ignoreLocal && request.path[0] == '@') return 1;

    uint8_t pos[recmgr::kPositionBlockSize] = {};
    if (!OpenDatasetFileReadOnly(pos, s.dataset, kFileTagFile, "B")) return WithoutDataset();
    FileTagRecord tag;
    std::memset(&tag, 0, sizeof tag);
    uint8_t key[recmgr::kMaxKeyLength + 1] = {};
    std::memcpy(key, request.path, sizeof tag.path);
    uint16_t length = sizeof tag;
    const int16_t status = BTRVCall(recmgr::kOpGetEqual, pos, &tag, &length, key, 0);
    CloseDatasetFile(pos);
    if (status != 0) {
        // A program the dataset does not know.
        if (s.notify) ShowString(kNotDefined, request.path);
        if (s.mode != kSecure) PostMeterEvent(s.dataset, kNoticeUnmetered, "", gLastStarted);
        else ShowString(kRefused);
        return s.mode;
    }
    request.applicationId = tag.applicationId;
    // Every start that is registered is counted, LoadModule's too.
    char code[64] = {};
    if (!UseDatasetUser(s.dataset)) return 0;
    const int16_t allowed = MeterCheckAvailableById(tag.applicationId, s.dataset, code);
    KeepDatasetUser(s.dataset);
    CopyText(request.projectCode, sizeof request.projectCode, code);
    return allowed;
}

}  // namespace talvorwn
