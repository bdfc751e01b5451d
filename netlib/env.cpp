// The master environment, %NAME% expansion and the string helpers.
#include "netlib/env.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace {

constexpr size_t kMaxVarName = 81;   // characters of a variable name
constexpr size_t kExpandLimit = 253;  // characters of a value and of an expanded text

struct MasterBlock {
    bool known = false;
    uint16_t segment = 0;
    uint32_t size = 0;  // bytes: the owning block's paragraphs times 16
};

MasterBlock& Master() {
    static MasterBlock m;
    return m;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string TrimUpper(const std::string& s) {
    size_t b = 0, e = s.size();
    while (e > b && IsBlank(s[e - 1])) --e;
    while (b < e && IsBlank(s[b])) ++b;
    std::string out = s.substr(b, e - b);
    for (char& c : out) c = UpperAscii(c);
    return out;
}

}  // namespace

int16_t FindMasterEnvironment() {
    MasterBlock& m = Master();
    if (m.known) return 0;

    dos::Regs r;
    r.ax = 0x5100;
    dos::Int86(0x21, r);
    uint16_t envSeg = dos::PeekWord(r.bx, 0x2C);
    uint8_t signature[8];
    dos::ReadMemory(envSeg, 0, signature, sizeof signature);

    dos::Regs l;
    l.ax = 0x5200;
    dos::Int86(0x21, l);
    uint32_t seg = dos::PeekWord(l.es, uint32_t(l.bx) - 2);

    for (;;) {
        uint8_t kind = dos::PeekByte(uint16_t(seg), 0);
        if (kind != 'M' && kind != 'Z') return -2;
        if (kind == 'Z') return -1;
        uint16_t owner = dos::PeekWord(uint16_t(seg), 1);
        uint16_t paragraphs = dos::PeekWord(uint16_t(seg), 3);
        uint32_t data = seg + 1;
        if (owner != 0 && data <= 0xFFFF) {
            uint8_t head[8];
            dos::ReadMemory(uint16_t(data), 0, head, sizeof head);
            if (std::memcmp(head, signature, sizeof head) == 0 && dos::PeekWord(owner, 0x2C) == data) {
                m.known = true;
                m.segment = uint16_t(data);
                m.size = uint32_t(paragraphs) * 16;
                return 0;
            }
        }
        // A chain that runs past the last segment is broken (and could never end).
        seg = seg + paragraphs + 1;
        if (seg > 0xFFFF) return -2;
    }
}

void ResetMasterEnvironment() { Master() = MasterBlock{}; }

int16_t LookupMasterEnv(const char* name, char* out, int16_t size) {
    if (out && size > 0) out[0] = '\0';
    if (FindMasterEnvironment() != 0) return -2;
    const MasterBlock& m = Master();
    std::string want = TrimUpper(name ? name : "");
    if (want.size() > kMaxVarName) return -1;

    std::vector<char> block(m.size);
    dos::ReadMemory(m.segment, 0, block.data(), block.size());
    size_t i = 0;
    while (i < block.size()) {
        if (block[i] == '\0') return -1;  // the second NUL ends the block
        size_t start = i;
        while (i < block.size() && block[i] != '=' && block[i] != '\0') ++i;
        bool hasValue = i < block.size() && block[i] == '=';
        // want holds at most 81 characters, so longer names never match.
        if (hasValue && TrimUpper(std::string(block.data() + start, i - start)) == want) {
            ++i;
            size_t n = 0;
            while (i < block.size() && block[i] != '\0' && out && size > 0 && n < size_t(size - 1))
                out[n++] = block[i++];
            if (out && size > 0) out[n] = '\0';
            return 0;
        }
        while (i < block.size() && block[i] != '\0') ++i;
        ++i;
    }
    return -1;
}

int16_t GetMasterEnvVar(const char* name, char* out, int16_t size) {
    if (out && size > 0) out[0] = '\0';
    int16_t rc = LookupMasterEnv(name, out, size);
    if (out && size > 0) {
        if (rc < 0) out[0] = '\0';
        out[size - 1] = '\0';
    }
    return rc;
}

void ExpandEnvVars(char* text, size_t size) {
    if (!text || size == 0) return;
    const size_t limit = size - 1 < kExpandLimit ? size - 1 : kExpandLimit;
    size_t start = 0;
    // start moves forward every pass, so the passes end within the text.
    for (;;) {
        size_t len = std::strlen(text);
        if (start >= len) return;
        char* open = std::strchr(text + start, '%');
        if (!open) return;
        char* close = std::strchr(open + 1, '%');
        if (!close) return;
        start = size_t(open - text) + 1;
        if (open[1] == ' ' || close[-1] == ' ') continue;
        size_t nameLen = size_t(close - open - 1);
        if (nameLen == 0 || nameLen > kMaxVarName) continue;
        std::string name(open + 1, nameLen);
        for (char& c : name) c = UpperAscii(c);
        char value[kExpandLimit + 1];
        GetMasterEnvVar(name.c_str(), value, sizeof value);
        size_t valueLen = std::strlen(value);
        if (valueLen == 0) continue;
        size_t refLen = nameLen + 2;
        size_t newLen = len - refLen + valueLen;
        if (newLen > limit) continue;  // would not fit: the reference stays
        size_t tail = len - size_t(close + 1 - text);
        std::memmove(open + valueLen, close + 1, tail + 1);
        std::memcpy(open, value, valueLen);
    }
}

void ExpandEnvVars(char* text) { ExpandEnvVars(text, 128); }

char* NextToken(const char* text, const char* delimiters, void** state) {
    if (!state) return nullptr;
    // The block: the scan position, then the copy, its NUL and one more NUL.
    struct Head { size_t position; };
    if (text) {
        size_t len = std::strlen(text);
        void* block = std::malloc(sizeof(Head) + len + 2);
        *state = block;
        if (!block) return nullptr;
        char* copy = static_cast<char*>(block) + sizeof(Head);
        std::memcpy(copy, text, len);
        copy[len] = '\0';
        copy[len + 1] = '\0';
        static_cast<Head*>(block)->position = 0;
    }
    if (!*state) return nullptr;
    Head* head = static_cast<Head*>(*state);
    char* copy = reinterpret_cast<char*>(*state) + sizeof(Head);
    char* p = copy + head->position;
    if (*p == '\0') return nullptr;
    const char* delims = delimiters ? delimiters : "";
    p += std::strspn(p, delims);
    char* token = p;
    p += std::strcspn(p, delims);
    if (*p != '\0') *p++ = '\0';
    else ++p;  // onto the second NUL
    head->position = size_t(p - copy);
    return *token ? token : nullptr;
}

char* TrimRight(char* text) {
    if (!text) return text;
    size_t n = std::strlen(text);
    while (n > 0 && IsBlank(text[n - 1])) --n;
    text[n] = '\0';
    return text;
}

char* TrimLeft(char* text) {
    if (!text) return text;
    size_t skip = 0;
    while (text[skip] != '\0' && IsBlank(text[skip])) ++skip;
    if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    return text;
}

char* Trim(char* text) { return TrimLeft(TrimRight(text)); }

bool CopyText(char* out, size_t size, std::string_view text) {
    if (!out || size == 0) return text.empty();
    size_t n = text.size() < size ? text.size() : size - 1;
    if (n) std::memmove(out, text.data(), n);
    out[n] = '\0';
    return n == text.size();
}

bool CopyText(char* out, size_t size, const char* text) {
    if (size == 0) return !text || !*text;
    // Reads at most size bytes of text: enough to know whether it fits.
    return CopyText(out, size, text ? std::string_view(text, ::strnlen(text, size)) : std::string_view());
}
