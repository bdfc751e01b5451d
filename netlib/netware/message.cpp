// Bindery message sending: a one-line broadcast to the connections of users,
// of group members and of connection numbers, each connection's outcome
// reported to a result callback.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "netlib/netware/internal.h"
#include "netlib/netware/netware.h"
#include "platform/net/netware.h"

namespace bindery {
namespace {

using netware::CopyCut;

constexpr uint16_t kUser = 0x0100;
constexpr size_t kTextBuffer = 128;       // a text of at most 127 characters
constexpr size_t kListBuffer = 256;       // a recipient list of at most 255
constexpr size_t kRecipientBuffer = 100;  // one recipient of at most 99
constexpr size_t kMessageMax = 55;
constexpr size_t kLoginNameMax = 15;
constexpr int kSendListMax = 50;

// Characters below 33 off both ends, in place.
void TrimControl(char* text) {
    size_t len = std::strlen(text);
    while (len && static_cast<unsigned char>(text[len - 1]) < 33) text[--len] = '\0';
    size_t start = 0;
    while (text[start] && static_cast<unsigned char>(text[start]) < 33) ++start;
    if (start) std::memmove(text, text + start, len - start + 1);
}

const char* StatusText(uint8_t status) {
    switch (status) {
    case kNwSent: return "Complete";
    case kNwRejected: return "Rejected";
    case kNwInvalid: return "Invalid";
    case kNwNotSent: return "Not Sent";
    default: return "Unknown";
    }
}

// The send list being built for one recipient: non-zero numbers, at most 50.
struct SendList {
    uint8_t numbers[kSendListMax + 1] = {};
    int count = 0;
    void Add(uint16_t number) {
        if (count < kSendListMax && uint8_t(number) != 0) numbers[count++] = uint8_t(number);
    }
};

struct MemberWalk {
    uint16_t conn;
    SendList* list;
};

int16_t AddMemberConnections(const char* name, const char*, int16_t, void* userData) {
    auto* walk = static_cast<MemberWalk*>(userData);
    uint16_t numbers[kSendListMax];
    int16_t n = ObjectConnectionList(walk->conn, name, kUser, numbers);
    for (int16_t i = 0; i < n; ++i) walk->list->Add(numbers[i]);
    return 1;
}

void ReportFailed(MessageResultCallback result, void* userData, const char* server, uint16_t number) {
    if (result) result(server, "", number, "Invalid", userData);
}

// The default connection's server name ("" when it cannot be read).
void DefaultServer(char* server) {
    server[0] = '\0';
    uint16_t conn = 0;
    if (NWGetDefaultConnectionID(&conn) || NwServerNameOfConnection(conn, server)) server[0] = '\0';
}

void SendToRecipient(const char* recipient, uint16_t defaultConn, const char* message, MessageResultCallback result,
                     void* userData) {
    char server[kNwNameSize] = {};
    DefaultServer(server);
    if (std::strlen(recipient) >= kRecipientBuffer) {
        ReportFailed(result, userData, server, 0);  // no such name can be addressed
        return;
    }
    char copy[kRecipientBuffer];
    CopyCut(copy, sizeof copy, recipient);
    uint16_t current = defaultConn;
    const char* name = copy;
    if (char* backslash = std::strchr(copy, '\\')) {
        char serverName[kRecipientBuffer];
        size_t len = size_t(backslash - copy);
        std::memcpy(serverName, copy, len);
        serverName[len] = '\0';
        netware::UpperInPlace(serverName);
        uint16_t conn = 0, scope = 0;
        if (NWGetConnectionHandle(serverName, 0, &conn, &scope) == 0 && conn != 0) {
            current = conn;
            name = backslash + 1;
        }
    }
    SendList list;
    if (const char* at = std::strchr(name, '@')) {
        const char* digits = at + 1;
        bool number = std::isdigit(static_cast<unsigned char>(*digits)) != 0;
        for (const char* d = digits; number && *d; ++d) number = std::isdigit(static_cast<unsigned char>(*d)) != 0;
        long n = number && std::strlen(digits) <= 9 ? std::strtol(digits, nullptr, 10) : 0;
        if (n < 1 || n > 255) {
            // Its low 8 bits would reach another connection.
            ReportFailed(result, userData, server, uint16_t(n > 0 && n <= 0xFFFF ? n : 0));
            return;
        }
        list.Add(uint16_t(n));
    } else if (name[0] == '[') {
        char group[kRecipientBuffer] = {};
        size_t len = std::strlen(name);
        if (len >= 2) std::memcpy(group, name + 1, len - 2);  // the first and the last character dropped
        MemberWalk walk{current, &list};
        ForEachGroupMember(current, group, AddMemberConnections, &walk);
    } else {
        uint16_t numbers[kSendListMax];
        int16_t n = ObjectConnectionList(current, name, kUser, numbers);
        for (int16_t i = 0; i < n; ++i) list.Add(numbers[i]);
    }
    if (list.count == 0) return;  // nobody to address: nothing reported
    list.numbers[list.count] = 0;
    uint8_t status[kSendListMax] = {};
    BroadcastToList(current, message, list.numbers, status);
    for (int i = 0; i < list.count; ++i) {
        char user[256];
        ConnectionUserName(current, list.numbers[i], user);
        if (result) result(server, user, list.numbers[i], StatusText(status[i]), userData);
    }
}

void MarkFailure(const char*, const char*, uint16_t, const char* status, void* userData) {
    auto* failed = static_cast<bool*>(userData);
    const char* complete = "Complete";
    bool same = std::strlen(status) == std::strlen(complete);
    for (size_t i = 0; same && status[i]; ++i)
        same = std::toupper(static_cast<unsigned char>(status[i])) == std::toupper(static_cast<unsigned char>(complete[i]));
    if (!same) *failed = true;
}

}  // namespace

uint16_t OwnConnectionNumber() {
    uint16_t conn = 0, number = 0;
    if (NWGetDefaultConnectionID(&conn) || NwConnectionNumber(conn, &number)) return 0;
    return number;
}

int16_t ObjectConnectionList(uint16_t conn, const char* name, uint16_t type, uint16_t* list) {
    uint16_t count = 0, numbers[kSendListMax];
    if (NwObjectConnections(conn, name, type, &count, numbers, kSendListMax)) return 0;
    if (count > kSendListMax) count = kSendListMax;
    if (list) std::memcpy(list, numbers, count * sizeof numbers[0]);
    return int16_t(count);
}

void ConnectionUserName(uint16_t conn, uint16_t number, char* name) {
    uint16_t type = 0;
    uint32_t id = 0;
    uint8_t when[7];
    char got[256] = {};
    if (NwConnectionInfo(conn, number, got, &type, &id, when)) got[0] = '\0';
    CopyCut(name, 256, got);
}

void ForEachGroupMember(uint16_t conn, const char* group, NetObjectCallback callback, void* userData) {
    uint8_t more = 0xFF;
    for (unsigned segment = 1; more && segment <= 255; ++segment) {
        uint8_t data[128];
        uint8_t flags = 0;
        if (NwBinderyReadProperty(conn, group, 0x0200, "GROUP_MEMBERS", uint8_t(segment), data, &more, &flags)) return;
        for (int k = 0; k < 32; ++k) {
            uint32_t id;
            std::memcpy(&id, data + 4 * k, 4);
            if (id == 0) break;
            char name[256];
            if (BinderyNameOfId(conn, id, name, nullptr)) return;  // a name that cannot be read ends the walk
            if (callback) callback(name, nullptr, NET_OBJ_USER, userData);
        }
    }
}

uint16_t BroadcastToList(uint16_t conn, const char* message, const uint8_t* list, uint8_t* status) {
    uint16_t wide[256];
    uint16_t count = 0;
    while (count < 256 && list[count]) {
        wide[count] = list[count];
        ++count;
    }
    uint8_t answers[256];
    std::memset(answers, kNwNotSent, sizeof answers);
    uint16_t code = NwBroadcastToConnections(conn, message, count, wide, answers);
    // A broadcast that fails reached no one: its status bytes say so.
    if (code) std::memset(answers, kNwNotSent, count);
    if (status) std::memcpy(status, answers, count);
    return code;
}

int16_t SendMessageTo(const char* text, const char* recipients, MessageResultCallback result, void* userData) {
    if (!text || !recipients) return 0;
    char body[kTextBuffer], list[kListBuffer];
    CopyCut(body, sizeof body, text);  // the message keeps at most 55 characters of it anyway
    if (::strnlen(recipients, kListBuffer) >= kListBuffer) return 0;  // cut, it could name someone else
    CopyCut(list, sizeof list, recipients);
    TrimControl(body);
    TrimControl(list);
    if (!body[0] || !list[0]) return 0;

    char login[256] = {};
    if (GetUserId(login, int16_t(sizeof login)) != 1 || !login[0]) return 0;
    login[kLoginNameMax] = '\0';
    char message[kMessageMax + 1];
    int header = std::snprintf(message, sizeof message, "From %s[%u]: ", login, unsigned(OwnConnectionNumber()));
    if (header < 0 || size_t(header) >= sizeof message) return 0;
    CopyCut(message + header, sizeof message - size_t(header), body);

    uint16_t defaultConn = 0;
    if (NWGetDefaultConnectionID(&defaultConn)) return 0;

    for (char* start = list; *start;) {
        char* comma = std::strchr(start, ',');
        char* next = comma ? comma + 1 : start + std::strlen(start);
        if (comma) *comma = '\0';
        if (*start) SendToRecipient(start, defaultConn, message, result, userData);
        start = next;
    }
    return 1;
}

int16_t SendNetMessage(const char* text, const char* recipients, const char* reserved) {
    bool failed = false;
    if (!SendMessageTo(text, recipients, MarkFailure, &failed)) return 0;
    return failed ? 0 : 1;
}

}  // namespace bindery
