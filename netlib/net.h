#pragma once
// The network layer: the operation table that NetInit fills for the detected
// network type, its public functions with their defaults, the workstation's
// identity with its caches and fallbacks, and the group list.
//
// Results are 1 for success or "yes" and 0 for failure or "no". Texts are
// NUL-terminated; the caller owns every buffer it passes.
#include <cstddef>
#include <cstdint>

using NetType = int16_t;
constexpr NetType NET_NONE = 0;       // no network: DOS redirection only
constexpr NetType NET_NETWARE = 1;    // NetWare bindery
constexpr NetType NET_VINES = 2;      // Banyan VINES
constexpr NetType NET_LANMAN = 3;     // LAN Manager family
constexpr NetType NET_WORKGROUP = 4;  // Windows for Workgroups
constexpr NetType NET_NDS = 5;        // NetWare with Directory Services (set by the NetWare fill)

// Object kinds and options of EnumNetObjects.
constexpr int16_t NET_OBJ_SERVER = 0x01;
constexpr int16_t NET_OBJ_GROUP = 0x02;
constexpr int16_t NET_OBJ_USER = 0x04;
constexpr int16_t NET_OBJ_ORGANIZATION = 0x08;
constexpr int16_t NET_OBJ_ORG_UNIT = 0x10;
constexpr int16_t NET_OBJ_COUNTRY = 0x20;
constexpr int16_t NET_OBJ_DIR_VOLUME = 0x40;
constexpr int16_t NET_OBJ_VOLUME = 0x80;
constexpr int16_t NET_OPT_ATTACHED = 0x01;
constexpr int16_t NET_OPT_TYPED = 0x04;
constexpr int16_t NET_OPT_LOGGED_IN = 0x20;

// Called for every object of an enumeration: (name, class text or nullptr, kind,
// user data); answers 1 to go on.
using NetObjectCallback = int16_t (*)(const char* name, const char* className, int16_t kind, void* userData);

// What an enumeration looks at; callers zero all four before filling the ones they need.
struct ObjectScope {
    const char* server;  // server or directory container to look in
    const char* user;    // list this user's groups
    const char* group;   // list this group's members
    const char* base;    // container below which a directory search starts
};

#pragma pack(push, 1)
struct VolumeInfo {
    uint32_t totalBlocks;
    uint32_t usedBlocks;
    uint32_t extraCount1;
    uint32_t extraCount2;
    uint16_t bytesPerBlock;
    uint16_t extraWord1;
    uint16_t extraWord2;
    uint16_t extraWord3;
    char volumeName[64];
};
#pragma pack(pop)
static_assert(sizeof(VolumeInfo) == 88);
static_assert(offsetof(VolumeInfo, bytesPerBlock) == 16 && offsetof(VolumeInfo, volumeName) == 24);

// The operation table: 28 slots, all empty after NetInit clears them. An empty
// slot means the operation is not supported. Slots 2, 11, 25 and 26 are never filled.
struct NetOps {
    int16_t (*CheckAccess)(const char* path, int16_t mode);                      // 0
    int16_t (*GetVolumeInfo)(const char* path, VolumeInfo* out);                 // 1
    void* unused2;                                                               // 2
    int16_t (*EnumNetObjects)(int16_t kind, int16_t options, const ObjectScope* scope,
                              NetObjectCallback callback, void* userData);       // 3
    int16_t (*EnumUserGroups)(const char* server, const char* user, NetObjectCallback callback,
                              void* userData);                                   // 4
    int16_t (*GetFileOwner)(const char* path, char* owner);                      // 5
    int16_t (*InContextList)(const char* list);                                  // 6
    int16_t (*InGroupList)(const char* list);                                    // 7
    int16_t (*VerifyPassword)(const char* password);                             // 8
    int16_t (*InUserList)(const char* list);                                     // 9
    int16_t (*MapDrive)(const char* device, const char* networkPath, const char* options);  // 10
    void* unused11;                                                              // 11
    int16_t (*ShutdownNetwork)();                                                // 12
    int16_t (*GetNetworkName)(char* out, int16_t size);                          // 13
    int16_t (*GetDriveMapping)(const char* device, char* out, int16_t size);     // 14
    int16_t (*GetBroadcastMessage)(const char* server, char* out, int16_t size); // 15
    int16_t (*GetUserShortName)(char* out, int16_t size);                        // 16
    int16_t (*GetServerName)(char* out, int16_t size);                           // 17
    int16_t (*GetStationName)(char* out, int16_t size);                          // 18
    int16_t (*GetUserId)(char* out, int16_t size);                               // 19
    int16_t (*SendNetMessage)(const char* text, const char* recipients, const char* reserved);  // 20
    int16_t (*UnmapDrive)(const char* device);                                   // 21
    int16_t (*ObjectExists)(int16_t kind, const char* server, const char* name); // 22
    int16_t (*ServerLogin)(const char* server, const char* user, const char* password);  // 23
    int16_t (*ServerLogout)(const char* server);                                 // 24
    void* unused25;                                                              // 25
    void* unused26;                                                              // 26
    int16_t (*ListGroupMembers)(const char* scope, int16_t filter, char* out, int16_t size);  // 27
};
static_assert(sizeof(NetOps) == 28 * sizeof(void*));
static_assert(offsetof(NetOps, MapDrive) == 10 * sizeof(void*));
static_assert(offsetof(NetOps, ListGroupMembers) == 27 * sizeof(void*));

// Sizes of the identity texts.
constexpr size_t kNetIdentitySize = 128;  // user id, short name, server, station, network name
constexpr size_t kNetGroupTextMax = 254;  // characters of the group text

// ---- Start and end ---------------------------------------------------------------
// Clears the table and the caches, detects the hardware and the network type and
// binds that type's back-end. 0 when the detected network's client could not start.
int16_t NetInit();
// Calls the back-end's ShutdownNetwork (0 when none); nothing is freed or cleared.
int16_t NetEnd();
NetType NetGetType();

// ---- Identity (each cached until the next NetInit; never empty) -------------------
const char* NetGetUserId();
const char* NetGetUserShortName();
const char* NetGetServerName();
const char* NetGetStationName();
// The user's groups joined by commas (at most 254 characters).
const char* NetGetUserGroups();
// Copies the network's name (the back-end's, else V_NETWORK of the program's own
// environment, else "None") into out, at most size - 1 characters.
int16_t NetGetNetworkName(char* out, int16_t size);

// Calls back (name, nullptr, 2, userData) for every group of the user's group
// list, building it first when there is none. 0 when the list could not be
// built or a callback answered other than 1.
int16_t NetEnumUserGroups(const char* user, NetObjectCallback callback, void* userData);
// Calls back (name, nullptr, 2, userData) for every name of V_GROUPS; returns 1.
int16_t EnumLocalGroups(NetObjectCallback callback, void* userData);

// ---- The table's public functions --------------------------------------------------
// Access test: mode 0 exists, 2 write, 4 read, 6 both. Without a back-end's test:
// the path (at most 128 characters) must exist, for mode bit 2 not be read-only and
// open for writing (the file is neither created nor truncated).
int16_t NetCheckAccess(const char* path, int16_t mode);
int16_t NetGetVolumeInfo(const char* path, VolumeInfo* out);
int16_t NetEnumObjects(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                       void* userData);
int16_t NetGetFileOwner(const char* path, char* owner);
int16_t NetVerifyPassword(const char* password);
int16_t NetMapDrive(const char* device, const char* networkPath, const char* options);
// out (size bytes) receives the remote name, cut to fit.
int16_t NetGetDriveMapping(const char* device, char* out, int16_t size = 128);
// out (size bytes) receives the message, cut to fit.
int16_t NetGetBroadcastMessage(const char* server, char* out, int16_t size = 256);
int16_t NetSendMessage(const char* recipients, const char* text, const char* reserved);
// Cancels a redirection, only when NetGetDriveMapping reports the device redirected.
int16_t NetUnmapDrive(const char* device);
int16_t NetObjectExists(int16_t kind, const char* server, const char* name);
int16_t NetServerLogin(const char* server, const char* user, const char* password);
// The back-end gets an upper-cased copy of the server name.
int16_t NetServerLogout(const char* server);
int16_t NetListGroupMembers(const char* scope, int16_t filter, char* out, int16_t size);

// ---- Assignment lists (comma-separated; an empty list is 1) ------------------------
int16_t NetInUserList(const char* list);     // default 1 without a back-end's test
int16_t NetInGroupList(const char* list);    // default 1 without a back-end's test
int16_t NetInStationList(const char* list);
int16_t NetInNetworkList(const char* list);
int16_t NetInContextList(const char* list);  // default 0 without a back-end's test

// ---- Network names -------------------------------------------------------------------
// Display name to keyword and back, first matching entry, without regard to case;
// 1 when found, else 0 and out unchanged. out holds size bytes: the text is cut
// to size - 1 characters.
int16_t NetNameToKeyword(const char* displayName, char* out, size_t size);
int16_t NetKeywordToName(const char* keyword, char* out, size_t size);
int16_t NetIsNetworkKeyword(const char* text);
// Calls back (display name, userData) for each listed network; returns 1.
int16_t NetEnumNetworkNames(int16_t (*callback)(const char* displayName, void* userData), void* userData);

// The library's name ("KRTL") and build date and time ("Wed Jan  2 02:03:55 1980").
int16_t GetLibraryVersion(char* name, size_t nameSize, char* build, size_t buildSize);

// ---- Binding back-ends ---------------------------------------------------------------
// A back-end's fill puts its operations into the cleared table; 0 when its client
// cannot start. The fills of this build are in netlib/fills.cpp.
using NetFill = int16_t (*)(NetOps& ops);
// The fill bound for a type (nullptr: the type binds no operations and succeeds).
NetFill NetGetFill(NetType type);
// Replaces the fill of a type until the process ends or it is replaced again
// (tests, and builds that bind another back-end).
void NetSetFill(NetType type, NetFill fill);
// The table, for the fills and the list tests.
NetOps& NetOpsTable();
// Sets the network type (the NetWare fill uses it to switch to Directory Services).
void NetSetType(NetType type);
