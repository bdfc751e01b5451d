#pragma once
// The VINES client's lower layer: the service interrupt, service calls,
// sockets and datagrams, request and reply exchanges with StreetTalk and the
// message service, locating a service by broadcast, sessions with their retry
// rules, and the character conversions. Its requests travel as the VINES
// software carries them (platform/net/vines.h).
#include <cstdint>

#include "netlib/vines/client.h"
#include "platform/net/vines.h"
#include "platform/regs/regs.h"

constexpr uint16_t kVinesReplySize = 1500;   // the reply buffer at start, and after a reply that fits it
constexpr uint16_t kVinesReplyLimit = 12000; // the most a request's reply limit asks for
constexpr uint16_t kVinesReplyWait = 75;
constexpr uint16_t kVinesLocateFirst = 30000;
constexpr uint16_t kVinesLocateLogins = 41000;
constexpr uint16_t kVinesLocatePort = 4463;

// ---- The interrupt -----------------------------------------------------------------------
// The VINES interrupt the multiplex interrupt announces (60h to 66h), 0 when none.
uint8_t VinesQueryInterrupt();
// Issues the VINES interrupt with AX and the registers (DS is the caller's ES);
// its AX, or 1 when there is no VINES interrupt.
uint16_t VinesInterrupt(uint16_t ax, dos::Regs& regs);
// Function 4 with a request block; 0 or the VINES error.
uint16_t VinesRequest(void* block);
// The login credentials (14 bytes).
uint16_t VinesGetCredentials(uint8_t* out);
// A service call of function 0Fh: the block's result; 165 without a registration.
uint16_t VinesServiceCall(uint16_t function, void* parameters, uint16_t value);
// 0 and the registration handle (obtained once), or 165.
uint16_t VinesGetHandle(uint16_t* handle);

// ---- Sockets and datagrams -------------------------------------------------------------------
uint16_t VinesOpenSocket(uint16_t* handle, uint16_t type, uint16_t mode, uint16_t port, uint8_t* address,
                         uint16_t value);
uint16_t VinesCloseSocket(uint16_t handle);
// The call's result, or, when that is 0, the block's.
uint16_t VinesSend(lan::vines::Ccb* ccb);
uint16_t VinesReceive(lan::vines::Ccb* ccb);

// ---- Requests -------------------------------------------------------------------------------------
// A data reply: the buffer (its data from byte 4; the caller frees it) and the bytes received.
struct VinesReply {
    uint8_t* buffer = nullptr;
    uint16_t length = 0;
};
// Sends the request (its body from byte 12; length bytes in all; the buffer
// is allocated with std::malloc and is cleared and freed here, whatever
// happens) to address and, unless wait is 0, receives the reply from that
// address: 0 and the data reply, or the error of an error reply, of the
// transport or of memory.
uint16_t VinesTransact(const uint8_t* address, uint16_t type, uint8_t* request, uint16_t length, uint16_t wait,
                       uint16_t version, uint16_t limit, VinesReply* reply);
// Finds a service of a class by broadcast: 0 and its address, or an error
// (163 when nobody answered in three tries). texts: four texts, or nullptr.
uint16_t VinesLocateService(uint16_t serviceClass, uint8_t* out, uint8_t optionA, uint8_t optionB, uint16_t p1,
                            uint16_t p2, uint16_t port, uint16_t version, const char* const* texts);

// ---- Sessions ---------------------------------------------------------------------------------------
using VinesRequestFn = uint16_t (*)(VinesSession* session, void* arguments);
// Runs the request on the session (opened first when it is not), once more
// on a new session when it fails with a code VinesRetryable names; with the
// resume flag set such a failure gives 1039 instead.
uint16_t VinesWithSession(uint16_t resume, VinesSession* session, VinesRequestFn request, void* arguments);
uint16_t VinesRetryable(uint16_t code);
// 0 and the session every program shares, opened when it is not.
uint16_t VinesSharedSession(VinesSession** out);

// ---- Character conversion (bytes 80h-FFh, in place) ----------------------------------------------------
enum class VinesText {
    SentName,      // names in requests: PC letters to unaccented ones, other bytes to 01h
    ReceivedName,  // names in replies: ISO 8859-1 to PC characters
    PcToIso,       // a name in a password check, a message's text
};
void VinesConvert(uint16_t kind, VinesText direction, char* text);

// The client's state (interrupt, handle, socket, reply size, locate wait,
// shared session, decode status) forgotten (tests).
void VinesResetClient();
// The decode status of the last reply (0, or 104 when a value's data could not be kept).
uint16_t& VinesDecodeStatus();
