#pragma once
// The control panel's own string ids beyond those of its layouts and dialogs.
#include "platform/win/win.h"

namespace cpanel {

constexpr UINT kPathTooLong = 3800;         // "%s" the path
constexpr UINT kPathTooLongCaption = 3810;
constexpr UINT kSaveFailed = 3820;          // "%s" the path
constexpr UINT kSaveFailedCaption = 3830;
constexpr UINT kTooManyApplets = 3840;      // "%s" the library

const win::ResourceTable& Resources();

}  // namespace cpanel
