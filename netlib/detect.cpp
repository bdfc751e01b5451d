// Network type detection.
#include "netlib/detect.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "netlib/env.h"
#include "netlib/ini.h"
#include "platform/dos/dos.h"
#include "platform/net/lanman.h"
#include "platform/workstation/workstation.h"

namespace {

struct NetworkKeyword {
    const char* keyword;
    NetType type;
};

constexpr NetworkKeyword kNetworkKeywords[] = {
    {"Novell", NET_NETWARE},     {"NetWare", NET_NETWARE},      {"DEC", NET_NONE},
    {"Banyan", NET_VINES},       {"Vines", NET_VINES},          {"LANMan", NET_LANMAN},
    {"3Com", NET_LANMAN},        {"LANServer", NET_LANMAN},     {"Lan Manager", NET_LANMAN},
    {"Microsoft LAN", NET_LANMAN}, {"IBM OS/2 Lan", NET_LANMAN}, {"PathWORKS", NET_LANMAN},
};

bool BeginsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (UpperAscii(*text) != UpperAscii(*prefix)) return false;  // also at the end of text
    }
    return true;
}

constexpr size_t kWkstaInfoStart = 92;
constexpr size_t kWkstaInfoLimit = 0x10000;  // 64 KB

}  // namespace

int16_t ParseNetworkKeyword(const char* text, NetType* type) {
    if (!text) return 1;
    for (const NetworkKeyword& k : kNetworkKeywords)
        if (BeginsWithNoCase(text, k.keyword)) {
            if (type) *type = k.type;
            return 0;
        }
    return 1;
}

int16_t FindVinesInterrupt() {
    for (int v = 0x60; v <= 0x66; ++v) {
        dos::Vector vec = dos::GetVector(uint8_t(v));
        // The words 4142h and 564Eh just before the handler: "BANV".
        if (vec.offset != 0 && std::memcmp(vec.before, "BANV", 4) == 0) return int16_t(v);
    }
    return -1;
}

int16_t IpxPresent() {
    dos::Regs r;
    r.ax = 0x7A00;
    dos::Int86(0x2F, r);
    return r.al() == 0xFF ? 1 : 0;
}

int16_t LanManagerPresent() {
    // The answer grows by 10, 20, 40, ... bytes while the client asks for more,
    // up to 64 KB; a client that still wants more, or memory that cannot be had,
    // counts as no workstation.
    size_t size = kWkstaInfoStart;
    size_t step = 10;
    for (;;) {
        void* buffer = std::calloc(1, size);
        if (!buffer) return 0;
        uint16_t needed = 0;
        int16_t status = LanManGetWkstaInfo(nullptr, 1, buffer, uint16_t(size), &needed);
        std::free(buffer);
        if (status != kLanManMoreData) return status == 0 ? 1 : 0;
        if (size + step >= kWkstaInfoLimit) return 0;
        size += step;
        step *= 2;
    }
}

int16_t ProbeNetworkType(NetType* type) {
    NetType found;
    char value[129];
    if (FindVinesInterrupt() >= 0) {
        found = NET_VINES;
    } else if (IpxPresent()) {
        found = NET_NETWARE;
    } else if (ReadIniString("boot.description", "network.drv", "", value, sizeof value, "system.ini") > 0 &&
               value[0] && ::strncasecmp(value, "Microsoft Windows", 17) == 0) {
        found = NET_WORKGROUP;
    } else if (LanManagerPresent()) {
        found = NET_LANMAN;
    } else {
        return 1;
    }
    if (type) *type = found;
    return 0;
}

NetType DetectNetworkType() {
    char value[129];
    NetType type = NET_NONE;
    if (GetMasterEnvVar("V_NETWORK", value, sizeof value) == 0 && value[0]) {
        if (ParseNetworkKeyword(value, &type) != 0) type = NET_NONE;  // another network: no probing
        return type;
    }
    if (ProbeNetworkType(&type) != 0) type = NET_NONE;
    return type;
}
