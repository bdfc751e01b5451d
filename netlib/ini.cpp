// The library's own reader and writer of initialisation files.
#include "netlib/ini.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "netlib/env.h"
#include "platform/dos/dos.h"
#include "platform/workstation/workstation.h"

namespace {

constexpr size_t kMaxName = 64;  // characters of a section or key name kept from the file

bool SameName(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && EqualNoCase(a.c_str(), b);
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (e > b && IsBlank(s[e - 1])) --e;
    while (b < e && IsBlank(s[b])) ++b;
    return s.substr(b, e - b);
}

// getc in text mode: a carriage return before a line feed is dropped.
int TextGetc(std::FILE* f) {
    int c = std::getc(f);
    if (c == '\r') {
        int next = std::getc(f);
        if (next == '\n') return '\n';
        if (next != EOF) std::ungetc(next, f);
    }
    return c;
}

// One line without its line end; false at the end of the file.
bool TextGetLine(std::FILE* f, std::string& line) {
    line.clear();
    int c = TextGetc(f);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        line.push_back(char(c));
        c = TextGetc(f);
    }
    return true;
}

enum class State { Outside, Comment, SectionName, InSection, KeyName, SectionComment, SkipLine, Value };

// Runs the reader's state machine over the file; returns the count stored in out.
int16_t ScanFile(std::FILE* f, const char* section, const char* key, char* out, int16_t size) {
    const bool allKeys = key == nullptr;
    State st = State::Outside;
    std::string name;
    size_t stored = 0;  // characters of the value, or bytes of the key list
    bool listFull = false;
    bool done = false;
    int c;
    while (!done && (c = TextGetc(f)) != EOF) {
        char ch = char(c);
        switch (st) {
        case State::Outside:
            if (ch == ';') st = State::Comment;
            else if (ch == '[') { st = State::SectionName; name.clear(); }
            break;
        case State::Comment:
            if (ch == '\n') st = State::Outside;
            break;
        case State::SectionName:
            if (ch == ']') st = SameName(name, section) ? State::InSection : State::Outside;
            else if (name.size() < kMaxName) name.push_back(ch);
            break;
        case State::InSection:
            if (ch == '[') done = true;                      // the next section begins
            else if (ch == ';') st = State::SectionComment;  // a comment line
            else if (!IsBlank(ch) && static_cast<unsigned char>(ch) < 128) {
                name.assign(1, ch);
                st = State::KeyName;
            }
            break;
        case State::SectionComment:
            if (ch == '\n') st = State::InSection;
            break;
        case State::KeyName:
            if (ch == '\n') {
                st = State::InSection;  // a line without '=' holds no key
            } else if (ch == '=') {
                if (!allKeys) {
                    st = SameName(Trimmed(name), key) ? State::Value : State::SkipLine;
                } else {
                    // Keep room for this name, its NUL and the list's final NUL.
                    if (!listFull && size > 0 && stored + name.size() + 2 <= size_t(size)) {
                        std::memcpy(out + stored, name.data(), name.size());
                        stored += name.size();
                        out[stored++] = '\0';
                    } else {
                        listFull = true;
                    }
                    st = State::SkipLine;
                }
            } else if (name.size() < kMaxName) {
                name.push_back(ch);
            }
            break;
        case State::SkipLine:
            if (ch == '\n') st = State::InSection;
            break;
        case State::Value:
            if (ch == '\n' || ch == ';') done = true;
            else if (size > 0 && stored < size_t(size - 1)) out[stored++] = ch;
            break;
        }
    }
    if (allKeys) {
        if (stored > 0) out[stored++] = '\0';
    } else if (stored > 0 || st == State::Value) {
        if (size > 0) out[stored] = '\0';
    }
    return int16_t(stored);
}

std::string WinIniName() { return dos::JoinPath(ws::WindowsDirectory(), "WIN.INI"); }

bool IsFile(const std::string& dosPath) {
    std::string host = dos::HostPath(dosPath);
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// dos::LocateFile, with the search for kuv.ini along PATH made once per process:
// a kuv.ini found as given (in the current directory) wins at every read, as the
// search would have it; what the search found is kept for that PATH and current
// directory, and looked for again only when the file it found has gone. Every
// other file is looked for anew at each read.
std::string Locate(const std::string& name) {
    if (name.empty() || name.find_first_of("*?") != std::string::npos) return "";
    if (!EqualNoCase(name.c_str(), "kuv.ini")) return dos::LocateFile(name);
    if (IsFile(name)) return name;
    static std::map<std::string, std::string> found;
    char cwd[4096];
    std::string key = dos::ProcessEnv("PATH") + '\n' + (::getcwd(cwd, sizeof cwd) ? cwd : "");
    auto it = found.find(key);
    if (it != found.end() && (it->second.empty() || IsFile(it->second))) return it->second;
    std::string where = dos::LocateFile(name);
    found[key] = where;
    return where;
}

}  // namespace

int16_t ReadIniString(const char* section, const char* key, const char* def, char* out, int16_t size,
                      const char* fileName) {
    int16_t stored = 0;
    if (section && fileName && out && size > 0) {
        std::string found = Locate(fileName);
        std::string host = found.empty() ? "" : dos::HostPath(found);
        if (!host.empty()) {
            if (std::FILE* f = std::fopen(host.c_str(), "rb")) {
                stored = ScanFile(f, section, key, out, size);
                std::fclose(f);
            }
        }
    }
    if (stored != 0) return stored;
    if (!out || size <= 0) return 0;
    CopyText(out, size_t(size), def);  // the default, cut to the buffer
    return int16_t(std::strlen(out));
}

int16_t WriteIniString(const char* section, const char* key, const char* value, const char* fileName) {
    if (!section || !fileName) return 0;
    std::string found = dos::LocateFile(fileName);
    if (found.empty()) return 0;
    std::string drive, dir, base, ext;
    dos::SplitPath(found, drive, dir, base, ext);
    std::string cfgHost = dos::HostPath(found);
    std::string bakHost = dos::HostPath(dos::MergePath(drive, dir, base, ".BAK"));
    // A file that is itself named NAME.BAK would be deleted as its own backup.
    if (cfgHost.empty() || bakHost.empty() || bakHost == cfgHost) return 0;

    std::FILE* in = std::fopen(cfgHost.c_str(), "rb");
    if (!in) return 0;
    std::FILE* out = nullptr;
    std::string tmpHost;
    for (int n = 0; n < 10000 && !out; ++n) {
        std::string tmp = dos::MergePath(drive, dir, "$INI" + std::to_string(n), ".$$$");
        if (dos::FileExists(tmp)) continue;
        tmpHost = dos::HostPath(tmp);
        if (tmpHost.empty()) break;
        out = std::fopen(tmpHost.c_str(), "wx");
        if (!out && errno != EEXIST) break;
    }
    if (!out) {
        std::fclose(in);
        return 0;
    }
    std::setvbuf(in, nullptr, _IOFBF, 8192);
    std::setvbuf(out, nullptr, _IOFBF, 8192);

    auto put = [out](const std::string& s) { std::fputs(s.c_str(), out); };
    auto keyLine = [&]() { return std::string(key) + "=" + value + "\n"; };
    bool inSection = false, keyFound = false, sectionSeen = false;
    std::string line;
    while (TextGetLine(in, line)) {
        line = Trimmed(line);
        if (line.empty()) continue;
        if (line[0] == ';') {
            put(line + "\n");
        } else if (line[0] == '[') {
            if (inSection && !keyFound && key && value) put(keyLine() + "\n");
            std::string name = line.substr(1);
            size_t close = name.find(']');
            if (close != std::string::npos) name.erase(close);
            if (name.size() > kMaxName) name.erase(kMaxName);
            if (SameName(Trimmed(name), section)) {
                inSection = sectionSeen = true;
                if (key) put("\n" + line + "\n");
            } else {
                inSection = false;
                put("\n" + line + "\n");
            }
        } else if (inSection) {
            if (!key) continue;  // the section goes with its header
            std::string lineKey = line.substr(0, line.find('='));
            if (lineKey.size() > kMaxName) lineKey.erase(kMaxName);
            lineKey = Trimmed(lineKey);
            if (SameName(lineKey, key)) {
                keyFound = true;
                if (value) put(lineKey + "=" + value + "\n");
            } else {
                put(line + "\n");
            }
        } else {
            put(line + "\n");
        }
    }
    if (inSection && !keyFound && key && value) put(keyLine() + "\n");
    if (key && value && !sectionSeen) put("\n[" + std::string(section) + "]\n" + keyLine());

    bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    bool writeFailed = std::ferror(out) != 0;
    if (std::fclose(out) != 0) writeFailed = true;
    // A short copy must never replace the file.
    if (readFailed || writeFailed) {
        std::remove(tmpHost.c_str());
        return 0;
    }
    std::remove(bakHost.c_str());
    if (std::rename(cfgHost.c_str(), bakHost.c_str()) != 0) {
        std::remove(tmpHost.c_str());
        return 0;
    }
    if (std::rename(tmpHost.c_str(), cfgHost.c_str()) != 0) {
        // Put the old file back under its name.
        std::rename(bakHost.c_str(), cfgHost.c_str());
        std::remove(tmpHost.c_str());
        return 0;
    }
    return 1;
}

int16_t ReadWinIniString(const char* section, const char* key, const char* def, char* out, int16_t size) {
    return ReadIniString(section, key, def, out, size, WinIniName().c_str());
}

int16_t WriteWinIniString(const char* section, const char* key, const char* value) {
    return WriteIniString(section, key, value, WinIniName().c_str());
}

void LocateKuvIni(char* out, size_t size) {
    if (!out || size == 0) return;
    std::string found = Locate("kuv.ini");
    if (found.empty() || found.size() >= size) found = "kuv.ini";
    CopyText(out, size, found);
}
