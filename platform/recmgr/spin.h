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

// The spin of one side that waits for the other on shared memory: up to kSpinNs
// of looking, without yielding. A yield on a busy machine gives the CPU away for
// longer than the other side takes, and the wait then ends in a sleep and a
// wake-up after all; the scheduler takes the CPU back from a spin that holds up
// a side that waits for it.
class Spinner {
public:
    // True when ready() came true within the spin; false when the caller must sleep.
    template <typename Ready>
    bool Spin(Ready ready) {
        if (!SpinPays()) return ready();
        const int64_t until = NowNs() + kSpinNs;
        for (unsigned turn = 1;; ++turn) {
            if (ready()) return true;
            __builtin_ia32_pause();
            if (turn % 64 == 0 && NowNs() >= until) return ready();
        }
    }
};

}  // namespace recmgr::spin
