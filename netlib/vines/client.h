#pragma once
// The VINES client's calls that the VINES back-end makes: sessions, the
// user's name, the server and station, and the StreetTalk operations. A
// build without the VINES client links null calls of the same names
// (netlib/vines/null.cpp).
//
// Every call answers 0 for success or an error code: the client's own
// (below), StreetTalk's (1000 to 1099) or the transport's (155, 157, 163,
// 165, 173). Names are StreetTalk names, item@group@organization, at most 63
// characters.
#include <cstddef>
#include <cstdint>

// Codes of the client.
constexpr uint16_t kVinesNoMemory = 104;
constexpr uint16_t kVinesShortBuffer = 153;    // the station's address was cut to the caller's buffer
constexpr uint16_t kVinesNoName = 1001;        // a name, pattern or password was not given
constexpr uint16_t kVinesNameTooLong = 1005;   // a name or pattern of 64 characters or more
constexpr uint16_t kVinesNoSession = 1017;     // no session record given
constexpr uint16_t kVinesNotResumable = 1039;  // a resumed enumeration broke and cannot go on
constexpr uint16_t kVinesDataCut = 1053;       // an attribute's data was cut to the caller's buffer
constexpr uint16_t kVinesPasswordTooLong = 1079;
constexpr uint16_t kVinesNameCut = 1080;       // a returned name was cut to the caller's buffer
constexpr uint16_t kVinesBadReply = 1098;      // a reply that cannot be decoded (a count over its limit, bytes missing)
constexpr uint16_t kVinesNoSoftware = 1801;    // the VINES software gave no login credentials

constexpr size_t kVinesNameSize = 64;          // a name and its NUL
constexpr size_t kVinesServerNameSize = 16;
constexpr size_t kVinesAddressSize = 16;

// StreetTalk name classes.
constexpr uint16_t kVinesOrganizations = 100;
constexpr uint16_t kVinesGroups = 200;
constexpr uint16_t kVinesItems = 300;

#pragma pack(push, 1)
// A StreetTalk session.
struct VinesSession {
    uint8_t address[kVinesAddressSize];  // the StreetTalk service's
    uint8_t sessionId[4];                // as the service gave it
    uint16_t kind;                       // 1 for every session of the system
    uint16_t open;
    uint16_t option;                     // 0 for every session of the system
};
#pragma pack(pop)
static_assert(sizeof(VinesSession) == 26);

// A decoded StreetTalk value: its type, then the fields of that type.
struct VinesNameList {
    uint16_t count;
    char names[15][kVinesNameSize];
};
struct VinesValue {
    uint16_t type;
    union {
        struct {
            uint16_t word0;
            char name[kVinesNameSize];
            uint16_t word1;
            uint8_t blocks[3][16];
            uint8_t bytes0[2], bytes1[2];
            uint32_t value0;
            uint16_t word2;
            uint8_t six0[6];
            uint8_t bytes2[2];
            uint16_t word3;
            uint32_t value1;
            uint16_t word4;
            uint8_t six1[6];
        } t1;
        struct {
            uint16_t word0;
            char name[kVinesNameSize];
            uint16_t word1;
            uint8_t block[16];
            char text[16];
        } t2;
        struct {
            uint16_t word;
            char name[kVinesNameSize];
        } t3;  // types 3 and 4
        VinesNameList list;  // types 5 (at most 15 names) and 6 (at most 10)
        struct {
            uint16_t length;
            uint8_t* data;  // the value's own copy (std::free), or the caller's buffer
        } t8;
        struct {
            char name[kVinesNameSize];
            uint16_t count;
            char texts[3][16];
        } t9;
        struct {
            uint16_t count;
            char texts[3][16];
            uint8_t block[16];
            char text63[64];
            char text127[128];
            uint32_t values[8];
        } t10;
    };
};

// A name's logins.
struct VinesLogin {
    uint16_t word;
    uint8_t address[kVinesAddressSize];
    uint32_t value;
    uint16_t flags;
};
struct VinesLoginList {
    uint16_t count;
    VinesLogin entries[11];
};

// ---- Sessions -----------------------------------------------------------------------
// Opens a session at the StreetTalk service of address (nullptr, or sixteen
// FFh bytes: this station's server, then one found by broadcast); an address
// buffer of sixteen FFh receives the address found. 1801 without credentials.
uint16_t VinesOpenSession(uint8_t* address, uint16_t kind, uint16_t option, VinesSession* session);
// The close request's answer; 0 when the session was not open.
uint16_t VinesCloseSession(VinesSession* session);

// ---- The workstation ------------------------------------------------------------------
// The logged-in user's full name (size bytes, cut and NUL-ended).
uint16_t VinesGetMyName(char* out, size_t size);
// The address of the station's server (16 bytes); fails unless drive Z: exists.
uint16_t VinesGetServerAddress(uint8_t* out);
// The station's address (*length bytes at most; *length becomes its length).
uint16_t VinesGetStationAddress(uint8_t* out, uint16_t* length);
// A server's name (*length bytes; *length becomes the length needed).
uint16_t VinesServerNameFromAddress(const uint8_t* address, char* out, uint16_t* length);

// ---- StreetTalk -----------------------------------------------------------------------------
// The canonical full name of an item, in place (64 bytes), on the shared session.
uint16_t VinesResolveName(char* name);
// The canonical name of an item (class 300) or a group (200): *length bytes of
// out; *length becomes the length needed.
uint16_t VinesResolveItemName(VinesSession* session, const char* name, char* out, uint16_t* length);
uint16_t VinesResolveGroupName(VinesSession* session, const char* name, char* out, uint16_t* length);
// One batch of the names matching pattern: selection is seven words (a word,
// a count of at most five, the words); *resume starts at 0 and moves on. The
// end of the list is an error code.
uint16_t VinesEnumItems(VinesSession* session, const char* pattern, uint16_t nameClass, uint16_t mode,
                        const uint16_t* selection, uint16_t* resume, VinesValue* value);
// An attribute of a name: its value; with nameOut the canonical name
// (*nameLength bytes); with data a type-8 value's bytes (*dataLength bytes),
// else the value keeps its own copy, the caller's to free.
uint16_t VinesReadAttribute(VinesSession* session, uint16_t attribute, const char* name, uint16_t nameClass,
                            VinesValue* value, char* nameOut, uint16_t* nameLength, uint8_t* data,
                            uint16_t* dataLength);
// 0 when the password (at most 15 characters) is the name's.
uint16_t VinesVerifyPassword(VinesSession* session, const char* name, const char* password);
// Sends a message (at most 80 characters) to a name.
uint16_t VinesSendMessage(const char* recipient, const char* text);
// The logins of a name, at the login service of address (nullptr or sixteen
// FFh: one found by broadcast, written back into a given buffer).
uint16_t VinesListLogins(VinesSession* session, uint8_t* address, const char* name, VinesLoginList* list);
