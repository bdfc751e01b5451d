// The messages sent to the station's user on the simulated VINES network,
// taken from the "vines" state document.
#include <vector>

#include "platform/net/vinessoft.h"

namespace lan::vines {

bool TakeMessages(void (*each)(const char* from, const char* text, void* data), void* data) {
    const Station& st = CurrentStation();
    if (!st.lan || st.user.empty()) return true;
    struct Taken {
        std::string from, text;
    };
    std::vector<Taken> taken;
    uint16_t code = ChangeState(*st.lan, [&](nlohmann::json& doc) -> uint16_t {
        auto queues = doc.find("messages");
        if (queues == doc.end() || !queues->is_object()) return 1;
        auto queue = queues->find(st.user);
        if (queue == queues->end()) return 1;
        for (const nlohmann::json& m : *queue) taken.push_back({m.value("from", ""), m.value("text", "")});
        queues->erase(queue);
        return 0;
    });
    if (code != 0 && code != 1) return false;
    for (const Taken& m : taken)
        if (each) each(m.from.c_str(), m.text.c_str(), data);
    return true;
}

}  // namespace lan::vines
