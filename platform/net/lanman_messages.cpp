// LAN Manager client: messages, queued in the LAN's state for the user or
// workstation they are sent to.
#include <cstring>
#include <vector>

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

int16_t LanManTakeMessages(void (*each)(const char* from, const char* text, void* data), void* data) {
    const Client* c = nullptr;
    if (int16_t e = Enter("LanManTakeMessages", c)) return e;
    if (!c->lan) return 0;
    constexpr int16_t kNoneWaits = -1;  // not written back: nothing changed
    std::vector<Message> taken;
    int16_t code = Change(*c, [&](State& s) -> int16_t {
        std::vector<std::string> names;
        if (!c->workstation.user.empty()) names.push_back(Upper(c->workstation.user));
        if (!c->workstation.computer.empty() && Upper(c->workstation.computer) != Upper(c->workstation.user))
            names.push_back(Upper(c->workstation.computer));
        for (const std::string& name : names) {
            auto q = s.queues.find(name);
            if (q == s.queues.end()) continue;
            taken.insert(taken.end(), q->second.begin(), q->second.end());
            s.queues.erase(q);
        }
        return taken.empty() ? kNoneWaits : 0;
    });
    if (code && code != kNoneWaits) return code;
    for (const Message& m : taken)
        if (each) each(m.from.c_str(), m.text.c_str(), data);
    return 0;
}
