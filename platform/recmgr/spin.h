// What the waits of the record-manager call, the server and the requester
// share: a short spin before sleeping pays only with a CPU for each side.
#pragma once

#include <cstdint>
#include <ctime>
#include <sched.h>

namespace recmgr::spin {

// How long a wait spins before it sleeps, and the yield that means every CPU is busy.
constexpr int64_t kSpinNs = 100 * 1000;
constexpr int64_t kBusyYieldNs = 20 * 1000;

inline int64_t NowNs() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Spinning on the only CPU would keep the other side from running.
inline bool SpinPays() {
    static const bool many = [] {
        cpu_set_t set;
        return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
    }();
    return many;
}

}  // namespace recmgr::spin
