// The session's public calls (first cut: a program runs alone).
#include "platform/win/internal.h"

namespace win {

bool JoinSession() { return false; }
void LeaveSession() {}
bool InSession() { return false; }
void SetMessageBuffer(UINT, size_t) {}
size_t MessageBuffer(UINT) { return 0; }
LRESULT SendMessageBuffer(HWND hwnd, UINT message, WPARAM wParam, void* buffer, size_t) {
    return SendMessage(hwnd, message, wParam, reinterpret_cast<LPARAM>(buffer));
}
void SetSendTimeout(unsigned) {}
bool IsSessionWindow(HWND) { return false; }
bool SetSessionReplacement(const char*, const char*, const char*) { return false; }
bool RemoveSessionReplacement(const char*) { return false; }
int SessionTaskProcessId(HTASK) { return 0; }

}  // namespace win
