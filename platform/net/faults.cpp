// Test hooks of the client libraries: injected failures and counters. They
// belong to the process; nothing of them reaches the LAN's shared state.
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/lan.h"

namespace lan {
namespace {

struct Fault {
    int32_t code;
    long at;     // the call number that fails; 0: every call
};

// Looked up by the caller's text as it is: a call makes no string to be counted.
struct Hooks {
    std::mutex lock;
    std::map<std::string, std::vector<Fault>, std::less<>> faults;
    std::map<std::string, long, std::less<>> calls;  // calls made, by name
    std::map<std::string, long> counters;
};

Hooks& H() {
    static Hooks h;
    return h;
}

}  // namespace

void FailCall(const std::string& call, int32_t code, int count) {
    Hooks& h = H();
    std::lock_guard<std::mutex> g(h.lock);
    long made = h.calls[call];
    h.faults[call].push_back({code, count <= 0 ? 0 : made + count});
}

void ClearFaults() {
    Hooks& h = H();
    std::lock_guard<std::mutex> g(h.lock);
    h.faults.clear();
}

int32_t EnterCall(const char* call) {
    Hooks& h = H();
    std::lock_guard<std::mutex> g(h.lock);
    const std::string_view name(call);
    auto made = h.calls.find(name);
    if (made == h.calls.end()) made = h.calls.emplace(std::string(name), 0).first;
    long n = ++made->second;
    if (h.faults.empty()) return 0;
    auto it = h.faults.find(name);
    if (it == h.faults.end()) return 0;
    for (const Fault& f : it->second)
        if (f.at == 0 || f.at == n) return f.code;
    return 0;
}

long CallCount(const std::string& call) {
    Hooks& h = H();
    std::lock_guard<std::mutex> g(h.lock);
    auto it = h.calls.find(call);
    return it == h.calls.end() ? 0 : it->second;
}

void Count(const char* counter, long delta) {
    Hooks& h = H();
    std::lock_guard<std::mutex> g(h.lock);
    h.counters[counter] += delta;
}

long Counter(const std::string& counter) {
    Hooks& h = H();
    std::lock_guard<std::mutex> g(h.lock);
    auto it = h.counters.find(counter);
    return it == h.counters.end() ? 0 : it->second;
}

void ResetCounters() {
    Hooks& h = H();
    std::lock_guard<std::mutex> g(h.lock);
    h.counters.clear();
    // Faults count from the calls made when they were set: keep them in step.
    for (auto& [name, list] : h.faults) {
        long made = h.calls[name];
        std::vector<Fault> left;
        for (Fault f : list) {
            if (f.at != 0 && f.at <= made) continue;  // its call is past
            if (f.at) f.at -= made;
            left.push_back(f);
        }
        list = left;
    }
    h.calls.clear();
}

}  // namespace lan
