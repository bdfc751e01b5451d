// KRTL's module: every exported ordinal with its function and name.
#include "netlib/krtl/krtl.h"

namespace {

template <class F>
FARPROC Proc(F f) {
    return reinterpret_cast<FARPROC>(f);
}

// The library's expansion works in buffers of 254 bytes: the caller's buffer
// holds the expanded text of up to 253 characters.
void ExpandEnvVars254(char* text) { ExpandEnvVars(text, 254); }

const win::ModuleDefinition kKrtl = {
    "KRTL",
    {
        {"ExpandEnvVars", 3, Proc(&ExpandEnvVars254)},
        {"TrimText", 7, Proc(&TrimText)},
        {"NetInit", 12, Proc(&NetInit)},
        {"NetEnd", 13, Proc(&NetEnd)},
        {"NetGetType", 14, Proc(&NetGetType)},
        {"NetGetUserId", 15, Proc(&NetGetUserId)},
        {"NetEnumObjects", 17, Proc(&NetEnumObjects)},
        {"NetGetServerName", 18, Proc(&NetGetServerName)},
        {"NetGetStationName", 19, Proc(&NetGetStationName)},
        {"NetGetUserGroups", 20, Proc(&NetGetUserGroups)},
        {"NetInUserList", 21, Proc(&NetInUserList)},
        {"NetInGroupList", 22, Proc(&NetInGroupList)},
        {"NetInStationList", 24, Proc(&NetInStationList)},
        {"NetInNetworkList", 25, Proc(&NetInNetworkList)},
        {"NetInHardwareList", 26, Proc(&NetInHardwareList)},
        {"NetSendMessage", 28, Proc(&NetSendMessage)},
        {"NetMapDrive", 29, Proc(&NetMapDrive)},
        {"NetGetDriveMapping", 30, Proc(&NetGetDriveMapping)},
        {"NetCheckAccess", 31, Proc(&NetCheckAccess)},
        {"NetUnmapDrive", 300, Proc(&NetUnmapDrive)},
        {"NetGetVolumeInfo", 302, Proc(&NetGetVolumeInfo)},
        {"NetGetFileOwner", 303, Proc(&NetGetFileOwner)},
        {"NetInContextList", 306, Proc(&NetInContextList)},
        {"CenterDialog", 41, Proc(&CenterDialog)},
        {"DefaultDialogHandler", 43, Proc(&DefaultDialogHandler)},
        {"ShowAboutBox", 44, Proc(&ShowAboutBox)},
        {"PrepareMainWindow", 45, Proc(&PrepareMainWindow)},
        {"FreeIconLibrary", 50, Proc(&FreeIconLibrary)},
        {"ReadIconLibrary", 51, Proc(&ReadIconLibrary)},
        {"IconFolderCount", 52, Proc(&IconFolderCount)},
        {"LoadLibraryIcon", 63, Proc(&LoadLibraryIcon)},
        {"CreatePointFont", 69, Proc(&CreatePointFont)},
        {"StartProgram", 70, Proc(&StartProgram)},
        {"ShowMessageBox", 88, Proc(&ShowMessageBox)},
        {"EvalItemExpression", 301, Proc(&EvalItemExpression)},
    },
    nullptr,
};

const bool kRegistered = win::RegisterLibraryModule(&kKrtl);

}  // namespace
