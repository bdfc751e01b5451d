// The model as a whole: back to a fresh state for tests, and its counts.
#include "platform/win/internal.h"
#include "platform/win/xpaint.h"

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

bool PaintWindowImage(HWND top, const std::string& path) {
#ifdef KUV_WIN_X
    return xpaint::PaintToPng(top, path);
#else
    (void)top;
    (void)path;
    return false;
#endif
}

size_t LiveWindows() {
    size_t n = 0;
    for (HWND h : detail::HandlesOf(detail::Kind::Window))
        if (h != GetDesktopWindow()) ++n;
    return n;
}

}  // namespace win
