// The null NetWare client of builds without it: every call writes zeros
// where the real one writes its answer (a broadcast's status bytes say
// "not sent") and answers 88FFh, the client has not started, so that the
// NetWare fill never binds over it and nothing takes unfilled buffers for
// answers.
#include <cstring>

#include "platform/net/netware.h"

namespace {

constexpr uint16_t kAbsent = kNwShellNotLoaded;

template <class T>
void Zero(T* out) {
    if (out) std::memset(out, 0, sizeof *out);
}
void Zero(void* out, size_t n) {
    if (out) std::memset(out, 0, n);
}

}  // namespace

uint16_t NwClientStartup() { return kAbsent; }

uint16_t NWGetDefaultConnectionID(uint16_t* conn) {
    Zero(conn);
    return kAbsent;
}

uint16_t NWGetConnectionHandle(const char*, uint16_t, uint16_t* conn, uint16_t* scope) {
    Zero(conn);
    Zero(scope);
    return kAbsent;
}

uint16_t NwConnectionNumber(uint16_t, uint16_t* number) {
    Zero(number);
    return kAbsent;
}

uint16_t NwConnectionInfo(uint16_t, uint16_t, char* name, uint16_t* type, uint32_t* id, uint8_t loginTime[7]) {
    Zero(name, kNwNameSize);
    Zero(type);
    Zero(id);
    Zero(loginTime, 7);
    return kAbsent;
}

uint16_t NwConnectionAddress(uint16_t, uint16_t, uint8_t address[12]) {
    Zero(address, 12);
    return kAbsent;
}

uint16_t NwServerNameOfConnection(uint16_t, char* name) {
    Zero(name, kNwNameSize);
    return kAbsent;
}

uint16_t NWGetFileServerInformation(uint16_t, char* serverName, uint8_t* major, uint8_t* minor, uint8_t* revision,
                                    uint16_t* maxConnections, uint16_t* peakConnections, uint16_t* connectionsInUse,
                                    uint16_t* volumes, uint8_t* sftLevel, uint8_t* ttsLevel) {
    Zero(serverName, kNwNameSize);
    Zero(major);
    Zero(minor);
    Zero(revision);
    Zero(maxConnections);
    Zero(peakConnections);
    Zero(connectionsInUse);
    Zero(volumes);
    Zero(sftLevel);
    Zero(ttsLevel);
    return kAbsent;
}

uint16_t NwShellVersion(uint8_t* major, uint8_t* minor, uint8_t* revision) {
    Zero(major);
    Zero(minor);
    Zero(revision);
    return kAbsent;
}

uint16_t NWAttachToFileServer(const char*, uint16_t, uint16_t* conn) {
    Zero(conn);
    return kAbsent;
}

uint16_t NwLoginServer(uint16_t, const char*, uint16_t, const char*) { return kAbsent; }
uint16_t NwLogoutServer(uint16_t) { return kAbsent; }
uint16_t NwDetachServer(uint16_t) { return kAbsent; }

uint16_t NwBinderyScanObjects(uint16_t, const char*, uint16_t, uint32_t*, char* name, uint16_t* objectType,
                              uint8_t* hasProperties, uint8_t* flags, uint8_t* security) {
    Zero(name, kNwNameSize);
    Zero(objectType);
    Zero(hasProperties);
    Zero(flags);
    Zero(security);
    return kAbsent;
}

uint16_t NwBinderyReadProperty(uint16_t, const char*, uint16_t, const char*, uint8_t, uint8_t data[128], uint8_t* more,
                               uint8_t* propertyFlags) {
    Zero(data, 128);
    Zero(more);
    Zero(propertyFlags);
    return kAbsent;
}

uint16_t NwBinderyObjectName(uint16_t, uint32_t, char* name, uint16_t* type) {
    Zero(name, kNwNameSize);
    Zero(type);
    return kAbsent;
}

uint16_t NwBinderyObjectId(uint16_t, const char*, uint16_t, uint32_t* id) {
    Zero(id);
    return kAbsent;
}

uint16_t NwObjectConnections(uint16_t, const char*, uint16_t, uint16_t* count, uint16_t* list, uint16_t listSize) {
    Zero(count);
    Zero(list, sizeof(uint16_t) * listSize);
    return kAbsent;
}

uint16_t NwCheckBinderyPassword(uint16_t, const char*, uint16_t, const char*) { return kAbsent; }

uint16_t NwVolumeNameOf(uint16_t, uint16_t, char* name) {
    Zero(name, kNwVolumeNameSize);
    return kAbsent;
}

uint16_t NwSplitNetWarePath(const char*, uint16_t* conn, uint8_t* dirHandle, char* path) {
    Zero(conn);
    Zero(dirHandle);
    Zero(path, kNwPathSize);
    return kAbsent;
}

uint16_t NwRightsOfPath(uint16_t, uint8_t, const char*, uint16_t* rights) {
    Zero(rights);
    return kAbsent;
}

uint16_t NwTempDirHandle(uint16_t, uint8_t, const char*, uint8_t* newHandle, uint8_t* rights) {
    Zero(newHandle);
    Zero(rights);
    return kAbsent;
}

uint16_t NwReleaseDirHandle(uint16_t, uint8_t) { return kAbsent; }

uint16_t NwVolumeNumberOf(uint16_t, const char*, uint16_t* number) {
    Zero(number);
    return kAbsent;
}

uint16_t NwDirSpaceLimits(uint16_t, uint8_t, uint16_t, NwVolumeSpace* reply) {
    Zero(reply);
    return kAbsent;
}

uint16_t NwVolumeInfoOfHandle(uint16_t, uint8_t, char* volumeName, uint16_t* totalBlocks, uint16_t* sectorsPerBlock,
                              uint16_t* availableBlocks, uint16_t* totalDirEntries, uint16_t* availableDirEntries,
                              uint16_t* removable) {
    Zero(volumeName, kNwVolumeNameSize);
    Zero(totalBlocks);
    Zero(sectorsPerBlock);
    Zero(availableBlocks);
    Zero(totalDirEntries);
    Zero(availableDirEntries);
    Zero(removable);
    return kAbsent;
}

uint16_t NwVolumeUsage(uint16_t, uint16_t, NwVolumeUsageReply* reply) {
    Zero(reply);
    return kAbsent;
}

uint16_t NwScanFileEntries(uint16_t, uint8_t, const char*, uint8_t, uint8_t[16], NwFileEntry* entry, uint8_t) {
    Zero(entry);
    return kAbsent;
}

uint16_t NwScanDirEntries(uint16_t, uint8_t, const char*, uint8_t[16], NwDirEntry* entry, uint32_t* ownerId) {
    Zero(entry);
    Zero(ownerId);
    return kAbsent;
}

uint16_t NwDriveState(uint16_t, uint16_t, uint16_t* status, uint16_t* conn, char* rootPath, char* relativePath,
                      char* fullPath) {
    Zero(status);
    Zero(conn);
    Zero(rootPath, kNwRootPathSize);
    Zero(relativePath, kNwRootPathSize);
    Zero(fullPath, kNwPathSize);
    return kAbsent;
}

uint16_t NwSplitServerPath(const char*, char* server, uint16_t* conn, char* volume, char* path) {
    Zero(server, kNwNameSize);
    Zero(conn);
    Zero(volume, kNwVolumeNameSize);
    Zero(path, kNwPathSize);
    return kAbsent;
}

uint16_t NwMapDriveBase(uint16_t, uint16_t, uint8_t, const char*, uint16_t) { return kAbsent; }

uint16_t NWGetBroadcastMessage(uint16_t, char* text) {
    Zero(text, 256);
    return kAbsent;
}

uint16_t NwTakeBroadcastMessages(uint16_t, void (*)(const char*, void*), void*) { return kAbsent; }

uint16_t NwBroadcastToConnections(uint16_t, const char*, uint16_t count, const uint16_t*, uint8_t* status) {
    if (status) std::memset(status, kNwNotSent, count);
    return kAbsent;
}
