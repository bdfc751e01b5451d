// The LAN's state directory: one JSON document per concern, changed under one
// exclusive lock of the directory and written whole by rename, so that a
// reader never sees half a document and no change is lost between processes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/net/lan.h"

namespace lan {
namespace {

using nlohmann::json;

bool MakeDirectory(const std::string& dir, std::string* error) {
    struct stat st{};
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        if (error) *error = "LAN state " + dir + ": not a directory";
        return false;
    }
    // Missing parents too.
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error) *error = "LAN state " + dir + ": cannot be made: " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

std::string DocumentPath(const Description& lan, const std::string& name) { return lan.stateDir + "/" + name + ".json"; }

bool ReadText(const std::string& path, std::string& out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) {
            out = "{}";
            return true;
        }
        if (error) *error = "LAN state " + path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

bool Read(const std::string& path, json& out, std::string* error) {
    std::string text;
    if (!ReadText(path, text, error)) return false;
    out = json::parse(text, nullptr, false);
    if (out.is_discarded() || !out.is_object()) {
        if (error) *error = "LAN state " + path + ": is not a state document (remove it to start the LAN afresh)";
        return false;
    }
    return true;
}

bool Write(const std::string& path, const json& doc, std::string* error) {
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << doc.dump(1) << '\n';
        if (!out.flush()) {
            if (error) *error = "LAN state " + path + ": cannot be written";
            ::unlink(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        if (error) *error = "LAN state " + path + ": cannot be written: " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool UpdateState(const Description& lan, const std::string& name, const std::function<bool(json&)>& change,
                 std::string* error) {
    if (!MakeDirectory(lan.stateDir, error)) return false;
    std::string lockPath = lan.stateDir + "/lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = "LAN state " + lockPath + ": cannot be opened: " + std::strerror(errno);
        return false;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    json doc;
    std::string path = DocumentPath(lan, name);
    bool ok = Read(path, doc, error);
    if (ok && change(doc)) ok = Write(path, doc, error);
    ::close(fd);
    return ok;
}

bool ReadState(const Description& lan, const std::string& name, json& out, std::string* error) {
    return Read(DocumentPath(lan, name), out, error);
}

bool ReadStateText(const Description& lan, const std::string& name, std::string& out, std::string* error) {
    return ReadText(DocumentPath(lan, name), out, error);
}

}  // namespace lan
