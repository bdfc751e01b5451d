// NetWare operations of both back-ends on the shell, the servers, the
// station and logins.
#include <cstdio>

#include "netlib/env.h"
#include "netlib/netware/internal.h"
#include "netlib/netware/netware.h"
#include "platform/net/netware.h"

namespace netware {
namespace {

int InnerGetNetworkName(char* out, int16_t size) {
    if (out && size > 0) out[0] = '\0';
    uint8_t major = 0, minor = 0, revision = 0;
    if (NwShellVersion(&major, &minor, &revision)) return 1;
    char text[64];
    int n = std::snprintf(text, sizeof text, "NetWare Shell v%d.%02d", major, minor);
    if (revision) std::snprintf(text + n, sizeof text - size_t(n), " Rev. %c", char(revision));
    if (out && size > 0) CopyCut(out, size_t(size), text);  // at most size - 1 characters and a NUL
    return 0;
}

int InnerGetBroadcastMessage(const char* server, char* out, int16_t size) {
    uint16_t conn = 0, scope = 0;
    if (!server || NWGetConnectionHandle(server, 0, &conn, &scope)) return 1;
    char message[256] = {};
    if (NWGetBroadcastMessage(conn, message)) return 1;
    message[sizeof message - 1] = '\0';
    if (!message[0] || !out || size <= 0) return 1;
    CopyCut(out, size_t(size), message);
    return 0;
}

int InnerGetServerName(char* out, int16_t size) {
    uint16_t conn = 0;
    char name[256] = {};
    if (NWGetDefaultConnectionID(&conn) || NwServerNameOfConnection(conn, name)) return 1;
    if (!out || size <= 0) return 1;
    CopyCut(out, size_t(size), name);
    return 0;
}

int InnerGetStationName(char* out, int16_t size) {
    uint16_t conn = 0, number = 0;
    uint8_t address[12] = {};
    if (NWGetDefaultConnectionID(&conn) || NwConnectionNumber(conn, &number) ||
        NwConnectionAddress(conn, number, address))
        return 1;
    if (!out || size <= 0) return 1;
    char text[13];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", address[4], address[5], address[6], address[7],
                  address[8], address[9]);
    CopyCut(out, size_t(size), text);
    return 0;
}

int InnerServerLogin(const char* server, const char* user, const char* password) {
    if (!server) return 1;
    char name[kNwNameSize];
    CopyCut(name, sizeof name, server);
    Trim(name);
    UpperInPlace(name);
    uint16_t conn = 0;
    uint16_t code = NWAttachToFileServer(name, 0, &conn);
    if (code == 0) {
        if (NwLoginServer(conn, user, kNwUser, password) == 0) return 0;
        NwDetachServer(conn);  // the connection made for the login goes with it
        return 1;
    }
    if (code != kNwAlreadyAttached) return 1;
    uint16_t scope = 0;
    if (NWGetConnectionHandle(name, 0, &conn, &scope)) return 1;
    return NwLoginServer(conn, user, kNwUser, password) == 0 ? 0 : 1;  // it stays attached either way
}

int InnerServerLogout(const char* server) {
    uint16_t conn = 0, scope = 0;
    if (!server || NWGetConnectionHandle(server, 0, &conn, &scope)) return 1;
    uint16_t code = NwLogoutServer(conn);
    NwDetachServer(conn);
    return code ? 1 : 0;
}

}  // namespace

int16_t GetNetworkName(char* out, int16_t size) { return Slot(InnerGetNetworkName(out, size)); }
int16_t GetBroadcastMessage(const char* server, char* out, int16_t size) {
    return Slot(InnerGetBroadcastMessage(server, out, size));
}
int16_t GetServerName(char* out, int16_t size) { return Slot(InnerGetServerName(out, size)); }
int16_t GetStationName(char* out, int16_t size) { return Slot(InnerGetStationName(out, size)); }
int16_t ServerLogin(const char* server, const char* user, const char* password) {
    return Slot(InnerServerLogin(server, user, password));
}
int16_t ServerLogout(const char* server) { return Slot(InnerServerLogout(server)); }
int16_t ShutdownNetwork() { return 1; }

}  // namespace netware
