#pragma once
// The LAN Manager back-end (network type 3: LAN Manager, LAN Server, 3Com and
// PathWORKS workstations): the operation table's slots over the LAN Manager
// client. Every client error is the operation's failure (0); no error number
// is passed on, and nothing is kept between calls.
#include <cstdint>

#include "netlib/net.h"

namespace lanman {

// Slot 1: "X:..." only; the DOS free-space query of the drive as blocks of a
// cluster (total clusters, used = total - available). A cluster of more than
// 65535 bytes is counted in halves (quarters, ...) so that a block fits the
// 16-bit field and the totals stay right.
int16_t GetVolumeInfo(const char* path, VolumeInfo* out);
// Slot 3: kinds 1 servers, 2 groups (of the scope's server, or of its user
// there), 4 users (all, or of the scope's group; options 20h: only those
// logged on) and 80h shares (disk shares, without IPC$, ADMIN$ and X$).
// Reported from the last to the first without looking at the callback's
// answer, except a user's groups, in order, which a callback other than 1
// stops. 1 when something was reported (a user's groups: when the call
// succeeded and no callback stopped it); an invalid request asks nothing.
int16_t EnumNetObjects(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                       void* userData);
// Slot 4: the user's groups on the server, in order; 0 when the call fails or
// a callback answers other than 1.
int16_t EnumUserGroups(const char* server, const char* user, NetObjectCallback callback, void* userData);
// Slot 8: the logged-on user's password. One longer than 14 characters does
// not fit the request's field and is refused.
int16_t VerifyPassword(const char* password);
// Slot 10: device "X:" or "LPTn", network path \\SERVER\SHARE[\DIR...] (at
// most 128 characters): the device is redirected to the share and starts in
// DIR; a drive whose directory cannot be reached is released again. A device
// already redirected there succeeds at once. The options are not used.
int16_t MapDrive(const char* device, const char* networkPath, const char* options);
int16_t ShutdownNetwork();
// Slot 13: "LAN Manager".
int16_t GetNetworkName(char* out, int16_t size);
// Slot 14: the redirection's network name as DOS lists it ("\\SRV1\APPS").
int16_t GetDriveMapping(const char* device, char* out, int16_t size);
// Slots 16 to 19: the workstation's user name, logon server and computer name.
int16_t GetUserShortName(char* out, int16_t size);
int16_t GetServerName(char* out, int16_t size);
int16_t GetStationName(char* out, int16_t size);
int16_t GetUserId(char* out, int16_t size);
// Slot 20: the text (at most 255 characters) to each comma-separated
// recipient; the first that cannot be reached stops the sending with 0. An
// empty list sends nothing and succeeds.
int16_t SendNetMessage(const char* text, const char* recipients, const char* reserved);
// Slot 22: kind 1 the server, 2 a group (a special group too), 4 a user of the server.
int16_t ObjectExists(int16_t kind, const char* server, const char* name);
// Slot 27: filter 0 every member of every group of the server (a name once
// per group), 1 the users logged on, 2 the members not logged on; names each
// ended by a NUL and an empty one after the last, all below size bytes. 0 when
// a call failed or a name did not fit (the names before it stay), and for any
// other filter (an empty result).
int16_t ListGroupMembers(const char* server, int16_t filter, char* out, int16_t size);

// Prepares the client (LanManCountryInit) and fills slots 1, 3, 4, 7, 8, 9,
// 10, 12, 13, 14, 16 to 22 and 27; returns 1.
int16_t Fill(NetOps& ops);

}  // namespace lanman
