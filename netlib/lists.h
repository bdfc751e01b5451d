#pragma once
// The generic user and group list tests, for the back-ends that bring none of
// their own (operation slots 9 and 7).
#include <cstdint>

namespace generic {

// Entries compared with the user id, the short user name and V_USER ('~' in an
// entry stands for a blank).
int16_t InUserList(const char* list);
// Entries compared with every name of the user's group list.
int16_t InGroupList(const char* list);

}  // namespace generic
