// The profile's LAN Manager workstation: [network] lanman and lanman_info, and
// the [lanman] section.
#include "platform/workstation/lanman.h"

#include <cstring>

#include "platform/workstation/workstation.h"

namespace ws {

std::string LanManNameFault(const std::string& name, size_t max) {
    if (name.empty()) return "is empty";
    if (name.size() > max) return "is longer than " + std::to_string(max) + " characters";
    for (char c : name)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F || std::strchr("\"/\\[]:|<>+=;,?*", c))
            return "holds a character a name may not hold ('" + std::string(1, c) + "')";
    return "";
}

LanManWorkstation ReadLanManWorkstation() {
    LanManWorkstation w;
    w.started = ProfileInt("network", "lanman", 0, 0, 1) == 1;
    // Up to the real-mode address space, so that an answer can be too big for any buffer.
    long size = ProfileInt("network", "lanman_info", 92, 0, 0x100000);
    w.answerSize = uint16_t(size > 0xFFFF ? 0xFFFF : size);
    struct Key {
        const char* name;
        std::string* value;
        size_t max;
    } keys[] = {{"computer", &w.computer, kLanManComputerMax},
                {"user", &w.user, kLanManUserMax},
                {"server", &w.server, kLanManComputerMax}};
    for (const Key& k : keys) {
        std::string v = ProfileString("lanman", k.name, "");
        if (k.value == &w.server) v.erase(0, v.compare(0, 2, "\\\\") == 0 ? 2 : 0);
        if (v.empty()) continue;
        std::string fault = LanManNameFault(v, k.max);
        if (!fault.empty()) {
            w.problems.push_back("[lanman] " + std::string(k.name) + ": \"" + v + "\" " + fault);
            continue;
        }
        *k.value = v;
    }
    return w;
}

}  // namespace ws
