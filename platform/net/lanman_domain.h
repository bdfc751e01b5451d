#pragma once
// The LAN Manager domain of the LAN description (its "lanman" key): the
// servers with their shares, the groups and the users. Names are compared
// without regard to case; lists keep the order written.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lan {

// Share types, as the client reports them.
constexpr uint16_t kShareDisk = 0;
constexpr uint16_t kSharePrinter = 1;
constexpr uint16_t kShareIpc = 3;

constexpr size_t kMaxShareName = 12;
constexpr size_t kMaxRemark = 48;

struct LanManShare {
    std::string name;
    uint16_t type = kShareDisk;
    std::string remark;
    std::string directory;  // a disk share's host directory
};

struct LanManServer {
    std::string name;
    std::string remark;
    std::vector<LanManShare> shares;

    const LanManShare* FindShare(const std::string& name) const;
};

struct LanManGroup {
    std::string name;
    bool special = false;  // a group the accounts' group calls refuse (ADMINS, USERS, GUESTS)
};

struct LanManUser {
    std::string name;
    std::string password;             // a crypt(3) hash of the password in capitals; empty: none
    std::vector<std::string> groups;  // as the groups name themselves, in the order written
};

struct LanManDomain {
    bool present = false;  // the description has a domain
    std::string name;
    std::vector<LanManServer> servers;
    std::vector<LanManGroup> groups;
    std::vector<LanManUser> users;

    const LanManServer* FindServer(const std::string& name) const;
    const LanManGroup* FindGroup(const std::string& name) const;
    const LanManUser* FindUser(const std::string& name) const;
    // The users that name the group, in the order of the users.
    std::vector<const LanManUser*> Members(const std::string& group) const;
};

// Reads the "lanman" value of a description (base: the description's
// directory, which relative share directories count from). false and one line
// saying where and what ("server SRV1: share APPS: directory ... does not
// exist") when it cannot be used.
bool ReadLanManDomain(const nlohmann::json& value, const std::string& base, LanManDomain& out, std::string& error);

}  // namespace lan
