#pragma once
// Shared by the parts of the LAN Manager client: the process's client, the
// "lanman" state document of the LAN and the look-ups every call makes.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/net/lan.h"
#include "platform/net/lanman.h"
#include "platform/workstation/workstation.h"

namespace lan::lm {

// The client of this process.
struct Client {
    ws::LanManWorkstation workstation;
    const Description* lan = nullptr;      // nullptr: no LAN, or one that cannot be used
    const LanManDomain* domain = nullptr;  // nullptr: the LAN has no domain
};

// The start of every call: its injected failure, else kLanManNotStarted
// without a LAN Manager workstation, else 0 and the client, started for the
// profile as it stands (LanManCountryInit says what starting does).
int16_t Enter(const char* call, const Client*& c);

// The server a call names: "\\NAME" of the domain.
int16_t ServerOf(const Client& c, const char* server, const LanManServer*& out);

// A workstation logged on, and a message waiting.
struct Logon {
    std::string computer, user, server;
};
struct Message {
    std::string from, text;
};
// The "lanman" state document.
struct State {
    std::vector<Logon> logons;                           // in the order they logged on
    std::map<std::string, std::vector<Message>> queues;  // recipient (upper case) -> oldest first
};
// The state as it stands (empty without a LAN); false when it cannot be read.
bool Read(const Client& c, State& out);
// Runs change on the state under the lock and writes it when change answers
// 0. Answers change's code, or kLanManInternalError when the state cannot be used.
int16_t Change(const Client& c, const std::function<int16_t(State&)>& change);

// The names of the domain's logons, each once, in logon order.
std::vector<std::string> LoggedOn(const State& s);

// Writes one fixed-size entry per name (entrySize bytes, zero-filled, the name
// NUL-ended in front) from the buffer's start, as many as fit, and the counts.
int16_t PutNames(const std::vector<std::string>& names, size_t entrySize, void* buffer, uint16_t size,
                 uint16_t* read, uint16_t* total);

std::string Upper(std::string s);

}  // namespace lan::lm
