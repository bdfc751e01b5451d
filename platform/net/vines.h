#pragma once
// The VINES workstation software: its service interrupt and the simulated
// VINES network behind it, answered from the LAN description's "vines" part
// and the LAN's state.
//
// The interrupt is the profile's [network] vines (60h to 66h); interrupt 2Fh
// with AX = D701h and BX = 0 answers its number in BL. It takes AX and one
// block through Regs::ptr (DS:DX of function 4, ES:BX of function 0Fh). The
// blocks keep their fields in order; their far pointers are host pointers and
// their integers the host's. Datagrams are bytes as they travel: their
// integers are big-endian.
//
// The workstation is the profile's [vines] station on its server, logged in
// as its user from the first call of a program on. Every station's logins,
// the StreetTalk sessions and the messages sent live in the LAN state
// document "vines".
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lan::vines {

// Lets platform/dos answer the VINES interrupt through this software: the
// vector of the profile's interrupt leads here. Called before the interrupt
// is first used; calling it again does nothing.
void InstallInterrupt();

// ---- Function 4: requests of the workstation software (AX = 0004h) ---------------
constexpr uint16_t kFunctionRequest = 0x0004;
// A block whose first word is 5 (100 bytes): the logged-in user's name comes
// back from byte 2, NUL-terminated, in ISO 8859-1.
constexpr uint16_t kRequestMyName = 5;
constexpr size_t kMyNameBlock = 100;
// A block of kRequestData: what, the output's length, the output.
constexpr uint16_t kRequestData = 19;
constexpr uint16_t kDataCredentials = 15;    // 14 bytes: the login's credentials (below)
constexpr uint16_t kDataServerAddress = 21;  // 16 bytes: the address of the station's server
struct DataRequest {
    uint16_t request;  // kRequestData
    uint16_t what;
    uint16_t length;
    void* out;
};
// The credentials: the station's network number and subnetwork as they travel
// (bytes 0-5), the login's number (6-9) and its key (10-13), little-endian;
// all zero when the station is not logged in.
constexpr size_t kCredentialsSize = 14;

// ---- Function 0Fh: the IPC services (AX = 000Fh) ------------------------------------
constexpr uint16_t kFunctionService = 0x000F;
constexpr uint16_t kSignature = 0xFEFE;
struct ServiceBlock {
    uint16_t function;   // the service below
    uint16_t signature;  // kSignature
    uint16_t result;     // written by the service
    uint16_t reserved;
    uint16_t value;
    void* parameters;    // the service's parameters
    uint16_t handle;     // the registration handle (written by kServiceRegister)
};
constexpr uint16_t kServiceOpenSocket = 1;      // parameters: OpenSocketParameters
constexpr uint16_t kServiceSend = 2;            // parameters: Ccb
constexpr uint16_t kServiceReceive = 3;         // parameters: Ccb
constexpr uint16_t kServiceCloseSocket = 4;     // parameters: the uint16_t handle
constexpr uint16_t kServiceRegister = 8;        // value 0, parameters RegisterParameters(); AX = 0 and the handle
constexpr uint16_t kServiceLocateWait = 12;     // parameters: a uint16_t, non-zero on a slow line
constexpr uint16_t kServiceStationAddress = 20; // parameters: StationAddress

// The registration's parameter field: the far pointer 0000:0001 (the word 1
// in the pointer's offset, 0 in its segment); it points at nothing.
inline void* RegisterParameters() { return reinterpret_cast<void*>(uintptr_t{1}); }

struct OpenSocketParameters {
    uint16_t reserved0;
    uint16_t type;       // 3
    uint16_t mode;       // 1
    uint16_t port;       // FFFFh: any free port
    uint16_t reserved1;
    uint16_t value;
    uint16_t* handle;    // out
    uint8_t* address;    // out: the socket's own address (16 bytes)
};

// The communication control block of a send or a receive.
struct Ccb {
    uint16_t length;     // bytes to send; after a receive the bytes received, or needed (156)
    uint16_t result;
    uint16_t socket;
    uint16_t reserved0;
    uint16_t size;       // the receive buffer's size
    uint16_t flags;      // 2 on a send to an address whose byte 2 is not FFh
    uint8_t remote[16];  // the destination of a send, the sender of what was received
    uint16_t wait;       // how long a receive waits, in tenths of a second
    uint16_t reserved1[2];
    void* data;
};

struct StationAddress {
    uint16_t count;      // bytes of the address: 6 (network number, subnetwork)
    uint8_t bytes[8];
};

// ---- Addresses ---------------------------------------------------------------------------
// word 0003h, network number (bytes 2-5), subnetwork (6-7), port (8-9), then
// zeros. A server is subnetwork 1 of its network; its services listen at the
// port of their class (15 StreetTalk, 19 messages and logins). A broadcast has
// FFh in bytes 2-7 and the class it looks for as its port.
constexpr size_t kAddressSize = 16;
constexpr uint16_t kClassStreetTalk = 15;
constexpr uint16_t kClassMessages = 19;

// ---- Codes ---------------------------------------------------------------------------------
constexpr uint16_t kBufferTooSmall = 156;  // the receive buffer; the block's length holds the size needed
constexpr uint16_t kNoAnswer = 163;        // nothing arrived in the wait
constexpr uint16_t kNoHandle = 165;        // not registered
constexpr uint16_t kLinkGone = 173;        // no such socket (or it was closed)
constexpr uint16_t kNotLoggedIn = 1801;    // function 4: the station is not logged in
// Error replies of the services (kind 1).
constexpr uint16_t kUnknownRequest = 101;   // a request type the service does not know
constexpr uint16_t kStNoSuchName = 1004;
constexpr uint16_t kStEndOfList = 1011;     // an enumeration has no further names
constexpr uint16_t kStWrongPassword = 1013;
constexpr uint16_t kStSessionUnknown = 1017;
constexpr uint16_t kStBadRequest = 1019;    // kind 3: the request could not be decoded
constexpr uint16_t kStNotLoggedIn = 1022;   // credentials of no login
constexpr uint16_t kStNoSuchAttribute = 1031;

// ---- Messages ------------------------------------------------------------------------------
// Takes every message sent to the station's user (none when nobody is logged
// in), oldest first, at once, and hands each to each with its sender's
// StreetTalk name. false when the LAN's state cannot be used.
bool TakeMessages(void (*each)(const char* from, const char* text, void* data), void* data);

// ---- Test hooks ------------------------------------------------------------------------------
// They belong to the process; nothing of them reaches the LAN's state.
enum class Trouble : uint8_t {
    ErrorReply,    // an error reply of kind 1 carrying the code
    Rejected,      // an error reply of kind 3 carrying the code
    NoReply,       // nothing answers: the receive waits out its wait (163)
    Late,          // the reply arrives code tenths of a second after the request
    ReceiveFails,  // the receive that awaits the reply answers the code (155, 157, 163, 173)
    SendFails,     // the send answers the code and nothing travels
    StrayFirst,    // a data reply from another address arrives just before the reply
};
// The count-th request of that type from now (1: the next; 0: every one until
// cleared), to whichever service, meets that trouble.
void MakeTrouble(uint16_t requestType, Trouble how, uint16_t code = 0, int count = 1);
// The count-th locate of that class from now (0: every one) gets no answer.
void SilenceLocates(uint16_t serviceClass, int count = 1);
// The next session StreetTalk opens gets this id.
void NextSessionId(uint32_t id);

// What the stations of this process sent, and the waits of their receives,
// while capturing.
struct Datagram {
    uint8_t source[kAddressSize];
    uint8_t destination[kAddressSize];
    uint16_t flags;
    std::vector<uint8_t> bytes;
};
struct Capture {
    std::vector<Datagram> sent;
    std::vector<uint16_t> receiveWaits;
};
void StartCapture();
const Capture& Captured();
// Ends the capture and forgets all trouble and the next session id.
void ClearTrouble();

// Counters (lan::Counter): "vines socket open" and "vines socket close" (this
// process's sockets), "streettalk session open" and "streettalk session close"
// (sessions StreetTalk opened and closed for this process's stations).

}  // namespace lan::vines
