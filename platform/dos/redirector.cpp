// Drive redirections (interrupt 21h, 5F02h/5F03h/5F04h) and the current
// directory of each drive (3Bh).
//
// The state lives in the runtime directory, in the file "redirections", so a
// mapping made by one program is seen by the next. One line per entry:
//   R <type> <device> <network name> [<share host directory>]
//                                        a redirection (type 3 printer, 4 disk)
//   D <drive letter> <directory>         a drive's current directory
//   N <drive letter> <server> <root> <host directory>
//                                        a NetWare drive mapping (not listed by 5F02h)
// fields separated by tabs. Changes are made under a lock and written by rename.
//
// A disk redirection's network name \\SERVER\SHARE\... resolves to a host
// directory through the profile's [shares] section: key SERVER\SHARE (or
// SERVER/SHARE), value the host directory of that share; the components after
// the share are matched below it without regard to case, and ".." at the share
// stays there. A redirection made by a network client that knows the share
// (RedirectToShare) carries the share's host directory, which then stands in
// for the profile's [shares].
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"
#include "platform/dos/watch.h"
#include "platform/workstation/workstation.h"

namespace dos {
namespace {

constexpr uint16_t kErrInvalidFunction = 1;
constexpr uint16_t kErrPathNotFound = 3;
constexpr uint16_t kErrAccessDenied = 5;
constexpr uint16_t kErrInvalidDrive = 15;
constexpr uint16_t kErrNoMoreFiles = 18;
constexpr uint16_t kErrNetNameNotFound = 67;
constexpr uint16_t kErrAlreadyAssigned = 85;

constexpr size_t kLocalSize = 16;    // local name buffer of 5F02h
constexpr size_t kNetworkSize = 128; // network name buffer of 5F02h

struct Redirection {
    int type = 4;
    std::string device;   // "G:" or "LPT1", upper case
    std::string network;  // "\\SERVER\SHARE\DIR" as given
    std::string shareHost;  // the host directory of \\SERVER\SHARE when a client gave it
};

struct State {
    std::vector<Redirection> redirections;
    std::map<char, NetWareDrive> netware;
    std::map<char, std::string> currentDirs;  // below the root, no leading '\'
};

// "" when the runtime directory is not the user's own: no redirection is then
// known, and none can be made or changed.
std::string StatePath() {
    const std::string dir = ws::RuntimeDir();
    return dir.empty() ? std::string() : dir + "/redirections";
}

std::string Upper(std::string s) {
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> Components(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSep(text[i])) ++i;
        size_t j = i;
        while (j < text.size() && !IsSep(text[j])) ++j;
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

State Parse(std::istream& in) {
    State s;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) f.push_back(field);
        if ((f.size() == 4 || f.size() == 5) && f[0] == "R") {
            s.redirections.push_back({std::atoi(f[1].c_str()), f[2], f[3], f.size() == 5 ? f[4] : std::string()});
        } else if (f.size() == 3 && f[0] == "D" && f[1].size() == 1) {
            s.currentDirs[f[1][0]] = f[2];
        } else if (f.size() == 5 && f[0] == "N" && f[1].size() == 1) {
            s.netware[f[1][0]] = NetWareDrive{f[2], f[3], f[4]};
        }
    }
    return s;
}

// As it stands at every use: another program may have changed it. What was
// read is kept while the file keeps its identity (inode, size, times); it is
// only ever replaced whole, by rename. The file met again with the identity it
// had when it was read from the checked runtime directory needs no new check,
// nor, while the change watch says nothing reached it since, a look at all.
std::shared_ptr<const State> Load() {
    static std::mutex lock;
    static std::string lastPath;
    static struct stat lastStat{};
    static uint64_t lastEpoch = 0;
    static std::shared_ptr<const State> last;
    struct stat st{};
    uint64_t epoch = 0;
    std::string named;
    char name[512];
    if (ws::RuntimeDirName(name, sizeof name) < sizeof name) {
        named = std::string(name) + "/redirections";
        epoch = WatchEpoch(named);
        std::lock_guard<std::mutex> hold(lock);
        if (!lastPath.empty() && lastPath == named && epoch && epoch == lastEpoch) return last;
        if (!lastPath.empty() && lastPath == named && ::stat(named.c_str(), &st) == 0 && SameStat(lastStat, st)) {
            lastEpoch = epoch;
            return last;
        }
    }
    static const auto none = std::make_shared<const State>();
    const std::string path = StatePath();
    if (path.empty()) return none;
    if (::stat(path.c_str(), &st) != 0) return none;
    std::ifstream in(path);
    if (!in) return none;
    auto s = std::make_shared<const State>(Parse(in));
    // Kept with the identity seen before the read: one changed since is read again next time.
    std::lock_guard<std::mutex> hold(lock);
    lastPath = path;
    lastStat = st;
    lastEpoch = path == named ? epoch : 0;
    last = s;
    return s;
}

bool Save(const State& s) {
    std::string path = StatePath();
    if (path.empty()) return false;
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) return false;
        for (const Redirection& r : s.redirections)
            out << "R\t" << r.type << '\t' << r.device << '\t' << r.network
                << (r.shareHost.empty() ? "" : "\t" + r.shareHost) << '\n';
        for (const auto& [drive, n] : s.netware)
            out << "N\t" << drive << '\t' << n.server << '\t' << n.root << '\t' << n.host << '\n';
        for (const auto& [drive, dir] : s.currentDirs) out << "D\t" << drive << '\t' << dir << '\n';
        if (!out.flush()) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Runs change on the current state under the lock and saves it when it answers 0.
// Returns the DOS error code (0 for success).
template <class F>
uint16_t Update(F change) {
    const std::string statePath = StatePath();
    if (statePath.empty()) return kErrAccessDenied;
    std::string lockPath = statePath + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::flock(fd, LOCK_EX);
    State s = *Load();
    uint16_t err = change(s);
    if (err == 0 && !Save(s)) err = kErrPathNotFound;
    if (fd >= 0) ::close(fd);
    return err;
}

const Redirection* Find(const State& s, const std::string& device) {
    for (const Redirection& r : s.redirections)
        if (r.device == device) return &r;
    return nullptr;
}

// Host directory of a network name \\SERVER\SHARE\..., "" when its share is unknown
// or a directory below it does not exist (missing components are kept when
// mustExist is false).
std::string ResolveNetwork(const std::string& network, bool mustExist, const std::string& shareHost = "") {
    if (network.size() < 2 || !IsSep(network[0]) || !IsSep(network[1])) return "";
    std::vector<std::string> parts = Components(network);
    if (parts.size() < 2) return "";
    std::string root = shareHost;
    if (root.empty()) root = ws::ProfileString("shares", (parts[0] + "\\" + parts[1]).c_str(), "");
    if (root.empty()) root = ws::ProfileString("shares", (parts[0] + "/" + parts[1]).c_str(), "");
    if (root.empty()) return "";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    struct stat st;
    if (mustExist && (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return "";
    std::string rest;
    for (size_t i = 2; i < parts.size(); ++i) rest += "\\" + parts[i];
    std::string dir = BelowRoot(root, rest);
    if (mustExist && (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return "";
    return dir;
}

// "X:" for a disk, "LPTn" for a printer, upper-cased; "" when the name is neither.
std::string DeviceName(const char* text, int type) {
    if (!text) return "";
    std::string d = Upper(text);
    if (type == 4) {
        if (d.size() == 2 && d[1] == ':' && d[0] >= 'A' && d[0] <= 'Z') return d;
        return "";
    }
    if (d.size() == 4 && d.compare(0, 3, "LPT") == 0 && d[3] >= '1' && d[3] <= '9') return d;
    return "";
}

bool IsLocalDrive(char letter) {
    char key[2] = {letter, 0};
    return letter == 'C' || !ws::ProfileString("drives", key, "").empty();
}

void Fail(Regs& r, uint16_t err) {
    r.ax = err;
    r.carry = true;
}

void GetEntry(Regs& r) {
    const std::shared_ptr<const State> held = Load();
    const State& s = *held;
    if (r.bx >= s.redirections.size()) return Fail(r, kErrNoMoreFiles);
    const Redirection& e = s.redirections[r.bx];
    if (r.ptr) std::snprintf(static_cast<char*>(r.ptr), kLocalSize, "%s", e.device.c_str());
    if (r.ptr2) std::snprintf(static_cast<char*>(r.ptr2), kNetworkSize, "%s", e.network.c_str());
    r.setBh(0);  // valid
    r.setBl(uint8_t(e.type));
    r.cx = 0;
    r.carry = false;
}

void Redirect(Regs& r) {
    int type = r.bl();
    if (type != 3 && type != 4) return Fail(r, kErrInvalidFunction);
    std::string device = DeviceName(static_cast<const char*>(r.ptr), type);
    if (device.empty()) return Fail(r, kErrInvalidDrive);
    // The network name; the password that follows it is not used.
    std::string network = r.ptr2 ? static_cast<const char*>(r.ptr2) : "";
    std::vector<std::string> parts = Components(network);
    bool wellFormed = network.size() > 2 && IsSep(network[0]) && IsSep(network[1]) && !IsSep(network[2]) &&
                      parts.size() >= 2;
    if (!wellFormed) return Fail(r, kErrNetNameNotFound);
    if (type == 4) {
        if (IsLocalDrive(device[0])) return Fail(r, kErrAlreadyAssigned);
        if (ResolveNetwork("\\\\" + parts[0] + "\\" + parts[1], true).empty())
            return Fail(r, kErrNetNameNotFound);
        if (ResolveNetwork(network, true).empty()) return Fail(r, kErrPathNotFound);
    }
    uint16_t err = Update([&](State& s) -> uint16_t {
        if (Find(s, device) || (type == 4 && s.netware.count(device[0]))) return kErrAlreadyAssigned;
        s.redirections.push_back({type, device, network, ""});
        if (type == 4) s.currentDirs.erase(device[0]);
        return 0;
    });
    if (err) return Fail(r, err);
    r.carry = false;
}

void Cancel(Regs& r) {
    if (!r.ptr) return Fail(r, kErrInvalidDrive);
    std::string device = Upper(static_cast<const char*>(r.ptr));
    uint16_t err = Update([&](State& s) -> uint16_t {
        if (device.size() == 2 && device[1] == ':' && s.netware.erase(device[0])) {
            s.currentDirs.erase(device[0]);
            return 0;
        }
        for (auto it = s.redirections.begin(); it != s.redirections.end(); ++it) {
            if (it->device != device) continue;
            if (it->type == 4) s.currentDirs.erase(device[0]);
            s.redirections.erase(it);
            return 0;
        }
        return kErrInvalidDrive;
    });
    if (err) return Fail(r, err);
    r.carry = false;
}

char DriveHolding(const std::string& dir, std::vector<std::string>& below);

// The drive that holds the process's working directory (0 when none).
char CurrentDrive() {
    char cwd[4096];
    std::vector<std::string> below;
    return ::getcwd(cwd, sizeof cwd) ? DriveHolding(cwd, below) : 0;
}

void ChangeDir(Regs& r) {
    if (!r.ptr) return Fail(r, kErrPathNotFound);
    std::string path = static_cast<const char*>(r.ptr);
    if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) {
        // The current drive: the process's own directory.
        std::string host = HostPath(path);
        if (host.empty() || ::chdir(host.c_str()) != 0) return Fail(r, kErrPathNotFound);
        r.carry = false;
        return;
    }
    char letter = char(std::toupper(static_cast<unsigned char>(path[0])));
    if (DriveRoot(letter).empty()) return Fail(r, kErrInvalidDrive);
    std::string rest = path.substr(2);
    std::vector<std::string> dirs;
    if (rest.empty() || !IsSep(rest[0])) dirs = Components(DriveCurrentDir(letter));
    for (const std::string& c : Components(rest)) {
        if (c == ".") continue;
        if (c == "..") {
            if (!dirs.empty()) dirs.pop_back();
            continue;
        }
        dirs.push_back(c);
    }
    std::string joined;
    for (const std::string& c : dirs) joined += (joined.empty() ? "" : "\\") + c;
    if (!IsDirectory(std::string(1, letter) + ":\\" + joined)) return Fail(r, kErrPathNotFound);
    uint16_t err = Update([&](State& s) -> uint16_t {
        if (joined.empty()) s.currentDirs.erase(letter);
        else s.currentDirs[letter] = joined;
        return 0;
    });
    if (err) return Fail(r, err);
    // The current drive's directory is the process's working directory.
    if (letter == CurrentDrive()) {
        const std::string host = HostPath(std::string(1, letter) + ":\\" + joined);
        if (host.empty() || ::chdir(host.c_str()) != 0) return Fail(r, kErrPathNotFound);
    }
    r.carry = false;
}

// 0Eh: DL the drive (0 A:) becomes the current drive, at its current
// directory; AL the number of drive letters.
void SelectDisk(Regs& r) {
    const int number = r.dx & 0xFF;
    if (number < 26) {
        const char letter = char('A' + number);
        const std::string host =
            DriveRoot(letter).empty() ? "" : HostPath(std::string(1, letter) + ":\\" + DriveCurrentDir(letter));
        if (!host.empty() && ::chdir(host.c_str()) != 0) r.carry = true;
    }
    r.ax = uint16_t((r.ax & 0xFF00) | 26);
}

}  // namespace

std::string RedirectedDriveRoot(char upperDrive) {
    const std::shared_ptr<const State> held = Load();
    const State& s = *held;
    auto n = s.netware.find(upperDrive);
    if (n != s.netware.end()) return n->second.host;
    const Redirection* e = Find(s, std::string(1, upperDrive) + ":");
    if (!e || e->type != 4) return "";
    return ResolveNetwork(e->network, false, e->shareHost);
}

std::string DriveCurrentDir(char upperDrive) {
    const std::shared_ptr<const State> held = Load();
    const State& s = *held;
    auto it = s.currentDirs.find(upperDrive);
    return it == s.currentDirs.end() ? "" : it->second;
}

std::string CurrentDirectory(char drive) {
    return DriveCurrentDir(char(std::toupper(static_cast<unsigned char>(drive))));
}

DriveKind KindOfDrive(char drive) {
    char letter = char(std::toupper(static_cast<unsigned char>(drive)));
    if (letter < 'A' || letter > 'Z') return DriveKind::None;
    if (IsLocalDrive(letter)) return DriveKind::Local;
    const std::shared_ptr<const State> held = Load();
    const State& s = *held;
    if (s.netware.count(letter)) return DriveKind::NetWare;
    const Redirection* e = Find(s, std::string(1, letter) + ":");
    return e && e->type == 4 ? DriveKind::Redirected : DriveKind::None;
}

bool FindNetWareDrive(char drive, NetWareDrive& out) {
    char letter = char(std::toupper(static_cast<unsigned char>(drive)));
    const std::shared_ptr<const State> held = Load();
    const State& s = *held;
    auto n = s.netware.find(letter);
    if (n == s.netware.end()) return false;
    out = n->second;
    return true;
}

uint16_t MapNetWareDrive(char drive, const NetWareDrive& mapping) {
    char letter = char(std::toupper(static_cast<unsigned char>(drive)));
    if (letter < 'A' || letter > 'Z') return kErrInvalidDrive;
    if (IsLocalDrive(letter)) return kErrAlreadyAssigned;
    // Tabs and line ends would break the table's lines.
    for (const std::string* t : {&mapping.server, &mapping.root, &mapping.host})
        if (t->find_first_of("\t\r\n") != std::string::npos) return kErrInvalidFunction;
    return Update([&](State& s) -> uint16_t {
        if (Find(s, std::string(1, letter) + ":")) return kErrAlreadyAssigned;
        s.netware[letter] = mapping;
        s.currentDirs.erase(letter);
        return 0;
    });
}

uint16_t RedirectToShare(const std::string& device, int type, const std::string& network,
                         const std::string& shareHost) {
    if (type != 3 && type != 4) return kErrInvalidFunction;
    std::string dev = DeviceName(device.c_str(), type);
    if (dev.empty()) return kErrInvalidDrive;
    std::vector<std::string> parts = Components(network);
    bool wellFormed = network.size() > 2 && IsSep(network[0]) && IsSep(network[1]) && !IsSep(network[2]) &&
                      parts.size() >= 2;
    if (!wellFormed) return kErrNetNameNotFound;
    // Tabs and line ends would break the table's lines.
    for (const std::string* t : {&network, &shareHost})
        if (t->find_first_of("\t\r\n") != std::string::npos) return kErrInvalidFunction;
    std::string host = type == 4 ? shareHost : std::string();
    if (type == 4) {
        if (IsLocalDrive(dev[0])) return kErrAlreadyAssigned;
        if (host.empty() || ResolveNetwork("\\\\" + parts[0] + "\\" + parts[1], true, host).empty())
            return kErrNetNameNotFound;
        if (ResolveNetwork(network, true, host).empty()) return kErrPathNotFound;
    }
    return Update([&](State& s) -> uint16_t {
        if (Find(s, dev) || (type == 4 && s.netware.count(dev[0]))) return kErrAlreadyAssigned;
        s.redirections.push_back({type, dev, network, host});
        if (type == 4) s.currentDirs.erase(dev[0]);
        return 0;
    });
}

std::string HostPathBelow(const std::string& root, const std::string& rest) { return BelowRoot(root, rest); }
HostEntry HostEntryBelow(const std::string& root, const std::string& rest) { return EntryBelowRoot(root, rest); }

namespace {

// The drive whose host directory holds the host directory dir (the longest
// such root), with the components of dir below it; 0 when none.
char DriveHolding(const std::string& dir, std::vector<std::string>& below) {
    const std::string here = ws::RealPath(dir);
    if (here.empty()) return 0;
    char best = 0;
    size_t bestLength = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string root = DriveRoot(letter);
        if (root.empty()) continue;
        std::string host = ws::RealPath(root);
        if (host.empty()) continue;
        if (host.size() > 1 && host.back() == '/') host.pop_back();
        bool inside = here == host || (here.compare(0, host.size(), host) == 0 &&
                                       (host == "/" || here[host.size()] == '/'));
        if (inside && (best == 0 || host.size() > bestLength)) {
            best = letter;
            bestLength = host.size();
        }
    }
    if (best) below = Components(here.substr(bestLength == 1 ? 0 : bestLength));
    return best;
}

}  // namespace

std::string FullPath(const std::string& dosPath) {
    if (dosPath.empty()) return "";
    if (dosPath[0] == '/' && dosPath.find('\\') == std::string::npos &&
        !(dosPath.size() >= 2 && dosPath[1] == ':'))
        return "";  // a native path
    char letter = 0;
    std::string rest = dosPath;
    std::vector<std::string> dirs;
    if (dosPath.size() >= 2 && dosPath[1] == ':' && std::isalpha(static_cast<unsigned char>(dosPath[0]))) {
        letter = char(std::toupper(static_cast<unsigned char>(dosPath[0])));
        if (DriveRoot(letter).empty()) return "";
        rest = dosPath.substr(2);
        if (rest.empty() || !IsSep(rest[0])) dirs = Components(DriveCurrentDir(letter));
    } else if (IsSep(dosPath[0])) {
        letter = 'C';
    } else {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return "";
        letter = DriveHolding(cwd, dirs);
        if (!letter) return "";
    }
    for (const std::string& c : Components(rest)) {
        if (c == ".") continue;
        if (c == "..") {
            if (!dirs.empty()) dirs.pop_back();
            continue;
        }
        dirs.push_back(c);
    }
    std::string out = std::string(1, letter) + ":\\";
    for (size_t i = 0; i < dirs.size(); ++i) out += (i ? "\\" : "") + dirs[i];
    return out;
}

bool RedirectorInt21(Regs& r) {
    if (r.ah() == 0x3B) {
        ChangeDir(r);
        return true;
    }
    if (r.ah() == 0x0E) {
        SelectDisk(r);
        return true;
    }
    switch (r.ax) {
    case 0x5F02:
        GetEntry(r);
        return true;
    case 0x5F03:
        Redirect(r);
        return true;
    case 0x5F04:
        Cancel(r);
        return true;
    default:
        return false;
    }
}

}  // namespace dos
