// What the record manager's benchmarks share: where they lie, the machines of a
// simulated LAN they switch between, and the file of 64-byte records they use.
#pragma once

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/net/lan.h"
#include "platform/recmgr/client.h"
#include "platform/recmgr/filespec.h"
#include "platform/workstation/workstation.h"

namespace recmgr::bench {

// The folder of this program (where btrieve and brequest lie too).
inline std::string OwnDir() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, size_t(n));
    return p.substr(0, p.find_last_of('/'));
}

// A workstation or server of the simulated LAN: its runtime directory and profile.
struct Machine {
    std::string run, profile;
};

// Makes this process the machine's: its record manager, profile and LAN.
inline void Use(const Machine& m) {
    Disconnect();
    ::setenv("XDG_RUNTIME_DIR", m.run.c_str(), 1);
    ::setenv("KUV_HOST", m.profile.c_str(), 1);
    ws::ResetProfile();
    lan::ForgetLan();
}

// The shared key file of a server and its requesters, made in dir: its path.
inline std::string MakeSharedKey(const std::string& dir) {
    const std::string key = dir + "/shared.key";
    std::ofstream(key) << std::string(32, 'k');
    ::chmod(key.c_str(), 0600);
    return key;
}

// A machine of the LAN at lan, its runtime directory dir/NAME-run (made) and profile
// dir/NAME.ini: with recmgr "listen" the server on port, with "server" a
// workstation whose requester reaches it there; both with the key file.
inline Machine MakeMachine(const std::string& dir, const std::string& name, const std::string& lan,
                           const char* recmgr, int port, const std::string& key) {
    Machine m{dir + "/" + name + "-run", dir + "/" + name + ".ini"};
    ::mkdir(m.run.c_str(), 0700);
    std::ofstream(m.profile) << "[network]\nlan=" << lan << "\n[recmgr]\n" << recmgr << "=127.0.0.1:" << port
                             << "\nkey=" << key << "\n";
    return m;
}

// A port for the benchmark's server, apart from other runs' by the process id.
inline int BenchPort() { return 20000 + int(::getpid() % 20000); }

// The create specification of 64-byte records keyed by a 4-byte unsigned number.
inline std::vector<uint8_t> SpecBytes() {
    std::vector<uint8_t> out(32, 0);
    FileSpecBlock f{};
    f.recordLength = 64;
    f.pageSize = 4096;
    f.keyCount = 1;
    std::memcpy(out.data(), &f, sizeof f);
    SegmentBlock s{};
    s.position = 1;
    s.length = 4;
    s.flags = kExtendedType;
    s.type = kTypeUnsigned;
    std::memcpy(out.data() + 16, &s, 16);
    return out;
}

}  // namespace recmgr::bench
