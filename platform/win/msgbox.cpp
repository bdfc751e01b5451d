// Message boxes, beeps and help, which the desktop answers.
#include "platform/win/internal.h"

int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    win::MessageBoxRequest box;
    box.owner = IsWindow(owner) ? owner : 0;
    box.text = text ? text : "";
    box.caption = caption ? caption : "Error";
    box.style = style;
    return win::CurrentDesktop().MessageBox(box);
}

BOOL MessageBeep(UINT type) {
    win::CurrentDesktop().Beep(type);
    return TRUE;
}

BOOL WinHelp(HWND hwnd, const char* helpFile, UINT command, DWORD data) {
    return win::CurrentDesktop().Help(hwnd, helpFile, command, data);
}
