#pragma once
// The LAN Manager client's workstation-information call, answered from the
// workstation profile ([network] lanman). Statuses: 0 done, 234 more data (the
// buffer is too small; *needed holds the size required), 2102 the workstation
// is not started.
#include <cstdint>

constexpr int16_t kLanManMoreData = 234;
constexpr int16_t kLanManNotStarted = 2102;

int16_t LanManGetWkstaInfo(const char* server, int16_t level, void* buffer, uint16_t size,
                           uint16_t* needed);
