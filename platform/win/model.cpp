// The model as a whole: back to a fresh state for tests, and its counts.
#include "platform/win/internal.h"

namespace win {

void ResetModel() {
    using namespace detail;
    ForgetWindows();
    ForgetProgramClasses();
    ForgetSystemMenus();
    for (HANDLE h : HandlesOf(Kind::Menu)) RemoveObject(h);
    for (HANDLE h : HandlesOf(Kind::Global)) RemoveObject(h);
    DestroyGdiObjects();
    ForgetLoadedResources();
    ForgetTasksAndFiles();
    State() = TaskState{};
}

size_t LiveWindows() {
    size_t n = 0;
    for (HWND h : detail::HandlesOf(detail::Kind::Window))
        if (h != GetDesktopWindow()) ++n;
    return n;
}

}  // namespace win
