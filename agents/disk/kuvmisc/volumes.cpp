// KUVMISC's volume display texts and their servers, in the path forms of the
// network types.
#include <cstring>
#include <string>

#include "agents/disk/kuvmisc/kuvmisc.h"
#include "netlib/netlib.h"

namespace {

constexpr size_t kTextSize = 256;
constexpr size_t kServerSize = 32;

// The network type, from KRTL by its ordinal.
NetType Type() {
    static NetType (*getType)() = [] {
        HINSTANCE krtl = LoadLibrary("KRTL");
        return krtl > 32 ? reinterpret_cast<NetType (*)()>(GetProcAddress(krtl, MAKEINTRESOURCE(14))) : nullptr;
    }();
    return getType ? getType() : NET_NONE;
}

// The default server's name, from KRTL by its ordinal; "" without one.
std::string DefaultServer() {
    static const char* (*getServer)() = [] {
        HINSTANCE krtl = LoadLibrary("KRTL");
        return krtl > 32 ? reinterpret_cast<const char* (*)()>(GetProcAddress(krtl, MAKEINTRESOURCE(18))) : nullptr;
    }();
    const char* name = getServer ? getServer() : nullptr;
    return name ? std::string(name, strnlen(name, kServerSize)) : std::string();
}

}  // namespace

int16_t FormatVolumeName(char* buffer, const char* server, const char* volume) {
    if (!buffer) return 0;
    buffer[0] = '\0';
    if (!server || !volume || !*server || !*volume) return 0;
    const std::string s(server, strnlen(server, kServerSize - 1));
    const std::string v(volume, strnlen(volume, kTextSize));
    std::string text;
    switch (Type()) {
        case NET_NETWARE:
        case NET_NDS: text = s + "/" + v + ":"; break;
        case NET_VINES: text = v + "@" + s; break;
        default: text = "\\\\" + s + "\\" + v; break;
    }
    CopyText(buffer, kTextSize, text);
    return 1;
}

int16_t GetVolumeServer(const char* text, char* buffer) {
    if (!buffer) return 0;
    buffer[0] = '\0';
    if (!text) return 0;
    const std::string t(text, strnlen(text, kTextSize));
    std::string server;
    if (t.compare(0, 2, "\\\\") == 0) {
        server = t.substr(2, t.find_first_of("\\/", 2) - 2);
    } else if (size_t at = t.find('@'); at != std::string::npos) {
        server = t.substr(at + 1);
    } else if (size_t sep = t.find_first_of("/\\"); sep != std::string::npos) {
        server = t.substr(0, sep);
    } else if (size_t colon = t.find(':'); colon != std::string::npos && colon > 1) {
        // On NetWare "VOLUME:" alone is a volume of the default server.
        const NetType type = Type();
        server = type == NET_NETWARE || type == NET_NDS ? DefaultServer() : t.substr(0, colon);
    }
    if (server.empty()) return 0;
    CopyText(buffer, kServerSize, server);
    return 1;
}
