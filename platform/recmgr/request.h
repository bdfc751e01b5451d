#pragma once
// How a record-manager call's arguments become a request: which bytes of the
// caller's buffers are sent. Shared by the socket client and in-process sessions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/recmgr/protocol.h"

namespace recmgr {

struct Outgoing {
    RequestHeader header{};
    const void* position = nullptr;  // kPositionBlockSize bytes, when the header says so
    const void* key = nullptr;
    size_t keyCount = 0;
    const void* data = nullptr;
    size_t dataCount = 0;
    std::string path;  // open and create: the host path the key points to
};

// Fills out; returns -1, or a status to return at once without a request.
int PrepareCall(int16_t operation, void* positionBlock, void* dataBuffer, const uint16_t* dataLength,
                void* keyBuffer, int8_t keyNumber, uint8_t keyLength, Outgoing& out);

// The host path for a DOS path text in a key buffer, absolute against the current directory.
std::string HostPathOf(const void* keyBuffer);

}  // namespace recmgr
