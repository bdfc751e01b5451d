// Dataset paths in network form: the requester's side (host path to network
// form) and the server's (network form to a host path it serves).
#include "platform/recmgr/netpath.h"

#include <cctype>
#include <cstdlib>
#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/net/lan.h"
#include "platform/workstation/workstation.h"

namespace recmgr::netpath {
namespace {

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The path with symbolic links and dots resolved as far as it exists; the
// components that do not exist yet follow as written. A path resolves only if each
// of its leading parts does, so the longest part that exists is found by halving.
std::string Canonical(const std::string& path) {
    if (path.empty() || path[0] != '/') return "";
    std::string whole = ws::RealPath(path);
    if (!whole.empty()) return whole;
    std::vector<size_t> slashes;  // where each leading part ends
    for (size_t i = 0; i < path.size(); ++i)
        if (path[i] == '/') slashes.push_back(i);
    size_t low = 0, high = slashes.size();  // slashes[low] ends a part that exists ("/" does)
    std::string base = "/";
    while (high - low > 1) {
        const size_t mid = low + (high - low) / 2;
        std::string real = ws::RealPath(path.substr(0, slashes[mid]));
        if (real.empty()) {
            high = mid;
        } else {
            low = mid;
            base = std::move(real);
        }
    }
    std::string out = base;
    size_t at = slashes[low] + 1;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(at, end - at);
        at = end + 1;
        if (name.empty()) continue;
        if (name == "." || name == "..") return "";
        if (out.back() != '/') out += '/';
        out += name;
    }
    return out;
}

// The part of path below root, with '\' between components; false when root does not hold it.
bool Below(const std::string& root, const std::string& path, std::string& rest) {
    if (root.empty() || path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
    if (root == "/") rest = path.substr(1);
    else if (path.size() == root.size()) rest.clear();
    else if (path[root.size()] == '/') rest = path.substr(root.size() + 1);
    else return false;
    for (char& c : rest)
        if (c == '/') c = '\\';
    return true;
}

std::string Join(const std::string& dir, const std::string& rest) {
    if (dir.empty()) return rest;
    if (rest.empty()) return dir;
    return dir.back() == '\\' ? dir + rest : dir + "\\" + rest;
}

struct Root {
    std::string host;    // canonical
    std::string prefix;  // SERVER/VOLUME:DIR
};

void AddRoot(std::vector<Root>& roots, const std::string& host, const std::string& server, const std::string& volume,
             const std::string& dir) {
    std::string canonical = Canonical(host);
    if (canonical.empty() || server.empty() || volume.empty()) return;
    roots.push_back({canonical, server + "/" + volume + ":" + dir});
}

std::vector<Root> Roots() {
    std::vector<Root> roots;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        dos::NetWareDrive nw;
        if (dos::FindNetWareDrive(letter, nw)) {
            auto colon = nw.root.find(':');
            if (colon != std::string::npos)
                AddRoot(roots, nw.host, nw.server, nw.root.substr(0, colon), nw.root.substr(colon + 1));
        }
    }
    // The redirection list: \\SERVER\SHARE\DIR of each redirected disk.
    for (uint16_t index = 0; index < 64; ++index) {
        char local[16] = {};
        char network[128] = {};
        dos::Regs r;
        r.ax = 0x5F02;
        r.bx = index;
        r.ptr = local;
        r.ptr2 = network;
        dos::Int86(0x21, r);
        if (r.carry) break;
        local[sizeof local - 1] = network[sizeof network - 1] = '\0';
        if (r.bl() != 4 || local[0] == '\0' || local[1] != ':') continue;
        std::string net = network;
        if (net.size() < 3 || (net[0] != '\\' && net[0] != '/') || (net[1] != '\\' && net[1] != '/')) continue;
        std::vector<std::string> parts;
        std::string cur;
        for (size_t i = 2; i <= net.size(); ++i) {
            if (i == net.size() || net[i] == '\\' || net[i] == '/') {
                if (!cur.empty()) parts.push_back(cur);
                cur.clear();
            } else {
                cur += net[i];
            }
        }
        if (parts.size() < 2) continue;
        std::string dir;
        for (size_t i = 2; i < parts.size(); ++i) dir = Join(dir, parts[i]);
        AddRoot(roots, dos::DriveRoot(local[0]), parts[0], parts[1], dir);
    }
    if (const lan::Description* d = lan::CurrentLan()) {
        for (const auto& s : d->servers)
            for (const auto& v : s.volumes) AddRoot(roots, v.directory, s.name, v.name, "");
        for (const auto& s : d->lanman.servers)
            for (const auto& sh : s.shares)
                if (sh.type == lan::kShareDisk && !sh.directory.empty()) AddRoot(roots, sh.directory, s.name, sh.name, "");
    }
    return roots;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

std::string NetworkForm(const std::string& hostPath) {
    const std::string path = Canonical(hostPath);
    if (path.empty()) return "";
    const Root* best = nullptr;
    std::string bestRest;
    const std::vector<Root> roots = Roots();
    for (const Root& r : roots) {
        std::string rest;
        if (Below(r.host, path, rest) && (!best || r.host.size() > best->host.size())) {
            best = &r;
            bestRest = rest;
        }
    }
    if (!best || bestRest.empty()) return "";
    const std::string& p = best->prefix;
    return p.back() == ':' ? p + bestRest : Join(p, bestRest);
}

std::vector<Served> ServedVolumes(std::vector<std::string>& problems) {
    std::vector<Served> out;
    std::string error;
    if (const lan::Description* d = lan::CurrentLan(&error)) {
        for (const auto& s : d->servers)
            for (const auto& v : s.volumes) out.push_back({s.name, v.name, v.directory});
        for (const auto& s : d->lanman.servers)
            for (const auto& sh : s.shares)
                if (sh.type == lan::kShareDisk && !sh.directory.empty()) out.push_back({s.name, sh.name, sh.directory});
    } else if (!error.empty()) {
        problems.push_back(error);
    }
    const std::string list = ws::ProfileString("recmgr", "volumes", "");
    size_t at = 0;
    while (at <= list.size() && !list.empty()) {
        size_t comma = list.find(',', at);
        std::string entry = Trim(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        at = comma == std::string::npos ? list.size() + 1 : comma + 1;
        if (entry.empty()) continue;
        size_t slash = entry.find_first_of("/\\"), eq = entry.find('=');
        struct stat st;
        Served s;
        if (slash != std::string::npos && eq != std::string::npos && slash < eq) {
            s.server = Trim(entry.substr(0, slash));
            s.volume = Trim(entry.substr(slash + 1, eq - slash - 1));
            s.directory = Trim(entry.substr(eq + 1));
        }
        if (s.server.empty() || s.volume.empty() || s.directory.empty() || s.directory[0] != '/' ||
            s.server.find_first_of(":/\\") != std::string::npos || s.volume.find_first_of(":/\\") != std::string::npos) {
            problems.push_back("[recmgr] volumes: \"" + entry + "\" is not SERVER/VOLUME=DIRECTORY");
            continue;
        }
        if (::stat(s.directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            problems.push_back("[recmgr] volumes: " + s.directory + " is not a directory");
            continue;
        }
        out.push_back(s);
    }
    return out;
}

std::string Resolve(const std::vector<Served>& served, const std::string& network) {
    std::string root, below;
    if (!ResolveBelow(served, network, root, below)) return "";
    return root == "/" ? root + below : root + "/" + below;
}

bool ResolveBelow(const std::vector<Served>& served, const std::string& network, std::string& root,
                  std::string& below) {
    size_t slash = network.find('/'), colon = network.find(':');
    if (slash == std::string::npos || colon == std::string::npos || colon < slash) return false;
    const std::string server = network.substr(0, slash), volume = network.substr(slash + 1, colon - slash - 1);
    const Served* found = nullptr;
    for (const Served& s : served)
        if (SameText(s.server, server) && SameText(s.volume, volume)) {
            found = &s;
            break;
        }
    if (!found) return false;
    // The components inside the volume: none may climb out of it or hide a control character.
    std::string rest, cur;
    const std::string inside = network.substr(colon + 1);
    for (size_t i = 0; i <= inside.size(); ++i) {
        if (i == inside.size() || inside[i] == '\\' || inside[i] == '/') {
            if (cur == "..") return false;
            if (!cur.empty() && cur != ".") rest = Join(rest, cur);
            cur.clear();
            continue;
        }
        if (static_cast<unsigned char>(inside[i]) < 0x20 || inside[i] == 0x7F) return false;
        cur += inside[i];
    }
    if (rest.empty()) return false;
    root = Canonical(found->directory);
    const std::string host = dos::HostPathBelow(found->directory, rest);
    const std::string canonical = host.empty() ? "" : Canonical(host);
    std::string inRoot;
    if (root.empty() || canonical.empty() || !Below(root, canonical, inRoot) || inRoot.empty()) return false;
    below = canonical.substr(canonical.size() - inRoot.size());
    return true;
}

}  // namespace recmgr::netpath
