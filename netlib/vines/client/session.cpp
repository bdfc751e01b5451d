// StreetTalk sessions: opening with the login's credentials (at this
// station's server, else at one found by broadcast), closing, the shared
// session, and running a request on a session with one retry.
#include <cstdlib>
#include <cstring>

#include "netlib/vines/client/state.h"
#include "netlib/vines/client/transport.h"

namespace {

constexpr uint16_t kOpen = 28, kClose = 14;
constexpr uint16_t kNoAnswer = lan::vines::kNoAnswer;

bool IsDefault(const uint8_t* address) {
    for (size_t i = 0; i < kVinesAddressSize; ++i)
        if (address[i] != 0xFF) return false;
    return true;
}

bool Final(uint16_t code) { return code >= 1000 && code <= 1099; }

uint32_t LittleAt(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutBig(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// The open request with the credentials: their first six bytes as they are,
// then their two 32-bit values big-endian.
uint16_t SendOpen(VinesSession* session, const uint8_t* credentials) {
    const uint16_t length = 12 + 14;
    auto* request = static_cast<uint8_t*>(std::calloc(1, length));
    if (!request) return kVinesNoMemory;
    std::memcpy(request + 12, credentials, 6);
    PutBig(request + 18, LittleAt(credentials + 6));
    PutBig(request + 22, LittleAt(credentials + 10));
    VinesReply reply;
    uint16_t rc = VinesTransact(session->address, kOpen, request, length, kVinesReplyWait, 1, 0, &reply);
    if (rc) return rc;
    if (reply.length < 8) rc = kVinesBadReply;
    else std::memcpy(session->sessionId, reply.buffer + 4, 4);
    std::free(reply.buffer);
    return rc;
}

}  // namespace

uint16_t VinesOpenSession(uint8_t* address, uint16_t kind, uint16_t option, VinesSession* session) {
    if (!session) return 0;
    std::memset(session->address, 0xFF, sizeof session->address);
    std::memset(session->sessionId, 0, sizeof session->sessionId);
    session->kind = kind;
    session->option = option;
    session->open = 0;

    uint8_t credentials[14] = {};
    if (VinesGetCredentials(credentials) != 0 || LittleAt(credentials + 6) == 0) return kVinesNoSoftware;

    const bool local = !address || IsDefault(address);
    if (!local) {
        std::memcpy(session->address, address, kVinesAddressSize);
    } else {
        // This station's server: the station's own address with StreetTalk's port.
        uint16_t socket = 0;
        if (uint16_t rc = VinesOpenSocket(&socket, 3, 1, 0xFFFF, session->address, 0)) return rc;
        VinesCloseSocket(socket);
        session->address[6] = 0x00;
        session->address[7] = 0x01;
        session->address[8] = 0x00;
        session->address[9] = 0x0F;
    }
    uint16_t rc = SendOpen(session, credentials);
    if (Final(rc)) return rc;
    // The local StreetTalk did not answer: one found by broadcast, twice at most.
    for (int attempt = 0; rc && local && attempt < 2; ++attempt) {
        uint16_t found = VinesLocateService(lan::vines::kClassStreetTalk, session->address, 0, 5, kVinesLocateFirst, 0,
                                            kVinesLocatePort, 1, nullptr);
        if (found == kNoAnswer) {
            rc = found;
            continue;
        }
        if (found) return found;
        rc = SendOpen(session, credentials);
        if (Final(rc)) return rc;
    }
    if (rc) return rc;
    session->open = 1;
    if (address && IsDefault(address)) std::memcpy(address, session->address, kVinesAddressSize);
    return 0;
}

uint16_t VinesCloseSession(VinesSession* session) {
    if (!session || !session->open) return 0;
    session->open = 0;
    const uint16_t length = 12 + 4;
    auto* request = static_cast<uint8_t*>(std::calloc(1, length));
    if (!request) return kVinesNoMemory;
    std::memcpy(request + 12, session->sessionId, 4);
    return VinesTransact(session->address, kClose, request, length, kVinesReplyWait, 1, 0, nullptr);
}

uint16_t VinesRetryable(uint16_t code) {
    return code == 155 || code == 157 || code == kNoAnswer || code == kVinesNoSession ? 1 : 0;
}

uint16_t VinesWithSession(uint16_t resume, VinesSession* session, VinesRequestFn request, void* arguments) {
    if (!session) return kVinesNoSession;
    uint16_t rc = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!session->open) {
            if (uint16_t opened = VinesOpenSession(nullptr, session->kind, session->option, session)) return opened;
        }
        rc = request(session, arguments);
        if (rc == 0 || !VinesRetryable(rc)) return rc;
        VinesCloseSession(session);
        if (resume) return kVinesNotResumable;
    }
    return rc;
}

uint16_t VinesSharedSession(VinesSession** out) {
    VinesSession& shared = VinesState().shared;
    if (!shared.open) {
        if (uint16_t rc = VinesOpenSession(nullptr, 1, 0, &shared)) return rc;
    }
    if (out) *out = &shared;
    return 0;
}
