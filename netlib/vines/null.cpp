// The null VINES client of builds without it: every call writes zeros where
// the real one writes its answer and answers 1801, the code of VINES software
// that gives no login credentials, so that a back-end bound over it fails
// instead of taking buffers never filled for answers.
#include <cstring>

#include "netlib/vines/client.h"

namespace {

void Zero(void* out, size_t n) {
    if (out) std::memset(out, 0, n);
}

// The length a caller gives, and that it gets back as nothing written.
void ZeroCounted(void* out, uint16_t* length) {
    if (length) {
        Zero(out, *length);
        *length = 0;
    }
}

}  // namespace

uint16_t VinesOpenSession(uint8_t*, uint16_t, uint16_t, VinesSession* session) {
    Zero(session, sizeof *session);
    return kVinesNoSoftware;
}

uint16_t VinesCloseSession(VinesSession* session) {
    if (session) session->open = 0;
    return kVinesNoSoftware;
}

uint16_t VinesGetMyName(char* out, size_t size) {
    Zero(out, size);
    return kVinesNoSoftware;
}

uint16_t VinesGetServerAddress(uint8_t* out) {
    Zero(out, kVinesAddressSize);
    return kVinesNoSoftware;
}

uint16_t VinesGetStationAddress(uint8_t* out, uint16_t* length) {
    ZeroCounted(out, length);
    return kVinesNoSoftware;
}

uint16_t VinesServerNameFromAddress(const uint8_t*, char* out, uint16_t* length) {
    ZeroCounted(out, length);
    return kVinesNoSoftware;
}

uint16_t VinesResolveName(char* name) {
    Zero(name, kVinesNameSize);
    return kVinesNoSoftware;
}

uint16_t VinesResolveItemName(VinesSession*, const char*, char* out, uint16_t* length) {
    ZeroCounted(out, length);
    return kVinesNoSoftware;
}

uint16_t VinesResolveGroupName(VinesSession*, const char*, char* out, uint16_t* length) {
    ZeroCounted(out, length);
    return kVinesNoSoftware;
}

uint16_t VinesEnumItems(VinesSession*, const char*, uint16_t, uint16_t, const uint16_t*, uint16_t* resume,
                        VinesValue* value) {
    if (resume) *resume = 0;
    Zero(value, sizeof *value);
    return kVinesNoSoftware;
}

uint16_t VinesReadAttribute(VinesSession*, uint16_t, const char*, uint16_t, VinesValue* value, char* nameOut,
                            uint16_t* nameLength, uint8_t* data, uint16_t* dataLength) {
    Zero(value, sizeof *value);
    ZeroCounted(nameOut, nameLength);
    ZeroCounted(data, dataLength);
    return kVinesNoSoftware;
}

uint16_t VinesVerifyPassword(VinesSession*, const char*, const char*) { return kVinesNoSoftware; }

uint16_t VinesSendMessage(const char*, const char*) { return kVinesNoSoftware; }

uint16_t VinesListLogins(VinesSession*, uint8_t*, const char*, VinesLoginList* list) {
    Zero(list, sizeof *list);
    return kVinesNoSoftware;
}
