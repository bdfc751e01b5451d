#pragma once
// The LAN Manager workstation as the workstation profile describes it: whether
// it answers ([network] lanman, lanman_info) and as whom it is logged on
// ([lanman] computer, user, server). The LAN Manager client
// (platform/net/lanman.h) answers from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ws {

constexpr size_t kLanManComputerMax = 15;  // computer and server names
constexpr size_t kLanManUserMax = 20;      // user and group names

struct LanManWorkstation {
    bool started = false;      // [network] lanman=1: the workstation answers
    uint16_t answerSize = 92;  // [network] lanman_info: bytes its level-1 answer needs at least (at most FFFFh)
    std::string computer;      // [lanman] computer: the computer name
    std::string user;          // [lanman] user: the user logged on ("": nobody)
    std::string server;        // [lanman] server: the logon server, without its leading backslashes
    // One line per [lanman] key whose value cannot be used ("[lanman] user:
    // ..."); that key is then empty.
    std::vector<std::string> problems;
};
LanManWorkstation ReadLanManWorkstation();

// A LAN Manager name (computer, server, user, group, share): 1 to max
// characters, none of them a control character, a blank or one of
// "/\[]:|<>+=;,?*. "" when it is one, else what is wrong with it.
std::string LanManNameFault(const std::string& name, size_t max);

}  // namespace ws
