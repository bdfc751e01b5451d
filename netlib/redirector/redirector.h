#pragma once
// The back-ends of the networks that need no client of their own: the DOS
// redirector (type 0) and Windows for Workgroups (type 4), and the small option
// parser of drive mappings.
#include <cstdint>

#include "netlib/net.h"

// One entry of a ParseOptionList table; a table ends with an entry whose name is empty.
struct OptionListEntry {
    char name[32];      // NUL-terminated
    int16_t seen;       // set to 1 when the option occurs
    int16_t maxLength;  // characters the value buffer holds (without its NUL)
    char* value;        // maxLength + 1 bytes, or nullptr for an option without a value
};
static_assert(offsetof(OptionListEntry, seen) == 32 && offsetof(OptionListEntry, maxLength) == 34 &&
              offsetof(OptionListEntry, value) >= 36);

// Marks and fills the table's entries from "NAME[=value],..." (names without
// regard to case, blanks in names skipped, unknown names ignored).
void ParseOptionList(const char* text, OptionListEntry* table);

namespace redirector {

// The pieces every back-end's drive mapping is made of.
// True for a printer device ("LPTn", any case).
bool IsPrinter(const char* device);
// The redirection list's remote name of the device (its first 16 characters,
// without regard to case) into network: 1 when it is redirected; 0 when the
// list ends without it (18), -1 when the list cannot be read.
int FindRedirection(const char* device, char (&network)[128]);
// 1 and the remote name as the list gives it (cut to size) when the device is
// redirected; 0 otherwise, out emptied when the list ended without it.
int16_t GetListedMapping(const char* device, char* out, int16_t size);
// Redirects the device (5F03h) to remote, which is followed by its NUL and the
// stored parameter's: 1 when made.
int16_t Redirect(const char* device, char* remote);
// Makes device + subdir the drive's current directory (3Bh); a drive that
// cannot get there is unmapped again through unmap, and 0 is returned.
int16_t EnterDirectory(const char* device, const char* subdir, int16_t (*unmap)(const char*));

// 1 and the remote name ("server/share/path", at most 127 characters, cut to
// size) in out when the device is redirected; 0 otherwise (out emptied when the
// redirection list holds no such device).
int16_t GetDriveMapping(const char* device, char* out, int16_t size);
// Redirects a drive ("X:") or printer ("LPTn") to server/share[/dir...] or
// server/volume:dir. Without the option ROOT the share is the root and the
// drive starts in the directories below it. 1 when mapped.
int16_t MapDrive(const char* device, const char* networkPath, const char* options);
// 1 when the device's redirection was cancelled.
int16_t UnmapDrive(const char* device);
int16_t ShutdownNetwork();
// Fills the type 0 slots; returns 1.
int16_t Fill(NetOps& ops);

}  // namespace redirector

namespace wfw {

// Identity from SYSTEM.INI (found in the current directory, then along PATH).
int16_t GetNetworkName(char* out, int16_t size);    // [boot.description] network.drv
int16_t GetUserId(char* out, int16_t size);         // [network] Username
int16_t GetUserShortName(char* out, int16_t size);  // [network] Username
int16_t GetStationName(char* out, int16_t size);    // [network] ComputerName
// Calls back (workgroup, nullptr, 2, userData) once when [network] Workgroup is set.
int16_t EnumUserGroups(const char* server, const char* user, NetObjectCallback callback, void* userData);
// Kind 2 the workgroup, kind 4 the user name: reported once when set (1), else 0.
int16_t EnumNetObjects(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                       void* userData);
int16_t ShutdownNetwork();
// Fills the type 4 slots; returns 1.
int16_t Fill(NetOps& ops);

}  // namespace wfw
