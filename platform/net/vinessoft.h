#pragma once
// Shared by the parts of the VINES workstation software: the station this
// process is, the datagram network, and the services that answer on it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/net/lan.h"
#include "platform/net/vines.h"

namespace lan::vines {

// ---- The station (vinesstation.cpp) ---------------------------------------------------
struct Station {
    const Description* lan = nullptr;  // nullptr: no usable LAN (nothing reaches the network)
    uint32_t network = 0;              // its server's network number
    uint16_t subnet = 0;
    std::string server;                // its server's name
    std::string user;                  // the StreetTalk name logged in ("" when none)
    uint32_t login = 0, key = 0;       // its login in the LAN state
    bool slow = false;                 // [vines] slow: service 12 answers 1
};
// The station of the profile as it stands, started (logged in) when the
// profile or the LAN changed since the last call; one line on the error
// stream when the LAN or the [vines] section cannot be used.
const Station& CurrentStation();
// The 16-byte address of a node (network, subnetwork) and port.
void MakeAddress(uint8_t out[kAddressSize], uint32_t network, uint16_t subnet, uint16_t port);
uint32_t AddressNetwork(const uint8_t a[kAddressSize]);
uint16_t AddressSubnet(const uint8_t a[kAddressSize]);
uint16_t AddressPort(const uint8_t a[kAddressSize]);
// Twelve upper-case hexadecimal digits of network and subnetwork.
std::string StationKey(uint32_t network, uint16_t subnet);

// The "vines" state document, changed under the LAN's lock: change answers
// 0 to have it written, else a code that is handed back. kStNotLoggedIn
// when the state cannot be used.
uint16_t ChangeState(const Description& lan, const std::function<uint16_t(nlohmann::json&)>& change);

// ---- The network (vinesnet.cpp) -------------------------------------------------------------
// A datagram a service sends back to the station that asked.
struct Reply {
    uint8_t source[kAddressSize];
    std::vector<uint8_t> bytes;
};
// Sockets of this process.
uint16_t OpenSocket(const Station& st, uint16_t* handle, uint8_t* address);
uint16_t CloseSocket(uint16_t handle);
uint16_t Send(const Station& st, Ccb& ccb);
uint16_t Receive(const Station& st, Ccb& ccb);
// Drops every socket (the station changed).
void DropSockets();

// ---- The services (vinesservice.cpp) ------------------------------------------------------
// Answers a request datagram that reached the service of that class on a
// server: false when the request gets no reply (a message), else the reply.
bool Serve(const Station& st, uint16_t serviceClass, const uint8_t* request, size_t length,
           std::vector<uint8_t>& reply);
// The session id the next open gets: the test's, else a fresh one.
uint32_t TakeSessionId();

}  // namespace lan::vines
