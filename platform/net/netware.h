#pragma once
// The NetWare client library: the shell's connection, bindery, file-system,
// volume, drive and broadcast calls, answered from the simulated LAN.
//
// The workstation is the station of the profile's [netware] node; its
// connections live in the LAN's state, so every program of the workstation
// sees the connections, logins, drive mappings and messages of the others,
// and another workstation on the same LAN sees its logins and gets its
// messages. A connection is named by its handle (1 to 8, the station's
// connection table); a connection number is the server's (1 to the server's
// maximum). Object types are passed as the bindery numbers them with their two
// bytes exchanged (kNwUser is 0100h).
//
// Every call answers 0 for success or an error code; what it writes is written
// only on success unless it says otherwise. Names written are at most 47
// characters and a NUL (48 bytes), volume names at most 15 and a NUL.
#include <cstddef>
#include <cstdint>

// ---- Codes ------------------------------------------------------------------------
constexpr uint16_t kNwAlreadyAttached = 0x8800;   // NWAttachToFileServer: the station has a connection there
constexpr uint16_t kNwInvalidConnection = 0x8801; // no such connection handle, or none to that server
constexpr uint16_t kNwNoConnectionSlots = 0x8807; // the station's connection table is full
constexpr uint16_t kNwNotAttached = 0x880F;       // NwSplitServerPath: the server is not attached
constexpr uint16_t kNwServerFull = 0x8810;        // the server has no free connection number
constexpr uint16_t kNwInvalidParameter = 0x8836;
constexpr uint16_t kNwNotNetWarePath = 0x883C;    // the path lies on no NetWare drive
constexpr uint16_t kNwUnknownServer = 0x8847;     // no such file server on the LAN
constexpr uint16_t kNwNoNetwork = 0x88FE;         // no LAN, or a LAN or [netware] section that cannot be used
constexpr uint16_t kNwShellNotLoaded = 0x88FF;    // the client has not started (NwClientStartup)
constexpr uint16_t kNwInvalidDrive = 0x000F;      // a drive number beyond the last drive
constexpr uint16_t kNwVolumeUnknown = 0x8998;
constexpr uint16_t kNwBadDirHandle = 0x899B;
constexpr uint16_t kNwInvalidPath = 0x899C;       // a path that names nothing, or does not fit
constexpr uint16_t kNwNoMoreHandles = 0x899D;
constexpr uint16_t kNwNoSuchSegment = 0x89EC;
constexpr uint16_t kNwNoSuchProperty = 0x89FB;
constexpr uint16_t kNwNoSuchObject = 0x89FC;      // also the end of a bindery scan
constexpr uint16_t kNwFailure = 0x89FF;           // a wrong password, no more entries, a volume beyond the last

// Object types as the calls take them.
constexpr uint16_t kNwUser = 0x0100;
constexpr uint16_t kNwGroup = 0x0200;
constexpr uint16_t kNwFileServer = 0x0400;
constexpr uint16_t kNwAnyType = 0xFFFF;

// Drive status words of NwDriveState (0: a free drive).
constexpr uint16_t kNwDriveNetWare = 0x8000;
constexpr uint16_t kNwDriveRedirected = 0x4000;  // redirected by DOS (not NetWare)
constexpr uint16_t kNwDriveLocal = 0x2000;

// Status bytes of a broadcast, one per listed connection.
constexpr uint8_t kNwSent = 0x00;
constexpr uint8_t kNwRejected = 0xFC;  // the connection's message queue is full
constexpr uint8_t kNwInvalid = 0xFD;   // no such connection in use
constexpr uint8_t kNwNotSent = 0xFF;

constexpr int kNwMessageQueue = 4;     // messages a connection holds until they are fetched
constexpr size_t kNwNameSize = 48;
constexpr size_t kNwConnectionNameSize = 256;  // NwConnectionInfo's name
constexpr size_t kNwVolumeNameSize = 16;
constexpr size_t kNwPathSize = 256;    // volume-form paths: at most 255 characters
constexpr size_t kNwRootPathSize = 128;

#pragma pack(push, 1)
// NCP 22/44: the space of a volume (NetWare 3 and later).
struct NwVolumeSpace {
    uint32_t totalBlocks;
    uint32_t availableBlocks;
    uint32_t purgeableBlocks;
    uint32_t notYetPurgeableBlocks;
    uint32_t totalDirEntries;
    uint32_t availableDirEntries;
    uint8_t reserved[4];
    uint8_t sectorsPerBlock;
    uint8_t nameLength;
    char name[16];
};
static_assert(sizeof(NwVolumeSpace) == 46);

// NCP 23/233: the volume-information reply.
struct NwVolumeUsageReply {
    uint32_t elapsed;
    uint8_t volumeNumber;
    uint8_t driveNumber;
    uint16_t sectorsPerBlock;
    uint16_t startingBlock;
    uint16_t totalBlocks;
    uint16_t availableBlocks;
    uint16_t totalDirEntries;
    uint16_t availableDirEntries;
    uint16_t maxDirEntriesUsed;
    uint8_t hashing;    // byte 20
    uint8_t caching;    // byte 21
    uint8_t removable;
    uint8_t mounted;
    char name[16];
};
static_assert(sizeof(NwVolumeUsageReply) == 40);
static_assert(offsetof(NwVolumeUsageReply, hashing) == 20 && offsetof(NwVolumeUsageReply, caching) == 21);

// A file's entry (NwScanFileEntries).
struct NwFileEntry {
    char name[15];
    uint8_t attributes;
    uint32_t size;
    uint32_t created;   // host time of the last change
    uint32_t ownerId;
};

// A directory's entry (NwScanDirEntries).
struct NwDirEntry {
    char name[16];
    uint8_t attributes;
    uint16_t rightsMask;
    uint32_t created;
    uint32_t ownerId;
};
#pragma pack(pop)

// ---- Start-up -------------------------------------------------------------------------
// Reads the LAN description and the profile's [netware] section, and gives the
// station the connection it has at start (the default server, the user logged
// in there) when it has none yet or the profile says otherwise than before.
// kNwNoNetwork after one line on the error stream saying what cannot be used.
uint16_t NwClientStartup();

// ---- Connections --------------------------------------------------------------------------
uint16_t NWGetDefaultConnectionID(uint16_t* conn);
uint16_t NWGetConnectionHandle(const char* server, uint16_t reserved, uint16_t* conn, uint16_t* scope);
uint16_t NwConnectionNumber(uint16_t conn, uint16_t* number);
// The object logged in at a connection number of conn's server: an empty name
// and id 0 for a number not in use or not logged in. A directory user shows
// as the bindery user it stands for there, else (id 0) as its short name in
// the server's bindery context and its typed full name outside it, which may
// pass 47 characters (name: kNwConnectionNameSize bytes). loginTime: year -
// 1900, month, day, hour, minute, second, weekday.
uint16_t NwConnectionInfo(uint16_t conn, uint16_t number, char* name, uint16_t* type, uint32_t* id,
                          uint8_t loginTime[7]);
// Network number (4 bytes), node (6), socket (2) of the station at that number.
uint16_t NwConnectionAddress(uint16_t conn, uint16_t number, uint8_t address[12]);
uint16_t NwServerNameOfConnection(uint16_t conn, char* name);
// Any output may be null.
uint16_t NWGetFileServerInformation(uint16_t conn, char* serverName, uint8_t* major, uint8_t* minor,
                                    uint8_t* revision, uint16_t* maxConnections, uint16_t* peakConnections,
                                    uint16_t* connectionsInUse, uint16_t* volumes, uint8_t* sftLevel,
                                    uint8_t* ttsLevel);
uint16_t NwShellVersion(uint8_t* major, uint8_t* minor, uint8_t* revision);
uint16_t NWAttachToFileServer(const char* server, uint16_t scope, uint16_t* conn);
// Passwords are compared in upper case (a hash in the description is made
// of the password in capitals).
uint16_t NwLoginServer(uint16_t conn, const char* name, uint16_t type, const char* password);
uint16_t NwLogoutServer(uint16_t conn);
uint16_t NwDetachServer(uint16_t conn);

// ---- Bindery ------------------------------------------------------------------------------
// The next object after *lastId (FFFFFFFFh: the first) whose name matches the
// pattern (* and ?) and whose type is type (kNwAnyType: any), in the bindery's
// order; kNwNoSuchObject at the end.
uint16_t NwBinderyScanObjects(uint16_t conn, const char* pattern, uint16_t type, uint32_t* lastId, char* name,
                              uint16_t* objectType, uint8_t* hasProperties, uint8_t* flags, uint8_t* security);
// One 128-byte segment (from 1) of a set property: 32 object ids, 0 after the
// last. GROUPS_I'M_IN of a user, GROUP_MEMBERS of a group. *more is FFh when a
// further segment follows.
uint16_t NwBinderyReadProperty(uint16_t conn, const char* object, uint16_t type, const char* property,
                               uint8_t segment, uint8_t data[128], uint8_t* more, uint8_t* propertyFlags);
uint16_t NwBinderyObjectName(uint16_t conn, uint32_t id, char* name, uint16_t* type);
uint16_t NwBinderyObjectId(uint16_t conn, const char* name, uint16_t type, uint32_t* id);
// The connection numbers the object is logged in at, at most listSize of them.
uint16_t NwObjectConnections(uint16_t conn, const char* name, uint16_t type, uint16_t* count, uint16_t* list,
                             uint16_t listSize);
uint16_t NwCheckBinderyPassword(uint16_t conn, const char* name, uint16_t type, const char* password);
// The name of a volume number: empty for a number that holds no volume,
// kNwFailure beyond the last volume.
uint16_t NwVolumeNameOf(uint16_t conn, uint16_t number, char* name);

// ---- Files and volumes -------------------------------------------------------------------
// A DOS path on a NetWare drive ("G:\PUBLIC\X.TXT", "G:X.TXT"), or a volume
// path ("SYS:PUBLIC", "FS1/SYS:PUBLIC"), as its connection, directory handle
// 0 and the volume-form path "SYS:PUBLIC\X.TXT" (kNwPathSize).
// kNwNotNetWarePath for a path on no NetWare drive.
uint16_t NwSplitNetWarePath(const char* fullPath, uint16_t* conn, uint8_t* dirHandle, char* path);
// The effective rights of the connection's user in the path (kRight... of lan.h).
uint16_t NwRightsOfPath(uint16_t conn, uint8_t dirHandle, const char* path, uint16_t* rights);
// A temporary handle of a directory, until NwReleaseDirHandle.
uint16_t NwTempDirHandle(uint16_t conn, uint8_t baseHandle, const char* path, uint8_t* newHandle, uint8_t* rights);
uint16_t NwReleaseDirHandle(uint16_t conn, uint8_t dirHandle);
uint16_t NwVolumeNumberOf(uint16_t conn, const char* volume, uint16_t* number);
// NCP 22/44; a NetWare 2 server does not answer it.
uint16_t NwDirSpaceLimits(uint16_t conn, uint8_t dirHandle, uint16_t volume, NwVolumeSpace* reply);
// NCP 22/21, for the volume of a directory handle; counts cut to 16 bits.
uint16_t NwVolumeInfoOfHandle(uint16_t conn, uint8_t dirHandle, char* volumeName, uint16_t* totalBlocks,
                              uint16_t* sectorsPerBlock, uint16_t* availableBlocks, uint16_t* totalDirEntries,
                              uint16_t* availableDirEntries, uint16_t* removable);
uint16_t NwVolumeUsage(uint16_t conn, uint16_t volume, NwVolumeUsageReply* reply);
// The entry of the file (a regular file, not a directory) the path names. A
// scan sequence starts as FFFFFFFFh and 12 zero bytes; the call moves it on,
// and a further call with it answers kNwFailure. The owner is the bindery user
// mapped to the host file's owner, else the server's SUPERVISOR.
uint16_t NwScanFileEntries(uint16_t conn, uint8_t dirHandle, const char* path, uint8_t searchAttributes,
                           uint8_t sequence[16], NwFileEntry* entry, uint8_t augment);
// The same for a directory below a volume's root.
uint16_t NwScanDirEntries(uint16_t conn, uint8_t dirHandle, const char* path, uint8_t sequence[16], NwDirEntry* entry,
                          uint32_t* ownerId);

// ---- Drives ------------------------------------------------------------------------------------
// The state of a drive (1 = A:, up to 26): its status word, and for a NetWare
// drive its connection (0 when the station has none to its server), its root
// path ("SYS:", kNwRootPathSize), its current directory below the root
// (kNwRootPathSize) and both together (kNwPathSize). Outputs may be null.
// kNwInvalidDrive for a drive number beyond the last drive.
uint16_t NwDriveState(uint16_t drive, uint16_t pathForm, uint16_t* status, uint16_t* conn, char* rootPath,
                      char* relativePath, char* fullPath);
// SERVER/VOLUME:PATH (or \ for /) as its server, the station's connection to it,
// the volume and the path; kNwNotAttached when the station has no connection
// there (the server, volume and path still written).
uint16_t NwSplitServerPath(const char* networkPath, char* server, uint16_t* conn, char* volume, char* path);
// Points a drive at a directory of a volume ("SYS:" its root) in the drive
// table of the DOS redirector; its current directory is its root.
uint16_t NwMapDriveBase(uint16_t drive, uint16_t conn, uint8_t dirHandle, const char* path, uint16_t driveType);

// ---- Messages ---------------------------------------------------------------------------------
// The first message waiting for the station's connection on conn's server,
// taken from its queue (256 bytes; empty when none waits).
uint16_t NWGetBroadcastMessage(uint16_t conn, char* text);
// Takes every message waiting there at once, oldest first, and hands each to
// each (at most 255 characters; empty ones are dropped unseen).
uint16_t NwTakeBroadcastMessages(uint16_t conn, void (*each)(const char* text, void* data), void* data);
// Puts the message (at most 255 characters) into the queues of the listed
// connection numbers of conn's server; one status byte each.
uint16_t NwBroadcastToConnections(uint16_t conn, const char* message, uint16_t count, const uint16_t* list,
                                  uint8_t* status);
