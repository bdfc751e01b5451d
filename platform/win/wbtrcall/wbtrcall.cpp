// WBTRCALL: the Windows record-manager library over the record-manager server,
// with its starts and stops counted per process.
#include "platform/win/wbtrcall/wbtrcall.h"

#include <string>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/recmgr/client.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"
#include "platform/win/win.h"

namespace wbtrcall {
namespace {

int g_starts = 0;
bool g_loaded = false;  // a start of this process's count started the server

std::string OwnDirectory() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, size_t(n));
    return p.substr(0, p.find_last_of('/'));
}

// Runs the server program beside the program, else along PATH, and waits for it.
bool Spawn(const char* program, const std::string& options) {
    dos::SpawnOptions opts;
    opts.nullStdout = true;
    const std::string beside = OwnDirectory() + "/" + program;
    if (dos::Spawn(beside, options, opts) >= 0) return true;
    opts.searchPath = true;
    return dos::Spawn(program, options, opts) >= 0;
}

int16_t Start(const char* program, const std::string& options) {
    if (!recmgr::Answers()) {
        // The started program's exit code proves nothing: the start counts when the server answers.
        if (!Spawn(program, options) || !recmgr::Answers()) return recmgr::kNotLoaded;
        g_loaded = true;
    }
    ++g_starts;
    return 0;
}

int16_t RecordCall(int16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength, void* keyBuffer,
             uint8_t keyLength, int8_t keyNumber) {
    return recmgr::Call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyNumber, keyLength);
}

int16_t StartEngine(const char* options) {
    std::string text;
    if (options) {
        text = options;
    } else {
        char value[128];
        GetProfileString("btrieve", "options", "", value, sizeof value);
        text = value[0] ? value : "/m:48 /p:4096 /u:4";
    }
    return Start("btrieve", text);
}

int16_t StartRequester(const char* options) { return Start("brequest", options ? options : "/d:4096 /s:20 /r:20 /l"); }

int16_t Stop() {
    if (g_starts == 0) return 0;
    if (--g_starts > 0) return 0;
    // As the DOS loader: only a server this process started is asked to stop (it
    // goes once no other session is left); one that answered already is only left.
    if (g_loaded) {
        uint16_t length = 0;
        RecordCall(recmgr::kOpStop, nullptr, nullptr, &length, nullptr, 0, 0);
    }
    g_loaded = false;
    recmgr::Disconnect();
    return 0;
}

const win::ModuleDefinition kModule = {
    "WBTRCALL",
    {
        {"RecordManagerCall", kCallOrdinal, reinterpret_cast<FARPROC>(static_cast<CallFunction>(RecordCall))},
        {"StartEngine", kStartEngineOrdinal, reinterpret_cast<FARPROC>(static_cast<StartFunction>(StartEngine))},
        {"StopRecordManager", kStopOrdinal, reinterpret_cast<FARPROC>(static_cast<StopFunction>(Stop))},
        {"StartRequester", kStartRequesterOrdinal, reinterpret_cast<FARPROC>(static_cast<StartFunction>(StartRequester))},
    },
    nullptr,
};

const bool kRegistered = win::RegisterLibraryModule(&kModule);

}  // namespace
}  // namespace wbtrcall
