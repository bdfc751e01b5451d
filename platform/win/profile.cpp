// The profile calls with Windows' own parsing rules: WIN.INI and private
// profiles, a bare file name standing for the Windows directory.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/win/internal.h"
#include "platform/workstation/workstation.h"

namespace {

using win::detail::SameText;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The DOS path of a profile: a bare name is the Windows directory's file.
std::string ProfilePath(const char* fileName) {
    std::string name = fileName ? fileName : "";
    if (name.find_first_of(":\\/") == std::string::npos) return dos::JoinPath(ws::WindowsDirectory(), name);
    return name;
}

std::string HostOf(const char* fileName) {
    if (!fileName || !*fileName) return "";
    return dos::HostPath(ProfilePath(fileName));
}

// The file's text; false when it cannot be read. Only a regular file is read:
// anything else (a FIFO, a device, a directory) reads as empty, without waiting.
bool ReadText(const std::string& host, std::string& text) {
    text.clear();
    const int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && S_ISREG(st.st_mode)) {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) text.append(buf, size_t(n));
            else if (n < 0 && errno == EINTR) continue;
            else {
                ok = n == 0;
                break;
            }
        }
    }
    ::close(fd);
    return ok;
}

// The file's lines without their line ends; false when it cannot be read.
bool ReadLines(const std::string& host, std::vector<std::string>& lines, std::string& lineEnd) {
    lines.clear();
    lineEnd = "\r\n";
    std::string text;
    if (!ReadText(host, text)) return false;
    const size_t firstLf = text.find('\n');
    if (firstLf != std::string::npos && (firstLf == 0 || text[firstLf - 1] != '\r')) lineEnd = "\n";
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        std::string line = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    return true;
}

// A line as the profile sees it.
struct Line {
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    std::string name;   // the section's, or the key's
    std::string value;  // the key's
};

Line Parse(const std::string& raw) {
    Line l;
    std::string t = Trim(raw);
    if (t.empty() || t[0] == ';') return l;
    if (t[0] == '[') {
        size_t close = t.find(']');
        l.kind = Line::Kind::Section;
        l.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return l;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos) return l;
    l.kind = Line::Kind::Key;
    l.name = Trim(t.substr(0, eq));
    l.value = Trim(t.substr(eq + 1));
    if (l.value.size() >= 2 && (l.value[0] == '"' || l.value[0] == '\'') && l.value.back() == l.value[0])
        l.value = l.value.substr(1, l.value.size() - 2);
    return l;
}

// The line range [begin, end) of the first section of that name: its header and lines.
bool FindSection(const std::vector<std::string>& lines, const char* section, size_t& begin, size_t& end) {
    for (size_t i = 0; i < lines.size(); ++i) {
        Line l = Parse(lines[i]);
        if (l.kind != Line::Kind::Section || !SameText(l.name, section)) continue;
        begin = i;
        end = i + 1;
        while (end < lines.size() && Parse(lines[end]).kind != Line::Kind::Section) ++end;
        return true;
    }
    return false;
}

int CopyOut(const std::string& value, char* out, int size) {
    if (!out || size <= 0) return 0;
    size_t n = std::min(value.size(), size_t(size - 1));
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return int(n);
}

// The parsed files the profile calls read, kept while the files stay as they
// were, so that a program reading key after key reads and parses each file
// once. A file is known unchanged by its identity, size and times; a file
// changed within the last seconds (its times may not have moved since) is
// compared by its text before its parse is used again.
struct ParsedFile {
    std::string host;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    bool settled = false;  // its times were old enough when it was read
    std::string text;
    std::vector<Line> lines;
    std::vector<std::pair<std::string, std::pair<size_t, size_t>>> sections;  // upper-case name, first line range

    const std::pair<size_t, size_t>* Section(const char* name) const {
        const std::string want = UpperAscii(name);
        auto it = std::lower_bound(sections.begin(), sections.end(), want,
                                   [](const auto& e, const std::string& w) { return e.first < w; });
        return it != sections.end() && it->first == want ? &it->second : nullptr;
    }
    static std::string UpperAscii(std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = char(c - 32);
        return s;
    }
};

constexpr time_t kSettleSeconds = 2;
constexpr size_t kParsedFilesKept = 4;

std::mutex g_parsedLock;
std::vector<std::unique_ptr<ParsedFile>> g_parsed;  // the most recently used first

bool SameStat(const ParsedFile& p, const struct stat& st) {
    return p.device == st.st_dev && p.inode == st.st_ino && p.size == st.st_size &&
           p.modified.tv_sec == st.st_mtim.tv_sec && p.modified.tv_nsec == st.st_mtim.tv_nsec &&
           p.changed.tv_sec == st.st_ctim.tv_sec && p.changed.tv_nsec == st.st_ctim.tv_nsec;
}

bool Settled(const struct stat& st, const timespec& now) {
    return st.st_mtim.tv_sec + kSettleSeconds < now.tv_sec && st.st_ctim.tv_sec + kSettleSeconds < now.tv_sec;
}

void ParseText(ParsedFile& p) {
    p.lines.clear();
    p.sections.clear();
    size_t start = 0;
    while (start < p.text.size()) {
        const size_t lf = p.text.find('\n', start);
        std::string line = p.text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        p.lines.push_back(Parse(line));
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    size_t open = p.lines.size();
    auto close = [&](size_t end) {
        if (open == p.lines.size()) return;
        p.sections.push_back({ParsedFile::UpperAscii(p.lines[open].name), {open, end}});
    };
    for (size_t i = 0; i < p.lines.size(); ++i) {
        if (p.lines[i].kind != Line::Kind::Section) continue;
        close(i);
        open = i;
    }
    close(p.lines.size());
    // The first section of a name wins.
    std::stable_sort(p.sections.begin(), p.sections.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    p.sections.erase(std::unique(p.sections.begin(), p.sections.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     p.sections.end());
}

void ForgetParsed(const std::string& host) {
    std::lock_guard<std::mutex> lock(g_parsedLock);
    g_parsed.erase(std::remove_if(g_parsed.begin(), g_parsed.end(), [&](const auto& p) { return p->host == host; }),
                   g_parsed.end());
}

// Calls f with the file's parse; false when the file cannot be read.
template <typename F>
bool WithParsed(const char* fileName, F&& f) {
    const std::string host = HostOf(fileName);
    if (host.empty()) return false;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return false;
    std::lock_guard<std::mutex> lock(g_parsedLock);
    auto it = std::find_if(g_parsed.begin(), g_parsed.end(), [&](const auto& p) { return p->host == host; });
    std::unique_ptr<ParsedFile> p;
    if (it != g_parsed.end()) {
        p = std::move(*it);
        g_parsed.erase(it);
    }
    const bool regular = S_ISREG(st.st_mode);
    if (!p || !regular || !SameStat(*p, st) || !p->settled) {
        std::string text;
        if (!ReadText(host, text)) return false;
        if (!p || !SameStat(*p, st) || text != p->text) {
            if (!p) p = std::make_unique<ParsedFile>();
            p->host = host;
            p->device = st.st_dev;
            p->inode = st.st_ino;
            p->size = st.st_size;
            p->modified = st.st_mtim;
            p->changed = st.st_ctim;
            p->text = std::move(text);
            ParseText(*p);
        }
        p->settled = regular && Settled(st, now);
    }
    f(*p);
    if (!regular) return true;  // nothing but a regular file is kept
    g_parsed.insert(g_parsed.begin(), std::move(p));
    if (g_parsed.size() > kParsedFilesKept) g_parsed.pop_back();
    return true;
}

// The key's value; false when the file, the section or the key is missing.
bool Lookup(const char* section, const char* key, const char* fileName, std::string& value) {
    if (!section || !key) return false;
    bool found = false;
    WithParsed(fileName, [&](const ParsedFile& p) {
        const auto* range = p.Section(section);
        if (!range) return;
        for (size_t i = range->first + 1; i < range->second; ++i) {
            const Line& l = p.lines[i];
            if (l.kind == Line::Kind::Key && SameText(l.name, key)) {
                value = l.value;
                found = true;
                return;
            }
        }
    });
    return found;
}

bool WriteLines(const std::string& host, const std::vector<std::string>& lines, const std::string& lineEnd) {
    if (host.empty()) return false;
    std::string text;
    for (const auto& l : lines) text += l + lineEnd;
    const std::string tmp = host + ".$kuv" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    struct stat st;
    if (::stat(host.c_str(), &st) == 0) ::chmod(tmp.c_str(), st.st_mode & 07777);
    if (std::rename(tmp.c_str(), host.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

int GetPrivateProfileString(const char* section, const char* key, const char* def, char* out, int size,
                            const char* fileName) {
    if (!out || size <= 0) return 0;
    if (!key && section) {
        size_t stored = 0;
        WithParsed(fileName, [&](const ParsedFile& p) {
            const auto* range = p.Section(section);
            if (!range) return;
            for (size_t i = range->first + 1; i < range->second; ++i) {
                const Line& l = p.lines[i];
                if (l.kind != Line::Kind::Key) continue;
                // Room for this key, its NUL and the list's last NUL.
                if (stored + l.name.size() + 2 > size_t(size)) break;
                std::memcpy(out + stored, l.name.data(), l.name.size());
                stored += l.name.size();
                out[stored++] = '\0';
            }
        });
        if (stored == 0) {
            if (size >= 2) out[1] = '\0';
            out[0] = '\0';
            return 0;
        }
        out[stored] = '\0';
        return int(stored);
    }
    std::string value;
    if (Lookup(section, key, fileName, value)) return CopyOut(value, out, size);
    std::string d = def ? def : "";
    while (!d.empty() && IsBlank(d.back())) d.pop_back();
    return CopyOut(d, out, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* fileName) {
    std::string value;
    if (!Lookup(section, key, fileName, value) || value.empty()) return UINT(def);
    size_t i = 0;
    while (i < value.size() && IsBlank(value[i])) ++i;
    if (i < value.size() && value[i] == '-') return 0;
    unsigned long n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        n = n * 10 + unsigned(value[i] - '0');
        if (n > UINT_MAX) return UINT_MAX;
    }
    return UINT(n);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName) {
    if (!section || !fileName || !*fileName) return FALSE;
    const std::string host = HostOf(fileName);
    if (host.empty()) return FALSE;
    ForgetParsed(host);
    std::vector<std::string> lines;
    std::string lineEnd;
    if (!ReadLines(host, lines, lineEnd)) {
        struct stat st;
        if (::stat(host.c_str(), &st) == 0) return FALSE;  // there, but not readable
        lines.clear();
    }
    size_t begin = 0, end = 0;
    const bool found = FindSection(lines, section, begin, end);
    if (!key) {
        if (!found) return TRUE;
        lines.erase(lines.begin() + long(begin), lines.begin() + long(end));
        return WriteLines(host, lines, lineEnd) ? TRUE : FALSE;
    }
    const std::string keyLine = std::string(key) + "=" + (value ? value : "");
    if (!found) {
        if (!value) return TRUE;
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(keyLine);
        return WriteLines(host, lines, lineEnd) ? TRUE : FALSE;
    }
    for (size_t i = begin + 1; i < end; ++i) {
        Line l = Parse(lines[i]);
        if (l.kind != Line::Kind::Key || !SameText(l.name, key)) continue;
        if (value) lines[i] = keyLine;
        else lines.erase(lines.begin() + long(i));
        return WriteLines(host, lines, lineEnd) ? TRUE : FALSE;
    }
    if (!value) return TRUE;
    // After the section's last line that is not blank.
    size_t at = end;
    while (at > begin + 1 && Trim(lines[at - 1]).empty()) --at;
    lines.insert(lines.begin() + long(at), keyLine);
    return WriteLines(host, lines, lineEnd) ? TRUE : FALSE;
}

int GetProfileString(const char* section, const char* key, const char* def, char* out, int size) {
    return GetPrivateProfileString(section, key, def, out, size, "WIN.INI");
}

UINT GetProfileInt(const char* section, const char* key, int def) {
    return GetPrivateProfileInt(section, key, def, "WIN.INI");
}

BOOL WriteProfileString(const char* section, const char* key, const char* value) {
    return WritePrivateProfileString(section, key, value, "WIN.INI");
}

namespace {
UINT CopyDirectory(const std::string& dir, char* out, UINT size) {
    if (!out || size == 0 || dir.size() >= size) return UINT(dir.size() + 1);
    std::memcpy(out, dir.c_str(), dir.size() + 1);
    return UINT(dir.size());
}
}  // namespace

UINT GetWindowsDirectory(char* out, UINT size) { return CopyDirectory(ws::WindowsDirectory(), out, size); }

UINT GetSystemDirectory(char* out, UINT size) {
    std::string dir = ws::WindowsDirectory();
    if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
    return CopyDirectory(dir + "SYSTEM", out, size);
}
