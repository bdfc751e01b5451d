// Loading and querying the workstation profile.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/workstation/workstation.h"

namespace ws {
namespace {

struct Profile {
    bool loaded = false;
    std::string path;
    std::map<std::string, std::string> values;  // "SECTION\nKEY" -> value
    std::set<std::string> reported;              // "SECTION\nKEY" of values found out of range
};

Profile& State() {
    static Profile p;
    return p;
}

std::string Upper(std::string s) {
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

void Parse(Profile& p, std::istream& in) {
    std::string line, section;
    while (std::getline(in, line)) {
        line = Trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            auto close = line.find(']');
            section = Upper(Trimmed(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            continue;
        }
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        p.values[section + "\n" + Upper(Trimmed(line.substr(0, eq)))] = Trimmed(line.substr(eq + 1));
    }
}

Profile& Loaded() {
    Profile& p = State();
    if (!p.loaded) {
        p.loaded = true;
        const char* name = std::getenv("KUV_HOST");
        if (name && *name) {
            std::ifstream in(name);
            if (in) {
                p.path = name;
                Parse(p, in);
            }
        }
    }
    return p;
}

const std::string* Find(const char* section, const char* key) {
    Profile& p = Loaded();
    auto it = p.values.find(Upper(section) + "\n" + Upper(key));
    return it == p.values.end() ? nullptr : &it->second;
}

enum class Number { Read, Malformed, OutOfRange };

// Reads the number at the start of text in base (as strtol). With rest, what
// follows the digits is left there; without it, anything after the digits makes
// the value malformed. errno is left as it was.
Number ReadNumber(const char* text, int base, long lo, long hi, long& out, const char** rest = nullptr) {
    int saved = errno;
    errno = 0;
    char* end = nullptr;
    long n = std::strtol(text, &end, base);
    bool overflow = errno == ERANGE;
    errno = saved;
    if (rest) *rest = end;
    if (end == text || (!rest && *end != '\0')) return Number::Malformed;
    if (overflow || n < lo || n > hi) return Number::OutOfRange;
    out = n;
    return Number::Read;
}

void ReportOutOfRange(const char* section, const char* key, const std::string& used) {
    Profile& p = Loaded();
    if (!p.reported.insert(Upper(section) + "\n" + Upper(key)).second) return;
    int saved = errno;
    std::fprintf(stderr, "kuv: workstation profile %s: [%s] %s: value out of range, using %s\n", p.path.c_str(),
                 section, key, used.c_str());
    errno = saved;
}

std::string EnsureDir(const std::string& dir, mode_t mode) {
    // Create every missing component; the last one gets the given mode.
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos == dir.size() || dir[pos] == '/') {
            std::string part = dir.substr(0, pos);
            if (::mkdir(part.c_str(), pos == dir.size() ? mode : 0755) != 0 && errno != EEXIST) break;
        }
    }
    return dir;
}

}  // namespace

std::string ProfileString(const char* section, const char* key, const char* def) {
    const std::string* v = Find(section, key);
    return v ? *v : std::string(def ? def : "");
}

long ProfileInt(const char* section, const char* key, long def, long lo, long hi, int base) {
    const std::string* v = Find(section, key);
    if (!v || v->empty()) return def;
    std::string text = *v;
    if (base == 16 && text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) text.pop_back();
    long n = def;
    switch (ReadNumber(text.c_str(), base, lo, hi, n)) {
    case Number::Read:
        return n;
    case Number::OutOfRange:
        ReportOutOfRange(section, key, std::to_string(def));
        return def;
    case Number::Malformed:
        break;
    }
    return def;
}

bool ProfileHas(const char* section, const char* key) { return Find(section, key) != nullptr; }

std::string ProfilePath() { return Loaded().path; }

void LoadProfileText(const std::string& iniText) {
    Profile& p = State();
    p = Profile{};
    p.loaded = true;
    p.path = "(text)";
    std::istringstream in(iniText);
    Parse(p, in);
}

void ResetProfile() { State() = Profile{}; }

namespace {

// Why the last RuntimeDir() of this thread answered "".
thread_local std::string t_runtimeDirError;

std::string NotOwnRuntimeDir(const std::string& dir, const std::string& why) {
    return "runtime directory " + dir + " is not the user's own (" + why + ")";
}

std::string OwnerAndMode(const struct stat& st) {
    char text[96];
    std::snprintf(text, sizeof text, "owner %u, mode %04o; it must be owner %u, mode 0700", unsigned(st.st_uid),
                  unsigned(st.st_mode & 07777), unsigned(::geteuid()));
    return text;
}

// "" when dir is a directory of the effective user that no one else may use
// (a looser one of the user's own is closed first); else why it is not.
std::string CheckRuntimeDir(const std::string& dir) {
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0)
        return "runtime directory " + dir + " cannot be made: " + std::strerror(errno);
    if (RuntimeDirPrivate(st.st_mode, st.st_uid)) return "";
    if (S_ISLNK(st.st_mode)) return NotOwnRuntimeDir(dir, "a symbolic link");
    if (!S_ISDIR(st.st_mode)) return NotOwnRuntimeDir(dir, "not a directory");
    if (st.st_uid != ::geteuid()) return NotOwnRuntimeDir(dir, OwnerAndMode(st));
    // The user's own, but open to others: closed through a descriptor of the
    // directory itself, never of what a name points to.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool closed = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                  ::fchmod(fd, 0700) == 0 && ::fstat(fd, &st) == 0 && (st.st_mode & 0777) == 0700;
    if (fd >= 0) ::close(fd);
    if (!closed) return NotOwnRuntimeDir(dir, OwnerAndMode(st));
    return "";
}

}  // namespace

std::string RuntimeDir() {
    char name[256];
    std::string dir;
    size_t n = RuntimeDirName(name, sizeof name);
    if (n < sizeof name) {
        dir = name;
    } else {
        std::vector<char> longer(n + 1);
        RuntimeDirName(longer.data(), longer.size());
        dir = longer.data();
    }
    // Made once: while it stands as the user's own, nothing is made or changed.
    struct stat st{};
    if (::lstat(dir.c_str(), &st) == 0 && RuntimeDirPrivate(st.st_mode, st.st_uid)) {
        t_runtimeDirError.clear();
        return dir;
    }
    EnsureDir(dir, 0700);
    t_runtimeDirError = CheckRuntimeDir(dir);
    return t_runtimeDirError.empty() ? dir : std::string();
}

std::string RuntimeDirError() { return t_runtimeDirError; }

std::string DataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string dir;
    if (xdg && *xdg == '/') {
        dir = std::string(xdg) + "/kuv";
    } else {
        const char* home = std::getenv("HOME");
        dir = std::string(home && *home ? home : "/tmp") + "/.local/share/kuv";
    }
    return EnsureDir(dir, 0755);
}

void DosVersion(int& major, int& minor) {
    major = 6;
    minor = 22;
    const std::string* v = Find("dos", "version");
    if (!v) return;
    // The major and minor numbers end up in byte registers (AL and AH of 21h/30h).
    auto dot = v->find('.');
    const char* parts[2] = {v->c_str(), dot == std::string::npos ? nullptr : v->c_str() + dot + 1};
    long read[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const char* rest = nullptr;
        if (parts[k] && ReadNumber(parts[k], 10, 0, 255, read[k], &rest) == Number::OutOfRange) {
            ReportOutOfRange("dos", "version", "6.22");
            return;
        }
    }
    major = int(read[0]);
    minor = int(read[1]);
}

std::string WindowsDirectory() { return ProfileString("windows", "directory", "C:\\WINDOWS"); }

}  // namespace ws
