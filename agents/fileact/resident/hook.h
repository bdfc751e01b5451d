#pragma once
// The resident capture hooks. Each intercepted file call arrives in a
// register-block form (Int21Call) together with its previous handler, the
// function that performs the call itself; Int21Hook decides what is recorded
// around it and appends or completes records in the capture file.
//
// No C++ runtime objects with constructors here and nothing thrown: this code
// also runs inside every process the preload library is loaded into.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>

#include "agents/fileact/capture.h"
#include "agents/fileact/resident/statefile.h"
#include "platform/regs/regs.h"

namespace fileact {

constexpr int kHandleTableSize = 128;
// How long an append or completion waits for the capture file's lock.
constexpr int kCaptureLockWaitMs = 1000;

// DOS service numbers (AH) the hook classifies.
enum Int21Function : uint8_t {
    kDosCreate = 0x3C,
    kDosOpen = 0x3D,
    kDosClose = 0x3E,
    kDosRead = 0x3F,
    kDosWrite = 0x40,
    kDosDelete = 0x41,
    kDosDuplicate = 0x45,
    kDosExecute = 0x4B,
    kDosRename = 0x56,
    kDosCreateTemporary = 0x5A,
    kDosCreateNew = 0x5B,
    kDosCommit = 0x68,
    kDosExtendedOpen = 0x6C,
};

// One intercepted call.
struct Int21Call {
    uint16_t ax = 0;                // AH the function, AL its sub-function
    int bx = -1;                    // handle of close, read, write, duplicate, commit
    int closes = -1;                // a duplicate onto an open handle closes that one first
    const char* name = nullptr;     // DS:DX (DS:SI of 6Ch): the file or program name
    int nameDir = AT_FDCWD;         // directory a relative name is taken in
    const char* newName = nullptr;  // ES:DI: the new name of a rename
    const char* tail = nullptr;     // program start: the command tail's text
    size_t tailLength = 0;
    // Filled by the previous handler.
    long result = 0;                // AX: the new handle, a byte count, ...
    bool carry = false;             // the call failed
    int error = 0;                  // errno as the call left it
};

// The previous handler: performs the call and fills result, carry and error.
using Int21Handler = void (*)(Int21Call& call, void* context);

// One handle's record: offset of its type 2 or 5 record (0 = none) and the
// access flags collected so far.
struct HandleEntry {
    uint32_t offset;
    uint16_t flags;
};

// The capture file as one process keeps it open between records: appends go
// through an append-mode descriptor (each record one write, so records of
// several writers never mix), completions through a second one. The
// descriptors are checked against the file's identity at every use, and the
// name against the file at most every recheckMs.
struct CaptureFiles {
    int append = -1;
    int update = -1;
    unsigned long device = 0, inode = 0;
    bool network = false;   // a network file system: every record also under a whole-file lock
    long long checkedMs = 0;
};

// What one resident copy keeps in one process.
struct ResidentCopy {
    ResidentState* state = nullptr;  // the shared state (mapped)
    uint8_t busyBit = 1;             // this copy's bit in the per-thread busy flags
    uint8_t inDos = 0;               // DOS's in-DOS flag; nothing sets it on Linux
    uint8_t criticalSum = 0;         // network critical sections (interrupt 2Ah)
    HandleEntry handles[kHandleTableSize] = {};
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;  // handle table and capture-file writes
    uint32_t maskSequence = 1;       // sequence of the masks below (odd: none read yet)
    StateMasks masks;
    std::time_t (*clock)() = nullptr;  // tests: a set clock
    CaptureFiles files;
    int recheckMs = 1000;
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

// DOS attribute byte of a file from its status (01h read-only, 10h
// directory, 20h archive).
uint8_t DosAttributesOf(unsigned mode);

}  // namespace fileact
