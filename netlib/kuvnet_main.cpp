// kuvnet: broadcast messages of the workstation's network, from the command line.
//
//   kuvnet send RECIPIENTS TEXT   sends TEXT to RECIPIENTS (users, [groups], @connection numbers)
//   kuvnet messages [SERVER]      shows the messages waiting for the station and takes them:
//                                 on NetWare those at the connection to SERVER (the
//                                 default server when not given), on LAN Manager those
//                                 of the user and the computer, on VINES those of the user
//
// A message's control characters are shown escaped (\xHH), so that a sender's
// text cannot drive the terminal.
//
// Exit codes: 0 done (messages: also when none waits), 1 the network layer did
// not start or a recipient did not take the message, 2 a bad command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "netlib/net.h"
#include "platform/net/lanman.h"
#include "platform/net/netware.h"
#include "platform/net/vines.h"

namespace {

int Usage() {
    std::fputs("usage: kuvnet send RECIPIENTS TEXT\n       kuvnet messages [SERVER]\n", stderr);
    return 2;
}

// Length of the UTF-8 sequence at text[i] (0 when none is there).
size_t Utf8Length(const std::string& text, size_t i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

// The text with its control characters (C0, DEL, C1) and any byte of no
// UTF-8 character as \xHH.
std::string Shown(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t n = Utf8Length(text, i);
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool control = n == 0 || c < 0x20 || c == 0x7F ||
                       (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        if (!control) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        for (size_t k = 0; k < (n ? n : 1); ++k) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[i + k]));
            out += hex;
        }
        i += n ? n : 1;
    }
    return out;
}

void ShowText(const char* text, void*) { std::printf("%s\n", Shown(text).c_str()); }

void ShowFrom(const char* from, const char* text, void*) {
    std::printf("From %s: %s\n", Shown(from).c_str(), Shown(text).c_str());
}

// Shows and takes the messages waiting for the station, on whichever network it is.
void TakeMessages(const char* serverArgument) {
    switch (NetGetType()) {
    case NET_NETWARE:
    case NET_NDS: {
        const char* server = serverArgument ? serverArgument : NetGetServerName();
        uint16_t conn = 0, scope = 0;
        if (NWGetConnectionHandle(server, 0, &conn, &scope) == 0) NwTakeBroadcastMessages(conn, ShowText, nullptr);
        break;
    }
    case NET_LANMAN:
        LanManTakeMessages(ShowFrom, nullptr);
        break;
    case NET_VINES:
        lan::vines::TakeMessages(ShowFrom, nullptr);
        break;
    default:
        break;
    }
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
        TakeMessages(argc == 3 ? argv[2] : nullptr);
    }
    NetEnd();
    return code;
}
