// The Windows build of the dataset library: the record-manager call through
// WBTRCALL, and kuv.ini read with the platform's profile calls.
#include <cstring>
#include <string>

#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/recmgr/status.h"
#include "platform/win/wbtrcall/wbtrcall.h"
#include "windataset/internal.h"
#include "windataset/windataset.h"

namespace windataset {
namespace {

int16_t ProfileReader(const char* section, const char* key, const char* def, char* out, int16_t size,
                      const char* fileName) {
    return int16_t(GetPrivateProfileString(section, key, def, out, size, fileName));
}

// The kuv.ini the parser found. A bare name would mean the Windows directory's,
// so the current directory's file is named as ".\kuv.ini".
void KuvIniLocator(char* out, size_t size) {
    LocateKuvIni(out, size);
    if (!out || size == 0) return;
    const std::string found = out;
    if (found.find_first_of(":\\/") == std::string::npos && dos::FileExists(found)) {
        const std::string named = ".\\" + found;
        if (named.size() < size) std::memcpy(out, named.c_str(), named.size() + 1);
    }
}

void WindowsMode(char* out, int16_t size) { GetPrivateProfileString("btrieve", "mode", "", out, size, "kuv.ini"); }

}  // namespace

const Imports& Bound() {
    static const Imports imports = [] {
        Imports im;
        HINSTANCE library = LoadLibrary("WBTRCALL");
        if (library <= 32) return im;
        im.call = reinterpret_cast<wbtrcall::CallFunction>(GetProcAddress(library, MAKEINTRESOURCE(wbtrcall::kCallOrdinal)));
        im.startEngine =
            reinterpret_cast<wbtrcall::StartFunction>(GetProcAddress(library, MAKEINTRESOURCE(wbtrcall::kStartEngineOrdinal)));
        im.stop = reinterpret_cast<wbtrcall::StopFunction>(GetProcAddress(library, MAKEINTRESOURCE(wbtrcall::kStopOrdinal)));
        im.startRequester = reinterpret_cast<wbtrcall::StartFunction>(
            GetProcAddress(library, MAKEINTRESOURCE(wbtrcall::kStartRequesterOrdinal)));
        return im;
    }();
    return imports;
}

bool UseWindowsBuild() {
    const Imports& im = Bound();
    if (!im.call || !im.startEngine || !im.stop || !im.startRequester) return false;
    SetDatasetCall(BTRV);
    SetDatasetModeSource(WindowsMode);
    SetOptionIniReader(ProfileReader, KuvIniLocator);
    return true;
}

int16_t BTRV(int16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength, void* keyBuffer,
             int8_t keyNumber) {
    const Imports& im = Bound();
    if (!im.call) return recmgr::kNotLoaded;
    return im.call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, 255, keyNumber);
}

}  // namespace windataset
