#pragma once
// The directory client: the NetWare Directory Services calls, answered from
// the directory tree of the LAN description (platform/net/ndstree.h).
//
// The workstation is authenticated to the directory when its profile's
// [netware] section loads the directory client (directory=1) and names the
// user it is authenticated as (directory_user=CN=John Doe.OU=Sales.O=Acme);
// its start-up connection is then that user's. A directory context carries
// flags and a name context (the authenticated user's container at first).
// Names the calls give out are typeless while the flags say so; while the
// canonicalize flag is set they are abbreviated: a name below the name
// context without the context's part ("CN=John Doe"), any other with a
// leading "." (".CN=FS1.O=Acme"), else full names. Names passed in count from
// the root when they begin with ".", and otherwise from the name context
// while the canonicalize flag is set. A typeless name is matched on its
// values, and a blank and "_" are the same character in a name.
//
// Buffers, filters and contexts belong to the process, until freed. A reply
// holds what fits in its buffer (a search reply also at most the asked count
// of objects); an object that does not fit whole is split: the next reply of
// the iteration begins with the rest of it, under the same name.
//
// The directory calls answer 0 or a negative code; the connection calls 0 or
// a NetWare code as in platform/net/netware.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// ---- Codes -------------------------------------------------------------------------
constexpr int32_t kNdsNotEnoughMemory = -301;
constexpr int32_t kNdsBufferFull = -304;       // no room left in a request buffer
constexpr int32_t kNdsBufferEmpty = -307;      // read past the end of a reply
constexpr int32_t kNdsBadVerb = -308;          // a buffer initialised for another operation
constexpr int32_t kNdsBadToken = -316;         // a filter token out of place, or unknown
constexpr int32_t kNdsInvalidHandle = -322;    // no such context, buffer, filter, iteration or connection
constexpr int32_t kNdsContextCreation = -328;  // NwDsOpenContext: no context could be made
constexpr int32_t kNdsBadKey = -331;
constexpr int32_t kNdsInvalidName = -342;
constexpr int32_t kNdsNotAuthenticated = -366;
constexpr int32_t kNdsInvalidParameter = -378;
constexpr int32_t kNdsNoSuchEntry = -601;
constexpr int32_t kNdsNoSuchAttribute = -603;  // none of the asked attributes
constexpr int32_t kNdsInsufficientBuffer = -649;  // not even one value fits the reply buffer
constexpr int32_t kNdsFailedAuthentication = -669;
constexpr uint16_t kNdsUnicodeLoaded = 0xFE17;    // NwLoadUnicodeTables: loaded already

// NWDSInitBuf operations.
constexpr uint32_t kNdsRead = 3;
constexpr uint32_t kNdsSearch = 6;
constexpr uint32_t kNdsSearchFilter = 28;
// Information types.
constexpr uint32_t kNdsNamesOnly = 0;
constexpr uint32_t kNdsNamesAndValues = 1;
// Search scopes.
constexpr int kNdsScopeBase = 0;
constexpr int kNdsScopeOneLevel = 1;
constexpr int kNdsScopeSubtree = 2;
// Context keys and flags.
constexpr int kNdsKeyFlags = 1;        // uint32_t
constexpr int kNdsKeyNameContext = 3;  // text (kNdsNameSize)
constexpr uint32_t kNdsDerefAliases = 0x01;
constexpr uint32_t kNdsTranslateStrings = 0x02;
constexpr uint32_t kNdsTypelessNames = 0x04;
constexpr uint32_t kNdsCanonicalizeNames = 0x10;
constexpr uint32_t kNdsDefaultFlags = kNdsDerefAliases | kNdsTranslateStrings | kNdsCanonicalizeNames;
// Filter tokens.
constexpr uint16_t kNdsTokEnd = 0;
constexpr uint16_t kNdsTokOr = 1;
constexpr uint16_t kNdsTokAnd = 2;
constexpr uint16_t kNdsTokLeftParen = 4;
constexpr uint16_t kNdsTokRightParen = 5;
constexpr uint16_t kNdsTokValue = 6;
constexpr uint16_t kNdsTokEquals = 7;
constexpr uint16_t kNdsTokName = 14;
// Attribute syntaxes.
constexpr uint32_t kNdsSyntaxDistName = 1;
constexpr uint32_t kNdsSyntaxCaseIgnore = 3;
constexpr uint32_t kNdsSyntaxClassName = 20;

constexpr size_t kNdsNameSize = 256;  // names: at most 255 characters and a NUL
constexpr int32_t kNdsIterationStart = -1;  // FFFFFFFFh: start, and back after the last reply

using NdsContext = uint32_t;
struct NdsBuffer;  // a request or reply buffer
struct NdsFilter;  // a filter being built

struct NdsObjectInfo {
    uint32_t flags;
    uint32_t subordinates;
    uint32_t modified;
    char baseClass[33];
};

// Frees a value of a filter (the caller's heap copy).
using NdsFreeValue = int16_t (*)(uint32_t syntax, void* value);

// ---- Authentication and contexts ----------------------------------------------------
// 1 when the workstation is authenticated to the directory, else 0.
uint16_t NWIsDSAuthenticated();
// A new context with the default flags, or kNdsContextCreation (as unsigned)
// when the directory client is not loaded.
NdsContext NwDsOpenContext();
int32_t NWDSFreeContext(NdsContext context);
int32_t NWDSGetContext(NdsContext context, int key, void* value);
int32_t NWDSSetContext(NdsContext context, int key, const void* value);
// The authenticated user's name.
int32_t NWDSWhoAmI(NdsContext context, char* name);
// The full typed name of a name: the object's when it exists, else the name
// with the name context added and the default types (CN= first, O= last, OU=
// between).
int32_t NWDSCanonicalizeName(NdsContext context, const char* name, char* out);

// ---- Buffers --------------------------------------------------------------------------
int32_t NWDSAllocBuf(size_t size, NdsBuffer** buffer);
int32_t NWDSInitBuf(NdsContext context, uint32_t operation, NdsBuffer* buffer);
int32_t NWDSPutAttrName(NdsContext context, NdsBuffer* buffer, const char* name);
void NwDsReleaseBuffer(NdsBuffer* buffer);
// A read reply's attributes, then each one's name, value count and syntax,
// then its values one by one (their size first).
int32_t NWDSGetAttrCount(NdsContext context, NdsBuffer* reply, uint32_t* count);
int32_t NWDSGetAttrName(NdsContext context, NdsBuffer* reply, char* name, uint32_t* values, uint32_t* syntax);
int32_t NWDSComputeAttrValSize(NdsContext context, NdsBuffer* reply, uint32_t syntax, uint32_t* size);
int32_t NWDSGetAttrVal(NdsContext context, NdsBuffer* reply, uint32_t syntax, void* value);
// A search reply's objects, then each one's name, attribute count and
// information; its attributes are read as above.
int32_t NWDSGetObjectCount(NdsContext context, NdsBuffer* reply, uint32_t* count);
int32_t NWDSGetObjectName(NdsContext context, NdsBuffer* reply, char* name, uint32_t* attributes, NdsObjectInfo* info);

// ---- Reading and searching -----------------------------------------------------------
// The attributes of an object: all of them (allAttributes 1) or those named
// in names (a buffer for kNdsRead); kNdsNoSuchAttribute when it has none of
// them. *iteration kNdsIterationStart starts; it comes back as
// kNdsIterationStart after the last reply, else as the handle of the next.
int32_t NWDSRead(NdsContext context, const char* object, uint32_t infoType, uint8_t allAttributes, NdsBuffer* names,
                 int32_t* iteration, NdsBuffer* reply);
// The objects at a base (kNdsScopeBase), its immediate subordinates or its
// whole subtree, itself included, that pass the filter (a buffer for
// kNdsSearchFilter; none put: every object), in the order of the tree, at
// most maxObjects a reply. The base "" is the name context, "[Root]" the
// tree's root.
int32_t NWDSSearch(NdsContext context, const char* base, int scope, uint8_t searchAliases, NdsBuffer* filter,
                   uint32_t infoType, uint8_t allAttributes, NdsBuffer* names, int32_t* iteration, int32_t maxObjects,
                   int32_t* searched, NdsBuffer* reply);
int32_t NWDSReadObjectInfo(NdsContext context, const char* name, char* distName, NdsObjectInfo* info);
int32_t NWDSGetSyntaxID(NdsContext context, const char* attribute, uint32_t* syntax);
// 0 when the password (compared as given) is the user's.
int32_t NwDsCheckPassword(NdsContext context, uint32_t options, const char* name, const char* password);
// The bindery context of the server of a NetWare connection.
int32_t NWDSGetBinderyContext(NdsContext context, uint16_t conn, char* out);

// ---- Filters ----------------------------------------------------------------------------
int32_t NWDSAllocFilter(NdsFilter** cursor);
// Adds a token; the value of a name or value token (a NUL-ended text) then
// belongs to the filter. Nothing is taken on a failure.
int32_t NWDSAddFilterToken(NdsFilter* cursor, uint16_t token, void* value, uint32_t syntax);
// Puts a complete filter into a buffer for kNdsSearchFilter; the filter is
// then freed, its values through freeValue. A failure leaves the filter.
int32_t NWDSPutFilter(NdsContext context, NdsBuffer* buffer, NdsFilter* cursor, NdsFreeValue freeValue);
void NwDsReleaseFilter(NdsFilter* cursor, NdsFreeValue freeValue);

// ---- Connections, locale --------------------------------------------------------------
// The slots of the station's connection table.
uint16_t NwConnectionLimit(uint16_t* count);
// The station's connection handles, in the order of its table (mode 0).
uint16_t NWGetConnectionList(uint16_t mode, uint16_t* list, uint16_t size, uint16_t* count);
uint16_t NwSelectLocale();
uint16_t NwLocaleConventions(uint16_t* country, uint16_t* codePage);
// 0, or kNdsUnicodeLoaded when the process loaded them before.
uint16_t NwLoadUnicodeTables(uint16_t country, uint16_t codePage);

// ---- Test hooks ------------------------------------------------------------------------------
namespace lan::nds {
// The next read or search reply ends after that many whole objects and that
// many values of the next one, as if its buffer were full; objects -1: no
// such end. A reply so ended at the end of the iteration still says that
// more follows (the next reply is then empty).
void SplitNextReply(int objects, int values);
// The tokens of a filter being built, with their texts.
std::vector<std::pair<uint16_t, std::string>> FilterTokens(const NdsFilter* cursor);
}  // namespace lan::nds
