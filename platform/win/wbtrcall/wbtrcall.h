#pragma once
// WBTRCALL, the record-manager library of the Windows programs, imported by
// ordinal (LoadLibrary("WBTRCALL") and GetProcAddress): the call, and the
// start and stop of the local engine or of the requester, over the same
// record-manager server as the DOS programs'.
//
// Starts and stops are counted per process: a start makes sure the server
// answers (starting "btrieve", or "brequest" for the requester, found beside
// the program or along PATH, when none does) and counts one; a stop counts one
// down, and only the last ends the process's session, with the files it holds
// open. A server that one of the counted starts started is asked to stop
// (operation 25: it exits once no other session is left); a server that
// answered already, started by someone else, keeps running.
#include <cstdint>

namespace wbtrcall {

constexpr uint16_t kCallOrdinal = 1;
constexpr uint16_t kStartEngineOrdinal = 3;
constexpr uint16_t kStopOrdinal = 4;
constexpr uint16_t kStartRequesterOrdinal = 5;

// 1: the record-manager call; returns the status.
using CallFunction = int16_t (*)(int16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength,
                                 void* keyBuffer, uint8_t keyLength, int8_t keyNumber);
// 3 and 5: the option text, or none (the engine's then come from WIN.INI
// [btrieve] options, else "/m:48 /p:4096 /u:4"); 0 when it runs.
using StartFunction = int16_t (*)(const char* options);
// 4: 0 when stopped.
using StopFunction = int16_t (*)();

}  // namespace wbtrcall
