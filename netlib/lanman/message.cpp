// The LAN Manager back-end's messages: one text to each recipient of a list.
#include <cstdlib>
#include <cstring>

#include "netlib/lanman/internal.h"
#include "netlib/lanman/lanman.h"

namespace lanman {

int16_t SendNetMessage(const char* text, const char* recipients, const char* reserved) {
    (void)reserved;
    char message[256];
    CopyText(message, sizeof message, text);  // at most 255 characters
    const uint16_t length = uint16_t(std::strlen(message) + 1);
    void* state = nullptr;
    int16_t result = 1;
    for (char* to = NextToken(recipients ? recipients : "", ",", &state); to; to = NextToken(nullptr, ",", &state)) {
        char recipient[81];
        CopyText(recipient, sizeof recipient, to);  // at most 80 characters
        if (LanManSendMessage(nullptr, recipient, message, length) != 0) {
            result = 0;  // the first that cannot be reached stops the rest
            break;
        }
    }
    std::free(state);
    return result;
}

}  // namespace lanman
