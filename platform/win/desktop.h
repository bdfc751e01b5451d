#pragma once
// The desktop: the one part of the model that meets a person. It answers
// message boxes, gives the program input when it waits for some, and is told
// what the program shows (dialogs, windows, what is drawn).
//
// - The scripted desktop runs a script of steps (given in code or read from a
//   file) and logs every box, dialog, drawn text, beep and step. Each time the
//   program waits for input it takes the next step; a message box takes the
//   next step when that is a "box" step, else its default button. When the
//   script is done, a waiting dialog is cancelled (Escape, then ended with
//   IDCANCEL when it stays), and otherwise the program is asked to quit.
//   It runs the model's clock by hand: the clock moves only by "advance".
// - The headless desktop is for runs without a display: a message box writes
//   "CAPTION: TEXT" on the standard error stream and takes its default button;
//   a waiting dialog is cancelled the same way; a program with timers waits for
//   them on the real clock, one with nothing to wait for is asked to quit.
//
// Script steps, one a line ('#' starts a comment; ids in decimal or 0x hex;
// each step acts on the active window, the dialog when one is open):
//   box BUTTON          answer a message box: OK, CANCEL, YES, NO, ABORT, RETRY, IGNORE
//   click ID            click the control (a button is pressed and released)
//   dblclick ID [ITEM]  double-click it, or an item of a list box
//   select ID ITEM      click an item of a list box or of a combo box's list
//   type ID TEXT        give the control the focus and type the rest of the line
//   key NAME            a key to the focus: RETURN, ESCAPE, TAB, SPACE, BACK, DELETE,
//                       LEFT, RIGHT, UP, DOWN, HOME, END, F1, or one character
//   menu ID             choose a menu command of the active window
//   advance MS          move the model's clock on
//   serve MS            for MS ms of real time, serve what other programs of the
//                       session send (while a dialog is open, the steps go on)
//   close               close the active window (as its system menu would)
//   quit                PostQuitMessage(0)
#include <memory>
#include <string>
#include <vector>

#include "platform/win/gdi.h"

namespace win {

struct MessageBoxRequest {
    HWND owner = 0;
    std::string text;
    std::string caption;
    UINT style = 0;
};

// What the model tells the desktop when the program waits.
struct IdleState {
    HWND active = 0;       // the active window (the open dialog, else the main window)
    HWND modalDialog = 0;  // the dialog whose modal loop waits, 0 when none
    bool timers = false;   // a timer is set
    DWORD nextTimer = 0;   // when the next one is due (GetTickCount's clock)
    int wakeFd = -1;       // readable when another program of the session sends: a wait ends then
};

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual int MessageBox(const MessageBoxRequest& box) = 0;
    virtual void Beep(UINT type) {}
    virtual BOOL Help(HWND hwnd, const char* file, UINT command, DWORD data) { return TRUE; }
    // The program has nothing to take from its queue. True when the desktop did
    // something (input, the clock, a wait until a timer is due); false when
    // nothing can ever come, which makes GetMessage answer WM_QUIT.
    virtual bool Idle(const IdleState& state) = 0;
    // The program looked at its queue and found nothing, and goes on working
    // (PeekMessage): a desktop that shows windows may bring them up to date and
    // take what the person did, without waiting.
    virtual void Poll() {}
    virtual void DialogStarted(HWND dialog) {}
    virtual void DialogEnded(HWND dialog, int result) {}
    // A call of the 3-D controls library ("Ctl3dRegister", ...) and its answer.
    virtual void Ctl3dCalled(const char* call, BOOL answer) {}
    virtual void WindowShown(HWND hwnd, bool shown) {}
    virtual void Drawn(HWND hwnd, const DrawOp& op) {}
    virtual void WindowDestroyed(HWND hwnd) {}
    // The character a key-down it posted types (TranslateMessage's WM_CHAR, 0 for
    // none); -1 leaves it to the model's own table.
    virtual int TypedCharacter(const MSG& key) { return -1; }
};

// The button a box of this style takes by default.
int DefaultButton(UINT style);
// A box's text on one line: CR, LF and tabs written \r, \n, \t.
std::string OneLine(const std::string& text);

class ScriptedDesktop : public Desktop {
public:
    explicit ScriptedDesktop(std::vector<std::string> steps = {});
    // The script read from a file (missing: no steps); the log also goes to logPath.
    ScriptedDesktop(const std::string& scriptPath, const std::string& logPath);
    ~ScriptedDesktop() override;

    void Add(const std::string& step);
    size_t StepsLeft() const;
    const std::vector<std::string>& Log() const { return log_; }
    // Log lines that begin with prefix.
    std::vector<std::string> LogLines(const std::string& prefix) const;
    void Note(const std::string& line);  // adds a line of its own to the log

    int MessageBox(const MessageBoxRequest& box) override;
    void Beep(UINT type) override;
    BOOL Help(HWND hwnd, const char* file, UINT command, DWORD data) override;
    bool Idle(const IdleState& state) override;
    void DialogStarted(HWND dialog) override;
    void DialogEnded(HWND dialog, int result) override;
    void Ctl3dCalled(const char* call, BOOL answer) override;
    void Drawn(HWND hwnd, const DrawOp& op) override;

private:
    bool Perform(const std::string& step, const IdleState& state);
    std::vector<std::string> steps_;
    size_t next_ = 0;
    std::vector<std::string> log_;
    std::string logPath_;
    HWND cancelled_ = 0;  // the dialog the end of the script cancelled
    bool quitAsked_ = false;
    long long serveUntil_ = 0;  // a serve step's end, on the steady clock in ms
};

class HeadlessDesktop : public Desktop {
public:
    int MessageBox(const MessageBoxRequest& box) override;
    void Beep(UINT type) override;
    BOOL Help(HWND hwnd, const char* file, UINT command, DWORD data) override;
    bool Idle(const IdleState& state) override;

private:
    HWND cancelled_ = 0;
};

// The interactive desktop on an X display (display nullptr: DISPLAY's): each
// top-level window and dialog an X window painted from the model's drawing in
// the classic look, keys and clicks the model's messages, menus opened by the
// mouse and by Alt keys, message boxes as dialogs, the window manager's close
// the model's. nullptr when the display cannot be opened or the build has no X.
std::unique_ptr<Desktop> OpenInteractiveDesktop(const char* display = nullptr);

// The desktop of the process (the headless one until one is set). The model
// does not own it; nullptr goes back to the headless one.
Desktop& CurrentDesktop();
void SetDesktop(Desktop* desktop);

// The desktop a program's environment names in KUV_DESKTOP: "headless",
// "scripted:FILE" (the script in FILE, the log appended to FILE.log), or "auto"
// (the desktop of this machine: the interactive one when DISPLAY names a display
// that opens, else the headless one); nullptr
// when the variable is unset or empty: the program was not started from Windows.
// An unknown value gives the headless desktop after a line on the error stream.
std::unique_ptr<Desktop> DesktopFromEnvironment();

}  // namespace win
