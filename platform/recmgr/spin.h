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
// of looking, with a yield now and then (the other side may wait for this CPU).
// A yield that takes long means every CPU is busy: the next waits (the more of
// them, the more often that comes) then sleep at once, fewer again after spins
// that met no busy CPU.
class Spinner {
public:
    // True when ready() came true within the spin; false when the caller must sleep.
    template <typename Ready>
    bool Spin(Ready ready) {
        const bool spin = SpinPays() && noSpin_ == 0;
        if (noSpin_ > 0) --noSpin_;
        if (!spin) return ready();
        const int64_t until = NowNs() + kSpinNs;
        for (unsigned turn = 1;; ++turn) {
            if (ready()) {
                if (noSpin_ == 0) pause_ = pause_ / 2 > kLeastPause ? pause_ / 2 : kLeastPause;
                return true;
            }
            __builtin_ia32_pause();
            if (turn % 64 != 0) continue;
            int64_t now = NowNs();
            if (turn % 256 == 0) {
                ::sched_yield();
                const int64_t back = NowNs();
                if (back - now > kBusyYieldNs) {
                    noSpin_ = pause_;
                    pause_ = pause_ * 2 < kMostPause ? pause_ * 2 : kMostPause;
                    return ready();
                }
                now = back;
            }
            if (now >= until) return ready();
        }
    }

private:
    static constexpr unsigned kLeastPause = 256, kMostPause = 65536;
    unsigned noSpin_ = 0;  // waits left that sleep at once
    unsigned pause_ = kLeastPause;
};

}  // namespace recmgr::spin
