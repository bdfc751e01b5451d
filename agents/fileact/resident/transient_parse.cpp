// The capture program's settings: numbers, masks, the environment, kuv.ini
// and the command line.
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

#include "agents/fileact/resident/transient.h"
#include "platform/dos/dos.h"

namespace fileact {
namespace {

constexpr long kSixteenBits = 65535;

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
// Blanks and control characters end words, mask lists and option values.
bool EndsWord(char c) { return c == ' ' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

char Upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// Position of key in text, compared without regard to case; npos when absent.
size_t FindNoCase(std::string_view text, std::string_view key) {
    if (key.empty() || text.size() < key.size()) return std::string_view::npos;
    for (size_t i = 0; i + key.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < key.size() && Upper(text[i + k]) == Upper(key[k])) ++k;
        if (k == key.size()) return i;
    }
    return std::string_view::npos;
}

// Position of key at the start of a line of the section (blanks and tabs may
// stand before it), so that a key ending in another's name (DATFILE= of the
// transfer agent, which shares the section) is not taken for it.
size_t FindKey(std::string_view section, std::string_view key) {
    for (size_t from = 0; from < section.size();) {
        size_t at = FindNoCase(section.substr(from), key);
        if (at == std::string_view::npos) return std::string_view::npos;
        at += from;
        size_t b = at;
        while (b > 0 && IsSpaceOrTab(section[b - 1])) --b;
        if (b == 0 || section[b - 1] == '\n' || section[b - 1] == '\r') return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

// The value after key= up to its line end. False when the key is absent;
// terminated is false when no line end follows the value.
bool IniValue(std::string_view section, std::string_view key, std::string& value, bool& terminated) {
    size_t at = FindKey(section, key);
    if (at == std::string_view::npos) return false;
    size_t begin = at + key.size();
    size_t end = section.find_first_of("\r\n", begin);
    terminated = end != std::string_view::npos;
    value.assign(section.substr(begin, (terminated ? end : section.size()) - begin));
    return true;
}

// Parts of a mask: width characters of spec, '*' filling the rest with '?'.
void FillPart(std::string_view part, char* out, size_t width) {
    size_t k = 0;
    for (char c : part) {
        if (k == width) break;
        if (c == '*') {
            while (k < width) out[k++] = '?';
            break;
        }
        out[k++] = c;
    }
    while (k < width) out[k++] = ' ';
}

}  // namespace

// ---- Numbers ----------------------------------------------------------------

bool ParseEnvironmentNumber(const char* text, long& value) {
    if (!text) return false;
    const char* p = text;
    while (IsSpaceOrTab(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        v = v * 10 + (*p - '0');
        if (v > kSixteenBits) return false;
    }
    if (*p != '\0') return false;
    value = negative ? -v : v;
    return true;
}

long ParseLeadingNumber(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (IsSpaceOrTab(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        v = v * 10 + (*p - '0');
        if (v > kSixteenBits) return -1;
    }
    return negative ? -v : v;
}

// ---- Masks --------------------------------------------------------------------

void MakeMask(std::string_view spec, char (&mask)[11]) {
    size_t dot = spec.find('.');
    std::string_view name = spec.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : spec.substr(dot + 1);
    FillPart(name, mask, 8);
    FillPart(ext, mask + 8, 3);
}

int ParseMaskList(std::string_view list, char (*masks)[11], int maxMasks) {
    size_t end = 0;
    while (end < list.size() && !EndsWord(list[end])) ++end;
    list = list.substr(0, end);
    int count = 0;
    size_t begin = 0;
    while (begin <= list.size() && count < maxMasks) {
        size_t semi = list.find(';', begin);
        if (semi == std::string_view::npos) semi = list.size();
        if (semi > begin) MakeMask(list.substr(begin, semi - begin), masks[count++]);
        begin = semi + 1;
    }
    return count;
}

// ---- Settings ---------------------------------------------------------------

void SetCaptureFileName(TransientSettings& s, std::string_view name) {
    if (name.size() > size_t(kCaptureFileNameMax)) {
        s.captureFile[0] = '\0';
        s.captureFileTooLong = true;
        return;
    }
    std::memcpy(s.captureFile, name.data(), name.size());
    s.captureFile[name.size()] = '\0';
    s.captureFileTooLong = false;
}

void ReadEnvironmentSettings(TransientSettings& s) {
    std::string file = dos::ProcessEnv("V_FILE");
    if (!file.empty()) {
        std::string dir = dos::ProcessEnv("V_FILEDIR");
        SetCaptureFileName(s, (dir.empty() ? std::string("C:") : dir) + "\\" + file);
    }
    long n = 0;
    std::string id = dos::ProcessEnv("V_FMONID");
    if (ParseEnvironmentNumber(id.c_str(), n) && n >= 192 && n <= 255) s.multiplexId = uint8_t(n);
    std::string maxlog = dos::ProcessEnv("V_MAXLOG");
    if (ParseEnvironmentNumber(maxlog.c_str(), n) && n > 0) s.sizeLimit = uint16_t(n);
}

void ReadKuvIniText(std::string_view text, TransientSettings& s) {
    static constexpr char kHeader[] = "[VELMO FILE AGENT]";
    size_t at = FindNoCase(text, kHeader);
    if (at == std::string_view::npos) return;
    std::string_view section = text.substr(at + std::strlen(kHeader));
    section = section.substr(0, section.find('['));

    std::string value;
    bool terminated = true;
    if (IniValue(section, "FMONID=", value, terminated)) {
        long n = ParseLeadingNumber(value.c_str());
        if (n >= 192 && n <= 255) s.multiplexId = uint8_t(n);
    }
    std::string dir, file;
    bool dirTerminated = true, fileTerminated = true;
    bool hasDir = IniValue(section, "FILEDIR=", dir, dirTerminated);
    bool hasFile = IniValue(section, "FILE=", file, fileTerminated);
    if ((hasDir && !dirTerminated) || (hasFile && !fileTerminated)) return;
    if (hasDir && hasFile) SetCaptureFileName(s, dir + "\\" + file);
    if (IniValue(section, "MAXLOG=", value, terminated)) {
        long n = ParseLeadingNumber(value.c_str());
        if (n > 0) s.sizeLimit = uint16_t(n);
    }
}

bool ReadKuvIniSettings(TransientSettings& s) {
    // The name every agent looks for (native PATH directories match case exactly).
    static constexpr char kName[] = "kuv.ini";
    std::string path = dos::LocateFile(kName);
    if (path.empty()) return false;
    if (path != kName) PrintTransientMessage(kMsgReadingDefaults, path.c_str());
    int h = dos::OpenRead(path);
    if (h < 0) return false;
    std::string text;
    char buf[4096];
    bool whole = false;
    for (;;) {
        int got = dos::Read(h, buf, sizeof buf);
        if (got < 0) break;
        if (got == 0) {
            whole = true;
            break;
        }
        text.append(buf, size_t(got));
    }
    dos::Close(h);
    if (!whole) return false;
    ReadKuvIniText(text, s);
    return true;
}

// ---- Command line -------------------------------------------------------------

void ParseTransientCommandLine(std::string_view tail, TransientOptions& out) {
    out = TransientOptions{};
    if (tail.empty()) {
        out.stop = kMsgUsage;
        return;
    }
    std::string upper(tail);
    for (char& c : upper) c = Upper(c);

    struct Word {
        std::string_view text;
        bool taken;
    };
    Word words[64];
    int wordCount = 0;
    bool tooManyWords = false;
    for (size_t i = 0; i < upper.size();) {
        while (i < upper.size() && EndsWord(upper[i])) ++i;
        size_t j = i;
        while (j < upper.size() && !EndsWord(upper[j])) ++j;
        if (j > i && wordCount < int(std::size(words)))
            words[wordCount++] = {std::string_view(upper).substr(i, j - i), false};
        else if (j > i)
            tooManyWords = true;  // they cannot all be options: some word is left over
        i = j;
    }

    // Takes the first unused word that begins with opt; value receives the rest of it.
    bool anyOption = false;
    auto take = [&](std::string_view opt, std::string_view& value) {
        for (int k = 0; k < wordCount; ++k) {
            if (words[k].taken || words[k].text.substr(0, opt.size()) != opt) continue;
            words[k].taken = true;
            value = words[k].text.substr(opt.size());
            anyOption = true;
            return true;
        }
        return false;
    };

    std::string_view value;
    if (take("-R", value)) {
        out.resident = true;
        out.messages[out.messageCount++] = kMsgGoingResident;
    }
    if (take("-S:", value)) {
        long n = ParseLeadingNumber(std::string(value).c_str());
        if (n <= 0) {
            out.stop = kMsgInvalidSize;
            return;
        }
        out.sizeGiven = true;
        out.sizeLimit = uint16_t(n);
    }
    if (take("-F:", value)) {
        out.fileGiven = true;
        out.file.assign(value);
        out.messages[out.messageCount++] = kMsgFileSet;
    }
    if (take("-I:", value)) {
        out.includeGiven = true;
        out.includeCount = ParseMaskList(value, out.include, kMaxMasksPerList);
    }
    if (take("-E:", value)) {
        out.excludeGiven = true;
        out.excludeCount = ParseMaskList(value, out.exclude, kMaxMasksPerList);
    }
    if (take("-ON", value)) out.on = true;
    if (take("-OFF", value)) out.off = true;
    if (take("-U", value)) {
        out.remove = true;
        return;
    }
    if (take("-H", value) || take("-?", value)) {
        out.stop = kMsgUsage;
        return;
    }
    bool leftOver = tooManyWords;
    for (int k = 0; k < wordCount; ++k) leftOver = leftOver || !words[k].taken;
    if (!anyOption || leftOver) out.stop = kMsgUnknownOption;
}

}  // namespace fileact
