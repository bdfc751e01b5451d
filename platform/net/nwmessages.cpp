// NetWare client: broadcast messages, queued per connection in the LAN's
// state until the station fetches them.
#include <cstring>

#include "platform/net/nwclient.h"

using namespace lan::nw;

uint16_t NWGetBroadcastMessage(uint16_t conn, char* text) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NWGetBroadcastMessage", c)) return e;
    constexpr uint16_t kNoneWaits = 0xFFFF;  // not written back: nothing changed
    std::string message;
    uint16_t code = Change([&](State& s) -> uint16_t {
        Target t;
        if (uint16_t e = Resolve(*c, s, conn, t)) return e;
        Connection& target = s.servers[Key(t.server->name)][t.number];
        if (target.messages.empty()) return kNoneWaits;
        message = target.messages.front();
        target.messages.erase(target.messages.begin());
        return 0;
    });
    if (code && code != kNoneWaits) return code;
    Put(text, 256, message);
    return 0;
}

uint16_t NwTakeBroadcastMessages(uint16_t conn, void (*each)(const char* text, void* data), void* data) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwTakeBroadcastMessages", c)) return e;
    constexpr uint16_t kNoneWaits = 0xFFFF;  // not written back: nothing changed
    std::vector<std::string> taken;
    uint16_t code = Change([&](State& s) -> uint16_t {
        Target t;
        if (uint16_t e = Resolve(*c, s, conn, t)) return e;
        Connection& target = s.servers[Key(t.server->name)][t.number];
        if (target.messages.empty()) return kNoneWaits;
        taken.swap(target.messages);
        return 0;
    });
    if (code && code != kNoneWaits) return code;
    for (const std::string& message : taken) {
        char text[256];
        Put(text, sizeof text, message);
        if (text[0] && each) each(text, data);
    }
    return 0;
}

uint16_t NwBroadcastToConnections(uint16_t conn, const char* message, uint16_t count, const uint16_t* list,
                                  uint8_t* status) {
    const Client* c = nullptr;
    if (uint16_t e = Enter("NwBroadcastToConnections", c)) return e;
    std::string text = message ? std::string(message, ::strnlen(message, 255)) : std::string();
    std::vector<uint8_t> answers(count, kNwNotSent);
    uint16_t code = Change([&](State& s) -> uint16_t {
        Target t;
        if (uint16_t e = Resolve(*c, s, conn, t)) return e;
        auto& conns = s.servers[Key(t.server->name)];
        for (uint16_t i = 0; i < count; ++i) {
            auto it = list ? conns.find(list[i]) : conns.end();
            if (it == conns.end()) {
                answers[i] = kNwInvalid;
            } else if (int(it->second.messages.size()) >= kNwMessageQueue) {
                answers[i] = kNwRejected;
            } else {
                it->second.messages.push_back(text);
                answers[i] = kNwSent;
            }
        }
        return 0;
    });
    if (code) return code;
    if (status && count) std::memcpy(status, answers.data(), count);
    return 0;
}
