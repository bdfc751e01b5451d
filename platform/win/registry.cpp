// The session's registry: one text file in the runtime directory, read and
// written whole under a lock file, so that programs that change it at the same
// time do not lose each other's entries. Every read drops what belongs to a
// process that has died (or whose pid now names another process), and a line
// that does not parse is dropped: a damaged file costs its damaged entries, a
// file that is not the registry at all is started afresh.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <signal.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/sessionimpl.h"
#include "platform/workstation/workstation.h"

namespace win::session {
namespace {

constexpr const char* kHeader = "kuv-win-session 1";
constexpr size_t kLargestFile = 4u << 20;
constexpr size_t kLongestText = 4096;

// The state and start time of a process from /proc; false when there is none.
bool ProcessStat(int pid, char& state, uint64_t& start) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* f = std::fopen(path, "re");
    if (!f) return false;
    char buf[1024];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    const char* close = std::strrchr(buf, ')');
    if (!close) return false;
    // After the name: state (field 3), then fields 4 to 22 (the start time).
    std::istringstream in(close + 1);
    std::string field;
    in >> field;
    if (field.empty()) return false;
    state = field[0];
    for (int i = 4; i < 22; ++i) in >> field;
    in >> start;
    return bool(in);
}

std::string Escape(const std::string& s) {
    if (s.empty()) return "%";
    std::string out;
    for (unsigned char c : s) {
        if (c <= 0x20 || c == '%' || c >= 0x7F) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

bool Unescape(const std::string& s, std::string& out) {
    out.clear();
    if (s == "%") return true;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return false;
        unsigned v = 0;
        for (int k = 1; k <= 2; ++k) {
            char c = s[i + k];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= unsigned(c - '0');
            else if (c >= 'A' && c <= 'F') v |= unsigned(c - 'A' + 10);
            else return false;
        }
        if (v == 0) return false;
        out += char(v);
        i += 2;
    }
    return out.size() <= kLongestText;
}

bool Number(const std::string& s, uint64_t& v, int base = 10) {
    if (s.empty() || s.size() > 20) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long x = std::strtoull(s.c_str(), &end, base);
    if (errno || *end || s[0] == '-' || s[0] == '+') return false;
    v = x;
    return true;
}

bool SessionHandle(const std::string& s, HANDLE& h, bool zeroOk = false) {
    uint64_t v = 0;
    if (!Number(s, v, 16)) return false;
    if (v == 0 && zeroOk) {
        h = 0;
        return true;
    }
    if (v < kFirstSessionHandle || v > 0xFFFE) return false;
    h = HANDLE(v);
    return true;
}

bool LocalHandle(const std::string& s, HANDLE& h) {
    uint64_t v = 0;
    if (!Number(s, v, 16) || v == 0 || v > 0xFFFE) return false;
    h = HANDLE(v);
    return true;
}

bool Process(const std::string& pid, const std::string& start, ProcessEntry& p) {
    uint64_t v = 0, s = 0;
    if (!Number(pid, v) || v == 0 || v > 0x7FFFFFFF || !Number(start, s)) return false;
    p.pid = int(v);
    p.start = s;
    return true;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    size_t at = 0;
    while (at <= line.size()) {
        size_t sp = line.find(' ', at);
        if (sp == std::string::npos) sp = line.size();
        f.push_back(line.substr(at, sp - at));
        at = sp + 1;
    }
    return f;
}

bool ParseLine(const std::string& line, Registry& r) {
    std::vector<std::string> f = Fields(line);
    if (f.empty()) return false;
    const std::string& k = f[0];
    if (k == "N" && f.size() == 2) return SessionHandle(f[1], r.next);
    if (k == "P" && f.size() == 3) {
        ProcessEntry p;
        if (!Process(f[1], f[2], p)) return false;
        r.processes.push_back(p);
        return true;
    }
    if (k == "T" && (f.size() == 7 || f.size() == 8)) {
        TaskRecord t;
        if (!SessionHandle(f[1], t.task) || !SessionHandle(f[2], t.instance) || !SessionHandle(f[3], t.module) ||
            !SessionHandle(f[4], t.parent, true) || !Process(f[5], f[6], t.process))
            return false;
        if (f.size() == 8 && f[7] != "0" && f[7] != "1") return false;
        t.ready = f.size() == 8 && f[7] == "1";
        r.tasks.push_back(t);
        return true;
    }
    if (k == "M" && f.size() == 4) {
        ModuleRecord m;
        if (!SessionHandle(f[1], m.module) || !Unescape(f[2], m.name) || !Unescape(f[3], m.path) || m.name.empty())
            return false;
        r.modules.push_back(m);
        return true;
    }
    if (k == "W" && f.size() == 7) {
        WindowRecord w;
        if (!SessionHandle(f[1], w.window) || !LocalHandle(f[2], w.local) || !Process(f[3], f[4], w.process) ||
            !Unescape(f[5], w.className) || !Unescape(f[6], w.title))
            return false;
        r.windows.push_back(w);
        return true;
    }
    if (k == "S" && f.size() == 5) {
        SharedRecord s;
        uint64_t size = 0;
        if (!SessionHandle(f[1], s.block) || !Number(f[2], size) || size > 0xFFFFFFFFu ||
            !Process(f[3], f[4], s.process))
            return false;
        s.size = DWORD(size);
        r.shared.push_back(s);
        return true;
    }
    if (k == "C" && f.size() == 15) {
        ClassRecord c;
        uint64_t style = 0, classExtra = 0, windowExtra = 0, cursor = 0;
        if (!SessionHandle(f[1], c.module) || !Unescape(f[2], c.name) || c.name.empty() || !Number(f[3], style) ||
            style > 0xFFFFFFFFu || !Number(f[4], classExtra) || classExtra > 0xFFFF || !Number(f[5], windowExtra) ||
            windowExtra > 0xFFFF || !Unescape(f[6], c.procFile) || !Unescape(f[7], c.procId) ||
            !Number(f[8], c.procOffset) || !Unescape(f[9], c.icon) || !Number(f[10], cursor) || cursor > 0xFFFF ||
            !Unescape(f[11], c.brush) || !Unescape(f[12], c.menu) || !Process(f[13], f[14], c.process))
            return false;
        c.style = uint32_t(style);
        c.classExtra = uint32_t(classExtra);
        c.windowExtra = uint32_t(windowExtra);
        c.cursor = uint32_t(cursor);
        r.classes.push_back(c);
        return true;
    }
    if (k == "R" && f.size() == 7) {
        ReplacementRecord x;
        if (!Unescape(f[1], x.function) || !Unescape(f[2], x.module) || !Unescape(f[3], x.exportName) ||
            !Unescape(f[4], x.path) || !Process(f[5], f[6], x.process))
            return false;
        r.replacements.push_back(x);
        return true;
    }
    return false;
}

Registry Parse(const std::string& text) {
    Registry r;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return r;
    while (std::getline(in, line)) {
        Registry one = r;
        if (!ParseLine(line, one)) continue;
        r = std::move(one);
    }
    return r;
}

std::string Format(const Registry& r) {
    std::ostringstream out;
    out << kHeader << '\n' << std::hex << "N " << r.next << '\n' << std::dec;
    for (const ProcessEntry& p : r.processes) out << "P " << p.pid << ' ' << p.start << '\n';
    for (const TaskRecord& t : r.tasks)
        out << "T " << std::hex << t.task << ' ' << t.instance << ' ' << t.module << ' ' << t.parent << std::dec << ' '
            << t.process.pid << ' ' << t.process.start << ' ' << (t.ready ? 1 : 0) << '\n';
    for (const ModuleRecord& m : r.modules)
        out << "M " << std::hex << m.module << std::dec << ' ' << Escape(m.name) << ' ' << Escape(m.path) << '\n';
    for (const WindowRecord& w : r.windows)
        out << "W " << std::hex << w.window << ' ' << w.local << std::dec << ' ' << w.process.pid << ' '
            << w.process.start << ' ' << Escape(w.className) << ' ' << Escape(w.title) << '\n';
    for (const SharedRecord& s : r.shared)
        out << "S " << std::hex << s.block << std::dec << ' ' << s.size << ' ' << s.process.pid << ' '
            << s.process.start << '\n';
    for (const ReplacementRecord& x : r.replacements)
        out << "R " << Escape(x.function) << ' ' << Escape(x.module) << ' ' << Escape(x.exportName) << ' '
            << Escape(x.path) << ' ' << x.process.pid << ' ' << x.process.start << '\n';
    for (const ClassRecord& c : r.classes)
        out << "C " << std::hex << c.module << std::dec << ' ' << Escape(c.name) << ' ' << c.style << ' '
            << c.classExtra << ' ' << c.windowExtra << ' ' << Escape(c.procFile) << ' ' << Escape(c.procId) << ' '
            << c.procOffset << ' ' << Escape(c.icon) << ' ' << c.cursor << ' ' << Escape(c.brush) << ' '
            << Escape(c.menu) << ' ' << c.process.pid << ' ' << c.process.start << '\n';
    return out.str();
}

template <class V, class P>
bool DropIf(V& v, P p) {
    size_t before = v.size();
    v.erase(std::remove_if(v.begin(), v.end(), p), v.end());
    return v.size() != before;
}

// Drops the entries of dead processes; true when something went.
bool Clean(Registry& r) {
    // Each process is looked at once, so that one that ends meanwhile goes whole.
    std::map<std::pair<int, uint64_t>, bool> alive;
    auto gone = [&](const ProcessEntry& p) {
        auto key = std::make_pair(p.pid, p.start);
        auto it = alive.find(key);
        if (it == alive.end()) it = alive.emplace(key, Alive(p)).first;
        return !it->second;
    };
    bool changed = false;
    for (const ProcessEntry& p : r.processes)
        if (gone(p)) ::unlink(SocketPath(p.pid).c_str());
    changed |= DropIf(r.processes, gone);
    changed |= DropIf(r.tasks, [&](const TaskRecord& t) { return gone(t.process); });
    changed |= DropIf(r.windows, [&](const WindowRecord& w) { return gone(w.process); });
    changed |= DropIf(r.replacements, [&](const ReplacementRecord& x) { return gone(x.process); });
    for (const SharedRecord& s : r.shared)
        if (gone(s.process)) ::unlink(SharedPath(s.block).c_str());
    changed |= DropIf(r.shared, [&](const SharedRecord& s) { return gone(s.process); });
    const size_t modules = r.modules.size();
    r.DropUnusedModules();
    return changed || modules != r.modules.size();
}

struct Lock {
    int fd = -1;
    ~Lock() {
        if (fd >= 0) ::close(fd);  // closing lets the lock go
    }
};

bool Transact(const std::function<void(Registry&)>& change, bool writes) {
    const std::string dir = Dir();
    if (dir.empty()) return false;
    Lock lock;
    lock.fd = ::open((dir + "/win-session.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock.fd < 0) return false;
    while (::flock(lock.fd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    const std::string path = RegistryPath();
    std::string text;
    if (int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kLargestFile) {
            text.resize(size_t(st.st_size));
            size_t got = 0;
            while (got < text.size()) {
                ssize_t n = ::read(fd, text.data() + got, text.size() - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += size_t(n);
            }
            text.resize(got);
        }
        ::close(fd);
    }
    Registry r = Parse(text);
    const std::string before = Format(r);
    Clean(r);
    change(r);
    const std::string after = Format(r);
    if (after == text || (!writes && after == before && text.empty())) return true;
    const std::string temp = dir + "/win-session.new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    size_t put = 0;
    while (put < after.size()) {
        ssize_t n = ::write(fd, after.data() + put, after.size() - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        put += size_t(n);
    }
    const bool whole = put == after.size();
    ::close(fd);
    if (!whole || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

HANDLE Registry::Allocate() {
    auto used = [this](HANDLE h) {
        for (const TaskRecord& t : tasks)
            if (t.task == h || t.instance == h) return true;
        for (const ModuleRecord& m : modules)
            if (m.module == h) return true;
        for (const WindowRecord& w : windows)
            if (w.window == h) return true;
        for (const SharedRecord& s : shared)
            if (s.block == h) return true;
        return false;
    };
    constexpr unsigned kCount = 0xFFFE - kFirstSessionHandle + 1;
    for (unsigned tries = 0; tries < kCount; ++tries) {
        HANDLE h = next < kFirstSessionHandle || next > 0xFFFE ? kFirstSessionHandle : next;
        next = h >= 0xFFFE ? kFirstSessionHandle : HANDLE(h + 1);
        if (!used(h)) return h;
    }
    return 0;
}

const ModuleRecord* Registry::Module(HMODULE module) const {
    for (const ModuleRecord& m : modules)
        if (m.module == module) return &m;
    return nullptr;
}

const ModuleRecord* Registry::ModuleNamed(const std::string& name) const {
    for (const ModuleRecord& m : modules)
        if (detail::SameText(m.name, name)) return &m;
    return nullptr;
}

HMODULE Registry::ModuleFor(const std::string& name, const std::string& path) {
    if (const ModuleRecord* m = ModuleNamed(name)) return m->module;
    ModuleRecord m;
    m.module = Allocate();
    if (!m.module) return 0;
    m.name = detail::Upper(name);
    m.path = path;
    modules.push_back(m);
    return m.module;
}

void Registry::DropUnusedModules() {
    DropIf(modules, [this](const ModuleRecord& m) {
        for (const TaskRecord& t : tasks)
            if (t.module == m.module) return false;
        return true;
    });
    DropIf(classes, [this](const ClassRecord& c) { return Module(c.module) == nullptr; });
}

bool Alive(const ProcessEntry& p) {
    if (p.pid <= 0) return false;
    char state = 0;
    uint64_t start = 0;
    if (!ProcessStat(p.pid, state, start)) return false;
    return state != 'Z' && state != 'X' && start == p.start;
}

ProcessEntry Self() {
    static ProcessEntry self;
    if (self.pid != ::getpid()) {
        char state = 0;
        self.pid = ::getpid();
        self.start = 0;
        ProcessStat(self.pid, state, self.start);
    }
    return self;
}

ProcessEntry ProcessOf(int pid) {
    ProcessEntry p;
    char state = 0;
    if (pid > 0 && ProcessStat(pid, state, p.start) && state != 'Z' && state != 'X') p.pid = pid;
    return p;
}

// While the program is in the session, the directory it joined stays its session's.
std::string Dir() {
    static std::string joined;
    if (Active() && !joined.empty()) return joined;
    joined = ws::RuntimeDir();
    return joined;
}

std::string RegistryPath() { return Dir() + "/win-session"; }

std::string SocketPath(int pid) { return Dir() + "/win-" + std::to_string(pid) + ".sock"; }

std::string SharedPath(HGLOBAL block) {
    char name[32];
    std::snprintf(name, sizeof name, "/win-global-%04X", block);
    return Dir() + name;
}

bool Change(const std::function<void(Registry&)>& change) { return Transact(change, true); }

bool Read(const std::function<void(const Registry&)>& read) {
    return Transact([&](Registry& r) { read(r); }, false);
}

}  // namespace win::session
