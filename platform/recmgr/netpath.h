#pragma once
// Dataset paths in network form, as a requester sends them and a server takes
// them: "SERVER/VOLUME:DIR\FILE" (a LAN Manager or DOS-redirected share in the
// volume's place).
#include <string>
#include <vector>

namespace recmgr::netpath {

// The network form of a host path on this workstation: below a NetWare drive's
// root, a redirected drive's share, or a volume or share of the LAN
// description (the deepest that holds it). "" for a path on a local drive or
// anywhere else.
std::string NetworkForm(const std::string& hostPath);

// What a server serves: each volume or share and its host directory.
struct Served {
    std::string server;
    std::string volume;
    std::string directory;
};

// The volumes and shares of the LAN description the profile names (every
// server's volumes and every disk share of its LAN Manager domain), and those
// of [recmgr] volumes ("SERVER/VOLUME=DIR" entries separated by commas).
// problems receives one line per entry that cannot be used.
std::vector<Served> ServedVolumes(std::vector<std::string>& problems);

// The host path of a network form among what is served; "" when it names no
// served volume, or a path that leaves its directory (a ".." component, a
// symbolic link pointing out of it, a control character).
std::string Resolve(const std::vector<Served>& served, const std::string& network);
// The same as the volume's host directory (canonical) and the path below it
// ("DIR/FILE"), for a server that opens it from the directory without following
// links; false where Resolve gives "".
bool ResolveBelow(const std::vector<Served>& served, const std::string& network, std::string& root,
                  std::string& below);

}  // namespace recmgr::netpath
