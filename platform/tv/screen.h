#pragma once
// The screen of the text-mode framework: a buffer of cells (a code page 437
// character and a colour role each) that the views draw into, and the device
// that shows it and reads keys. Two devices stand behind one interface: the
// user's terminal (ncurses), and a virtual screen with a scripted key queue
// for tests.
//
// The terminal is taken at the first modal view, not before, and given back
// (its modes restored, the cursor on a new line below what was drawn) when the
// program object goes, at exit, and on SIGINT, SIGQUIT, SIGTERM and SIGHUP. A
// resized terminal is drawn again at its new size. With standard input or output not a terminal,
// no screen opens: each modal view is refused with one line on the error
// stream and ends as cancelled.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/tv/views.h"

// ---- Colour roles --------------------------------------------------------------------
// What a cell is; the device gives each role the classic palette's colours on
// a colour terminal and plain attributes (reverse, bold, underline) elsewhere.
enum TRole : uint8_t {
    roleBackground,      // the desktop's pattern
    roleMenuNormal,
    roleStatusNormal,
    roleStatusShortcut,
    roleFramePassive,
    roleFrameActive,
    roleFrameIcon,
    roleDialog,          // a dialog's interior and its static texts
    roleScrollPage,
    roleScrollControls,
    roleButtonNormal,
    roleButtonDefault,
    roleButtonSelected,
    roleButtonShortcut,
    roleButtonShadow,
    roleInputNormal,
    roleInputSelected,
    roleInputArrows,
    roleListNormal,
    roleListFocused,
    roleListSelected,
    roleShadow,          // the shadow a window casts
    roleCount
};
// The role's attribute in the classic colour palette: background << 4 | foreground.
uint8_t ColourAttribute(uint8_t role);

struct TScreenCell {
    uint8_t ch = ' ';  // code page 437
    uint8_t role = roleBackground;
    friend bool operator==(const TScreenCell&, const TScreenCell&) = default;
};

// The Unicode character of a code page 437 byte (the glyphs of 1-31 and 127 too).
char32_t Cp437ToUnicode(uint8_t ch);
// The code page 437 byte of a Unicode character; 0 when the code page has none.
uint8_t UnicodeToCp437(char32_t c);
void AppendUtf8(std::string& out, char32_t c);

// ---- Devices -------------------------------------------------------------------------
enum class CursorShape { kHidden, kUnderline, kBlock };

class ScreenDevice {
public:
    virtual ~ScreenDevice() = default;
    // The size the screen will have (known before it opens).
    virtual TPoint screenSize() = 0;
    // Takes the screen; false when there is none (no terminal).
    virtual bool open() = 0;
    virtual void close() = 0;
    // Shows the whole buffer (screenSize cells, line by line) and the cursor.
    virtual void update(const TScreenCell* cells, TPoint cursor, CursorShape shape) = 0;
    // Waits for a key; kbNoKey asks for the screen to be drawn again.
    virtual uint16_t readKey() = 0;
    virtual void beep() = 0;
    // Gives the terminal back for console output (a line and a key wait) and takes it again.
    virtual void suspend() {}
    virtual void resume() {}
};

// The user's terminal over ncurses.
ScreenDevice& TerminalDevice();

// The framework's screen: the device in use (the terminal unless a test set
// another), the buffer, and the refusals of views shown without a screen.
class TScreen {
public:
    // nullptr: the terminal.
    static void setDevice(ScreenDevice* device);
    static ScreenDevice& device();
    // Sizes the buffer from the device; the program calls it when it is built.
    static void init();
    // Sizes the buffer anew when the device's size changed (a resized
    // terminal); true when it did.
    static bool fitDevice();
    // Takes the screen when it is not taken yet; false: no screen.
    static bool open();
    static bool isOpen();
    // Gives the screen back (the terminal's modes restored).
    static void close();
    static TPoint size();
    static TScreenCell* buffer();
    static void flush(TPoint cursor, CursorShape shape);
    static uint16_t readKey();
    static void beep();
    static void suspend();
    static void resume();

    // Writes "NAME: no terminal to show the KIND \"TEXT\"" (line ends in TEXT
    // as blanks) on the error stream and counts the refusal.
    static void refuse(const char* kind, const char* text);
    static int refusals();
    static void resetRefusals();
};

// ---- The virtual screen --------------------------------------------------------------
// A screen in memory and a queue of keys to type: the program reads the keys
// in turn; an action queued among them runs when the program waits for the
// key after it, with the screen as it is then. Every screen the program waits
// on is kept. When the queue is empty, Esc is typed (each counted as an extra
// key), so that every dialog ends; after 64 extra keys the program is stopped.
class VirtualScreen : public ScreenDevice {
public:
    explicit VirtualScreen(int width = 80, int height = 25);

    // Queues the characters of text, one key each.
    VirtualScreen& type(const std::string& text);
    VirtualScreen& press(uint16_t keyCode);
    VirtualScreen& then(std::function<void(const VirtualScreen&)> action);
    // The screen takes the new size, as a terminal that is resized, and the
    // program is asked to draw it again.
    VirtualScreen& resize(int width, int height);

    // The screen now: one line as UTF-8 (code page 437 glyphs as Unicode), all lines joined by '\n'.
    std::string line(int y) const;
    std::string text() const;
    TScreenCell cell(int x, int y) const;
    // The text occurs on the screen now / on a screen the program waited on.
    bool shows(const std::string& text) const;
    bool showed(const std::string& text) const;
    const std::vector<std::string>& screens() const { return screens_; }
    TPoint cursorAt() const { return cursor_; }
    CursorShape cursorShape() const { return shape_; }
    int bells() const { return bells_; }
    // Keys still queued, and Esc keys typed after the queue ran out.
    int queued() const { return int(queue_.size()); }
    int extraKeys() const { return extra_; }
    bool isOpen() const { return open_; }

    TPoint screenSize() override { return size_; }
    bool open() override;
    void close() override;
    void update(const TScreenCell* cells, TPoint cursor, CursorShape shape) override;
    uint16_t readKey() override;
    void beep() override { ++bells_; }

private:
    struct Item {
        uint16_t key = 0;
        std::function<void(const VirtualScreen&)> action;
        TPoint size{0, 0};  // a resize when not 0
    };
    TPoint size_;
    std::vector<TScreenCell> cells_;
    std::deque<Item> queue_;
    std::vector<std::string> screens_;
    TPoint cursor_;
    CursorShape shape_ = CursorShape::kHidden;
    int bells_ = 0, extra_ = 0;
    bool open_ = false;
};
