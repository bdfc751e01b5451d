// kuvnet: broadcast messages of the workstation's network, from the command line.
//
//   kuvnet send RECIPIENTS TEXT   sends TEXT to RECIPIENTS (users, [groups], @connection numbers)
//   kuvnet messages [SERVER]      shows the messages waiting at the connection to SERVER
//                                 (the default server when not given) and takes them
//
// Exit codes: 0 done (messages: also when none waits), 1 the network layer did
// not start or a recipient did not take the message, 2 a bad command line.
#include <cstdio>
#include <cstring>

#include "netlib/net.h"

namespace {

int Usage() {
    std::fputs("usage: kuvnet send RECIPIENTS TEXT\n       kuvnet messages [SERVER]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const bool send = std::strcmp(argv[1], "send") == 0;
    const bool messages = std::strcmp(argv[1], "messages") == 0;
    if ((send && argc != 4) || (messages && argc > 3) || (!send && !messages)) return Usage();
    if (!NetInit()) {
        std::fputs("Network Initialization Error\n", stderr);
        return 1;
    }
    int code = 0;
    if (send) {
        if (NetSendMessage(argv[2], argv[3], nullptr) != 1) {
            std::fprintf(stderr, "kuvnet: not every recipient of '%s' took the message\n", argv[2]);
            code = 1;
        }
    } else {
        char server[kNetIdentitySize];
        std::snprintf(server, sizeof server, "%s", argc == 3 ? argv[2] : NetGetServerName());
        char text[256];
        while (NetGetBroadcastMessage(server, text, int16_t(sizeof text)) == 1) std::printf("%s\n", text);
    }
    NetEnd();
    return code;
}
