#pragma once
// The session: the Windows programs of one user, each a process of its own,
// joined as one Windows 3.1 desktop joined its tasks.
//
// - A registry in the runtime directory lists the session's tasks, their
//   instances and modules (with the modules' file names), its top-level windows
//   with their classes and titles, the global blocks shared between programs
//   and the replacements of WinExec and LoadModule. It is changed under a file
//   lock, so programs may change it at the same time; entries of a process that
//   has died are dropped whenever it is read, and a registry file that does not
//   read back whole is started afresh.
// - Task, instance and module handles of a program in the session, the handles
//   of its top-level windows as other programs see them and the handles of
//   shared global blocks are session-wide: they are numbers from
//   kFirstSessionHandle up, the same in every program, and never those of a
//   program's own other handles.
// - A window class that a program registers for its own instance serves the
//   later instances of its module (those that find it a previous instance), as
//   long as the module runs in some task of the session or until the program
//   unregisters it: their CreateWindow and GetClassInfo find it without
//   registering it. A program's own registration of the name comes first.
// - With a session, GetModuleHandle, GetModuleUsage, GetModuleFileName, IsTask
//   and the task walk (TaskFirst/TaskNext) answer for every program of the
//   session; a program's libraries stay its own. A program started by WinExec,
//   LoadModule or StartTask is in the session as soon as the start returns. A
//   started program that is no Windows program of this model runs in a DOS
//   box: its task's module is WINOA386 (file "WINOA386.MOD" in the Windows
//   directory's SYSTEM directory), shared by every DOS box.
// - FindWindow finds the program's own windows first, then those of the other
//   programs. SendMessage to another program's window carries the message and,
//   when the sender gave one, a copy of the buffer its lParam points to (see
//   SetMessageBuffer); the receiver's window procedure gets a pointer to its copy,
//   and the answer and the changed buffer come back into the sender's buffer.
//   The receiver handles it when it next takes messages (GetMessage,
//   PeekMessage, a dialog's loop, or while it waits for a SendMessage of its
//   own), so a procedure may send back to the sender, which serves it while it
//   waits. A program that takes no messages for the send timeout while not
//   waiting for input is hung: the send answers 0. PostMessage to another
//   program's window queues the message there (no buffer). HWND_BROADCAST
//   reaches the program's own windows only. A desktop's wait for input ends
//   when another program sends (IdleState::wakeFd); the headless desktop waits
//   so only while the program has a timer, and the scripted one in its serve step.
// - What comes from another program is checked before use: a message number
//   above 0xFFFF, a window that is not the receiver's, a buffer of more than
//   kMaxMessageBuffer bytes or of another size than the receiver's declaration,
//   a text without its NUL, is not delivered (the send answers 0). A message of
//   the model that carries a pointer (WM_SETTEXT, WM_GETTEXT, WM_CREATE, ...)
//   is delivered from another program only with a buffer.
// - A global block allocated by a program in the session (with GMEM_SHARE or
//   not, as every block of Windows could be handed on) is shared memory named by
//   its handle: another program that is given the handle locks, reads, writes
//   and frees the same bytes. It goes when a program frees it or when the
//   program that allocated it ends. Blocks allocated before the program joined
//   stay its own.
// - WinExec and LoadModule are replaceable for the whole session: a program
//   names an export of one of its libraries, and every program's WinExec (or
//   LoadModule) then loads that library and calls the export in place of the
//   model's own start, until the program removes it or ends. The export gets
//   the same arguments; DefaultWinExec and DefaultLoadModule are the real
//   calls, and a WinExec or LoadModule made while the replacement runs in that
//   program is not replaced again. A replacement set in-process with
//   SetWinExecEntry/SetLoadModuleEntry comes before the session's.
#include <cstddef>

#include "platform/win/types.h"

namespace win {

constexpr HANDLE kFirstSessionHandle = 0xC000;
constexpr size_t kMaxMessageBuffer = 65536;

// Joins the session of the runtime directory (ws::RuntimeDir()): the program's
// task, instance and module, and its top-level windows, are registered, and it
// serves the messages other programs send to it. RunProgram joins for every
// Windows program. False when there is no usable runtime directory: the program
// then runs alone. Joining again does nothing.
bool JoinSession();
// Takes the program's entries out of the session (its tasks, windows, shared
// blocks and replacements) and stops serving messages. The end of the process
// does the same.
void LeaveSession();
bool InSession();

// The size of the buffer that lParam of the message points to when it goes to
// another program (0: lParam is a value; kTextBuffer: a NUL-terminated text of
// at most kMaxMessageBuffer bytes with its NUL). Declared by the sender for
// what it sends and by the receiver for what it accepts; per process.
constexpr size_t kTextBuffer = ~size_t(0);
void SetMessageBuffer(UINT message, size_t size);
size_t MessageBuffer(UINT message);
// SendMessage with the buffer given here (size bytes at buffer, 0 for none),
// whatever the declaration: for another program's window, the copy travels and
// comes back; for one of this program's, the procedure gets buffer itself.
LRESULT SendMessageBuffer(HWND hwnd, UINT message, WPARAM wParam, void* buffer, size_t size);
// How long a send to another program waits without a sign of life from it
// before it answers 0 (5000 ms unless set).
void SetSendTimeout(unsigned milliseconds);
// True when hwnd names a window of another program of the session that still exists.
bool IsSessionWindow(HWND hwnd);

// Replaces WinExec ("WinExec") or LoadModule ("LoadModule") in every program
// of the session by the export of the library module given (loaded in this
// program, a library of the model: its file is what the other programs load;
// its module's name is not that of a program, which a library cannot share).
// False when the function, the module or the export is unknown, or another
// live program has replaced it already.
bool SetSessionReplacement(const char* function, const char* module, const char* exportName);
// Removes this program's replacement of the function; false when it had none.
bool RemoveSessionReplacement(const char* function);

// The process id of a task of the session (0 when it is none), for tests.
int SessionTaskProcessId(HTASK task);

}  // namespace win
