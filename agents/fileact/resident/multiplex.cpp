// The multiplex functions 0 to 5 over the shared state file, installation,
// and the NetWare shell's answers taken from the workstation profile.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "agents/fileact/resident/resident.h"
#include "agents/fileact/resident/statefile.h"
#include "platform/dos/dos.h"
#include "platform/net/netware.h"
#include "platform/resident/resident.h"
#include "platform/workstation/workstation.h"

namespace fileact {
namespace {

constexpr int kLockWaitMs = 5000;
constexpr char kLibraryName[] = "libvpelutsr.so";

// "" when the runtime directory is not the user's own.
std::string StatePath(uint8_t id) {
    const std::string dir = ws::RuntimeDir();
    char path[kHostPathMax];
    if (dir.empty() || !ResidentStatePath(dir.c_str(), id, path, sizeof path)) return "";
    return path;
}

// The state of a resident copy, mapped and locked for a change.
class LockedState {
public:
    explicit LockedState(uint8_t id) {
        std::string path = StatePath(id);
        if (path.empty() || !MapResidentState(path.c_str(), m_)) return;
        if (!resident::LockRegion(m_.mapping.fd, 0, 0, kLockWaitMs)) {
            UnmapResidentState(m_);
            return;
        }
        if (StateRemoved(m_.state)) {
            resident::UnlockRegion(m_.mapping.fd, 0, 0);
            UnmapResidentState(m_);
            return;
        }
        locked_ = true;
    }
    ~LockedState() {
        if (locked_) resident::UnlockRegion(m_.mapping.fd, 0, 0);
        UnmapResidentState(m_);
    }
    LockedState(const LockedState&) = delete;
    LockedState& operator=(const LockedState&) = delete;

    bool ok() const { return locked_; }
    ResidentState* operator->() const { return m_.state; }
    ResidentState* get() const { return m_.state; }

private:
    MappedState m_;
    bool locked_ = false;
};

// "mm/dd/yy" of the build.
void BuildDate(char (&out)[9]) {
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* d = __DATE__;  // "Mmm dd yyyy"
    int month = 1;
    for (int k = 0; k < 12; ++k)
        if (std::strncmp(kMonths + 3 * k, d, 3) == 0) month = k + 1;
    out[0] = char('0' + month / 10);
    out[1] = char('0' + month % 10);
    out[2] = '/';
    out[3] = d[4] == ' ' ? '0' : d[4];
    out[4] = d[5];
    out[5] = '/';
    out[6] = d[9];
    out[7] = d[10];
    out[8] = '\0';
}

// Functions 2 and 3: the capture file's active count under its one-byte lock.
int ChangeActiveCount(uint8_t id, bool on) {
    LockedState s(id);
    if (!s.ok()) return kDosFileNotFound;
    int fd = resident::raw::OpenReadWrite(s->captureHost);
    if (fd < 0) return errno == EACCES || errno == EPERM ? kDosAccessDenied : kDosFileNotFound;
    int rc = 0;
    if (!resident::LockRegion(fd, 0, 1, kLockWaitMs)) {
        rc = kDosLockViolation;
    } else {
        uint8_t count = 0;
        if (resident::raw::Pread(fd, &count, 1, 0) != 1) {
            rc = kDosReadFault;
        } else {
            const bool enabled = StateEnabled(s.get()) != 0;
            if (on) {
                if (!enabled) ++count;  // 255 wraps to 0
                if (count == 0) rc = kDosInvalidData;
            } else if (enabled && count > 0) {
                --count;
            }
            if (rc == 0 && resident::raw::Pwrite(fd, &count, 1, 0) != 1) rc = kDosWriteFault;
            if (rc == 0) SetStateEnabled(s.get(), on ? 1 : 0);
        }
        resident::UnlockRegion(fd, 0, 1);
    }
    resident::raw::Close(fd);
    return rc;
}

// Only a removed or foreign leftover state file is replaced by a new copy's.
bool NoLiveCopyAt(const char* path) {
    MappedState old;
    bool live = MapResidentState(path, old) && !StateRemoved(old.state);
    UnmapResidentState(old);
    return !live;
}

void CopyText(char* to, size_t size, const std::string& from) {
    size_t n = from.size() < size - 1 ? from.size() : size - 1;
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

}  // namespace

bool NetWareShellPresent() { return ws::ReadNetWareSection().shell; }

namespace {

// The object logged in at the station's connection, as the NetWare client
// answers the connection-information request. A station whose LAN is not
// described has the shell's tables of its profile, the user among them.
std::string ConnectionUser(const ws::NetWareSection& section) {
    if (ws::LanDescriptionPath().empty()) return section.user;
    uint16_t conn = 0, number = 0, type = 0;
    uint32_t id = 0;
    uint8_t when[7];
    char name[kNwConnectionNameSize] = {};
    if (NwClientStartup() != 0 || NWGetDefaultConnectionID(&conn) != 0 || NwConnectionNumber(conn, &number) != 0 ||
        NwConnectionInfo(conn, number, name, &type, &id, when) != 0)
        return "";
    return name;
}

}  // namespace

void ReadNetWareShell(NetWareShell& out) {
    std::memset(&out, 0, sizeof out);
    const ws::NetWareSection section = ws::ReadNetWareSection();
    // Three words, high-order first, each low byte first.
    if (section.hasNode)
        for (int w = 0; w < 3; ++w) {
            out.node[2 * w] = section.node[2 * w + 1];
            out.node[2 * w + 1] = section.node[2 * w];
        }
    out.connection = uint8_t(section.connection);
    CopyText(out.user, sizeof out.user, ConnectionUser(section));
    int servers = 0;
    for (int d = 0; d < kNetWareDrives; ++d) {
        const std::string& server = section.drives[d].server;
        const std::string& path = section.drives[d].path;
        if (server.empty() || path.empty()) continue;
        if (server.size() >= size_t(kNetWareServerName) || path.size() > size_t(kNetWarePath)) continue;
        int n = 0;
        for (int k = 0; k < servers && !n; ++k)
            if (server == out.servers[k]) n = k + 1;
        if (!n) {
            if (servers == kNetWareServers) continue;
            CopyText(out.servers[servers], kNetWareServerName, server);
            n = ++servers;
        }
        NetWareDrive& drive = out.drives[d];
        drive.server = uint8_t(n);
        drive.pathLength = uint8_t(path.size());
        std::memcpy(drive.path, path.data(), path.size());
        std::string root = dos::DriveRoot(char('A' + d));
        if (root.size() <= size_t(kDriveRootMax)) CopyText(drive.hostRoot, sizeof drive.hostRoot, root);
    }
}

std::string ResidentStateFilePath(uint8_t id) { return StatePath(id); }

std::string ResidentStateRefusal(uint8_t id) {
    const std::string path = StatePath(id);
    if (path.empty()) return ws::RuntimeDirError();
    return resident::StateRefusal(path);
}

bool ReadResidentState(uint8_t id, ResidentState& out) {
    std::string path = StatePath(id);
    MappedState m;
    if (path.empty() || !MapResidentState(path.c_str(), m)) return false;
    std::memcpy(&out, m.state, sizeof out);
    bool live = !StateRemoved(m.state);
    UnmapResidentState(m);
    return live;
}

bool MultiplexInstallationCheck(uint8_t id, MultiplexEntry* entries, int maxEntries, int& count) {
    count = 0;
    // The identification text outlives the call, as the resident copy's does.
    static thread_local char ident[sizeof ResidentState::ident];
    std::string path = StatePath(id);
    MappedState m;
    if (path.empty() || !MapResidentState(path.c_str(), m)) return false;
    bool live = !StateRemoved(m.state);
    if (live && entries && maxEntries > 0) {
        std::memcpy(ident, m.state->ident, sizeof ident);
        ident[sizeof ident - 1] = '\0';
        entries[0].program = m.state->program;
        entries[0].version = m.state->version;
        entries[0].ident = ident;
        count = 1;
    }
    UnmapResidentState(m);
    return live;
}

int MultiplexRemove(uint8_t id) {
    std::string path = StatePath(id);
    LockedState s(id);
    if (!s.ok()) return -1;
    SetStateEnabled(s.get(), 0);
    __atomic_store_n(&s->removed, uint8_t(1), __ATOMIC_RELEASE);
    if (resident::raw::Unlink(path.c_str()) != 0) {
        // Refused: the copy stays, with capture off.
        __atomic_store_n(&s->removed, uint8_t(0), __ATOMIC_RELEASE);
        return -1;
    }
    return 0;
}

int MultiplexCaptureOn(uint8_t id) { return ChangeActiveCount(id, true); }
int MultiplexCaptureOff(uint8_t id) { return ChangeActiveCount(id, false); }

int MultiplexSetMasks(uint8_t id, int includeCount, int excludeCount, const char (*masks)[11]) {
    if (includeCount < 0) includeCount = 0;
    if (excludeCount < 0) excludeCount = 0;
    if (includeCount > kMaxMasksPerList) includeCount = kMaxMasksPerList;
    if (excludeCount > kMaxMasksPerList) excludeCount = kMaxMasksPerList;
    if ((includeCount || excludeCount) && !masks) return kDosInvalidData;
    LockedState s(id);
    if (!s.ok()) return kDosFileNotFound;
    StateMasks m;
    m.includeCount = uint8_t(includeCount);
    m.excludeCount = uint8_t(excludeCount);
    m.excludeStart = uint8_t(includeCount);
    for (int k = 0; k < includeCount + excludeCount; ++k) std::memcpy(m.masks[k], masks[k], 11);
    WriteStateMasks(s.get(), m);
    return 0;
}

int MultiplexSetSizeLimit(uint8_t id, uint16_t limitK) {
    LockedState s(id);
    if (!s.ok()) return kDosFileNotFound;
    SetStateSizeLimit(s.get(), limitK);
    return 0;
}

bool InstallResident(uint8_t id, const ResidentSettings& settings) {
    const std::string path = StatePath(id);
    if (path.empty()) return false;
    char dosName[kCaptureFileNameMax + 1];
    std::memcpy(dosName, settings.captureFile, sizeof dosName);
    dosName[kCaptureFileNameMax] = '\0';
    std::string host = dos::HostPath(dosName);
    if (host.empty()) return false;
    if (host[0] != '/') {
        char cwd[kHostPathMax];
        if (!resident::CurrentDirectory(cwd, sizeof cwd)) return false;
        host = std::string(cwd) + "/" + host;
    }
    if (host.size() >= size_t(kHostPathMax)) return false;

    auto* s = static_cast<ResidentState*>(std::calloc(1, sizeof(ResidentState)));
    if (!s) return false;
    std::memcpy(s->magic, kStateMagic, sizeof s->magic);
    s->layoutSize = sizeof(ResidentState);
    s->sizeLimit = settings.sizeLimit;
    s->version = kResidentVersion;
    s->id = id;
    s->program = kProgramNumber;
    char date[9];
    BuildDate(date);
    std::snprintf(s->ident, sizeof s->ident, "Velmo FILE TSR\r\n%s ", date);
    std::memcpy(s->captureFile, dosName, sizeof s->captureFile);
    std::memcpy(s->captureHost, host.data(), host.size());
    if (settings.netwarePresent) {
        s->netwarePresent = 1;
        ReadNetWareShell(s->netware);
    }

    // A copy appears complete or not at all, and never over a live one.
    bool ok = resident::PublishState(path, s, sizeof *s, NoLiveCopyAt);
    std::free(s);
    return ok;
}

const char* PreloadLibraryName() { return kLibraryName; }

bool PreloadLibraryLoaded() {
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload) return false;
    // Entries are separated by blanks or colons; each may be a path.
    const size_t n = sizeof kLibraryName - 1;
    for (const char* p = preload; *p;) {
        while (*p == ' ' || *p == ':') ++p;
        const char* end = p;
        while (*end && *end != ' ' && *end != ':') ++end;
        if (end - p >= static_cast<long>(n) && std::strncmp(end - n, kLibraryName, n) == 0 &&
            (end - p == static_cast<long>(n) || end[-static_cast<long>(n) - 1] == '/'))
            return true;
        p = end;
    }
    return false;
}

std::string PreloadLibraryPath(const char* programPath) {
    std::string dir = programPath ? programPath : "";
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    return dir + "/../lib/" + kLibraryName;
}

}  // namespace fileact
