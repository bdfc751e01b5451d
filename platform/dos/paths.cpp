// DOS path texts over the host file system.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <time.h>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"
#include "platform/workstation/workstation.h"

namespace dos {
namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

bool HasDrive(const std::string& p) {
    return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

bool IsNative(const std::string& p) {
    return !p.empty() && p[0] == '/' && p.find('\\') == std::string::npos;
}

bool Exists(const std::string& host) {
    struct stat st;
    return ::lstat(host.c_str(), &st) == 0;
}

}  // namespace

bool TimesSettled(const struct stat& st, const struct timespec& start) {
    // Times with nanoseconds come from the kernel's coarse clock, a tick (at
    // most 10 ms) behind; whole seconds may be a file system's step of up to 2 s.
    auto before = [&](const struct timespec& t) {
        const int64_t margin = t.tv_nsec ? 100000000 : 3000000000;
        return (int64_t(start.tv_sec) - t.tv_sec) * 1000000000 + (start.tv_nsec - t.tv_nsec) > margin;
    };
    return before(st.st_mtim) && before(st.st_ctim);
}

bool SameStat(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

namespace {

std::string UpperName(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string LowerName(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A directory's names, each ended by a NUL, as listed while the directory
// had the times of dir.
struct Listing {
    struct stat dir;
    std::string names;
};

// Listings of directories whose times had settled, by device and inode.
std::map<std::pair<dev_t, ino_t>, Listing>& Listings() {
    static std::map<std::pair<dev_t, ino_t>, Listing> all;
    return all;
}

// The first name of the listing equal to want without regard to case.
std::string Find(const std::string& names, const std::string& want) {
    for (size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        const size_t n = std::strlen(name);
        if (n == want.size() && ::strcasecmp(name, want.c_str()) == 0) return std::string(name, n);
        at += n + 1;
    }
    return "";
}

// ---- Listings kept across processes --------------------------------------------
// One file per directory in a directory of the runtime directory, named by the
// directory's device and inode: a header of the directory's identity and the
// length of the names, then the names.

constexpr char kListingMagic[8] = {'K', 'U', 'V', 'D', 'I', 'R', 'L', '1'};
constexpr size_t kMaxListingFile = size_t(8) << 20;

struct ListingHeader {
    char magic[8];
    int64_t dev, ino, size, mtimeSec, mtimeNsec, ctimeSec, ctimeNsec;
    uint64_t namesSize;
};

ListingHeader HeaderOf(const struct stat& dir, size_t namesSize) {
    ListingHeader h{};
    std::memcpy(h.magic, kListingMagic, sizeof h.magic);
    h.dev = int64_t(dir.st_dev);
    h.ino = int64_t(dir.st_ino);
    h.size = int64_t(dir.st_size);
    h.mtimeSec = int64_t(dir.st_mtim.tv_sec);
    h.mtimeNsec = int64_t(dir.st_mtim.tv_nsec);
    h.ctimeSec = int64_t(dir.st_ctim.tv_sec);
    h.ctimeNsec = int64_t(dir.st_ctim.tv_nsec);
    h.namesSize = namesSize;
    return h;
}

// The directory of kept listings below the runtime directory of runtimeName
// ("" when it is not the user's own): made and checked once per process, and
// again when the runtime directory's name changes.
struct ListingDir {
    std::string runtimeName;
    std::string path;
    uid_t owner = 0;  // of the files found there
};

ListingDir& KeptListingDir() {
    static ListingDir dir;
    return dir;
}

std::string ListingFilePath(const struct stat& dir) {
    char name[4096];
    const size_t n = ws::RuntimeDirName(name, sizeof name);
    if (n >= sizeof name) return "";
    ListingDir& kept = KeptListingDir();
    if (kept.runtimeName != name) {
        kept.runtimeName = name;
        kept.path.clear();
        const std::string runtime = ws::RuntimeDir();
        if (!runtime.empty()) {
            const std::string listings = runtime + "/dirlist";
            struct stat st{};
            if (::lstat(listings.c_str(), &st) != 0 && errno == ENOENT) {
                ::mkdir(listings.c_str(), 0700);
                ::lstat(listings.c_str(), &st);
            }
            if (ws::RuntimeDirPrivate(st.st_mode, st.st_uid)) {
                kept.path = listings;
                kept.owner = st.st_uid;
            }
        }
    }
    if (kept.path.empty()) return "";
    return kept.path + "/" + std::to_string(uint64_t(dir.st_dev)) + "-" + std::to_string(uint64_t(dir.st_ino));
}

// The names of the kept listing of the directory that has the identity dir now,
// into names; false when there is none, or it is not the user's own, or it is
// of another identity, or malformed.
bool ReadKeptListing(const std::string& path, const struct stat& dir, std::string& names) {
    std::string text;
    struct stat st{};
    if (ws::ReadBoundedFile(path, kMaxListingFile, text, st) != ws::ReadWhole::Read) return false;
    if (st.st_uid != KeptListingDir().owner || text.size() < sizeof(ListingHeader)) return false;
    ListingHeader h;
    std::memcpy(&h, text.data(), sizeof h);
    const ListingHeader want = HeaderOf(dir, text.size() - sizeof h);
    if (std::memcmp(&h, &want, sizeof h) != 0) return false;
    if (h.namesSize && text.back() != '\0') return false;
    names = text.substr(sizeof h);
    return true;
}

void KeepListing(const std::string& path, const struct stat& dir, const std::string& names) {
    if (sizeof(ListingHeader) + names.size() > kMaxListingFile) return;
    const ListingHeader h = HeaderOf(dir, names.size());
    std::string text(reinterpret_cast<const char*>(&h), sizeof h);
    text += names;
    ws::WriteFileWhole(path, text);
}

}  // namespace

std::string MatchEntry(const std::string& dir, const std::string& want) {
    const std::string d = dir.empty() ? "." : dir;
    const std::string prefix = d.back() == '/' ? d : d + "/";
    for (const std::string& spelling : {UpperName(want), LowerName(want)})
        if (spelling != want && Exists(prefix + spelling)) return spelling;
    struct stat st;
    if (::stat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    auto& all = Listings();
    auto it = all.find(key);
    if (it != all.end() && SameStat(it->second.dir, st)) return Find(it->second.names, want);
    if (it != all.end()) all.erase(it);
    Listing listing{st, {}};
    const std::string kept = ListingFilePath(st);
    if (!kept.empty() && ReadKeptListing(kept, st, listing.names)) {
        std::string found = Find(listing.names, want);
        all.emplace(key, std::move(listing));
        return found;
    }
    struct timespec start;
    ::clock_gettime(CLOCK_REALTIME, &start);
    DIR* stream = ::opendir(d.c_str());
    if (!stream) return "";
    while (dirent* e = ::readdir(stream)) {
        listing.names += e->d_name;
        listing.names += '\0';
    }
    ::closedir(stream);
    std::string found = Find(listing.names, want);
    // A directory changed within moments of its listing may change again
    // without new times: such a listing serves this call only.
    if (TimesSettled(st, start)) {
        if (!kept.empty()) KeepListing(kept, st, listing.names);
        all.emplace(key, std::move(listing));
    }
    return found;
}

void ForgetListings() {
    Listings().clear();
    KeptListingDir() = ListingDir{};
}

namespace {

enum class Dots {
    Lexical,  // "." and ".." resolved on the text; ".." at the base stays there
    Host,     // "." and ".." kept for the host to resolve (native paths)
};

// The last look Descend took at a path it built: lstat(2)'s answer.
struct Look {
    std::string path;
    bool ok = false;
    struct stat st{};
};

bool Exists(const std::string& host, Look* look) {
    if (!look) return Exists(host);
    look->path = host;
    look->ok = ::lstat(host.c_str(), &look->st) == 0;
    return look->ok;
}

// Appends the components of rest below base, matching existing ones without
// regard to case. With Lexical dots, ".." takes back the last name appended; at
// a non-empty base (a drive's root) it stays there, at an empty one (the
// current directory) it is kept. look, when given, gets the last look taken.
std::string Descend(std::string base, const std::string& rest, Dots dots, Look* look = nullptr) {
    const bool relative = base.empty();
    {
        // A path whose names all exist as written is itself: one look-up for them all.
        std::string whole = base;
        bool plain = true;
        for (size_t i = 0; i < rest.size() && plain;) {
            while (i < rest.size() && IsSep(rest[i])) ++i;
            size_t j = i;
            while (j < rest.size() && !IsSep(rest[j])) ++j;
            if (j == i) break;
            std::string comp = rest.substr(i, j - i);
            plain = comp != "." && comp != "..";
            whole += (whole.empty() || whole.back() == '/' ? "" : "/") + comp;
            i = j;
        }
        if (plain && whole != base && Exists(whole, look)) return whole;
    }
    std::vector<size_t> names;  // base's length before each name appended
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && IsSep(rest[i])) ++i;
        size_t j = i;
        while (j < rest.size() && !IsSep(rest[j])) ++j;
        if (j == i) break;
        std::string comp = rest.substr(i, j - i);
        i = j;
        bool name = true;
        if (dots == Dots::Lexical && comp == ".") continue;
        if (dots == Dots::Lexical && comp == "..") {
            if (!names.empty()) {
                base.resize(names.back());
                names.pop_back();
                continue;
            }
            if (!relative) continue;
            name = false;
        }
        const size_t before = base.size();
        const std::string prefix = base.empty() || base.back() == '/' ? base : base + "/";
        std::string joined = prefix + comp;
        if (!Exists(joined, look)) {
            std::string m = MatchEntry(base, comp);
            if (!m.empty()) joined = prefix + m;
        }
        base = joined;
        if (name) names.push_back(before);
    }
    return base;
}

}  // namespace

std::string BelowRoot(const std::string& root, const std::string& rest) {
    return Descend(root, rest, Dots::Lexical);
}

HostEntry EntryBelowRoot(const std::string& root, const std::string& rest) {
    HostEntry e;
    Look look;
    e.path = Descend(root, rest, Dots::Lexical, &look);
    if (look.path != e.path) {
        e.exists = ::stat(e.path.c_str(), &e.st) == 0;
    } else if (!look.ok) {
        e.exists = false;  // where lstat finds nothing, stat finds nothing either
    } else if (S_ISLNK(look.st.st_mode)) {
        e.exists = ::stat(e.path.c_str(), &e.st) == 0;
    } else {
        e.exists = true;
        e.st = look.st;
    }
    return e;
}

std::string DriveRoot(char drive) {
    char letter = char(std::toupper(static_cast<unsigned char>(drive)));
    if (letter < 'A' || letter > 'Z') return "";
    std::string mapped = RedirectedDriveRoot(letter);
    if (!mapped.empty()) return mapped;
    char key[2] = {letter, 0};
    std::string root = ws::ProfileString("drives", key, "");
    if (root.empty() && letter == 'C') root = ws::DataDir();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

std::string HostPath(const std::string& dosPath) {
    if (IsNative(dosPath)) {
        if (Exists(dosPath)) return dosPath;
        // A directory that exists as written: only the last name is matched.
        const size_t slash = dosPath.rfind('/');
        const std::string last = dosPath.substr(slash + 1);
        if (slash > 0 && !last.empty() && last != "." && last != ".." && dosPath.find("//") == std::string::npos) {
            const std::string parent = dosPath.substr(0, slash);
            struct stat st;
            if (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                const std::string m = MatchEntry(parent, last);
                return parent + "/" + (m.empty() ? last : m);
            }
        }
        return Descend("/", dosPath, Dots::Host);
    }
    if (HasDrive(dosPath)) {
        std::string root = DriveRoot(dosPath[0]);
        if (root.empty()) return "";
        std::string rest = dosPath.substr(2);
        if (!rest.empty() && !IsSep(rest[0])) {
            // Drive-relative: against the drive's current directory.
            std::string cur = DriveCurrentDir(char(std::toupper(static_cast<unsigned char>(dosPath[0]))));
            rest = cur + "\\" + rest;
        }
        return BelowRoot(root, rest);
    }
    if (!dosPath.empty() && IsSep(dosPath[0])) return BelowRoot(DriveRoot('C'), dosPath);
    return Descend("", dosPath, Dots::Lexical);
}

void SplitPath(const std::string& path, std::string& drive, std::string& dir, std::string& name,
               std::string& ext) {
    size_t pos = 0;
    drive.clear();
    if (HasDrive(path)) {
        drive = path.substr(0, 2);
        pos = 2;
    }
    size_t lastSep = std::string::npos;
    for (size_t i = pos; i < path.size(); ++i)
        if (IsSep(path[i])) lastSep = i;
    size_t fileStart = pos;
    if (lastSep != std::string::npos) {
        dir = path.substr(pos, lastSep + 1 - pos);
        fileStart = lastSep + 1;
    } else {
        dir.clear();
    }
    std::string file = path.substr(fileStart);
    auto dot = file.find_last_of('.');
    if (dot == std::string::npos || file == "." || file == "..") {
        name = file;
        ext.clear();
    } else {
        name = file.substr(0, dot);
        ext = file.substr(dot);
    }
}

std::string MergePath(const std::string& drive, const std::string& dir, const std::string& name,
                      const std::string& ext) {
    std::string out = drive;
    out += dir;
    if (!dir.empty() && !IsSep(dir.back())) out += (dir.find('/') != std::string::npos && dir.find('\\') == std::string::npos) ? '/' : '\\';
    out += name;
    if (!ext.empty() && ext[0] != '.') out += '.';
    out += ext;
    return out;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (IsSep(dir.back())) return dir + name;
    bool native = dir.find('\\') == std::string::npos && !HasDrive(dir);
    return dir + (native ? "/" : "\\") + name;
}

}  // namespace dos
