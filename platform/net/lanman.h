#pragma once
// The LAN Manager client library: the workstation, the domain's servers,
// groups, users, logons and shares, drive and printer redirection, messages
// and the password check, answered from the workstation profile ([network]
// lanman, [lanman]) and the LAN description's LAN Manager domain.
//
// Every call answers a 16-bit status, 0 for success, and writes only on
// success unless it says otherwise. A server is named "\\NAME" (a name without
// the two backslashes is kLanManInvalidComputer); nullptr names this
// workstation, which runs no server. Every server of the domain answers for
// the domain: its groups, users and logons are the domain's.
//
// Enumerations write fixed-size entries from the start of the caller's
// buffer, as many as fit (texts an entry points to go at the buffer's end);
// *read is the number written and *total the number there is, both set also
// when the answer is kLanManMoreData (not all fitted).
//
// These declarations are the whole client as its callers see it: a build
// without it supplies every call below under the same name and arguments
// (LanManBufferAlloc and LanManBufferFree are the program's, not the client's).
#include <cstddef>
#include <cstdint>

// ---- Statuses -------------------------------------------------------------------------
constexpr int16_t kLanManAccessDenied = 5;        // the drive table cannot be used (runtime directory)
constexpr int16_t kLanManNotSupported = 50;
constexpr int16_t kLanManNoSuchServer = 53;       // not a server of the domain (or no domain)
constexpr int16_t kLanManNoSuchShare = 67;        // not a share of that server, or not one of that kind
constexpr int16_t kLanManAlreadyAssigned = 85;    // the device is local or redirected already
constexpr int16_t kLanManBadPassword = 86;
constexpr int16_t kLanManInvalidParameter = 87;
constexpr int16_t kLanManInvalidLevel = 124;
constexpr int16_t kLanManMoreData = 234;
constexpr int16_t kLanManNotStarted = 2102;       // no LAN Manager workstation ([network] lanman is not 1)
constexpr int16_t kLanManServerNotStarted = 2114; // a server call for this workstation (nullptr)
constexpr int16_t kLanManBufferTooSmall = 2123;
constexpr int16_t kLanManInternalError = 2140;    // the LAN's state cannot be read or written
constexpr int16_t kLanManGroupNotFound = 2220;
constexpr int16_t kLanManUserNotFound = 2221;
constexpr int16_t kLanManSpecialGroup = 2234;     // a special group, refused by the group calls
constexpr int16_t kLanManNameNotFound = 2273;     // no workstation answers to that message name
constexpr int16_t kLanManQueueFull = 2277;        // the recipient's message queue is full
constexpr int16_t kLanManBadDevice = 2341;        // not a drive "X:" or printer "LPTn" of the use's type
constexpr int16_t kLanManInvalidComputer = 2351;  // a server name without its leading "\\"

constexpr uint32_t kLanManServerType = 2;   // the server bit of LanManEnumServers' type mask
constexpr uint16_t kLanManUseDisk = 0;      // use record assignment types
constexpr uint16_t kLanManUsePrinter = 1;
constexpr uint16_t kLanManShareDisk = 0;    // share types of LanManShareInfo1
constexpr uint16_t kLanManSharePrinter = 1;
constexpr uint16_t kLanManShareIpc = 3;
constexpr uint16_t kLanManMessageSize = 256;  // message text with its NUL, at most
constexpr int kLanManMessageQueue = 16;       // messages a recipient holds

#pragma pack(push, 1)
// LanManGetWkstaInfo level 1; the texts follow the record in the buffer.
struct LanManWkstaInfo1 {
    const char* computerName;
    const char* userName;     // "" when nobody is logged on
    const char* logonServer;  // without leading backslashes; "" when none
    uint8_t versionMajor;
    uint8_t versionMinor;
};

// Level 0 entries of users, groups, servers and logons: one name each.
struct LanManUserInfo0 {
    char name[21];
};
struct LanManGroupInfo0 {
    char name[21];
};
struct LanManServerInfo0 {
    char name[16];
};
struct LanManLogonInfo0 {
    char name[21];
    uint8_t pad;
};

// LanManEnumShares level 1.
struct LanManShareInfo1 {
    char name[13];
    uint8_t pad;
    uint16_t type;    // kLanManShare...
    uint32_t remark;  // offset of the remark's text from the buffer's start (LanManText)
};

// LanManAddUse level 1.
struct LanManUseInfo1 {
    char local[9];           // "G:" or "LPT1"
    uint8_t pad;
    const char* remote;      // "\\SERVER\SHARE"
    const char* password;    // not used (nullptr)
    uint16_t status;
    uint16_t assignmentType; // kLanManUseDisk or kLanManUsePrinter
    uint16_t refCount;
    uint16_t useCount;
};

// LanManCheckPassword level 1.
struct LanManPasswordRequest {
    char user[21];
    uint8_t pad;
    char password[15];  // NUL-terminated
    uint8_t zeros[13];
};
#pragma pack(pop)
static_assert(sizeof(LanManUserInfo0) == 21 && sizeof(LanManGroupInfo0) == 21 && sizeof(LanManServerInfo0) == 16);
static_assert(sizeof(LanManLogonInfo0) == 22 && sizeof(LanManShareInfo1) == 20);
static_assert(offsetof(LanManShareInfo1, type) == 14 && offsetof(LanManShareInfo1, remark) == 16);
static_assert(offsetof(LanManUseInfo1, remote) == 10);
static_assert(sizeof(LanManPasswordRequest) == 50 && offsetof(LanManPasswordRequest, password) == 22);

// The text an entry's offset points to in its buffer ("" for offset 0).
inline const char* LanManText(const void* buffer, uint32_t offset) {
    return offset ? static_cast<const char*>(buffer) + offset : "";
}

// ---- The workstation ------------------------------------------------------------------
// Prepares the client's collation and case tables. It also starts the client
// for the profile as it stands: one line on the error stream for each thing of
// the LAN description or the [lanman] section that cannot be used, and the
// workstation's logon (its computer name, user and logon server) recorded in
// the LAN's state, where every workstation sees it.
void LanManCountryInit();
// Level 1 only (server nullptr). The size needed is the record with its texts,
// or [network] lanman_info when that is more; a smaller buffer answers
// kLanManMoreData and *needed.
int16_t LanManGetWkstaInfo(const char* server, int16_t level, void* buffer, uint16_t size, uint16_t* needed);

// ---- The domain's accounts and servers (level 0) --------------------------------------
// A user's groups, in the order the domain gives them.
int16_t LanManGetUserGroups(const char* server, const char* user, int16_t level, void* buffer, uint16_t size,
                            uint16_t* read, uint16_t* total);
// The servers of the domain (domain nullptr: the workstation's) whose type is
// in the mask; server nullptr.
int16_t LanManEnumServers(const char* server, int16_t level, void* buffer, uint16_t size, uint16_t* read,
                          uint16_t* total, uint32_t serverType, const char* domain);
int16_t LanManEnumGroups(const char* server, int16_t level, void* buffer, uint16_t size, uint16_t* read,
                         uint16_t* total);
// A group's members, in the order of the users (special groups too).
int16_t LanManGetGroupUsers(const char* server, const char* group, int16_t level, void* buffer, uint16_t size,
                            uint16_t* read, uint16_t* total);
int16_t LanManEnumUsers(const char* server, int16_t level, void* buffer, uint16_t size, uint16_t* read,
                        uint16_t* total);
// The users logged on in the domain, each once, in the order they logged on.
int16_t LanManEnumLogons(const char* server, int16_t level, void* buffer, uint16_t size, uint16_t* read,
                         uint16_t* total);
// One entry of the object; kLanManBufferTooSmall (and *needed) for a smaller
// buffer. A special group answers kLanManSpecialGroup.
int16_t LanManGetServerInfo(const char* server, int16_t level, void* buffer, uint16_t size, uint16_t* needed);
int16_t LanManGetGroupInfo(const char* server, const char* group, int16_t level, void* buffer, uint16_t size,
                           uint16_t* needed);
int16_t LanManGetUserInfo(const char* server, const char* user, int16_t level, void* buffer, uint16_t size,
                          uint16_t* needed);
// Level 1: the request's password (compared in capitals) against the user's
// crypt(3) hash; 0 and *logonCode 0 when it is the user's. server nullptr.
int16_t LanManCheckPassword(const char* server, int16_t level, void* request, uint16_t size, uint16_t reserved,
                            uint16_t* logonCode);

// ---- Shares and redirection -------------------------------------------------------------
// Level 1: the server's shares in the order of the description, disk, printer and IPC.
int16_t LanManEnumShares(const char* server, int16_t level, void* buffer, uint16_t size, uint16_t* read,
                         uint16_t* total);
// Level 1, server nullptr: redirects the record's device to \\SERVER\SHARE in
// the drive table of the DOS redirector (5F02h lists it, 5F04h cancels it; a
// disk share's paths resolve below its host directory).
int16_t LanManAddUse(const char* server, int16_t level, const void* buffer, uint16_t size);

// ---- Messages ---------------------------------------------------------------------------------
// Puts the text (length bytes with its NUL, at most kLanManMessageSize) into
// the message queue of the recipient, a user logged on or the computer name of
// a workstation logged on, in the LAN's state. server nullptr.
int16_t LanManSendMessage(const char* server, const char* recipient, const void* text, uint16_t length);
// Takes every message waiting for the workstation, those of its user logged
// on and then those of its computer name, each oldest first, at once, and
// hands each to each with the computer name it came from.
int16_t LanManTakeMessages(void (*each)(const char* from, const char* text, void* data), void* data);

// ---- The program's heap ------------------------------------------------------------------------
// Where the callers' enumeration buffers come from. Tests exhaust it with
// lan::FailCall("LanManBufferAlloc", code, count): that allocation answers nullptr.
void* LanManBufferAlloc(size_t size);
void LanManBufferFree(void* buffer);
