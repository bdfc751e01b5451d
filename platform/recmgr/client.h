#pragma once
// The caller's side of the record manager: one persistent connection (one
// session) per process to the server in the runtime directory.
#include <cstdint>
#include <string>

#include "platform/regs/regs.h"

namespace recmgr {

// The parameter block of the record manager's interrupt interface, which DS:DX
// (Regs::ptr) points to on interrupt 7Bh.
struct ParamBlock {
    void* data;
    uint16_t dataLength;
    void* positionFcb;     // byte 38 of the position block
    void* position;
    int16_t operation;
    void* key;
    uint8_t keyLength;
    int8_t keyNumber;
    int16_t* status;
    uint16_t interfaceId;  // kInterfaceId
};
constexpr uint16_t kInterfaceId = 0x6176;

// The record-manager call. The data length is the buffer's size for reads and
// the data's length for writes, and comes back as the record manager sets it.
// Open (0) and create (14) take a DOS path text in the key buffer, resolved on
// this side (relative names against the current directory). Returns a status;
// 20 when no server answers (a dead server is noticed at the next call).
int16_t Call(int16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength, void* keyBuffer,
             int8_t keyNumber, uint8_t keyLength = 255);

// Where the server listens: btrieve.sock in the runtime directory; "" when the
// runtime directory is not the user's own (no server is then reached).
std::string SocketPath();

// True when the process's session is up or a server accepts a new one.
bool Answers();
// Drops the process's session (its open files and locks go with it).
void Disconnect();

// Lets platform/dos answer interrupt 7Bh through this client: the vector reads
// offset 33h exactly while a server answers.
void InstallInterrupt();
// The interrupt 7Bh service: Regs::ptr points to a ParamBlock.
void ServeInterrupt(dos::Regs& r);

}  // namespace recmgr
