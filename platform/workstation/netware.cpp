// The profile's network client settings: where the simulated LAN is described
// ([network] lan, lan_state) and what the NetWare shell is ([netware]).
#include <cctype>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/workstation/workstation.h"

namespace ws {
namespace {

// A relative path counts from the directory of the profile file (from the
// current directory for a profile given as text).
std::string FromProfileDir(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::string profile = ProfilePath();
    std::string base;
    if (!profile.empty() && profile[0] != '(') {
        auto slash = profile.rfind('/');
        base = slash == std::string::npos ? std::string() : profile.substr(0, slash + 1);
    }
    if (base.empty() || base[0] != '/') {
        char cwd[4096];
        std::string dir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
        base = dir + "/" + base;
    }
    return base + path;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

void Problem(NetWareSection& n, const char* key, const std::string& value, const std::string& why) {
    n.problems.push_back("[netware] " + std::string(key) + ": \"" + value + "\" " + why);
}

void ReadVersion(NetWareSection& n) {
    std::string v = ProfileString("netware", "version", "");
    if (v.empty()) return;
    auto dot = v.find('.');
    std::string major = v.substr(0, dot), minor = dot == std::string::npos ? "" : v.substr(dot + 1);
    uint8_t revision = 0;
    if (!minor.empty() && std::isalpha(static_cast<unsigned char>(minor.back()))) {
        revision = uint8_t(std::toupper(static_cast<unsigned char>(minor.back())));
        minor.pop_back();
    }
    if (!AllDigits(major) || !AllDigits(minor) || major.size() > 3 || minor.size() > 3 || std::atoi(major.c_str()) > 255 ||
        std::atoi(minor.c_str()) > 99) {
        Problem(n, "version", v, "is not a shell version such as 3.26 or 3.32A");
        return;
    }
    n.major = std::atoi(major.c_str());
    n.minor = std::atoi(minor.c_str());
    n.revision = revision;
}

void ReadNode(NetWareSection& n) {
    std::string v = ProfileString("netware", "node", "");
    if (v.empty()) return;
    bool good = v.size() == 12;
    for (size_t i = 0; good && i < 12; ++i) good = Hex(v[i]) >= 0;
    if (!good) {
        Problem(n, "node", v, "is not a node address of twelve hexadecimal digits");
        return;
    }
    for (int k = 0; k < 6; ++k) n.node[k] = uint8_t(Hex(v[2 * k]) * 16 + Hex(v[2 * k + 1]));
    n.hasNode = true;
}

void ReadConnection(NetWareSection& n) {
    std::string v = ProfileString("netware", "connection", "");
    if (v.empty()) return;
    if (!AllDigits(v) || v.size() > 3 || std::atoi(v.c_str()) < 1 || std::atoi(v.c_str()) > 255) {
        Problem(n, "connection", v, "is not a connection number from 1 to 255");
        return;
    }
    n.connection = std::atoi(v.c_str());
}

}  // namespace

std::string LanDescriptionPath() { return FromProfileDir(ProfileString("network", "lan", "")); }

std::string LanStatePath() {
    std::string description = LanDescriptionPath();
    if (description.empty()) return "";
    std::string state = ProfileString("network", "lan_state", "");
    if (!state.empty()) return FromProfileDir(state);
    auto slash = description.rfind('/');
    return description.substr(0, slash + 1) + "state";
}

NetWareSection ReadNetWareSection() {
    NetWareSection n;
    std::string shell = ProfileString("netware", "shell", "");
    if (!shell.empty() && shell != "0" && shell != "1")
        Problem(n, "shell", shell, "is neither 0 nor 1");
    n.shell = shell == "1";
    ReadVersion(n);
    ReadNode(n);
    ReadConnection(n);
    n.server = ProfileString("netware", "server", "");
    n.user = ProfileString("netware", "user", "");
    for (int d = 0; d < 26; ++d) {
        char key[2] = {char('A' + d), '\0'};
        std::string value = ProfileString("netware", key, "");
        size_t slash = value.find('/');
        if (slash == std::string::npos || slash == 0 || slash + 1 >= value.size()) continue;
        n.drives[d].server = value.substr(0, slash);
        n.drives[d].path = value.substr(slash + 1);
    }
    return n;
}

}  // namespace ws
