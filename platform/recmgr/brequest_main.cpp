// brequest: the record manager's requester. Checks its options, detaches, and
// answers the record-manager call on the local socket in the runtime directory,
// forwarding each call to the record-manager server the workstation profile
// names ([recmgr] server, over a connection sealed with [recmgr] key); the
// starting process exits 0 as soon as it answers.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/recmgr/daemon.h"
#include "platform/recmgr/requester.h"
#include "platform/recmgr/tcp.h"
#include "platform/workstation/workstation.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: brequest [/d:SIZE] [/s:SERVERS] [/r:ENTRIES] [/l]\n"
                 "  /d:SIZE     largest data message, 512 to 65535 bytes\n"
                 "  /s:SERVERS  file servers, 1 to 255\n"
                 "  /r:ENTRIES  drive entries, 1 to 255\n"
                 "  /l          keep the requester resident for the whole session\n");
}

bool ParseNumber(const char* text, long lo, long hi) {
    if (!*text) return false;
    for (const char* p = text; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    errno = 0;
    long v = std::strtol(text, nullptr, 10);
    return errno == 0 && v >= lo && v <= hi;
}

// Checks one option of the form /x or /x:value ('-' may stand for '/').
bool CheckOption(const char* arg) {
    if ((arg[0] != '/' && arg[0] != '-') || !arg[1]) return false;
    char letter = char(std::tolower(static_cast<unsigned char>(arg[1])));
    const char* rest = arg + 2;
    switch (letter) {
    case 'l': return *rest == '\0';
    case 'd': return rest[0] == ':' && ParseNumber(rest + 1, 512, 65535);
    case 's': return rest[0] == ':' && ParseNumber(rest + 1, 1, 255);
    case 'r': return rest[0] == ':' && ParseNumber(rest + 1, 1, 255);
    default: return false;
    }
}

recmgr::RequesterConfig g_config;

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!CheckOption(argv[i])) {
            std::fprintf(stderr, "brequest: invalid option \"%s\"\n", argv[i]);
            Usage();
            return 1;
        }
    }
    g_config.server = ws::ProfileString("recmgr", "server", "");
    std::string host, port;
    if (g_config.server.empty()) {
        std::fprintf(stderr, "brequest: no record-manager server: the workstation profile's [recmgr] server names none\n");
        return 1;
    }
    if (!recmgr::tcp::SplitAddress(g_config.server, host, port)) {
        std::fprintf(stderr, "brequest: [recmgr] server: \"%s\" is not HOST:PORT\n", g_config.server.c_str());
        return 1;
    }
    std::string problem = recmgr::tcp::LoadProfileKey(g_config.key);
    if (!problem.empty()) {
        std::fprintf(stderr, "brequest: %s\n", problem.c_str());
        return 1;
    }
    return recmgr::RunResident("brequest", nullptr, [](int fd, const std::string& path) {
        return recmgr::ServeRequester(fd, path, g_config);
    });
}
