// The hand-off between a local caller and the process that serves its session,
// through memory both map: one request and its reply at a time, beside the
// session's socket. The socket stays the session: it carries the memory's
// descriptor once, the wake-ups of a peer that sleeps, and the end of either
// side (a session ends when its socket closes, whoever dies).
//
// The caller writes a request and counts it in `request`; the server copies it
// out, writes the reply and counts it in `reply`. Each side spins a while for
// the other and then sleeps: the caller on the futex of `reply` (the server
// wakes it when `callerAsleep` says so), the server in its own wait (the caller
// sends one byte on the socket when `serverAsleep` says so). Each side marks
// itself asleep before it looks for work a last time, and the other looks at
// the mark after it posted: one of the two always sees the other.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/recmgr/protocol.h"

namespace recmgr::ring {

constexpr uint32_t kRingMagic = 0x3153564B;  // "KVS1": a request frame that offers the memory
constexpr uint32_t kControlMagic = 0x4D53564B;

struct Control {
    uint32_t magic;
    uint32_t bytes;  // of the whole mapping
    alignas(64) std::atomic<uint32_t> request;
    uint32_t requestBytes;
    alignas(64) std::atomic<uint32_t> reply;
    uint32_t replyBytes;
    alignas(64) std::atomic<uint32_t> serverAsleep;
    alignas(64) std::atomic<uint32_t> callerAsleep;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

constexpr size_t kRequestAt = 4096;
constexpr size_t kReplyAt = kRequestAt + ((kMaxRequest + 4095) & ~size_t(4095));
constexpr size_t kBytes = kReplyAt + ((kMaxReply + 4095) & ~size_t(4095));
static_assert(sizeof(Control) <= kRequestAt);

inline Control* ControlOf(void* memory) { return static_cast<Control*>(memory); }
inline uint8_t* RequestArea(void* memory) { return static_cast<uint8_t*>(memory) + kRequestAt; }
inline uint8_t* ReplyArea(void* memory) { return static_cast<uint8_t*>(memory) + kReplyAt; }

// New memory for a session (its descriptor in fd, to be passed to the server),
// sealed against shrinking; nullptr when there is none to be had.
void* Make(int& fd);
// Maps memory a caller passed: only what Make makes (its size, sealed against
// shrinking, its header); nullptr for anything else. fd is closed either way.
void* Take(int fd);
void Unmap(void* memory);
// One receive on a caller's socket: a descriptor passed beside the bytes lands
// in passed when it holds none yet (any other is closed). As recv() answers.
long Receive(int socket, void* buffer, size_t size, int& passed);
// One send of the bytes on a socket, with the descriptor fd passed beside them
// when it is one (>= 0). As send() answers.
long Send(int socket, const void* bytes, size_t size, int fd);

// The futex of a word both processes map (not private to one process).
inline void Wait(std::atomic<uint32_t>& word, uint32_t value, long timeoutNs) {
    timespec t{timeoutNs / 1000000000, timeoutNs % 1000000000};
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT, value, &t, nullptr, 0);
}
inline void Wake(std::atomic<uint32_t>& word) {
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

}  // namespace recmgr::ring
