// LAN Manager client: the shares of a server and the redirection of a device
// to one, kept in the drive table of the DOS redirector.
#include <cctype>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/net/lmclient.h"

using namespace lan::lm;

namespace {

bool IsDrive(const std::string& d) {
    return d.size() == 2 && d[1] == ':' && std::isalpha(static_cast<unsigned char>(d[0]));
}

bool IsPrinter(const std::string& d) {
    return d.size() == 4 && Upper(d.substr(0, 3)) == "LPT" && d[3] >= '1' && d[3] <= '9';
}

int16_t FromDos(uint16_t err) {
    switch (err) {
    case 0: return 0;
    case 5: return kLanManAccessDenied;
    case 15: return kLanManBadDevice;
    case 85: return kLanManAlreadyAssigned;
    case 1: return kLanManInvalidParameter;
    default: return kLanManNoSuchShare;  // 3, 67: the share's directory is gone
    }
}

}  // namespace

int16_t LanManEnumShares(const char* server, int16_t level, void* buffer, uint16_t size, uint16_t* read,
                         uint16_t* total) {
    const Client* c = nullptr;
    if (int16_t e = Enter("LanManEnumShares", c)) return e;
    const lan::LanManServer* s = nullptr;
    if (int16_t e = ServerOf(*c, server, s)) return e;
    if (level != 1) return kLanManInvalidLevel;
    if (!buffer && size) return kLanManInvalidParameter;
    // Entries from the front, their remarks from the back.
    auto* out = static_cast<char*>(buffer);
    size_t front = 0, back = size;
    uint16_t n = 0;
    for (const lan::LanManShare& share : s->shares) {
        size_t text = share.remark.empty() ? 0 : share.remark.size() + 1;
        if (front + sizeof(LanManShareInfo1) + text > back) break;
        LanManShareInfo1 entry{};
        std::memcpy(entry.name, share.name.data(), share.name.size());
        entry.type = share.type;
        if (text) {
            back -= text;
            std::memcpy(out + back, share.remark.c_str(), text);
            entry.remark = uint32_t(back);
        }
        std::memcpy(out + front, &entry, sizeof entry);
        front += sizeof entry;
        ++n;
    }
    if (read) *read = n;
    if (total) *total = uint16_t(s->shares.size());
    return n < s->shares.size() ? kLanManMoreData : 0;
}

int16_t LanManAddUse(const char* server, int16_t level, const void* buffer, uint16_t size) {
    const Client* c = nullptr;
    if (int16_t e = Enter("LanManAddUse", c)) return e;
    if (server) return kLanManNotSupported;  // only for this workstation
    if (level != 1) return kLanManInvalidLevel;
    if (!buffer || size < sizeof(LanManUseInfo1)) return kLanManInvalidParameter;
    const auto* use = static_cast<const LanManUseInfo1*>(buffer);
    std::string device(use->local, ::strnlen(use->local, sizeof use->local));
    const bool disk = use->assignmentType == kLanManUseDisk;
    if (!(disk ? IsDrive(device) : use->assignmentType == kLanManUsePrinter && IsPrinter(device)))
        return kLanManBadDevice;
    if (!use->remote) return kLanManInvalidParameter;
    // \\SERVER\SHARE and nothing after it.
    std::string remote = use->remote;
    if (remote.compare(0, 2, "\\\\") != 0) return kLanManNoSuchShare;
    auto sep = remote.find('\\', 2);
    if (sep == std::string::npos || sep == 2 || sep + 1 >= remote.size() ||
        remote.find('\\', sep + 1) != std::string::npos)
        return kLanManNoSuchShare;
    const lan::LanManServer* s = nullptr;
    if (int16_t e = ServerOf(*c, remote.substr(0, sep).c_str(), s)) return e;
    const lan::LanManShare* share = s->FindShare(remote.substr(sep + 1));
    if (!share || share->type != (disk ? lan::kShareDisk : lan::kSharePrinter)) return kLanManNoSuchShare;
    return FromDos(dos::RedirectToShare(device, disk ? 4 : 3, remote, share->directory));
}
