#pragma once
// The NetWare back-ends: the operations both of them bind (files, drives,
// volumes, the shell, servers, the station and logins) and the bindery's own
// (objects, groups, the user, messages); the directory's are in nds.h.
//
// Each operation is an inner routine that answers 0 for success and non-zero
// for failure, as the NetWare client does, wrapped by the slot function that
// NetOps holds, which answers 1 and 0. Nothing is recorded on a failure.
#include <cstdint>

#include "netlib/net.h"

namespace netware {

// Slot 0: DOS access bits (0 exists, 2 write, 4 read). A path of more than 79
// characters fails. A path on no NetWare drive, or on a server before 3.11,
// takes the DOS test alone (the file exists and, for writing, is not
// read-only); otherwise the user's effective rights must give read for bit 4
// and write for bit 2 as well.
int16_t CheckAccess(const char* path, int16_t mode);
// Slot 1: a drive ("F:", "F") or volume path; the record as VolumeInfo's
// fields say (bytes per block: sectors per block x 512; the NetWare 2 flags
// in the extra words).
int16_t GetVolumeInfo(const char* path, VolumeInfo* out);
// Slot 5: the bindery name of the owner of a file or directory (out: 256 bytes).
int16_t GetFileOwner(const char* path, char* owner);
// Slot 10: device "X:", network path SERVER/VOLUME:DIR; the drive is rooted at
// the volume and starts in DIR. The options are not used.
int16_t MapDrive(const char* device, const char* networkPath, const char* options);
// Slot 13: "NetWare Shell vM.mm", with " Rev. X" for a revision.
int16_t GetNetworkName(char* out, int16_t size);
// Slot 14: SERVER/VOLUME[/PATH...] of a NetWare drive, cut to size.
int16_t GetDriveMapping(const char* device, char* out, int16_t size);
// Slot 15: the message waiting at the connection to the server, cut to size.
int16_t GetBroadcastMessage(const char* server, char* out, int16_t size);
// Slots 17 and 18: the default connection's server; the node address of the
// workstation there as twelve upper-case hexadecimal digits.
int16_t GetServerName(char* out, int16_t size);
int16_t GetStationName(char* out, int16_t size);
// Slots 23 and 24.
int16_t ServerLogin(const char* server, const char* user, const char* password);
int16_t ServerLogout(const char* server);
int16_t ShutdownNetwork();

// Puts the common operations into their slots (0, 1, 5, 10, 12, 13, 14, 17,
// 18, 21, 23, 24).
void FillCommon(NetOps& ops);
// Whether the directory can serve: the workstation is authenticated to it,
// and the locale and the Unicode tables of its country and code page load.
bool NdsAvailable();
// The NetWare fill: needs IPX and a client that starts; the common operations,
// then the directory's (NetType 5) when it can serve, else the bindery's.
int16_t Fill(NetOps& ops);

}  // namespace netware

namespace bindery {

// Slot operations of the bindery back-end.
int16_t EnumNetObjects(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                       void* userData);
int16_t EnumUserGroups(const char* server, const char* user, NetObjectCallback callback, void* userData);
// The password is compared as a copy in capitals; the caller's text stays.
int16_t VerifyPassword(const char* password);
int16_t GetUserShortName(char* out, int16_t size);
int16_t GetUserId(char* out, int16_t size);
int16_t ObjectExists(int16_t kind, const char* server, const char* name);
int16_t ListGroupMembers(const char* server, int16_t filter, char* out, int16_t size);
// Slot 20: a one-line broadcast to users ("JOE"), groups ("[STAFF]"),
// connections ("@12") and names on another server ("FS2\JOE"), comma-separated.
// 0 when an addressed connection did not take it, or when nothing could be
// sent at all (an empty text or list, no login name or default connection).
int16_t SendNetMessage(const char* text, const char* recipients, const char* reserved);

// Puts the bindery operations into their slots (3, 4, 7, 8, 9, 15, 16, 19, 20, 22, 27).
void Fill(NetOps& ops);

// Shared routines, 0 for success like the client's.
// The name (256 bytes: the rest zero-filled) and, when type is given, the type of an object id.
int16_t BinderyNameOfId(uint16_t conn, uint32_t id, char* name, uint16_t* type);
// 1 when the workstation has a connection to the server.
int16_t ServerAttached(const char* server);
// 1 when the user is logged in at a connection of conn's server.
int16_t ObjectLoggedIn(uint16_t conn, const char* user);

// Message helpers.
using MessageResultCallback = void (*)(const char* server, const char* user, uint16_t connection,
                                       const char* status, void* userData);
// Sends the message to every addressed connection and reports each one's
// status text ("Complete", "Rejected", "Invalid", "Not Sent", "Unknown"); a
// recipient @N outside 1 to 255 is reported as "Invalid". 1 when anything
// could be sent at all, 0 for an empty text or list, no login name or no
// default connection.
int16_t SendMessageTo(const char* text, const char* recipients, MessageResultCallback result, void* userData);
// The workstation's connection number on the default connection, 0 when unknown.
uint16_t OwnConnectionNumber();
// The connection numbers (at most 50) of an object; their count, 0 on failure.
int16_t ObjectConnectionList(uint16_t conn, const char* name, uint16_t type, uint16_t* list);
// The object logged in at a connection number (256 bytes; empty when unknown).
void ConnectionUserName(uint16_t conn, uint16_t number, char* name);
// Calls back (name, nullptr, 4, userData) for each member of the group.
void ForEachGroupMember(uint16_t conn, const char* group, NetObjectCallback callback, void* userData);
// Sends the message to the connections of the list (ended by 0) and stores one
// status byte each; the client's answer. A non-zero answer marks every listed
// connection "Not Sent" (FFh).
uint16_t BroadcastToList(uint16_t conn, const char* message, const uint8_t* list, uint8_t* status);

}  // namespace bindery
