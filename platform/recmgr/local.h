#pragma once
// A session on an engine of this process, called as the record-manager call is
// called: for tests and the benchmark, which compare it with the server.
#include <cstdint>

#include "platform/recmgr/engine.h"

namespace recmgr {

class LocalSession {
public:
    explicit LocalSession(Engine& engine);
    ~LocalSession();
    LocalSession(const LocalSession&) = delete;
    LocalSession& operator=(const LocalSession&) = delete;

    // As recmgr::Call. A waiting lock that cannot be granted yet returns -1
    // (the engine keeps nothing of it; call again after the holder lets go).
    int16_t Call(int16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength, void* keyBuffer,
                 int8_t keyNumber, uint8_t keyLength = 255);
    SessionId Id() const { return session_; }
    // Ends the session as operation 25 or a lost connection would.
    void End();

private:
    Engine& engine_;
    SessionId session_;
    uint8_t data_[65535];
};

}  // namespace recmgr
