// Directory message sending: "SHORTNAME: text" to users and to the members
// of groups, each reaching every connection of the user on the user's
// message server, where the workstation logged in there reads it.
#include <cstring>

#include "netlib/env.h"
#include "netlib/netware/ndsinternal.h"
#include "platform/net/netware.h"

namespace nds {
namespace {

constexpr size_t kMessageBuffer = 256;  // the message: at most 255 characters
constexpr int kMaxTargets = 21;

int16_t SendToMember(const char* name, const char*, int16_t, void* userData) {
    NdsSendToUser(name, static_cast<const char*>(userData));  // a member's failure does not stop the others
    return 1;
}

// Sends to the connections of the target name on conn's server; 1, or 0
// after recording the call that failed.
int16_t Broadcast(uint16_t conn, const char* user, const char* message) {
    char context[kNdsNameSize] = {};
    if (int32_t e = NWDSGetBinderyContext(NdsGetContext(), conn, context)) return Failed("NWDSGetBinderyContext", e);
    context[sizeof context - 1] = '\0';
    const std::string binderyContext = FormatNdsName(context, kNdsFormatTypeless);
    const std::string container = FormatNdsName(user, kNdsFormatTypeless | kNdsFormatNoFirst);
    // In the bindery context a user's connection shows its short name, elsewhere its full one.
    const std::string target = EqualNoCase(container.c_str(), binderyContext.c_str())
                                   ? FormatNdsName(user, kNdsFormatTypeless | kNdsFormatFirstOnly)
                                   : FormatNdsName(user, kNdsFormatTypeless);
    uint16_t slots = 0;
    if (uint16_t e = NWGetFileServerInformation(conn, nullptr, nullptr, nullptr, nullptr, &slots, nullptr, nullptr,
                                                nullptr, nullptr, nullptr))
        return Failed("NWGetFileServerInformation", int32_t(e));
    uint16_t numbers[kMaxTargets];
    uint16_t count = 0;
    for (uint16_t n = slots; n >= 1 && count < kMaxTargets; --n) {
        char name[kNwConnectionNameSize] = {};
        uint16_t type = 0;
        uint32_t id = 0;
        uint8_t when[7];
        if (NwConnectionInfo(conn, n, name, &type, &id, when)) continue;
        name[sizeof name - 1] = '\0';
        if (name[0] && EqualNoCase(FormatNdsName(name, kNdsFormatTypeless).c_str(), target.c_str())) numbers[count++] = n;
    }
    if (count == 0) return 1;  // not logged in there
    uint8_t status[kMaxTargets];
    return NwBroadcastToConnections(conn, message, count, numbers, status) == 0 ? 1 : 0;
}

}  // namespace

int16_t NdsSendToUser(const char* user, const char* message) {
    char name[kNdsTextSize];
    CopyText(name, sizeof name, user && user[0] == '.' ? std::string(user) : "." + std::string(user ? user : ""));
    char server[kNdsTextSize] = {};
    if (!NdsReadMessageServer(name, server)) return 0;
    uint16_t conn = 0;
    bool attached = false;
    if (uint16_t e = NWGetConnectionHandle(server, 0, &conn, nullptr)) {
        NdsRecordCall("NWGetConnectionHandle", int32_t(e));
        if (e != kNwInvalidConnection && e != kNwNotAttached) return -1;
        if (uint16_t a = NWAttachToFileServer(server, 0, &conn)) {
            NdsRecordCall("NWAttachToFileServer", int32_t(a));
            return -1;
        }
        attached = true;
    }
    int16_t result = Broadcast(conn, name, message);
    if (attached) NwDetachServer(conn);
    return result;
}

int16_t SendNetMessage(const char* text, const char* recipients, const char*) {
    HeldContext held;
    if (!held.held) return 0;
    char shortName[kNetIdentitySize];
    CopyText(shortName, sizeof shortName, NetGetUserShortName());
    for (char* c = shortName; *c; ++c) *c = UpperAscii(*c);
    char message[kMessageBuffer];
    std::snprintf(message, sizeof message, "%s: %s", shortName, text ? text : "");
    void* state = nullptr;
    int16_t result = 1;
    for (char* r = NextToken(recipients ? recipients : "", ",", &state); r && result; r = NextToken(nullptr, ",", &state)) {
        char name[kNdsTextSize];
        CopyText(name, sizeof name, r[0] == '.' ? std::string(r) : "." + std::string(r));
        char distName[kNdsNameSize] = {};
        NdsObjectInfo info{};
        if (int32_t e = NWDSReadObjectInfo(NdsGetContext(), name, distName, &info)) {
            NdsRecordCall("NWDSReadObjectInfo", e);
            if (e != kNdsNoSuchEntry) result = 0;
            continue;  // no such object: skipped
        }
        info.baseClass[sizeof info.baseClass - 1] = '\0';
        if (EqualNoCase(info.baseClass, "Group")) {
            ObjectScope scope{};
            scope.group = name;
            if (NetEnumObjects(NET_OBJ_USER, 0, &scope, SendToMember, message) != 1) result = 0;
        } else if (EqualNoCase(info.baseClass, "User")) {
            if (NdsSendToUser(r, message) != 1) result = 0;  // the recipients after it get nothing
        }
    }
    std::free(state);
    return result;
}

}  // namespace nds
