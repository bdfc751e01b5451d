#pragma once
// WBTRCALL's operations, bound by ordinal at their first use.
#include "platform/win/wbtrcall/wbtrcall.h"

namespace windataset {

struct Imports {
    wbtrcall::CallFunction call = nullptr;
    wbtrcall::StartFunction startEngine = nullptr;
    wbtrcall::StopFunction stop = nullptr;
    wbtrcall::StartFunction startRequester = nullptr;
};
const Imports& Bound();

}  // namespace windataset
