// The VINES client's transport: the service interrupt, service calls,
// sockets, request and reply exchanges, and locating a service by broadcast.
#include "netlib/vines/client/transport.h"

#include <cstdlib>
#include <cstring>

#include "netlib/vines/client/state.h"
#include "platform/dos/dos.h"

namespace {

using lan::vines::Ccb;

constexpr uint16_t kNoMoreAnswer = lan::vines::kNoAnswer;
constexpr uint16_t kLinkGone = lan::vines::kLinkGone;
constexpr uint16_t kTooSmall = lan::vines::kBufferTooSmall;
constexpr uint16_t kNoHandle = lan::vines::kNoHandle;
constexpr size_t kHeader = 12;         // of a request
constexpr size_t kLocateAnswer = 26;   // the buffer a locate receives into

bool SameNode(const uint8_t* a, const uint8_t* b) { return std::memcmp(a + 2, b + 2, 8) == 0; }

// The client socket of requests, opened on first need.
uint16_t ClientSocket(uint16_t* socket) {
    VinesClientState& c = VinesState();
    if (c.socket == 0xFFFF) {
        uint8_t address[kVinesAddressSize] = {};
        uint16_t h = 0;
        if (uint16_t rc = VinesOpenSocket(&h, 3, 1, 0xFFFF, address, 0)) return rc;
        c.socket = h;
    }
    *socket = c.socket;
    return 0;
}

void DropClientSocket() {
    VinesClientState& c = VinesState();
    if (c.socket == 0xFFFF) return;
    VinesCloseSocket(c.socket);
    c.socket = 0xFFFF;
}

void FreeCleared(uint8_t* buffer, size_t length) {
    if (!buffer) return;
    std::memset(buffer, 0, length);
    std::free(buffer);
}

}  // namespace

VinesClientState& VinesState() {
    static VinesClientState s;
    return s;
}

uint16_t& VinesDecodeStatus() { return VinesState().decodeStatus; }

void VinesResetClient() { VinesState() = VinesClientState{}; }

// ---- The interrupt ----------------------------------------------------------------------------

uint8_t VinesQueryInterrupt() {
    lan::vines::InstallInterrupt();
    dos::Regs r;
    r.ax = 0xD701;
    r.bx = 0;
    dos::Int86(0x2F, r);
    // Above 66h is a number of systems this client does not serve.
    return r.bl() >= 0x60 && r.bl() <= 0x66 ? r.bl() : 0;
}

uint16_t VinesInterrupt(uint16_t ax, dos::Regs& regs) {
    VinesClientState& c = VinesState();
    if (!c.interrupt) c.interrupt = VinesQueryInterrupt();
    if (!c.interrupt) return 1;
    dos::Regs r = regs;
    r.ax = ax;
    r.ds = regs.es;
    dos::Int86(c.interrupt, r);
    regs = r;
    return r.ax;
}

uint16_t VinesRequest(void* block) {
    dos::Regs r;
    r.ptr = block;  // DS:DX
    return VinesInterrupt(lan::vines::kFunctionRequest, r);
}

uint16_t VinesGetCredentials(uint8_t* out) {
    lan::vines::DataRequest d{lan::vines::kRequestData, lan::vines::kDataCredentials, 14, out};
    return VinesRequest(&d);
}

uint16_t VinesGetHandle(uint16_t* handle) {
    VinesClientState& c = VinesState();
    if (!c.handle) {
        lan::vines::ServiceBlock b{lan::vines::kServiceRegister, lan::vines::kSignature, 0, 0, 0,
                                   lan::vines::RegisterParameters(), 0};
        dos::Regs r;
        r.ptr = &b;  // ES:BX
        if (VinesInterrupt(lan::vines::kFunctionService, r) != 0 || !b.handle) return kNoHandle;
        c.handle = b.handle;
    }
    if (handle) *handle = c.handle;
    return 0;
}

uint16_t VinesServiceCall(uint16_t function, void* parameters, uint16_t value) {
    uint16_t handle = 0;
    if (VinesGetHandle(&handle)) return kNoHandle;
    lan::vines::ServiceBlock b{function, lan::vines::kSignature, 0, 0, value, parameters, handle};
    dos::Regs r;
    r.ptr = &b;
    VinesInterrupt(lan::vines::kFunctionService, r);
    return b.result;
}

// ---- Sockets and datagrams ----------------------------------------------------------------------

uint16_t VinesOpenSocket(uint16_t* handle, uint16_t type, uint16_t mode, uint16_t port, uint8_t* address,
                         uint16_t value) {
    lan::vines::OpenSocketParameters p{0, type, mode, port, 0, value, handle, address};
    return VinesServiceCall(lan::vines::kServiceOpenSocket, &p, 0);
}

uint16_t VinesCloseSocket(uint16_t handle) {
    uint16_t h = handle;
    return VinesServiceCall(lan::vines::kServiceCloseSocket, &h, 0);
}

uint16_t VinesSend(Ccb* ccb) {
    uint16_t rc = VinesServiceCall(lan::vines::kServiceSend, ccb, 0);
    return rc ? rc : ccb->result;
}

uint16_t VinesReceive(Ccb* ccb) {
    uint16_t rc = VinesServiceCall(lan::vines::kServiceReceive, ccb, 0);
    return rc ? rc : ccb->result;
}

// ---- Requests ---------------------------------------------------------------------------------------

uint16_t VinesTransact(const uint8_t* address, uint16_t type, uint8_t* request, uint16_t length, uint16_t wait,
                       uint16_t version, uint16_t limit, VinesReply* reply) {
    VinesClientState& c = VinesState();
    if (reply) *reply = VinesReply{};
    if (!request || length < kHeader) {
        FreeCleared(request, length);
        return kVinesBadReply;
    }
    std::memset(request, 0, 8);
    VinesPutWord(request + 8, version);
    VinesPutWord(request + 10, type);

    Ccb ccb{};
    std::memcpy(ccb.remote, address, kVinesAddressSize);
    ccb.data = request;
    ccb.length = length;
    ccb.flags = address[2] != 0xFF ? 2 : 0;
    uint16_t socket = 0;
    uint16_t rc = ClientSocket(&socket);
    if (!rc) {
        ccb.socket = socket;
        rc = VinesSend(&ccb);
        if (rc) DropClientSocket();
    }
    FreeCleared(request, length);  // it may hold a scrambled password
    ccb.data = nullptr;
    if (rc) return rc;
    if (wait == 0) return 0;

    uint16_t size = c.replySize;
    auto* buffer = static_cast<uint8_t*>(std::malloc(size));
    if (!buffer && size > kVinesReplySize) {
        size = c.replySize = kVinesReplySize;
        buffer = static_cast<uint8_t*>(std::malloc(size));
    }
    if (!buffer) return kVinesNoMemory;
    ccb.wait = uint16_t(wait + ccb.length);
    for (;;) {
        ccb.size = size;
        ccb.data = buffer;
        rc = VinesReceive(&ccb);
        if (rc == kTooSmall) {
            std::free(buffer);
            size = c.replySize = ccb.length;
            buffer = static_cast<uint8_t*>(std::malloc(size ? size : 1));
            if (!buffer) return kVinesNoMemory;
            continue;
        }
        if (rc) {
            std::free(buffer);
            if (rc == kNoMoreAnswer || rc == kLinkGone) DropClientSocket();
            return rc;
        }
        uint16_t got = ccb.length;
        if (got <= kVinesReplySize) c.replySize = kVinesReplySize;
        if (!SameNode(ccb.remote, address)) continue;  // another sender's: not the reply
        uint16_t kind = got >= 2 ? VinesWordAt(buffer) : 0;
        if (kind == 1 || kind == 3) {
            uint16_t code = got >= 6 ? VinesWordAt(buffer + 4) : 0;
            std::free(buffer);
            return code ? code : kVinesBadReply;
        }
        if (kind != 2) continue;
        if (got < 4) {
            std::free(buffer);
            return kVinesBadReply;
        }
        if (limit) {
            size_t room = (limit > kVinesReplyLimit ? kVinesReplyLimit : limit) + 100u;
            void* probe = std::malloc(room);
            if (!probe) {
                std::free(buffer);
                return kVinesNoMemory;
            }
            std::free(probe);
        }
        if (!reply) {
            std::free(buffer);
            return 0;
        }
        reply->buffer = buffer;
        reply->length = got;
        return 0;
    }
}

uint16_t VinesLocateService(uint16_t serviceClass, uint8_t* out, uint8_t optionA, uint8_t optionB, uint16_t p1,
                            uint16_t p2, uint16_t port, uint16_t version, const char* const* texts) {
    VinesClientState& c = VinesState();
    uint16_t slow = 0;
    if (VinesServiceCall(lan::vines::kServiceLocateWait, &slow, 0) == 0 && slow) c.locateWait = 50;
    if (optionA == 0) c.locateWait = 5;

    uint8_t own[kVinesAddressSize] = {};
    uint16_t socket = 0;
    if (uint16_t rc = VinesOpenSocket(&socket, 3, 1, 0xFFFF, own, 0)) return rc;

    uint8_t packet[18 + 4 * 256];
    const uint16_t words[9] = {0x0004, 0x0003, p1, port, 0x0000, p2, p1, version, port};
    for (int i = 0; i < 9; ++i) VinesPutWord(packet + 2 * i, words[i]);
    size_t length = 18;
    for (int i = 0; i < 4; ++i) {
        const char* t = texts && texts[i] ? texts[i] : "";
        size_t n = ::strnlen(t, 255);
        packet[length++] = uint8_t(n);
        std::memcpy(packet + length, t, n);
        length += n;
    }
    Ccb ccb{};
    ccb.remote[1] = 0x03;
    std::memset(ccb.remote + 2, 0xFF, 6);
    VinesPutWord(ccb.remote + 8, serviceClass);
    ccb.remote[10] = optionA;
    ccb.remote[11] = optionB;
    uint8_t destination[kVinesAddressSize];
    std::memcpy(destination, ccb.remote, sizeof destination);

    uint16_t rc = kNoMoreAnswer;
    for (int attempt = 0; attempt < 3 && rc == kNoMoreAnswer; ++attempt) {
        std::memcpy(ccb.remote, destination, sizeof destination);
        ccb.socket = socket;
        ccb.data = packet;
        ccb.length = uint16_t(length);
        ccb.flags = 0;
        rc = VinesSend(&ccb);
        if (rc) break;
        for (;;) {
            uint8_t answer[kLocateAnswer];
            ccb.data = answer;
            ccb.size = sizeof answer;
            ccb.wait = c.locateWait;
            rc = VinesReceive(&ccb);
            if (rc == kTooSmall) {  // a datagram of another kind: taken and dropped
                void* other = std::malloc(ccb.length ? ccb.length : 1);
                if (!other) {
                    rc = kVinesNoMemory;
                    break;
                }
                ccb.data = other;
                ccb.size = ccb.length;
                rc = VinesReceive(&ccb);
                std::free(other);
                if (rc) break;
                continue;
            }
            if (rc) break;
            if ((ccb.length == 26 || ccb.length == 22) && VinesWordAt(answer) == 0x0005) {
                if (out) std::memcpy(out, ccb.remote, kVinesAddressSize);
                break;
            }
        }
    }
    VinesCloseSocket(socket);
    return rc;
}
