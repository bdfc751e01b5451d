// The whole-second clock.
#include <mutex>

#include "platform/dos/dos.h"

namespace dos {
namespace {
std::function<std::time_t()>& Clock() {
    static std::function<std::time_t()> c;
    return c;
}
}  // namespace

std::time_t Now() {
    auto& c = Clock();
    return c ? c() : std::time(nullptr);
}

void SetClock(std::function<std::time_t()> clock) { Clock() = std::move(clock); }

std::tm LocalTime(std::time_t t) {
    std::tm out{};
    ::localtime_r(&t, &out);
    return out;
}

}  // namespace dos
