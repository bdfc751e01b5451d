#pragma once
// The NetWare Directory Services back-end: the operations NetInit binds
// instead of the bindery's when the workstation is authenticated to the
// directory, and what they share.
//
// Every operation that talks to the directory holds the one shared directory
// context of the program for its whole run (NdsAcquireContext, and
// NdsReleaseContext on each of its paths), so nested operations only count it
// up and down. Every failing client call is written to the error record
// (NdsGetLastError) before the operation gives up; the record is only ever
// overwritten, never cleared.
#include <cstddef>
#include <cstdint>
#include <string>

#include "netlib/net.h"
#include "platform/net/nds.h"

namespace nds {

// ---- The shared context and the error record -----------------------------------------
struct NdsError {
    char name[33];  // "DOSWIN_" and the client call's name, a few names without it, "malloc", "NotInitialized"
    int32_t code;   // the call's answer: directory calls with their sign, the others without
};

// 1 when the context is held (the count went up), 0 when it could not be made.
int16_t NdsAcquireContext();
// 1 when a reference was given back (the last one frees the context), 0 when
// there was none or the free failed (the reference then stays held).
int16_t NdsReleaseContext();
NdsContext NdsGetContext();         // 0 when none
uint16_t NdsGetConnection();        // the default connection of the last creation
const char* NdsGetUserContainer();  // OU=SALES.O=ACME
int16_t NdsGetReferenceCount();
// Stores the name (cut to 32 characters) and the code.
void NdsSetLastError(const char* name, int32_t code);
int32_t NdsGetLastErrorCode();
const NdsError& NdsGetLastError();
// Records "DOSWIN_" and the call's name.
void NdsRecordCall(const char* call, int32_t code);

// ---- Names --------------------------------------------------------------------------------
constexpr int16_t kNdsFormatTypeless = 1;     // values only: JOE.SALES.ACME
constexpr int16_t kNdsFormatNoFirst = 2;      // without the first component
constexpr int16_t kNdsFormatFirstOnly = 4;    // the first component only
constexpr size_t kNdsTextSize = 256;          // the names and texts here: at most 255 characters
// The name with blanks as "_", leading dots removed, then the options in
// the order 1, 2, 4 (at most 255 characters).
std::string FormatNdsName(const char* name, int16_t options);
// The value of the first component (one leading "." skipped), upper-cased,
// into out (size bytes).
void NdsFirstComponent(const char* name, char* out, size_t size = kNdsTextSize);
// The text after the first "."; a name without one whole.
void NdsContainerOf(const char* name, char* out, size_t size = kNdsTextSize);
// 1 and the short name of the object's message server (FS1) in out
// (kNdsTextSize bytes); the caller holds the context.
int16_t NdsReadMessageServer(const char* object, char* out);

// ---- Enumeration ------------------------------------------------------------------------------
// Slot 3: servers, groups, users, organizations, organizational units,
// countries and volume objects by a directory search, a user's groups and a
// group's members, the servers attached, a server's volumes.
int16_t EnumNetObjects(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                       void* userData);
// The search filter of an expression of attribute names, values and the
// delimiters ( ) = | &, added to a filter cursor of the client.
int16_t BuildNdsFilter(NdsContext context, const char* expression, NdsFilter* cursor);
constexpr size_t kNdsFilterTextMax = 65;  // characters of one name or value of a filter
// The branches of EnumNetObjects.
int16_t NdsSearchObjects(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                         void* userData);
int16_t NdsListGroupMembership(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                               void* userData);
int16_t NdsListMembers(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                       void* userData);
int16_t NdsListAttachedServers(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                               void* userData);
int16_t NdsListServerVolumes(int16_t kind, int16_t options, const ObjectScope* scope, NetObjectCallback callback,
                             void* userData);
// The kind bit of a base class ("User" 4), 0 for any other class.
int16_t KindOfClass(const char* baseClass);

// ---- The slots -----------------------------------------------------------------------------------
int16_t EnumUserGroups(const char* server, const char* user, NetObjectCallback callback, void* userData);
// Slot 6: 1 when the user's container is an entry or lies below one.
int16_t InContextList(const char* list);
// Slot 7: 1 when one of the user's groups (or of V_GROUPS) is an entry.
int16_t InGroupList(const char* list);
// Slot 8: the password as given, on a context of its own.
int16_t VerifyPassword(const char* password);
// Slot 9: 1 when the user's full or short name is an entry.
int16_t InUserList(const char* list);
int16_t GetUserShortName(char* out, int16_t size);
int16_t GetUserId(char* out, int16_t size);
// Slot 20: "SHORTNAME: text" to users and the members of groups, each through
// its message server.
int16_t SendNetMessage(const char* text, const char* recipients, const char* reserved);
// Slot 22: 1 when the object exists and the kind of its class is in the mask.
int16_t ObjectExists(int16_t kinds, const char* server, const char* name);
// The message to every connection of the user on its message server: 1 when
// sent or when the user has none there, 0 or -1 on a failure.
int16_t NdsSendToUser(const char* user, const char* message);

// The state of one InGroupList call.
struct NdsGroupTest {
    const char* list;
    char user[kNdsTextSize];       // ".JOHN_DOE.SALES.ACME"
    char container[kNdsTextSize];  // "SALES.ACME"
    int16_t matched;
    int16_t negated;
};

// Puts the directory operations into their slots (3, 4, 6, 7, 8, 9, 15, 16,
// 19, 20, 22); slot 27 stays empty.
void Fill(NetOps& ops);

}  // namespace nds
