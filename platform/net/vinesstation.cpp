// The VINES station this process is: the profile's [vines] section on the
// LAN, its login in the LAN state, and the "vines" state document.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

#include "platform/dos/dos.h"
#include "platform/net/vinessoft.h"
#include "platform/workstation/workstation.h"

namespace lan::vines {
namespace {

using nlohmann::json;

constexpr uint16_t kDefaultSubnet = 0x8001;

struct Process {
    bool started = false;
    std::string named;  // what the station was started from
    const Description* lan = nullptr;
    Station station;
};

Process& P() {
    static Process p;
    return p;
}

void Say(const std::string& line) { std::fprintf(stderr, "kuv: %s\n", line.c_str()); }

std::string Fault(const std::string& what) { return "workstation profile " + ws::ProfilePath() + ": " + what; }

uint32_t Fresh(std::mt19937& random, const json& taken) {
    for (;;) {
        uint32_t n = random();
        if (n && !taken.contains(std::to_string(n))) return n;
    }
}

// Places the station on its server and checks its user; "" or the fault.
std::string Place(const Description& lan, Station& st, std::string& user) {
    std::string server = ws::ProfileString("vines", "server");
    std::string subnet = ws::ProfileString("vines", "station");
    user = ws::ProfileString("vines", "user");
    st.slow = ws::ProfileInt("vines", "slow", 0, 0, 1) != 0;
    st.subnet = kDefaultSubnet;
    if (!subnet.empty()) {
        bool hex = subnet.size() <= 4;
        for (char c : subnet) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        long n = hex ? std::strtol(subnet.c_str(), nullptr, 16) : 0;
        if (n < 2 || n > 0xFFFE) return "[vines] station: \"" + subnet + "\" is not a subnetwork number from 0002 to FFFE";
        st.subnet = uint16_t(n);
    }
    const StreetTalkItem* item = server.empty() ? lan.vines.FirstServer() : lan.vines.ServerNamed(server);
    if (!item) {
        if (!server.empty()) return "[vines] server " + server + " is not a VINES server of the LAN";
        if (!user.empty()) return "[vines] user: the LAN has no VINES server for the station";
        return "";
    }
    st.network = item->network;
    st.server = item->name;
    if (user.empty()) return "";
    StreetTalkEntry e;
    if (StreetTalkParts(user).size() != 3 || !lan.vines.Find(user, e) || e.item->itemClass != ItemClass::User)
        return "[vines] user " + user + " is not a StreetTalk user (ITEM@GROUP@ORGANIZATION) of the LAN";
    user = e.FullName();
    return "";
}

// Gives the station its login: the one it has when the profile says what it
// said before, else a new one for the profile's user (none without a user).
void LogIn(const Description& lan, Station& st, const std::string& user) {
    const std::string station = StationKey(st.network, st.subnet);
    const std::string boot = user + "\n" + st.server;
    uint16_t code = ChangeState(lan, [&](json& doc) -> uint16_t {
        json& stations = doc["stations"];
        json& logins = doc["logins"];
        if (!stations.is_object()) stations = json::object();
        if (!logins.is_object()) logins = json::object();
        json& mine = stations[station];
        if (mine.is_object() && mine.value("boot", "") == boot) {
            std::string id = std::to_string(mine.value("login", uint32_t(0)));
            if (user.empty() || logins.contains(id)) {
                if (!user.empty()) {
                    st.login = logins[id].value("id", uint32_t(0));
                    st.key = logins[id].value("key", uint32_t(0));
                    st.user = logins[id].value("name", "");
                }
                return 1;  // nothing to write
            }
        }
        // The station's earlier login goes, with its sessions.
        if (mine.is_object()) {
            std::string old = std::to_string(mine.value("login", uint32_t(0)));
            logins.erase(old);
            if (json& sessions = doc["sessions"]; sessions.is_object())
                for (auto it = sessions.begin(); it != sessions.end();)
                    it = std::to_string(it->value("login", uint32_t(0))) == old ? sessions.erase(it) : std::next(it);
        }
        mine = {{"boot", boot}, {"login", 0}};
        if (!user.empty()) {
            std::mt19937 random(std::random_device{}());
            st.login = Fresh(random, logins);
            st.key = random();
            st.user = user;
            logins[std::to_string(st.login)] = {{"id", st.login}, {"key", st.key}, {"name", user},
                                                {"station", station},  {"time", int64_t(dos::Now())}};
            mine["login"] = st.login;
        }
        return 0;
    });
    if (code != 0 && code != 1) st = Station{st.lan, st.network, st.subnet, st.server, "", 0, 0, st.slow};
}

}  // namespace

void MakeAddress(uint8_t out[kAddressSize], uint32_t network, uint16_t subnet, uint16_t port) {
    for (size_t i = 0; i < kAddressSize; ++i) out[i] = 0;
    out[1] = 0x03;
    out[2] = uint8_t(network >> 24);
    out[3] = uint8_t(network >> 16);
    out[4] = uint8_t(network >> 8);
    out[5] = uint8_t(network);
    out[6] = uint8_t(subnet >> 8);
    out[7] = uint8_t(subnet);
    out[8] = uint8_t(port >> 8);
    out[9] = uint8_t(port);
}

uint32_t AddressNetwork(const uint8_t a[kAddressSize]) {
    return uint32_t(a[2]) << 24 | uint32_t(a[3]) << 16 | uint32_t(a[4]) << 8 | a[5];
}
uint16_t AddressSubnet(const uint8_t a[kAddressSize]) { return uint16_t(a[6] << 8 | a[7]); }
uint16_t AddressPort(const uint8_t a[kAddressSize]) { return uint16_t(a[8] << 8 | a[9]); }

std::string StationKey(uint32_t network, uint16_t subnet) {
    char text[13];
    std::snprintf(text, sizeof text, "%08X%04X", network, subnet);
    return text;
}

uint16_t ChangeState(const Description& lan, const std::function<uint16_t(json&)>& change) {
    uint16_t code = 0;
    std::string error;
    bool ok = UpdateState(
        lan, "vines",
        [&](json& doc) {
            try {
                code = change(doc);
            } catch (const json::exception&) {
                code = kStNotLoggedIn;  // a state document of another shape
            }
            return code == 0;
        },
        &error);
    if (!ok) {
        Say(error);
        return kStNotLoggedIn;
    }
    return code;
}

const Station& CurrentStation() {
    Process& p = P();
    std::string lanError;
    const Description* lan = CurrentLan(&lanError);
    std::string named = ws::LanDescriptionPath() + "\n" + ws::LanStatePath() + "\n" + ws::ProfileString("vines", "server") +
                        "\n" + ws::ProfileString("vines", "station") + "\n" + ws::ProfileString("vines", "user") + "\n" +
                        ws::ProfileString("vines", "slow");
    if (p.started && p.named == named && p.lan == lan) return p.station;
    DropSockets();
    p = Process{};
    p.started = true;
    p.named = named;
    p.lan = lan;
    if (!lan) {
        if (!lanError.empty()) Say(lanError);
        else if (!ws::ProfileString("vines", "user").empty()) Say(Fault("[network] lan names no LAN description"));
        return p.station;
    }
    Station st;
    std::string user;
    std::string fault = Place(*lan, st, user);
    if (!fault.empty()) {
        Say(Fault(fault));
        return p.station;  // on no LAN: nothing travels, nobody is logged in
    }
    st.lan = lan;
    LogIn(*lan, st, user);
    p.station = st;
    return p.station;
}

}  // namespace lan::vines
