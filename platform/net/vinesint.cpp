// The VINES service interrupt: function 4 (the user's name, the login's
// credentials, the server's address) and function 0Fh (registration, sockets,
// send and receive, the locate wait word, the station's address).
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/net/vinessoft.h"
#include "platform/workstation/workstation.h"

namespace lan::vines {
namespace {

constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kRegistration = 0x5601;  // the handle every registration gets
constexpr uint16_t kSegment = 0xD000;

// The profile loads the software at this interrupt.
bool LoadedAt(uint8_t intno) {
    uint16_t segment = 0, offset = 0;
    uint8_t before[4];
    return ws::DefaultVector(intno, segment, offset, before) && std::memcmp(before, "BANV", 4) == 0;
}

void PutLittle(uint8_t* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
}

uint16_t Request(const Station& st, void* block) {
    if (!block) return kInvalidFunction;
    uint16_t request;
    std::memcpy(&request, block, sizeof request);
    if (request == kRequestMyName) {
        if (st.user.empty()) return kNotLoggedIn;
        char* name = static_cast<char*>(block) + 2;
        size_t n = st.user.size() < kMyNameBlock - 3 ? st.user.size() : kMyNameBlock - 3;
        std::memcpy(name, st.user.data(), n);
        name[n] = '\0';
        return 0;
    }
    if (request != kRequestData) return kInvalidFunction;
    auto* d = static_cast<DataRequest*>(block);
    auto* out = static_cast<uint8_t*>(d->out);
    if (!out) return kInvalidFunction;
    if (d->what == kDataCredentials) {
        if (d->length < kCredentialsSize) return kBufferTooSmall;
        std::memset(out, 0, kCredentialsSize);
        if (st.user.empty()) return 0;
        uint8_t address[kAddressSize];
        MakeAddress(address, st.network, st.subnet, 0);
        std::memcpy(out, address + 2, 6);
        PutLittle(out + 6, st.login);
        PutLittle(out + 10, st.key);
        return 0;
    }
    if (d->what == kDataServerAddress) {
        if (d->length < kAddressSize) return kBufferTooSmall;
        if (!st.network) return kNotLoggedIn;
        MakeAddress(out, st.network, 1, 0);
        return 0;
    }
    return kInvalidFunction;
}

uint16_t Service(const Station& st, ServiceBlock& b) {
    switch (b.function) {
    case kServiceOpenSocket: {
        auto* p = static_cast<OpenSocketParameters*>(b.parameters);
        if (!p) return kInvalidFunction;
        return OpenSocket(st, p->handle, p->address);
    }
    case kServiceSend:
    case kServiceReceive: {
        auto* ccb = static_cast<Ccb*>(b.parameters);
        if (!ccb) return kInvalidFunction;
        return b.function == kServiceSend ? Send(st, *ccb) : Receive(st, *ccb);
    }
    case kServiceCloseSocket: {
        auto* handle = static_cast<uint16_t*>(b.parameters);
        return handle ? CloseSocket(*handle) : kInvalidFunction;
    }
    case kServiceLocateWait: {
        auto* word = static_cast<uint16_t*>(b.parameters);
        if (!word) return kInvalidFunction;
        *word = st.slow ? 1 : 0;
        return 0;
    }
    case kServiceStationAddress: {
        auto* a = static_cast<StationAddress*>(b.parameters);
        if (!a) return kInvalidFunction;
        if (!st.lan || !st.network) return kNotLoggedIn;  // on no server: no address
        uint8_t address[kAddressSize];
        MakeAddress(address, st.network, st.subnet, 0);
        std::memset(a->bytes, 0, sizeof a->bytes);
        std::memcpy(a->bytes, address + 2, 6);
        a->count = 6;
        return 0;
    }
    default:
        return kInvalidFunction;
    }
}

void Serve(uint8_t intno, dos::Regs& r) {
    if (!LoadedAt(intno)) return;  // no software behind this vector
    const Station& st = CurrentStation();
    if (r.ax == kFunctionRequest) {
        r.ax = Request(st, r.ptr);
        return;
    }
    if (r.ax != kFunctionService) {
        r.ax = kInvalidFunction;
        return;
    }
    auto* b = static_cast<ServiceBlock*>(r.ptr);
    if (!b || b->signature != kSignature) {
        r.ax = kInvalidFunction;
        return;
    }
    if (b->function == kServiceRegister) {
        if (b->value != 0 || b->parameters != RegisterParameters()) {
            r.ax = kInvalidFunction;
            return;
        }
        b->handle = kRegistration;
        b->result = 0;
        r.ax = 0;
        return;
    }
    b->result = b->handle == kRegistration ? Service(st, *b) : kNoHandle;
    r.ax = b->result;
}

}  // namespace

void InstallInterrupt() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int v = 0x60; v <= 0x66; ++v) {
        uint8_t intno = uint8_t(v);
        dos::Vector vector;
        vector.segment = kSegment;
        vector.offset = uint16_t(0x0100 + 0x10 * (v - 0x60));
        std::memcpy(vector.before, "BANV", 4);
        vector.handler = [intno](dos::Regs& r) { Serve(intno, r); };
        dos::SetResidentVector(intno, std::move(vector), [intno] { return LoadedAt(intno); });
    }
}

}  // namespace lan::vines
