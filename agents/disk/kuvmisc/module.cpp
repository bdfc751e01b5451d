// KUVMISC's module: every exported ordinal with its function.
#include "agents/disk/kuvmisc/kuvmisc.h"

namespace {

template <class F>
FARPROC Proc(F f) {
    return reinterpret_cast<FARPROC>(f);
}

const win::ModuleDefinition kKuvmisc = {
    "KUVMISC",
    {
        {"CheckDatasetPath", 1, Proc(&CheckDatasetPath)},
        {"GetProgramSetting", 14, Proc(&GetProgramSetting)},
        {"BrowseDataset", 18, Proc(&BrowseDataset)},
        {"ResourceMessageBox", 19, Proc(&ResourceMessageBox)},
        {"PaintIconBackground", 32, Proc(&PaintIconBackground)},
        {"InstallHelpHook", 45, Proc(&InstallHelpHook)},
        {"SetHelpHookFile", 54, Proc(&SetHelpHookFile)},
        {"RemoveHelpHook", 46, Proc(&RemoveHelpHook)},
        {"RunJobCommand", 61, Proc(&RunJobCommand)},
        {"FormatVolumeName", 73, Proc(&FormatVolumeName)},
        {"GetVolumeServer", 74, Proc(&GetVolumeServer)},
    },
    nullptr,
};

const bool kRegistered = win::RegisterLibraryModule(&kKuvmisc);

}  // namespace
