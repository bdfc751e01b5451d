// The LAN Manager back-end's identity, password check and fill: every value
// is asked of the client's workstation record anew.
#include <cstring>

#include "netlib/lanman/internal.h"
#include "netlib/lanman/lanman.h"
#include "netlib/lists.h"
#include "netlib/redirector/redirector.h"

namespace lanman {
namespace {

constexpr size_t kWorkSize = 256;
constexpr size_t kPasswordField = 15;  // the request's field, with its NUL

// The wanted text of the record into a work buffer, then at most size - 1
// characters of it into out.
template <class Pick>
int16_t Identity(char* out, int16_t size, Pick pick) {
    char buffer[1024];
    Workstation w;
    if (!ReadWorkstation(w, buffer)) return 0;
    char work[kWorkSize];
    CopyText(work, sizeof work, pick(w));
    if (out && size > 0) CopyText(out, size_t(size), work);
    return 1;
}

}  // namespace

bool ClientServerName(const char* server, char (&out)[kServerNameSize]) {
    if (!server) return false;
    if (server[0] == '\\') return CopyText(out, sizeof out, server);
    out[0] = out[1] = '\\';
    return CopyText(out + 2, sizeof out - 2, server);
}

bool ReadWorkstation(Workstation& out, char (&buffer)[1024]) {
    std::memset(buffer, 0, sizeof buffer);
    uint16_t needed = 0;
    if (LanManGetWkstaInfo(nullptr, 1, buffer, sizeof buffer, &needed) != 0) return false;
    LanManWkstaInfo1 record;
    std::memcpy(&record, buffer, sizeof record);
    out.computerName = record.computerName ? record.computerName : "";
    out.userName = record.userName ? record.userName : "";
    out.logonServer = record.logonServer ? record.logonServer : "";
    return true;
}

int16_t GetNetworkName(char* out, int16_t size) {
    if (out && size > 0) CopyText(out, size_t(size), "LAN Manager");
    return 1;
}

int16_t GetUserShortName(char* out, int16_t size) {
    return Identity(out, size, [](const Workstation& w) { return w.userName; });
}
int16_t GetUserId(char* out, int16_t size) {
    return Identity(out, size, [](const Workstation& w) { return w.userName; });
}
int16_t GetServerName(char* out, int16_t size) {
    return Identity(out, size, [](const Workstation& w) { return w.logonServer; });
}
int16_t GetStationName(char* out, int16_t size) {
    return Identity(out, size, [](const Workstation& w) { return w.computerName; });
}

int16_t VerifyPassword(const char* password) {
    // A password that does not fit the field would be checked cut short: a
    // longer wrong one with the right first characters would pass.
    if (!password || std::strlen(password) >= kPasswordField) return 0;
    char buffer[1024];
    Workstation w;
    if (!ReadWorkstation(w, buffer)) return 0;
    LanManPasswordRequest request{};
    if (!CopyText(request.user, sizeof request.user, w.userName)) return 0;
    CopyText(request.password, sizeof request.password, password);
    uint16_t logonCode = 0;
    return LanManCheckPassword(nullptr, 1, &request, sizeof request, 0, &logonCode) == 0 ? 1 : 0;
}

int16_t ShutdownNetwork() { return 1; }

int16_t Fill(NetOps& ops) {
    LanManCountryInit();
    ops.GetVolumeInfo = GetVolumeInfo;
    ops.EnumNetObjects = EnumNetObjects;
    ops.EnumUserGroups = EnumUserGroups;
    ops.InGroupList = generic::InGroupList;
    ops.VerifyPassword = VerifyPassword;
    ops.InUserList = generic::InUserList;
    ops.MapDrive = MapDrive;
    ops.ShutdownNetwork = ShutdownNetwork;
    ops.GetNetworkName = GetNetworkName;
    ops.GetDriveMapping = GetDriveMapping;
    ops.GetUserShortName = GetUserShortName;
    ops.GetServerName = GetServerName;
    ops.GetStationName = GetStationName;
    ops.GetUserId = GetUserId;
    ops.SendNetMessage = SendNetMessage;
    ops.UnmapDrive = redirector::UnmapDrive;
    ops.ObjectExists = ObjectExists;
    ops.ListGroupMembers = ListGroupMembers;
    return 1;
}

}  // namespace lanman
