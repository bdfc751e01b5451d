// Agent names, argument quoting, the IPX test and the agent's run.
#include "launchers/launchers.h"

#include <cstring>

#include "platform/dos/dos.h"

namespace {

// Index where the file part of path begins.
size_t FilePartStart(const char* path, size_t len) {
    size_t start = 0;
    for (size_t i = 0; i < len; ++i)
        if (path[i] == '\\' || path[i] == '/') start = i + 1;
    return start;
}

// Index of the last '.' of the file part, or len when it has none.
size_t LastDotOfFilePart(const char* path, size_t len) {
    size_t start = FilePartStart(path, len);
    for (size_t i = len; i > start; --i)
        if (path[i - 1] == '.') return i - 1;
    return len;
}

// buf = the first keep characters of src, then suffix; 0 when that does not fit.
int Compose(char* buf, size_t size, const char* src, size_t keep, const char* suffix) {
    if (!buf || size == 0) return 0;
    size_t slen = std::strlen(suffix);
    if (keep >= size || slen >= size - keep) {
        buf[0] = '\0';
        return 0;
    }
    std::memmove(buf, src, keep);
    std::memcpy(buf + keep, suffix, slen + 1);
    return 1;
}

}  // namespace

int MakeAgentPath(char* buf, size_t size, const char* ownPath, const char* suffix) {
    if (!ownPath) ownPath = "";
    size_t len = std::strlen(ownPath);
    return Compose(buf, size, ownPath, LastDotOfFilePart(ownPath, len), suffix);
}

int MakeAgentPathEightChars(char* buf, size_t size, const char* ownPath, const char* suffix) {
    if (!ownPath) ownPath = "";
    size_t len = std::strlen(ownPath);
    size_t start = FilePartStart(ownPath, len);
    size_t dot = LastDotOfFilePart(ownPath, len);
    size_t keep = dot - start == 8 ? dot - 1 : dot;
    return Compose(buf, size, ownPath, keep, suffix);
}

int ReplaceAgentSuffix(char* buf, size_t size, const char* suffix) {
    if (!buf || size == 0) return 0;
    size_t len = strnlen(buf, size);
    if (len == size) return 0;
    size_t start = FilePartStart(buf, len);
    size_t dot = LastDotOfFilePart(buf, len);
    if (dot == len || dot == start) return 0;
    size_t keep = dot - 1;
    if (keep + std::strlen(suffix) >= size) return 0;
    std::memcpy(buf + keep, suffix, std::strlen(suffix) + 1);
    return 1;
}

void QuoteArguments(int count, char** args, QuoteRule rule, QuoteAllocator alloc) {
    if (!args) return;
    for (int i = 1; i < count && args[i]; ++i) {
        const char* a = args[i];
        if (!std::strchr(a, ' ')) continue;
        if (rule == QuoteRule::SkipQuoted && a[0] == '"') continue;
        size_t len = std::strlen(a);
        char* copy = static_cast<char*>(alloc(len + 3));
        if (!copy) continue;  // no memory for the copy: pass it as it is
        copy[0] = '"';
        std::memcpy(copy + 1, a, len);
        copy[len + 1] = '"';
        copy[len + 2] = '\0';
        args[i] = copy;
    }
}

int IpxAnswers() {
    dos::Regs r;
    r.ax = 0x7A00;
    dos::Int86(0x2F, r);
    return r.al() == 0xFF ? 1 : 0;
}

int RunAgent(const char* agentPath, int count, char** args) {
    if (!agentPath || !*agentPath) return -1;
    // A name that leads back to the launcher would start it again and again.
    if (dos::IsOwnProgram(agentPath)) return -1;
    return dos::SpawnV(agentPath, count, args);
}
