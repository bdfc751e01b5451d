#pragma once
// Windows, window classes and messages: one process is one task with one
// message queue, and the model is used from one thread.
//
// - SendMessage calls the window procedure at once and returns its result; a
//   procedure may send again (to any window, itself included) before it returns.
// - PostMessage queues; GetMessage and PeekMessage take, in this order: posted
//   messages (first in, first out), WM_QUIT once PostQuitMessage was called and
//   no posted message is left, WM_PAINT for a visible window with an update
//   area, WM_TIMER for a timer that is due. GetMessage waits for the desktop
//   when there is nothing to take; it returns 0 only for WM_QUIT.
// - Timers run on the model's clock (GetTickCount), which tests can set: a
//   timer is due once the clock has passed its interval since it was set or
//   last taken, and a timer never has more than one WM_TIMER waiting.
// - A message filter (hwnd not 0) takes the window's own messages and its
//   children's.
#include "platform/win/constants.h"

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    HICON hIcon = 0;
    HCURSOR hCursor = 0;
    HBRUSH hbrBackground = 0;  // a brush, or a COLOR_ number plus 1
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = 0;
    HMENU hMenu = 0;
    HWND hwndParent = 0;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    DWORD style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

// ---- Classes ----------------------------------------------------------------------
// A class belongs to its instance unless it has CS_GLOBALCLASS; the built-in
// controls' classes ("BUTTON", "EDIT", "LISTBOX", "COMBOBOX", "STATIC",
// "SCROLLBAR") are global. Names are compared without regard to case. 0 when a
// class of that name is already registered for the instance.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* out);
int GetClassName(HWND hwnd, char* out, int size);
WORD GetClassWord(HWND hwnd, int index);
WORD SetClassWord(HWND hwnd, int index, WORD value);
LONG_PTR GetClassLong(HWND hwnd, int index);

// ---- Windows -------------------------------------------------------------------------
// The id of a child is its hMenu. Sends WM_NCCREATE, WM_CREATE (-1 refuses the
// window: it is destroyed and 0 returned), WM_SIZE and WM_MOVE, and shows it
// when WS_VISIBLE is given. CW_USEDEFAULT places a top-level window at 0,0 and
// makes it 400 by 300.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                    void* param);
HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param);
// WM_DESTROY to the window and then to its children, WM_NCDESTROY to the children
// and then to the window; its timers, properties and queued messages go with it.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);  // the parent of a child, the owner of another window
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetDesktopWindow();
// Calls back for each top-level window, or each descendant of parent, while it returns TRUE.
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM user);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM user);
// A top-level window by class and title (either may be nullptr): this process's
// first, then, in a session, another program's (session.h).
HWND FindWindow(const char* className, const char* windowName);

LONG_PTR GetWindowLong(HWND hwnd, int index);
// GWL_WNDPROC subclasses the window and returns the procedure it had; an index
// of 0 or more is an offset into the window's extra bytes (4 bytes each).
LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value);
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);
int GetDlgCtrlID(HWND hwnd);

BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* out, int size);
int GetWindowTextLength(HWND hwnd);

BOOL ShowWindow(HWND hwnd, int command);  // the previous visibility
BOOL IsWindowVisible(HWND hwnd);           // the window and every parent shown
BOOL EnableWindow(HWND hwnd, BOOL enable); // TRUE when it was disabled
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsIconic(HWND hwnd);

// ---- Geometry (a child's window rectangle is in its parent's client coordinates) ----
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags);
BOOL GetWindowRect(HWND hwnd, RECT* out);  // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* out);
BOOL ClientToScreen(HWND hwnd, POINT* p);
BOOL ScreenToClient(HWND hwnd, POINT* p);
HWND WindowFromPoint(POINT screen);
HWND ChildWindowFromPoint(HWND parent, POINT client);

// ---- Focus, activation, capture -------------------------------------------------------
HWND SetFocus(HWND hwnd);  // WM_KILLFOCUS to the old window, WM_SETFOCUS to the new
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();

// ---- Messages --------------------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);  // hwnd 0: to the task
void PostQuitMessage(int exitCode);
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Posts WM_CHAR for a WM_KEYDOWN of a key that types a character; TRUE then.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
DWORD GetMessageTime();
void WaitMessage();
BOOL Yield();

// ---- Timers (the model's clock, in milliseconds) --------------------------------------------
// Returns the timer's id (for hwnd 0 a new one), 0 on failure. A proc gets
// WM_TIMER when the message is dispatched, in place of the window.
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT id);
DWORD GetTickCount();
DWORD GetCurrentTime();

// ---- Properties (names without regard to case, or atoms below 65536) -------------------------
BOOL SetProp(HWND hwnd, const char* name, HANDLE value);
HANDLE GetProp(HWND hwnd, const char* name);
HANDLE RemoveProp(HWND hwnd, const char* name);
using PROPENUMPROC = BOOL (*)(HWND, const char* name, HANDLE value);
int EnumProps(HWND hwnd, PROPENUMPROC proc);

// ---- Painting ------------------------------------------------------------------------------------
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);  // rect nullptr: the client area
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL UpdateWindow(HWND hwnd);  // sends WM_PAINT at once when the window needs one
BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL erase);

// ---- Scroll bars of a window (WS_HSCROLL, WS_VSCROLL) and of a scroll-bar control (SB_CTL) ----
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);

// ---- Message filter hooks -------------------------------------------------------------------------
// WH_MSGFILTER only: the dialog manager passes each message of a dialog to the
// hooks (code MSGF_DIALOGBOX, lParam the MSG) before it handles it; a hook that
// answers non-zero keeps the message from the dialog.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE instance, HTASK task);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL CallMsgFilter(MSG* msg, int code);

// ---- Rectangles ----------------------------------------------------------------------------------
void SetRect(RECT* r, int left, int top, int right, int bottom);
void SetRectEmpty(RECT* r);
void OffsetRect(RECT* r, int dx, int dy);
void InflateRect(RECT* r, int dx, int dy);
BOOL IsRectEmpty(const RECT* r);
BOOL PtInRect(const RECT* r, POINT p);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);
