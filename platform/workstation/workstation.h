#pragma once
// The workstation profile: what the simulated PC is. An INI file named by
// KUV_HOST; without it the defaults of a plain PC on no network hold.
//
// Sections and keys are compared without regard to case; values are trimmed.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/regs/regs.h"

namespace ws {

// Value of [section] key in the profile, or def when the profile, section or key is missing.
std::string ProfileString(const char* section, const char* key, const char* def = "");
// The number of [section] key: the whole value in base (0: decimal, 0x
// hexadecimal, a leading 0 octal; 16 also takes an 'h' after the digits). def
// when the key is missing, empty or not a number. A number outside lo..hi gives
// def, after one line on standard error naming the profile and the key (once
// per key of a loaded profile).
long ProfileInt(const char* section, const char* key, long def, long lo = LONG_MIN, long hi = LONG_MAX,
                int base = 0);
bool ProfileHas(const char* section, const char* key);

// Path of the profile file in use ("" when none).
std::string ProfilePath();
// Tests: use this text as the profile (replaces KUV_HOST until ResetProfile).
void LoadProfileText(const std::string& iniText);
// Forget the loaded profile; the next lookup reads KUV_HOST again.
void ResetProfile();

// Runtime state directory ($XDG_RUNTIME_DIR/kuv, else /tmp/kuv-<uid>), created with mode 0700.
// It is used only when it is the user's own: a directory, not a symbolic link,
// of the effective user, with mode 0700 (a looser one of the user's is closed
// to 0700). Otherwise "", and RuntimeDirError() says why, naming the directory.
std::string RuntimeDir();
// Why the last RuntimeDir() call of this thread answered "" ("" after a good one).
std::string RuntimeDirError();
// The runtime directory's name as RuntimeDir() gives it, neither made nor
// checked, into out (size bytes, NUL-terminated when size is not 0). Returns
// its length: size or more when it did not fit. Allocates nothing.
size_t RuntimeDirName(char* out, size_t size);
// True when what lstat answers of the runtime directory (its mode and owner)
// makes it the user's own: a directory, not a symbolic link, of the effective
// user, with mode 0700. Allocates nothing.
bool RuntimeDirPrivate(unsigned mode, unsigned owner);
// What ReadBoundedFile found.
enum class ReadWhole { Read, Missing, NotRegular, TooLarge, Failed };
// The whole of path into out, with what fstat answered of it into st, when it
// is a regular file (opened neither through a symbolic link nor waiting on a
// FIFO) of at most max bytes, also while being read. Failed leaves errno.
ReadWhole ReadBoundedFile(const std::string& path, size_t max, std::string& out, struct stat& st);
// Writes text as the whole of path: into a file of its own made afresh, mode
// 0600 (never opened through a name left there), renamed over path, so that a
// reader sees the old text or the new one. 0 when written; else errno, or -1
// when the text could not be written whole.
int WriteFileWhole(const std::string& path, const std::string& text);
// The host path with symbolic links and dots resolved (realpath); "" with errno
// when it does not resolve.
std::string RealPath(const std::string& path);
// Per-user data directory ($XDG_DATA_HOME/kuv, else ~/.local/share/kuv), created on demand.
std::string DataDir();

// DOS version the profile gives ([dos] version, "6.22" by default), each part
// read up to its first other character (0 without digits), each 0 to 255.
void DosVersion(int& major, int& minor);

// The Windows directory, a DOS path ([windows] directory, C:\WINDOWS by default).
std::string WindowsDirectory();

// The workstation's answer to a software interrupt that the profile describes.
// Returns true when the profile answers it; false leaves the registers as they were.
bool DefaultInterrupt(uint8_t intno, dos::Regs& r);
// The workstation's answer to a read of an I/O port.
uint8_t DefaultInPort(uint16_t port);

// ---- Hardware and network software ([hardware], [network]) -------------------
// Contents of an interrupt vector that no program has set: set (segment:offset
// non-zero) when the profile loads the driver behind it (NetBIOS 5Ch, mouse 33h,
// EMS 67h, the VINES client's interrupt). before receives the four code bytes
// just before the handler's entry. Returns false for a vector left at 0:0.
bool DefaultVector(uint8_t intno, uint16_t& segment, uint16_t& offset, uint8_t before[4]);
// Loads the processor's FLAGS (EFLAGS) register with value and returns what
// reads back, as the profile's [hardware] cpu behaves.
uint32_t LoadFlags(uint32_t value);

// ---- The simulated LAN ([network] lan, lan_state) -----------------------------
// The LAN description the profile names, as a host path; a relative one counts
// from the profile's directory. "" when the profile names none.
std::string LanDescriptionPath();
// The directory of the LAN's changing state: [network] lan_state (relative as
// above), else "state" beside the description. "" without a description.
std::string LanStatePath();

// ---- The NetWare shell ([netware]) ---------------------------------------------
// The one reader of the section, for every program that looks at it (the
// NetWare client library, the capture program).
struct NetWareDriveKey {
    std::string server;  // "F=SERVER/VOLUME:PATH": SERVER
    std::string path;    // VOLUME:PATH; both empty when the key is missing or malformed
};
struct NetWareSection {
    bool shell = false;          // shell=1: the shell is loaded
    int major = 3, minor = 26;   // version=MAJOR.MINOR, a letter after it the revision
    uint8_t revision = 0;        // 0: none
    bool hasNode = false;        // node: twelve hexadecimal digits, the station's node address
    uint8_t node[6] = {};        // in the order written
    int connection = 0;          // the connection number on the default server, 1 to 255; 0 when not given
    std::string server;          // the default server, connected at start
    std::string user;            // the user logged in there at start
    NetWareDriveKey drives[26];  // A: to Z:
    // One line per key whose value cannot be used ("[netware] node: ..."); the
    // key then keeps its default.
    std::vector<std::string> problems;
};
NetWareSection ReadNetWareSection();

}  // namespace ws

// The NetBIOS control block and the LAN Manager workstation.
#include "platform/workstation/lanman.h"
#include "platform/workstation/netbios.h"
