#pragma once
// The VINES part of the LAN description (its top-level key "vines"): the
// StreetTalk names of the network, organizations holding groups holding
// items, with each item's class and attributes. The VINES servers are the
// items of class "server", each with its network number.
//
// Names are compared without regard to case (ASCII) and kept as written.
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lan {

constexpr size_t kMaxStreetTalkName = 63;  // a whole name: item@group@organization
constexpr size_t kMaxVinesServerName = 15;
constexpr size_t kMaxAttributeData = 8192;

// What an item is; enumerations select by it.
enum class ItemClass { User, Server, FileService, Service };

struct StreetTalkItem {
    std::string name;
    ItemClass itemClass = ItemClass::User;
    std::string password;                          // a user's crypt(3) hash; empty: the empty password
    uint32_t network = 0;                          // a server's network number (never 0)
    std::map<uint16_t, std::string> attributes;    // attribute number (1 and up) -> its data
};

struct StreetTalkGroup {
    std::string name;
    std::vector<StreetTalkItem> items;
};

struct StreetTalkOrganization {
    std::string name;
    std::vector<StreetTalkGroup> groups;
};

// A name as StreetTalk holds it.
struct StreetTalkEntry {
    const StreetTalkOrganization* organization = nullptr;
    const StreetTalkGroup* group = nullptr;   // nullptr for an organization
    const StreetTalkItem* item = nullptr;     // nullptr for a group or an organization
    std::string FullName() const;             // ITEM@GROUP@ORG, GROUP@ORG or ORG as written
};

struct VinesNetwork {
    bool described = false;  // the description has a "vines" part
    std::vector<StreetTalkOrganization> organizations;

    // A whole name of the given parts (1 organization, 2 group@org, 3 item@group@org).
    bool Find(const std::string& name, StreetTalkEntry& out) const;
    // The server item of a network number, or of a name (its item part).
    const StreetTalkItem* ServerOfNetwork(uint32_t network) const;
    const StreetTalkItem* ServerNamed(const std::string& name, StreetTalkEntry* where = nullptr) const;
    // The first server item in the description's order.
    const StreetTalkItem* FirstServer(StreetTalkEntry* where = nullptr) const;
};

// Splits ITEM@GROUP@ORG into its parts (empty parts kept).
std::vector<std::string> StreetTalkParts(const std::string& name);

// Reads the "vines" part of a description into out. "" when it can be used,
// else what is wrong and where ("organization ACME: group SALES: ...").
std::string ReadVinesDescription(const nlohmann::json& part, VinesNetwork& out);

}  // namespace lan
