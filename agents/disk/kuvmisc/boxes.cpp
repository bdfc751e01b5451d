// KUVMISC's message boxes from string resources and the minimised dialog's background.
#include <cstring>
#include <string>

#include "agents/disk/kuvmisc/kuvmisc.h"

namespace {

constexpr size_t kTextSize = 256;  // 255 characters

// The module's name: its file's name without directory and extension, upper case.
std::string ModuleCaption(HINSTANCE instance) {
    char path[512];
    if (!GetModuleFileName(instance, path, sizeof path)) return "Message";
    std::string name = path;
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    size_t dot = name.find('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return name.empty() ? "Message" : name;
}

}  // namespace

int ResourceMessageBox(HINSTANCE instance, UINT id, const char* text) {
    char format[kTextSize];
    LoadString(instance, id, format, int(sizeof format));
    std::string message = format;
    const size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, text ? std::string(text, strnlen(text, kTextSize)) : "");
    if (message.size() >= kTextSize) message.resize(kTextSize - 1);
    return MessageBox(GetActiveWindow(), message.c_str(), ModuleCaption(instance).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void PaintIconBackground(const DRAWITEMSTRUCT* item, const RECT* rect) {
    if (!item || !rect || !item->hDC) return;
    HBRUSH desktop = CreateSolidBrush(GetSysColor(COLOR_BACKGROUND));
    FillRect(item->hDC, rect, desktop);
    DeleteObject(desktop);
    if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, rect);
}
