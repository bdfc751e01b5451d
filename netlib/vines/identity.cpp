// The VINES back-end's identity: the user's StreetTalk name and its item
// part, the station's server and address, the network's name, and the
// password check.
#include <cstdio>
#include <cstring>

#include "netlib/env.h"
#include "netlib/vines/internal.h"
#include "netlib/vines/vines.h"

namespace vines {
namespace {

constexpr size_t kNameBuffer = 256;

void Put(char* out, int16_t size, const char* text) {
    if (out && size > 0) CopyText(out, size_t(size), text);
}

}  // namespace

int16_t VinesGetUserId(char* out, int16_t size) {
    char name[kNameBuffer];
    if (VinesGetMyName(name, sizeof name) != 0) return 0;
    Put(out, size, name);
    return 1;
}

int16_t VinesGetUserShortName(char* out, int16_t size) {
    char name[kNameBuffer];
    if (VinesGetMyName(name, sizeof name) != 0) return 0;
    if (char* at = std::strchr(name, '@')) *at = '\0';
    Put(out, size, name);
    return 1;
}

int16_t VinesGetServerName(char* out, int16_t size) {
    uint8_t address[kVinesAddressSize] = {};
    if (VinesGetServerAddress(address) != 0) return 0;
    char name[kVinesServerNameSize] = {};
    uint16_t length = sizeof name;
    if (VinesServerNameFromAddress(address, name, &length) != 0) return 0;
    Put(out, size, name);
    return 1;
}

int16_t VinesGetStationName(char* out, int16_t size) {
    uint8_t address[8] = {};
    uint16_t length = sizeof address;
    if (VinesGetStationAddress(address, &length) != 0 || length < 6) return 0;
    char text[13];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", address[0], address[1], address[2], address[3],
                  address[4], address[5]);
    Put(out, size, text);
    return 1;
}

int16_t VinesGetNetworkName(char* out, int16_t size) {
    Put(out, size, "Banyan Vines");
    return 1;
}

int16_t VinesGetVolumeInfo(const char*, VolumeInfo*) { return 0; }

int16_t VinesCheckPassword(const char* password) {
    OwnSession session;
    if (!session.opened) return 0;
    char name[kNameBuffer];
    if (VinesGetMyName(name, sizeof name) != 0) return 0;
    return VinesVerifyPassword(&session.record, name, password) == 0 ? 1 : 0;
}

}  // namespace vines
