#pragma once
// The resident capture hooks. Each intercepted file call arrives in the
// register-block form of platform/resident (Int21Call) together with its
// previous handler, the function that performs the call itself; Int21Hook
// decides what is recorded around it and appends or completes records in the
// capture file.
//
// No C++ runtime objects with constructors here and nothing thrown: this code
// also runs inside every process the preload library is loaded into.
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "agents/fileact/capture.h"
#include "agents/fileact/resident/statefile.h"
#include "platform/regs/regs.h"
#include "platform/resident/resident.h"

namespace fileact {

constexpr int kHandleTableSize = 128;
// How long an append or completion waits for the capture file's lock.
constexpr int kCaptureLockWaitMs = 1000;

// The intercepted call and the services it names, as the host hands them on.
using resident::Int21Call;
using resident::Int21Handler;
using enum resident::Int21Function;

// One handle's record: offset of its type 2 or 5 record (0 = none), the
// access flags collected so far, and whether the handle was opened for reading
// only (its size at close is then the size at open, unless written). With
// `after`, offset is a record's start at or before the record, which is found
// by its length and hash.
struct HandleEntry {
    uint32_t offset;
    uint16_t flags;
    uint8_t readOnly;
    uint8_t after;
    uint16_t size;
    uint64_t hash;
};

// What one resident copy keeps in one process.
struct ResidentCopy {
    ResidentState* state = nullptr;  // the shared state (mapped)
    uint8_t busyBit = 1;             // this copy's bit in the per-thread busy flags
    uint8_t inDos = 0;               // DOS's in-DOS flag; nothing sets it on Linux
    uint8_t criticalSum = 0;         // network critical sections (interrupt 2Ah)
    HandleEntry handles[kHandleTableSize] = {};
    resident::Mutex lock;            // handle table and capture-file writes
    uint32_t maskSequence = 1;       // sequence of the masks below (odd: none read yet)
    StateMasks masks;
    std::time_t (*clock)() = nullptr;  // tests: a set clock
    resident::RecordFile files;      // the capture file, kept open between records
    int recheckMs = 1000;            // how often the capture file's name and descriptors are looked at
};

void Int21Hook(ResidentCopy& copy, Int21Call& call, Int21Handler previous, void* context);
// Interrupt 2Ah: 80h begins a critical section (adds AL), 81h ends one
// (subtracts AL), 82h ends all.
void Int2AHook(ResidentCopy& copy, dos::Regs& r);
// A write to the capture file failed: capture goes off.
void Int24Quiet(ResidentCopy& copy);

// Closes the capture file's descriptors that are still this copy's (a forked
// child opens its own).
void ForgetCaptureFiles(ResidentCopy& copy);

// The per-thread busy flag of a copy.
bool HookBusy(const ResidentCopy& copy);
void SetHookBusy(const ResidentCopy& copy, bool busy);

// True when capture may do anything at all: the copy is live and enabled.
bool CopyCapturing(const ResidentCopy& copy);
// True when handle has a record in the table.
bool HandleTracked(const ResidentCopy& copy, long handle);

// Name test: the padded 11-character form of a name's last component, and
// whether the name passes the masks.
void PaddedName(const char* name, char (&out)[11]);
bool NamePasses(const StateMasks& masks, const char* name);

}  // namespace fileact
