// NetWare client: paths on NetWare drives and volumes, trustee rights,
// directory handles, volume figures and file and directory entries.
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/net/nwclient.h"

using namespace lan::nw;

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// The volume-form path a call names: absolute ("SYS:X"), or relative to one of
// the connection's directory handles.
uint16_t Locate(const Target& t, uint8_t dirHandle, const char* path, std::string& out) {
    if (!path) return kNwInvalidPath;
    std::string p = path;
    if (p.find(':') == std::string::npos) {
        if (dirHandle == 0) return kNwInvalidPath;
        auto h = t.connection->handles.find(dirHandle);
        if (h == t.connection->handles.end()) return kNwBadDirHandle;
        p = h->second + "\\" + p;
    }
    if (!Normalise(*t.server, p, out)) return kNwInvalidPath;
    return out.size() < kNwPathSize ? 0 : kNwInvalidPath;
}

struct Found {
    Target target;
    std::shared_ptr<const State> state;
    std::string path;  // volume form
    dos::HostEntry host;
};

// The call's connection and the volume-form path it names, with its host path.
uint16_t Find(const char* call, uint16_t conn, uint8_t dirHandle, const char* path, Found& f) {
    const Client* c = nullptr;
    if (uint16_t e = Enter(call, c)) return e;
    f.state = Read();
    if (!f.state) return kNwFailure;
    if (uint16_t e = Resolve(*c, *f.state, conn, f.target)) return e;
    if (uint16_t e = Locate(f.target, dirHandle, path, f.path)) return e;
    f.host = HostEntryOf(*f.target.server, f.path);
    return 0;
}

const lan::Volume* VolumeOfPath(const lan::FileServer& fs, const std::string& volumePath) {
    return fs.FindVolume(volumePath.substr(0, volumePath.find(':')));
}

// Effective rights: for the user and each of its groups, the rights of the
// deepest trustee assignment on the way from the volume's root to the path
// (a lower one replaces what is inherited), joined; the supervisor, and a
// supervisory right, give every right. No one is logged in: none.
uint16_t EffectiveRights(const lan::FileServer& fs, uint32_t object, const std::string& volumePath) {
    const lan::BinderyObject* user = fs.ObjectId(object);
    if (!user) return 0;
    if (lan::SameName(user->name, "SUPERVISOR") && user->type == lan::kObjectUser) return lan::kAllRights;
    const lan::Volume* vol = VolumeOfPath(fs, volumePath);
    if (!vol) return 0;
    int volume = int(vol - fs.volumes.data());
    std::vector<std::string> path = lan::PathComponents(volumePath.substr(volumePath.find(':') + 1));
    std::vector<uint32_t> trustees{user->id};
    trustees.insert(trustees.end(), user->groups.begin(), user->groups.end());
    uint16_t rights = 0;
    for (uint32_t who : trustees) {
        uint16_t r = 0;
        for (size_t depth = 0; depth <= path.size(); ++depth)
            for (const lan::Trustee& t : fs.trustees)
                if (t.object == who && t.volume == volume && t.path.size() == depth &&
                    std::equal(t.path.begin(), t.path.end(), path.begin()))
                    r = t.rights;
        rights = uint16_t(rights | r);
    }
    return (rights & lan::kRightSupervisory) ? lan::kAllRights : rights;
}

struct Figures {
    uint32_t total = 0, available = 0, dirs = 0, freeDirs = 0;
};

Figures FiguresOf(const lan::Volume& v) {
    Figures f;
    struct statvfs st{};
    if (::statvfs(v.directory.c_str(), &st) != 0) return f;
    unsigned long long block = static_cast<unsigned long long>(v.sectorsPerBlock) * 512;
    auto cut = [](unsigned long long n) { return uint32_t(n > 0xFFFFFFFFull ? 0xFFFFFFFFull : n); };
    f.total = cut(static_cast<unsigned long long>(st.f_blocks) * st.f_frsize / block);
    f.available = cut(static_cast<unsigned long long>(st.f_bavail) * st.f_frsize / block);
    f.dirs = cut(st.f_files);
    f.freeDirs = cut(st.f_favail);
    return f;
}

uint16_t Cut16(uint32_t n) { return uint16_t(n > 0xFFFF ? 0xFFFF : n); }

// The host user's name ("" when the user database has none), looked up once
// per user id and process: a scan asks for the same few owners again and again.
std::string HostUserName(uid_t uid) {
    static std::mutex lock;
    static std::map<uid_t, std::string> names;
    {
        std::lock_guard<std::mutex> hold(lock);
        auto it = names.find(uid);
        if (it != names.end()) return it->second;
    }
    struct passwd pw{};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    std::string name;
    int rc = ::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found);
    if (rc == 0 && found) name = found->pw_name;
    std::lock_guard<std::mutex> hold(lock);
    if (rc == 0) names[uid] = name;  // an error (not "no such user") is asked again next time
    return name;
}

// The bindery user that stands for a host user, else the supervisor (0 when none).
uint32_t OwnerOf(const lan::FileServer& fs, uid_t uid) {
    std::string name = HostUserName(uid);
    if (!name.empty()) {
        auto it = fs.owners.find(name);
        if (it != fs.owners.end()) return it->second;
    }
    const lan::BinderyObject* supervisor = fs.Supervisor();
    return supervisor ? supervisor->id : 0;
}

std::string LastComponent(const std::string& volumePath) {
    auto at = volumePath.find_last_of("\\:");
    return at == std::string::npos ? volumePath : volumePath.substr(at + 1);
}

bool FreshSequence(const uint8_t sequence[16]) {
    static const uint8_t kStart[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    return sequence && std::memcmp(sequence, kStart, 4) == 0;
}

void MoveOn(uint8_t sequence[16]) {
    std::memset(sequence, 0, 16);
    sequence[0] = 1;  // past the one entry a name names
}

}  // namespace

uint16_t NwSplitNetWarePath(const char* fullPath, uint16_t* conn, uint8_t* dirHandle, char* path) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwSplitNetWarePath", c)) return e;
    if (!fullPath) return kNwInvalidPath;
    std::string text = fullPath;
    std::shared_ptr<const State> held = Read();
    if (!held) return kNwFailure;
    const State& s = *held;
    std::string server, volumePath;
    bool drivePath = text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
    if (drivePath) {
        char letter = char(std::toupper(static_cast<unsigned char>(text[0])));
        dos::NetWareDrive d;
        if (!dos::FindNetWareDrive(letter, d)) return kNwNotNetWarePath;
        std::string rest = text.substr(2);
        if (rest.empty() || !IsSep(rest[0])) rest = dos::CurrentDirectory(letter) + "\\" + rest;
        server = d.server;
        volumePath = d.root + "\\" + rest;
    } else {
        auto colon = text.find(':');
        if (colon == std::string::npos) return kNwNotNetWarePath;
        std::string before = text.substr(0, colon);
        auto slash = before.find_first_of("/\\");
        server = slash == std::string::npos ? std::string() : before.substr(0, slash);
        volumePath = (slash == std::string::npos ? before : before.substr(slash + 1)) + text.substr(colon);
        if (server.empty()) {  // a volume of the primary connection's server
            auto st = s.stations.find(c->station);
            Target t;
            if (st == s.stations.end() || Resolve(*c, s, uint16_t(st->second.primary), t) != 0)
                return kNwInvalidConnection;
            server = t.server->name;
        }
    }
    int handle = HandleOf(*c, s, server);
    if (!handle) return kNwInvalidConnection;
    const lan::FileServer* fs = c->lan->FindServer(server);
    std::string normal;
    if (!fs || !Normalise(*fs, volumePath, normal)) return kNwInvalidPath;
    if (normal.size() >= kNwPathSize) return kNwInvalidPath;
    if (conn) *conn = uint16_t(handle);
    if (dirHandle) *dirHandle = 0;
    Put(path, kNwPathSize, normal);
    return 0;
}

uint16_t NwRightsOfPath(uint16_t conn, uint8_t dirHandle, const char* path, uint16_t* rights) {
    Found f;
    if (uint16_t e = Find("NwRightsOfPath", conn, dirHandle, path, f)) return e;
    if (f.host.path.empty() || !f.host.exists) return kNwInvalidPath;
    if (rights) *rights = EffectiveRights(*f.target.server, f.target.connection->object, f.path);
    return 0;
}

uint16_t NwTempDirHandle(uint16_t conn, uint8_t baseHandle, const char* path, uint8_t* newHandle, uint8_t* rights) {
    Found f;
    if (uint16_t e = Find("NwTempDirHandle", conn, baseHandle, path, f)) return e;
    if (f.host.path.empty() || !f.host.exists || !S_ISDIR(f.host.st.st_mode)) return kNwInvalidPath;
    const Client* c = Started();
    int handle = 0;
    uint16_t code = Change([&](State& s) -> uint16_t {
        Target t;
        if (uint16_t e = Resolve(*c, s, conn, t)) return e;
        Connection& target = s.servers[Key(t.server->name)][t.number];
        for (handle = 1; handle <= kTempHandles && target.handles.count(handle); ++handle) {
        }
        if (handle > kTempHandles) return kNwNoMoreHandles;
        target.handles[handle] = f.path;
        return 0;
    });
    if (code) return code;
    lan::Count("temp-handle");
    if (newHandle) *newHandle = uint8_t(handle);
    if (rights) *rights = uint8_t(EffectiveRights(*f.target.server, f.target.connection->object, f.path) & 0xFF);
    return 0;
}

uint16_t NwReleaseDirHandle(uint16_t conn, uint8_t dirHandle) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwReleaseDirHandle", c)) return e;
    uint16_t code = Change([&](State& s) -> uint16_t {
        Target t;
        if (uint16_t e = Resolve(*c, s, conn, t)) return e;
        return s.servers[Key(t.server->name)][t.number].handles.erase(dirHandle) ? 0 : kNwBadDirHandle;
    });
    if (code == 0) lan::Count("release-handle");
    return code;
}

uint16_t NwVolumeNumberOf(uint16_t conn, const char* volume, uint16_t* number) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwVolumeNumberOf", c)) return e;
    State s;
    Target t;
    if (!Read(s)) return kNwFailure;
    if (uint16_t e = Resolve(*c, s, conn, t)) return e;
    const lan::Volume* v = volume ? t.server->FindVolume(volume) : nullptr;
    if (!v) return kNwVolumeUnknown;
    if (number) *number = uint16_t(v->number);
    return 0;
}

uint16_t NwDirSpaceLimits(uint16_t conn, uint8_t dirHandle, uint16_t volume, NwVolumeSpace* reply) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwDirSpaceLimits", c)) return e;
    State s;
    Target t;
    if (!Read(s)) return kNwFailure;
    if (uint16_t e = Resolve(*c, s, conn, t)) return e;
    if (t.server->major < 3) return kNwFailure;  // no such request before NetWare 3
    const lan::Volume* v = t.server->VolumeNumber(volume);
    if (!v) return kNwVolumeUnknown;
    Figures f = FiguresOf(*v);
    if (reply) {
        std::memset(reply, 0, sizeof *reply);
        reply->totalBlocks = f.total;
        reply->availableBlocks = f.available;
        reply->totalDirEntries = f.dirs;
        reply->availableDirEntries = f.freeDirs;
        reply->sectorsPerBlock = uint8_t(v->sectorsPerBlock);
        reply->nameLength = uint8_t(v->name.size());
        std::memcpy(reply->name, v->name.data(), v->name.size());
    }
    return 0;
}

uint16_t NwVolumeInfoOfHandle(uint16_t conn, uint8_t dirHandle, char* volumeName, uint16_t* totalBlocks,
                              uint16_t* sectorsPerBlock, uint16_t* availableBlocks, uint16_t* totalDirEntries,
                              uint16_t* availableDirEntries, uint16_t* removable) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwVolumeInfoOfHandle", c)) return e;
    State s;
    Target t;
    if (!Read(s)) return kNwFailure;
    if (uint16_t e = Resolve(*c, s, conn, t)) return e;
    auto h = t.connection->handles.find(dirHandle);
    if (h == t.connection->handles.end()) return kNwBadDirHandle;
    const lan::Volume* v = VolumeOfPath(*t.server, h->second);
    if (!v) return kNwVolumeUnknown;
    Figures f = FiguresOf(*v);
    Put(volumeName, kNwVolumeNameSize, v->name);
    if (totalBlocks) *totalBlocks = Cut16(f.total);
    if (sectorsPerBlock) *sectorsPerBlock = uint16_t(v->sectorsPerBlock);
    if (availableBlocks) *availableBlocks = Cut16(f.available);
    if (totalDirEntries) *totalDirEntries = Cut16(f.dirs);
    if (availableDirEntries) *availableDirEntries = Cut16(f.freeDirs);
    if (removable) *removable = v->removable ? 1 : 0;
    return 0;
}

uint16_t NwVolumeUsage(uint16_t conn, uint16_t volume, NwVolumeUsageReply* reply) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwVolumeUsage", c)) return e;
    State s;
    Target t;
    if (!Read(s)) return kNwFailure;
    if (uint16_t e = Resolve(*c, s, conn, t)) return e;
    const lan::Volume* v = t.server->VolumeNumber(volume);
    if (!v) return kNwVolumeUnknown;
    Figures f = FiguresOf(*v);
    if (reply) {
        std::memset(reply, 0, sizeof *reply);
        reply->volumeNumber = uint8_t(v->number);
        reply->sectorsPerBlock = uint16_t(v->sectorsPerBlock);
        reply->totalBlocks = Cut16(f.total);
        reply->availableBlocks = Cut16(f.available);
        reply->totalDirEntries = Cut16(f.dirs);
        reply->availableDirEntries = Cut16(f.freeDirs);
        reply->hashing = v->hashed ? 1 : 0;
        reply->caching = v->cached ? 1 : 0;
        reply->removable = v->removable ? 1 : 0;
        reply->mounted = 1;
        std::memcpy(reply->name, v->name.data(), v->name.size());
    }
    return 0;
}

uint16_t NwScanFileEntries(uint16_t conn, uint8_t dirHandle, const char* path, uint8_t searchAttributes,
                           uint8_t sequence[16], NwFileEntry* entry, uint8_t augment) {
    Found f;
    if (uint16_t e = Find("NwScanFileEntries", conn, dirHandle, path, f)) return e;
    const struct stat& st = f.host.st;
    if (!FreshSequence(sequence) || f.host.path.empty() || !f.host.exists || !S_ISREG(st.st_mode)) return kNwFailure;
    if (entry) {
        std::memset(entry, 0, sizeof *entry);
        Put(entry->name, sizeof entry->name, LastComponent(f.path));
        entry->attributes = (st.st_mode & 0222) ? 0 : 0x01;  // read-only
        entry->size = uint32_t(st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : st.st_size);
        entry->created = uint32_t(st.st_mtime);
        entry->ownerId = OwnerOf(*f.target.server, st.st_uid);
    }
    MoveOn(sequence);
    return 0;
}

uint16_t NwScanDirEntries(uint16_t conn, uint8_t dirHandle, const char* path, uint8_t sequence[16], NwDirEntry* entry,
                          uint32_t* ownerId) {
    Found f;
    if (uint16_t e = Find("NwScanDirEntries", conn, dirHandle, path, f)) return e;
    const struct stat& st = f.host.st;
    bool root = f.path.back() == ':';  // a volume's root has no entry of its own
    if (!FreshSequence(sequence) || root || f.host.path.empty() || !f.host.exists || !S_ISDIR(st.st_mode))
        return kNwFailure;
    uint32_t owner = OwnerOf(*f.target.server, st.st_uid);
    if (entry) {
        std::memset(entry, 0, sizeof *entry);
        Put(entry->name, sizeof entry->name, LastComponent(f.path));
        entry->attributes = 0x10;  // a directory
        entry->rightsMask = lan::kAllRights;
        entry->created = uint32_t(st.st_mtime);
        entry->ownerId = owner;
    }
    if (ownerId) *ownerId = owner;
    MoveOn(sequence);
    return 0;
}
