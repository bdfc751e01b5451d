// Starting and stopping the record manager under Windows: the engine or the
// requester, chosen by the Windows directory's kuv.ini, its options in WIN.INI.
#include <strings.h>

#include "platform/recmgr/status.h"
#include "windataset/internal.h"
#include "windataset/windataset.h"

namespace windataset {

int16_t InitBtrieveEngine(const char* options) {
    const Imports& im = Bound();
    return im.startEngine ? im.startEngine(options) : int16_t(recmgr::kNotLoaded);
}

int16_t InitBtrieveRequester(const char* options) {
    const Imports& im = Bound();
    return im.startRequester ? im.startRequester(options) : int16_t(recmgr::kNotLoaded);
}

int16_t StopBtrieveEngine() {
    const Imports& im = Bound();
    return im.stop ? im.stop() : int16_t(recmgr::kNotLoaded);
}

int16_t StartRecordManager(const char* options, const char* /*programPath*/) {
    if (!options) {
        char value[128];
        GetProfileString("btrieve", "options", "", value, sizeof value);
        if (!value[0]) WriteProfileString("btrieve", "options", "/m:48 /p:4096 /u:4");
    }
    char mode[32];
    GetPrivateProfileString("btrieve", "mode", "", mode, sizeof mode, "kuv.ini");
    const int16_t result = ::strcasecmp(mode, "server") == 0 ? InitBtrieveRequester(options) : InitBtrieveEngine(options);
    return result == 0 ? 1 : 0;
}

int16_t StopRecordManager() { return StopBtrieveEngine() == 0 ? 1 : 0; }

int16_t StartRecordManagerAlias(const char* options, const char* programPath) {
    return StartRecordManager(options, programPath);
}

int16_t StopRecordManagerAlias() { return StopRecordManager(); }

}  // namespace windataset
