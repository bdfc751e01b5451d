#pragma once
// The record-manager engine: numbered dataset files kept as SQLite databases,
// sessions with their open files and single-record locks, and the operations
// of the record-manager call. One thread drives it; the server feeds it the
// requests of every session.
#include <cstdint>
#include <memory>

#include "platform/recmgr/protocol.h"

namespace recmgr {

using SessionId = uint64_t;

struct Request {
    int16_t operation = 0;
    int8_t keyNumber = 0;
    uint16_t dataLength = 0;        // the caller's data length
    const uint8_t* data = nullptr;  // dataBytes bytes sent by the caller
    uint16_t dataBytes = 0;
    const uint8_t* key = nullptr;   // key bytes, or the host path of open and create
    uint16_t keyBytes = 0;
    // Open and create: when set, a directory the key is a path below ("DIR/FILE");
    // it is looked up from this descriptor, never climbing out of it nor following
    // a link, so that renaming a directory meanwhile leads nowhere outside.
    int root = -1;
    bool hasPosition = false;
    uint8_t position[kPositionBlockSize] = {};
};

struct Reply {
    int16_t status = 0;
    uint16_t dataLength = 0;    // what the caller's data length becomes
    uint8_t* data = nullptr;    // buffer of at least 65535 bytes, given by the caller
    uint16_t dataBytes = 0;     // bytes of data to copy into the caller's buffer
    uint8_t key[kMaxKeyLength] = {};
    uint8_t keyBytes = 0;       // bytes to copy into the caller's key buffer
    bool hasPosition = false;   // position block to copy back
    uint8_t position[kPositionBlockSize] = {};
};

enum class Outcome {
    kDone,        // the reply is complete
    kWait,        // a waiting lock: run the same request again once LockEpoch() changes
    kEndSession,  // reply, then end the session (operation 25)
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    SessionId OpenSession();
    // Closes the session's files and releases its locks.
    void CloseSession(SessionId session);
    size_t SessionCount() const;

    Outcome Execute(SessionId session, const Request& request, Reply& reply);

    // Changes whenever a record lock is released.
    uint64_t LockEpoch() const;
    // Writes reach the write-ahead log before their reply; copying the log back into
    // the files (with its syncs) waits for an idle moment once the log holds many
    // pages, and comes at once when it grows large.
    bool CheckpointDue() const;
    void Checkpoint();

    // Files kept open after their last close, so that the next open is cheap.
    void SetIdleFileLimit(size_t limit);
    // The memory all loaded files' page caches share, split evenly among them
    // (each keeps at least kMinFileCache).
    void SetCacheBudget(size_t bytes);
    static constexpr size_t kDefaultCacheBudget = size_t(48) << 20;
    static constexpr size_t kMinFileCache = size_t(256) << 10;
    static constexpr size_t kDefaultIdleFiles = 16;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace recmgr
