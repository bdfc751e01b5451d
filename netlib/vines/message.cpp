// VINES messages: one text to each recipient of a comma-separated list.
#include <cstdlib>
#include <cstring>

#include "netlib/env.h"
#include "netlib/vines/client.h"
#include "netlib/vines/vines.h"

namespace vines {

int16_t VinesSendNetMessage(const char* text, const char* recipients, const char*) {
    constexpr size_t kText = 80;
    char message[kText + 1];
    CopyText(message, sizeof message, text);
    bool all = true;
    int tried = 0;
    void* state = nullptr;
    for (char* entry = recipients ? NextToken(recipients, ",", &state) : nullptr; entry;
         entry = NextToken(nullptr, ",", &state)) {
        ++tried;
        char name[kText + 1];
        CopyText(name, sizeof name, entry);
        if (std::strlen(name) >= kVinesNameSize || VinesResolveName(name) != 0 || VinesSendMessage(name, message) != 0)
            all = false;  // the others are still sent to
    }
    std::free(state);
    return tried && all ? 1 : 0;
}

}  // namespace vines
