// NetWare client: drive mappings, kept in the drive table of the DOS
// redirector, and the parsing of SERVER/VOLUME:PATH.
#include <cstring>
#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/net/nwclient.h"

using namespace lan::nw;

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

}  // namespace

uint16_t NwDriveState(uint16_t drive, uint16_t pathForm, uint16_t* status, uint16_t* conn, char* rootPath,
                      char* relativePath, char* fullPath) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwDriveState", c)) return e;
    if (drive < 1 || drive > 26) return kNwInvalidDrive;
    char letter = char('A' + drive - 1);
    uint16_t word = 0;
    uint16_t handle = 0;
    std::string root, relative, full;
    switch (dos::KindOfDrive(letter)) {
    case dos::DriveKind::NetWare: {
        dos::NetWareDrive d;
        if (!dos::FindNetWareDrive(letter, d)) break;
        word = kNwDriveNetWare;
        State s;
        if (Read(s)) handle = uint16_t(HandleOf(*c, s, d.server));
        root = d.root;
        relative = dos::CurrentDirectory(letter);
        full = root + (relative.empty() || root.back() == ':' ? "" : "\\") + relative;
        break;
    }
    case dos::DriveKind::Redirected:
        word = kNwDriveRedirected;
        break;
    case dos::DriveKind::Local:
        word = kNwDriveLocal;
        break;
    case dos::DriveKind::None:
        break;
    }
    if (status) *status = word;
    if (conn) *conn = handle;
    Put(rootPath, kNwRootPathSize, root);
    Put(relativePath, kNwRootPathSize, relative);
    Put(fullPath, kNwPathSize, full);
    return 0;
}

uint16_t NwSplitServerPath(const char* networkPath, char* server, uint16_t* conn, char* volume, char* path) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwSplitServerPath", c)) return e;
    if (!networkPath) return kNwInvalidPath;
    std::string text = networkPath;
    size_t sep = 0;
    while (sep < text.size() && !IsSep(text[sep]) && text[sep] != ':') ++sep;
    State s;
    const bool read = Read(s);
    std::string serverName, rest;
    if (sep < text.size() && text[sep] == ':') {
        // VOLUME:PATH without a server: the volume of the default connection's server.
        auto st = read ? s.stations.find(c->station) : s.stations.end();
        auto conn = st == s.stations.end() ? std::map<int, StationConnection>::const_iterator()
                                           : st->second.table.find(st->second.primary);
        if (st == s.stations.end() || conn == st->second.table.end()) return kNwNotAttached;
        serverName = conn->second.server;
        rest = text;
    } else {
        serverName = text.substr(0, sep);
        rest = sep < text.size() ? text.substr(sep + 1) : std::string();
    }
    size_t end = 0;
    while (end < rest.size() && rest[end] != ':' && !IsSep(rest[end])) ++end;
    std::string volumeName = rest.substr(0, end);
    std::string dir = end < rest.size() ? rest.substr(end + 1) : std::string();
    while (!dir.empty() && IsSep(dir.front())) dir.erase(0, 1);
    if (serverName.empty() || volumeName.empty() || serverName.size() >= kNwNameSize ||
        volumeName.size() >= kNwVolumeNameSize || dir.size() >= kNwPathSize)
        return kNwInvalidPath;
    Put(server, kNwNameSize, serverName);
    Put(volume, kNwVolumeNameSize, volumeName);
    Put(path, kNwPathSize, dir);
    int handle = read ? HandleOf(*c, s, serverName) : 0;
    if (conn) *conn = uint16_t(handle);
    return handle ? 0 : kNwNotAttached;
}

uint16_t NwMapDriveBase(uint16_t drive, uint16_t conn, uint8_t dirHandle, const char* path, uint16_t driveType) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwMapDriveBase", c)) return e;
    if (drive < 1 || drive > 26) return kNwInvalidDrive;
    State s;
    Target t;
    if (!Read(s)) return kNwFailure;
    if (uint16_t e = Resolve(*c, s, conn, t)) return e;
    std::string p = path ? path : "";
    if (p.find(':') == std::string::npos) {
        auto h = t.connection->handles.find(dirHandle);
        if (dirHandle == 0 || h == t.connection->handles.end()) return kNwInvalidPath;
        p = h->second + "\\" + p;
    }
    std::string root;
    if (!Normalise(*t.server, p, root) || root.size() >= kNwRootPathSize) return kNwInvalidPath;
    std::string host = HostOf(*t.server, root);
    struct stat st{};
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kNwInvalidPath;
    uint16_t err = dos::MapNetWareDrive(char('A' + drive - 1), dos::NetWareDrive{t.server->name, root, host});
    if (err == 15) return kNwInvalidDrive;
    return err ? kNwFailure : 0;
}
