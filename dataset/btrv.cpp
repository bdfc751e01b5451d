// The record-manager call over its DOS interrupt interface, and the loader.
#include "dataset/btrv.h"

#include <algorithm>
#include <ctime>
#include <cstring>
#include <strings.h>

#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/recmgr/client.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"

namespace {

constexpr uint8_t kRecordManagerInt = 0x7B;
constexpr uint8_t kMultiplexInt = 0x2F;
constexpr uint8_t kYieldInt = 0x7F;
constexpr uint16_t kLoadedOffset = 0x33;
constexpr size_t kFcbOffset = 38;
constexpr uint8_t kKeyLength = recmgr::kMaxKeyLength;
// A multi-user interface that keeps refusing a request is given up after this
// long (whole seconds of the clock) or this many attempts, whichever comes first.
constexpr long kMultiUserWaitSeconds = 5;
constexpr long kMultiUserAttempts = 100000;

struct Interface {
    bool detected = false;
    bool multiUser = false;
    uint16_t processId = 0;  // from the first completed multi-user call
};
Interface g_interface;

struct Loader {
    bool started = false;
    char programPath[128] = {};
    LoaderModeSource modeSource = &ReadLoaderMode;
    LoaderSpawn spawn = nullptr;
};
Loader g_loader;

void Detect() {
    recmgr::InstallInterrupt();
    dos::Regs r;
    r.ax = 0x3000;
    dos::Int86(0x21, r);
    if (r.al() >= 3) {
        dos::Regs m;
        m.ax = 0xAB00;
        dos::Int86(kMultiplexInt, m);
        g_interface.multiUser = m.al() == 'M';
    }
    g_interface.detected = true;
}

// Hands the parameter block to the multi-user interface; false when it never takes it.
bool CallMultiUser(recmgr::ParamBlock& pb) {
    const std::time_t start = dos::Now();
    for (long attempt = 1;; ++attempt) {
        dos::Regs m;
        m.ptr = &pb;
        if (g_interface.processId != 0) {
            m.ax = 0xAB02;
            m.bx = g_interface.processId;
        } else {
            m.ax = 0xAB01;
        }
        dos::Int86(kMultiplexInt, m);
        if (m.al() == 0) {
            if (g_interface.processId == 0) g_interface.processId = m.bx;
            return true;
        }
        if (attempt >= kMultiUserAttempts || dos::Now() - start >= kMultiUserWaitSeconds) return false;
        dos::Regs y;
        y.ax = 0x0200;  // let a task switcher run
        dos::Int86(kYieldInt, y);
    }
}

int16_t VersionStatus() {
    uint8_t version[5] = {};
    uint16_t length = sizeof version;
    return BTRV(recmgr::kOpVersion, nullptr, version, &length, nullptr, 0);
}

}  // namespace

int16_t BTRV(int16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength, void* keyBuffer,
             int8_t keyNumber) {
    if (!g_interface.detected) Detect();
    if (!g_interface.multiUser) {
        dos::Regs v;
        v.ax = 0x3500 | kRecordManagerInt;
        dos::Int86(0x21, v);
        if (v.bx != kLoadedOffset) return recmgr::kNotLoaded;
    }
    int16_t status = 0;
    recmgr::ParamBlock pb{};
    pb.data = dataBuffer;
    pb.dataLength = dataLength ? *dataLength : 0;
    pb.positionFcb = positionBlock ? static_cast<uint8_t*>(positionBlock) + kFcbOffset : nullptr;
    pb.position = positionBlock;
    pb.operation = operation;
    pb.key = keyBuffer;
    pb.keyLength = kKeyLength;
    pb.keyNumber = keyNumber;
    pb.status = &status;
    pb.interfaceId = recmgr::kInterfaceId;
    if (g_interface.multiUser) {
        if (!CallMultiUser(pb)) return recmgr::kNotLoaded;
    } else {
        dos::Regs r;
        r.ptr = &pb;
        dos::Int86(kRecordManagerInt, r);
    }
    if (dataLength) *dataLength = pb.dataLength;
    return status;
}

int16_t BTRVPresent() { return VersionStatus() == 0 ? 1 : 0; }

int SpawnQuiet(const char* program, const char* arguments) {
    if (!program) return -1;
    dos::SpawnOptions opts;
    opts.searchPath = true;
    opts.nullStdout = true;
    return dos::Spawn(program, arguments ? arguments : "", opts);
}

void ReadLoaderMode(char* out, size_t size) {
    if (!out || size == 0) return;
    char ini[260];
    LocateKuvIni(ini, sizeof ini);
    ReadIniString("btrieve", "mode", "", out, int16_t(std::min<size_t>(size, 32767)), ini);
    out[size - 1] = '\0';
}

void SetLoaderModeSource(LoaderModeSource source) { g_loader.modeSource = source; }

void SetLoaderSpawn(LoaderSpawn spawn) { g_loader.spawn = spawn; }

void ResetRecordManagerInterface() {
    g_interface = Interface{};
    g_loader.started = false;
    g_loader.programPath[0] = '\0';
}

int16_t LoadRecordManager(const char* options, const char* programPath) {
    (void)options;
    char mode[32] = "";
    if (g_loader.modeSource) g_loader.modeSource(mode, sizeof mode);
    mode[sizeof mode - 1] = '\0';
    const bool server = strcasecmp(mode, "server") == 0;
    g_loader.started = false;
    // Whatever the mode, a record manager that answers already is left as it is:
    // this process did not start it and will not stop it.
    if (VersionStatus() == 0) return 0;

    const char* program = server ? "brequest.exe" : "btrieve.exe";
    const char* arguments = server ? "/d:4096 /s:20 /r:20 /l" : "/m:48 /p:4096 /u:4 /e";
    const char* path = programPath ? programPath : "";
    const size_t pathLength = std::strlen(path);
    if (pathLength >= sizeof g_loader.programPath) return 1;
    // The program beside the given one: everything after the last separator replaced.
    const char* sep = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') sep = p;
    const size_t dirLength = sep ? size_t(sep - path) + 1 : 0;
    if (dirLength + std::strlen(program) >= sizeof g_loader.programPath) return 1;

    g_loader.started = true;  // stays set when the start fails
    std::memcpy(g_loader.programPath, path, dirLength);
    std::strcpy(g_loader.programPath + dirLength, program);

    LoaderSpawn spawn = g_loader.spawn ? g_loader.spawn : &SpawnQuiet;
    int result = spawn(g_loader.programPath, arguments);
    if (result < 0) result = spawn(program, arguments);
    if (result < 0) return 1;
    // The started program's exit code proves nothing: the start counts when the record manager answers.
    return VersionStatus() == 0 ? 0 : 1;
}

int16_t UnloadRecordManager() {
    if (g_loader.started) {
        uint16_t length = 0;
        BTRV(recmgr::kOpStop, nullptr, nullptr, &length, nullptr, 0);
    }
    return 0;
}

int16_t StartRecordManager(const char* options, const char* programPath) {
    return LoadRecordManager(options, programPath) == 0 ? 1 : 0;
}

int16_t StopRecordManager() {
    UnloadRecordManager();
    return 1;
}
