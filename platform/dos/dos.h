#pragma once
// DOS and BIOS services of the simulated PC: paths and drives, file tests,
// program starts, the clock and the interrupt vectors.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/regs/regs.h"

namespace dos {

// ---- Paths -------------------------------------------------------------------
// DOS path texts keep drive letters and '\'; '/' counts as a separator too.
// A drive letter resolves through the profile's [drives] table (C: defaults to
// the user's data directory); each existing component is matched without regard
// to case, new components keep the case given. "." and ".." are resolved on the
// text, and ".." at a drive's root stays there. A path that starts with '/' and
// has no drive and no '\' is a native Linux path: taken as it is when it exists,
// else with its existing components matched without regard to case.

// Host path for a DOS path; "" when its drive is not known.
std::string HostPath(const std::string& dosPath);
// Host directory a drive letter stands for ("" when unknown).
std::string DriveRoot(char drive);
// Splits like the C runtime's path splitter: drive with its colon, directory
// with its trailing separator, base name, extension with its dot.
void SplitPath(const std::string& path, std::string& drive, std::string& dir, std::string& name,
               std::string& ext);
// Joins the four parts; a separator is added after a directory that lacks one.
std::string MergePath(const std::string& drive, const std::string& dir, const std::string& name,
                      const std::string& ext);

// The absolute DOS form of a path: drive, root separator, the drive's current
// directory for a drive-relative path, "." and ".." resolved on the text. A path
// without a drive is taken on the drive whose host directory holds the process's
// current directory (a leading '\' on C:). "" for a native path, and for a path
// whose drive is unknown or that lies on no drive.
std::string FullPath(const std::string& dosPath);
// Host path of the DOS components rest below the host directory root, as a
// drive's root resolves them (existing components matched without regard to
// case, ".." at root staying there).
std::string HostPathBelow(const std::string& root, const std::string& rest);
// A host path with what stat(2) says of it (a link followed).
struct HostEntry {
    std::string path;
    bool exists = false;  // stat answered; st holds its answer
    struct stat st{};
};
// The host path HostPathBelow gives, looked at in the same walk: one look at a
// path whose names all exist as written.
HostEntry HostEntryBelow(const std::string& root, const std::string& rest);

// ---- Drives ---------------------------------------------------------------------
enum class DriveKind {
    None,        // no such drive
    Local,       // the profile's [drives], and C:
    Redirected,  // a redirection of the redirection list (5F03h)
    NetWare,     // a NetWare drive mapping
};
DriveKind KindOfDrive(char drive);

// A drive that the NetWare client maps. It is kept in the redirector's drive
// table beside the redirections, so that paths on it resolve and a cancel
// (5F04h) removes it, but the redirection list (5F02h) does not show it.
struct NetWareDrive {
    std::string server;  // the file server
    std::string root;    // the root path in volume form: "SYS:" or "SYS:PUBLIC\APPS"
    std::string host;    // the host directory of the root
};
// Maps a drive letter (replacing a NetWare mapping it had; its current directory
// goes back to the root). 0, or a DOS error: 15 no such drive, 85 a local or
// redirected drive, 5 the runtime directory is not the user's own.
uint16_t MapNetWareDrive(char drive, const NetWareDrive& mapping);
bool FindNetWareDrive(char drive, NetWareDrive& out);
// A redirection made by a network client that knows the share's host directory
// (the LAN Manager client). It joins the redirection list as one of 5F03h does:
// 5F02h lists it, 5F04h cancels it, and a path on the drive resolves below
// shareHost (the components after \\SERVER\SHARE matched below it). type 4 a
// disk ("X:"), 3 a printer ("LPTn"; shareHost not used). 0, or a DOS error: 1
// another type, 15 not a device of that type, 85 a local drive or a device in
// use, 67 a network name that is not \\SERVER\SHARE[\...] or a disk share
// whose host directory is missing, 3 a directory below the share that does not
// exist, 5 the runtime directory is not the user's own.
uint16_t RedirectToShare(const std::string& device, int type, const std::string& network,
                         const std::string& shareHost);
// Current directory of a drive, below its root without a leading '\' ("" at the root).
std::string CurrentDirectory(char drive);

// ---- Files --------------------------------------------------------------------
bool FileExists(const std::string& dosPath);        // a regular file or a directory
bool IsReadOnly(const std::string& dosPath);        // exists and cannot be written
bool IsDirectory(const std::string& dosPath);
// Opens an existing file for writing, sharing allowed to everyone, and closes it
// at once: never creates or truncates it. True when the open succeeded.
bool OpensForWriting(const std::string& dosPath);

// Entries of a PATH value: separated by ';', or by ':' when the value holds no
// ';' and no drive letter. Empty entries are dropped.
std::vector<std::string> SplitPathList(const std::string& value);
// A variable of the process's own environment ("" when unset).
std::string ProcessEnv(const char* name);
// Looks for a file as named (relative to the current directory), then for its
// file-name part in each directory of the process's PATH, names matched without
// regard to case in both. Returns the first path found (as a DOS text usable by
// the other calls), or "" when none. A name with wildcards is never found.
std::string LocateFile(const std::string& name);
// Listings of directories whose names were matched without regard to case are
// kept for this process, and, once the directory's times have settled, for later
// processes too: in <runtime directory>/dirlist, one file per directory named
// <device>-<inode>, used only while the directory has the same identity.
// Tests: forget what this process kept, as a new process would start.
void ForgetListings();
// Joins a directory and a file name with the separator the directory uses.
std::string JoinPath(const std::string& dir, const std::string& name);

// ---- Programs -----------------------------------------------------------------
// A DOS program name NAME.EXE or NAME.COM stands for the host executable NAME
// (without regard to case) when no file of the full name exists.
std::string ResolveProgram(const std::string& dosPath);  // host path, "" when none

struct SpawnOptions {
    bool searchPath = false;    // a bare name: current directory, then each PATH entry
    bool nullStdout = false;    // the child's standard output goes to the null device
};
// Runs a program with a DOS command tail (at most 126 characters; longer tails
// are refused) and waits for it. Returns the low 8 bits of its exit code, or -1
// when it could not be started. No shell is involved; the child gets the tail
// split by SplitCommandTail.
int Spawn(const std::string& program, const std::string& tail, const SpawnOptions& opts = {});
// Runs a program as the C runtime's spawnv does: the command tail is argv[1] ..
// argv[argc-1] joined by single blanks (a null entry ends the vector early);
// argv[0] is not passed on, the child's argument 0 is its own path. The child
// gets this process's environment. Returns what Spawn returns.
int SpawnV(const std::string& program, int argc, const char* const* argv, const SpawnOptions& opts = {});
// Splits a command tail into arguments by the DOS C runtime's rules: blanks and
// tabs separate; a double quote starts or ends a quoted part; 2n backslashes
// before a quote give n backslashes (and the quote acts), 2n+1 give n and a
// literal quote; other backslashes are literal.
std::vector<std::string> SplitCommandTail(const std::string& tail);
// Whether the program a DOS name stands for (as Spawn finds it) is the very
// file this process runs, under whatever name or link.
bool IsOwnProgram(const std::string& program);
// Full path of the running program as it was started (argument 0 made absolute;
// a bare name is looked for along the host PATH as the shell found it).
std::string OwnProgramPath(const char* argv0);

// ---- Clock --------------------------------------------------------------------
// Whole seconds since 1 January 1970, from the system clock unless tests set one.
std::time_t Now();
void SetClock(std::function<std::time_t()> clock);  // empty function: system clock
std::tm LocalTime(std::time_t t);

// ---- Interrupts and ports -------------------------------------------------------
using Handler = std::function<void(Regs&)>;
struct Vector {
    uint16_t segment = 0;
    uint16_t offset = 0;
    Handler handler;   // empty: the interrupt returns at once, registers unchanged
    uint8_t before[4] = {};  // the four code bytes just before the handler's entry
};
// Calls the handler the vector holds. Unset vectors answer from the workstation
// profile (ws::DefaultInterrupt) and DOS's own services (interrupt 21h); their
// contents are the profile's (ws::DefaultVector).
//
// Among DOS's services, 36h (free disk space; DL the drive, 0 the current one,
// 1 A:) answers AX sectors per cluster (FFFFh for a drive that is not there),
// BX available clusters, CX bytes per sector, DX total clusters, from the host
// file system that holds the drive's root: 512-byte sectors, clusters of the
// fewest sectors (a power of two up to 64) that keep the total within 16 bits,
// both counts at most FFFFh as DOS reports a drive of more than 2 GB.
void Int86(uint8_t intno, Regs& r);
Vector GetVector(uint8_t intno);
void SetVector(uint8_t intno, Vector v);
// A resident program's vector, kept behind the unset vector intno: that vector
// then reads segment:offset while loaded() answers true (0:0 while it answers
// false; an empty loaded() always answers true), and Int86 calls its handler.
// A vector set with SetVector wins over it; ResetVectors leaves it in place.
void SetResidentVector(uint8_t intno, Vector v, std::function<bool()> loaded);
// Restores every vector that SetVector set to its default (tests).
void ResetVectors();
uint8_t InPort(uint16_t port);
// Tests: answer port reads with this function (empty: the profile answers).
void SetPortScript(std::function<uint8_t(uint16_t)> fn);

}  // namespace dos

// The services of their own headers: the memory arena, the keyboard, file
// handles and directory entries, deleting a file, the swap-run facility.
#include "platform/dos/arena.h"
#include "platform/dos/console.h"
#include "platform/dos/fileio.h"
#include "platform/dos/remove.h"
#include "platform/dos/swaprun.h"
