// LAN Manager client: messages, queued in the LAN's state for the user or
// workstation they are sent to.
#include <cstring>

#include "platform/net/lmclient.h"

using namespace lan::lm;

int16_t LanManSendMessage(const char* server, const char* recipient, const void* text, uint16_t length) {
    const Client* c = nullptr;
    if (int16_t e = Enter("LanManSendMessage", c)) return e;
    if (server) {
        const lan::LanManServer* s = nullptr;
        if (int16_t e = ServerOf(*c, server, s)) return e;
    }
    if (!recipient || !*recipient || !text || length == 0 || length > kLanManMessageSize)
        return kLanManInvalidParameter;
    const auto* bytes = static_cast<const char*>(text);
    std::string message(bytes, ::strnlen(bytes, length));
    if (!c->lan) return kLanManNameNotFound;
    return Change(*c, [&](State& s) -> int16_t {
        // A message name: a user logged on, or the computer name of a workstation logged on.
        std::string name;
        for (const Logon& l : s.logons) {
            if (lan::SameName(l.user, recipient)) name = l.user;
            else if (lan::SameName(l.computer, recipient)) name = l.computer;
            if (!name.empty()) break;
        }
        if (name.empty()) return kLanManNameNotFound;
        std::vector<Message>& queue = s.queues[Upper(name)];
        if (int(queue.size()) >= kLanManMessageQueue) return kLanManQueueFull;
        queue.push_back({c->workstation.computer, message});
        return 0;
    });
}
