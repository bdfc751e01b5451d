// The null LAN Manager client of builds without it: every call writes zeros
// where the real one writes its answer (buffers, counts, sizes) and answers
// 2102, the workstation is not started, so that detection takes no LAN
// Manager workstation for present and a password check fails.
//
// The calls' names and arguments are the LAN Manager client's (platform/net/lanman.h).
#include <cstring>

#include "platform/net/lanman.h"

namespace {

constexpr int16_t kAbsent = kLanManNotStarted;

void Zero(void* out, size_t n) {
    if (out) std::memset(out, 0, n);
}

void Zero(uint16_t* out) {
    if (out) *out = 0;
}

int16_t Enumeration(void* buffer, uint16_t size, uint16_t* read, uint16_t* total) {
    Zero(buffer, size);
    Zero(read);
    Zero(total);
    return kAbsent;
}

int16_t Information(void* buffer, uint16_t size, uint16_t* needed) {
    Zero(buffer, size);
    Zero(needed);
    return kAbsent;
}

}  // namespace

void LanManCountryInit() {}

int16_t LanManGetWkstaInfo(const char*, int16_t, void* buffer, uint16_t size, uint16_t* needed) {
    return Information(buffer, size, needed);
}

int16_t LanManGetUserGroups(const char*, const char*, int16_t, void* buffer, uint16_t size, uint16_t* read,
                            uint16_t* total) {
    return Enumeration(buffer, size, read, total);
}

int16_t LanManEnumServers(const char*, int16_t, void* buffer, uint16_t size, uint16_t* read, uint16_t* total,
                          uint32_t, const char*) {
    return Enumeration(buffer, size, read, total);
}

int16_t LanManEnumGroups(const char*, int16_t, void* buffer, uint16_t size, uint16_t* read, uint16_t* total) {
    return Enumeration(buffer, size, read, total);
}

int16_t LanManGetGroupUsers(const char*, const char*, int16_t, void* buffer, uint16_t size, uint16_t* read,
                            uint16_t* total) {
    return Enumeration(buffer, size, read, total);
}

int16_t LanManEnumUsers(const char*, int16_t, void* buffer, uint16_t size, uint16_t* read, uint16_t* total) {
    return Enumeration(buffer, size, read, total);
}

int16_t LanManEnumLogons(const char*, int16_t, void* buffer, uint16_t size, uint16_t* read, uint16_t* total) {
    return Enumeration(buffer, size, read, total);
}

int16_t LanManEnumShares(const char*, int16_t, void* buffer, uint16_t size, uint16_t* read, uint16_t* total) {
    return Enumeration(buffer, size, read, total);
}

int16_t LanManAddUse(const char*, int16_t, const void*, uint16_t) { return kAbsent; }

int16_t LanManSendMessage(const char*, const char*, const void*, uint16_t) { return kAbsent; }
int16_t LanManTakeMessages(void (*)(const char*, const char*, void*), void*) { return kAbsent; }

int16_t LanManGetServerInfo(const char*, int16_t, void* buffer, uint16_t size, uint16_t* needed) {
    return Information(buffer, size, needed);
}

int16_t LanManGetGroupInfo(const char*, const char*, int16_t, void* buffer, uint16_t size, uint16_t* needed) {
    return Information(buffer, size, needed);
}

int16_t LanManGetUserInfo(const char*, const char*, int16_t, void* buffer, uint16_t size, uint16_t* needed) {
    return Information(buffer, size, needed);
}

int16_t LanManCheckPassword(const char*, int16_t, void*, uint16_t, uint16_t, uint16_t* logonCode) {
    Zero(logonCode);
    return kAbsent;
}
