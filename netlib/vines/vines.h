#pragma once
// The VINES back-end: identity, groups, objects and messages from StreetTalk
// through the VINES client (netlib/vines/client.h), drive and printer
// mappings through the DOS redirector.
//
// Every operation that needs StreetTalk opens a session of its own and closes
// it before it returns. Results are 1 for success and 0 for failure; the
// client's and the redirector's error codes are not passed on.
#include <cstdint>

#include "netlib/net.h"

namespace vines {

// Slots 19, 16, 17, 18: the user's full name item@group@organization, its
// item part, the name of the station's server (needs drive Z:), the station's
// address as twelve upper-case hexadecimal digits. At most size - 1
// characters and a NUL.
int16_t VinesGetUserId(char* out, int16_t size);
int16_t VinesGetUserShortName(char* out, int16_t size);
int16_t VinesGetServerName(char* out, int16_t size);
int16_t VinesGetStationName(char* out, int16_t size);
// Slot 13: "Banyan Vines".
int16_t VinesGetNetworkName(char* out, int16_t size);
// Slot 1: 0; this network has no volume figures, and the record is not touched.
int16_t VinesGetVolumeInfo(const char* path, VolumeInfo* out);

// Slot 3: servers (1), organizations (8), volumes (80h), groups (2) of the
// scope's organization or of the scope's user, users (4) of the
// organization or of its group, with option 20h only those logged in.
int16_t VinesEnumNetObjects(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                            void* userData);
// Slot 4: the user's group, the middle part of its StreetTalk name (the server is not used).
int16_t VinesEnumUserGroups(const char* server, const char* user, NetObjectCallback callback, void* userData);
// Slot 7: entries compared with group@organization and group of the user's
// name, then with V_GROUPS; '!' inverts. An empty list is 0.
int16_t VinesInGroupList(const char* list);
// Slot 8.
int16_t VinesCheckPassword(const char* password);
// Slot 22: kind 2 a group, any other kind a name of any class (the server is not used).
int16_t VinesObjectExists(int16_t kind, const char* server, const char* name);
// Slot 27: the item parts of a group's members (group@organization), each
// ended by a NUL; filter 0 all, 1 logged in, 2 not logged in. 0 when a name
// did not fit (out keeps those that did) or none was written.
int16_t VinesListGroupMembers(const char* group, int16_t filter, char* out, int16_t size);
// Slot 20: the text (80 characters at most) to each comma-separated
// recipient; 1 only when every recipient was sent to.
int16_t VinesSendNetMessage(const char* text, const char* recipients, const char* reserved);

// Slots 10 and 14: a disk (type 4) or printer (LPTn, type 3) redirection;
// the network name as the redirector gives it. Slot 21 is the redirector's cancel.
int16_t VinesMapDrive(const char* device, const char* networkPath, const char* options);
int16_t VinesGetDriveMapping(const char* device, char* out, int16_t size);

// The fill of type 2; returns 1.
int16_t Fill(NetOps& ops);

// Inner operations.
// The request of VinesEnumNetObjects: kind, options and scope as its table allows.
bool VinesScopeValid(int16_t kind, int16_t options, const ObjectScope* scope);
// 1 when StreetTalk lists at least one login of the name.
int16_t VinesLoggedIn(const char* name);
// group@organization: not beginning with '@', exactly one '@'.
bool VinesGroupNameValid(const char* group);

}  // namespace vines
