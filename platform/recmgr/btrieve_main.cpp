// btrieve: the resident record manager. Checks its options, detaches, and
// serves the record-manager call on a Unix-domain socket in the runtime
// directory, and requesters over TCP when [recmgr] listen says so; the starting
// process exits 0 as soon as the server answers.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/recmgr/daemon.h"
#include "platform/recmgr/engine.h"
#include "platform/recmgr/server.h"
#include "platform/recmgr/tcp.h"
#include "platform/workstation/workstation.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: btrieve [/m:SIZE] [/p:PAGESIZE] [/u:USERS] [/e]\n"
                 "  /m:SIZE      the page cache all files share, 9 to 64 MiB (48 when not given)\n"
                 "  /p:PAGESIZE  largest page size, 512 to 4096 in steps of 512\n"
                 "  /u:USERS     remote sessions, 0 to 255\n"
                 "  /e           keep the engine resident for the whole session\n");
}

// The /m: size, in MiB: the DOS engine's kilobytes of cache stand for as many
// mebibytes here, shared by the page caches of every open file.
long g_cacheMiB = 0;

bool ParseNumber(const char* text, long lo, long hi, long& out) {
    if (!*text) return false;
    for (const char* p = text; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    errno = 0;
    out = std::strtol(text, nullptr, 10);
    return errno == 0 && out >= lo && out <= hi;
}

// Checks one option of the form /x or /x:value ('-' may stand for '/').
bool CheckOption(const char* arg) {
    if ((arg[0] != '/' && arg[0] != '-') || !arg[1]) return false;
    char letter = char(std::tolower(static_cast<unsigned char>(arg[1])));
    const char* rest = arg + 2;
    long v = 0;
    switch (letter) {
    case 'e': return *rest == '\0';
    case 'm':
        if (rest[0] != ':' || !ParseNumber(rest + 1, 9, 64, v)) return false;
        g_cacheMiB = v;
        return true;
    case 'p': return rest[0] == ':' && ParseNumber(rest + 1, 512, 4096, v) && v % 512 == 0;
    case 'u': return rest[0] == ':' && ParseNumber(rest + 1, 0, 255, v);
    default: return false;
    }
}

// The server role, from [recmgr] listen: the key is checked before the start, the
// address when the server listens.
std::unique_ptr<recmgr::RemoteService> g_remote;

std::string ListenForRequesters() {
    if (!g_remote) return "";
    const std::string address = ws::ProfileString("recmgr", "listen", "");
    std::string error;
    g_remote->listenFd = recmgr::tcp::Listen(address, error);
    if (g_remote->listenFd < 0) return error;
    std::vector<std::string> problems;
    g_remote->served = recmgr::netpath::ServedVolumes(problems);
    if (!problems.empty()) return problems.front();
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!CheckOption(argv[i])) {
            std::fprintf(stderr, "btrieve: invalid option \"%s\"\n", argv[i]);
            Usage();
            return 1;
        }
    }
    if (!ws::ProfileString("recmgr", "listen", "").empty()) {
        g_remote = std::make_unique<recmgr::RemoteService>();
        std::string problem = recmgr::tcp::LoadProfileKey(g_remote->key);
        if (problem.empty()) {
            std::string host, port;
            if (!recmgr::tcp::SplitAddress(ws::ProfileString("recmgr", "listen", ""), host, port))
                problem = "[recmgr] listen: \"" + ws::ProfileString("recmgr", "listen", "") + "\" is not ADDRESS:PORT";
        }
        if (!problem.empty()) {
            std::fprintf(stderr, "btrieve: %s\n", problem.c_str());
            return 1;
        }
    }
    return recmgr::RunResident("btrieve", ListenForRequesters, [](int fd, const std::string& path) {
        const size_t budget = g_cacheMiB > 0 ? size_t(g_cacheMiB) << 20 : recmgr::Engine::kDefaultCacheBudget;
        return recmgr::Serve(fd, path, budget, g_remote.get());
    });
}
