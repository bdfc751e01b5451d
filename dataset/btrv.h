#pragma once
// The record-manager call and the loader that starts and stops the record
// manager. The position block a caller passes is 128 bytes (uint8_t[128]); the
// statuses are named in platform/recmgr/status.h.
#include <cstddef>
#include <cstdint>

// One call of the record manager through its interrupt interface: interrupt 7Bh,
// or the multi-user interface on interrupt 2Fh when DOS 3 or later reports it.
// The data length is, in, the buffer's size or the data's length and, out, the
// length the record manager returned. Returns the status; 20 when no record
// manager is loaded (the 7Bh vector is tested on every call).
int16_t BTRV(int16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength, void* keyBuffer,
             int8_t keyNumber);

// 1 when a version call (26) answers with status 0, else 0.
int16_t BTRVPresent();

// Runs a program with one argument text and waits for it: a name with a
// directory is looked for only there, a bare name in the current directory and
// then along PATH. The child's standard output goes to the null device; the
// caller's stays as it is. Returns the exit code, or a negative value when the
// program could not be started.
int SpawnQuiet(const char* program, const char* arguments);

// Starts the record manager when none answers: "btrieve.exe /m:48 /p:4096 /u:4 /e",
// or the requester "brequest.exe /d:4096 /s:20 /r:20 /l" when [btrieve] mode is
// "server", first beside programPath, then by bare name. A start counts only when
// the record manager then answers. Returns 0 on success (also when one answered
// already and nothing was started), 1 on failure; a program path of 128 bytes or
// more is refused. `options` is not used.
int16_t LoadRecordManager(const char* options, const char* programPath);
// Stops a record manager that LoadRecordManager started (operation 25). Returns 0.
int16_t UnloadRecordManager();
// LoadRecordManager with the result turned round: 1 on success, 0 on failure.
int16_t StartRecordManager(const char* options, const char* programPath);
// UnloadRecordManager; returns 1.
int16_t StopRecordManager();

// Where the loader reads [btrieve] mode: a function writing the value into out
// (size bytes, terminated). nullptr stands for a program built without the
// configuration reader: the mode is empty and the local record manager is started.
// ReadLoaderMode (kuv.ini located by LocateKuvIni) is the default.
using LoaderModeSource = void (*)(char* out, size_t size);
void SetLoaderModeSource(LoaderModeSource source);
void ReadLoaderMode(char* out, size_t size);

// Tests: the program start the loader uses (SpawnQuiet by default; nullptr restores it).
using LoaderSpawn = int (*)(const char* program, const char* arguments);
void SetLoaderSpawn(LoaderSpawn spawn);
// Tests: forget the interface detection and the loader's started flag.
void ResetRecordManagerInterface();
