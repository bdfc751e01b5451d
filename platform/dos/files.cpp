// File tests and the PATH rule.
#include <cctype>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos.h"

namespace dos {

bool FileExists(const std::string& dosPath) {
    std::string host = HostPath(dosPath);
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& dosPath) {
    std::string host = HostPath(dosPath);
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsReadOnly(const std::string& dosPath) {
    std::string host = HostPath(dosPath);
    struct stat st;
    if (host.empty() || ::stat(host.c_str(), &st) != 0) return false;
    // No write bit is DOS's read-only attribute, also for a user whom access() lets write.
    return ::access(host.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0;
}

std::vector<std::string> SplitPathList(const std::string& value) {
    bool hasSemicolon = value.find(';') != std::string::npos;
    // A drive letter opens the value or follows a ';': "C:", "C:\\..." or "C:/...".
    bool hasDrive = false;
    for (size_t i = 0; i + 1 < value.size(); ++i)
        if ((i == 0 || value[i - 1] == ';') && std::isalpha(static_cast<unsigned char>(value[i])) &&
            value[i + 1] == ':' &&
            (i + 2 == value.size() || value[i + 2] == '\\' || value[i + 2] == '/' || value[i + 2] == ';'))
            hasDrive = true;
    char sep = (!hasSemicolon && !hasDrive) ? ':' : ';';
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(sep, start);
        if (end == std::string::npos) end = value.size();
        if (end > start) out.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string ProcessEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string LocateFile(const std::string& name) {
    if (name.empty() || name.find_first_of("*?") != std::string::npos) return "";
    std::string host = HostPath(name);
    struct stat st;
    if (!host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return name;
    std::string drive, dir, base, ext;
    SplitPath(name, drive, dir, base, ext);
    std::string file = base + ext;
    for (const std::string& entry : SplitPathList(ProcessEnv("PATH"))) {
        std::string candidate = JoinPath(entry, file);
        std::string h = HostPath(candidate);
        if (!h.empty() && ::stat(h.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
    }
    return "";
}

}  // namespace dos
