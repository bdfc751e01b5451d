#pragma once
// Views of the text-mode framework: points and rectangles, events and key
// codes, commands, view states and options, the view and the group.
//
// A view owns a rectangle of its owner (a group); its draw() writes cells
// through writeChar/writeStr, clipped to the view and to every owner, into the
// screen buffer (screen.h). Events reach the focused view of the modal group
// first: a group hands keys and commands to the views marked ofPreProcess, then
// to its current view, then to those marked ofPostProcess, and broadcasts to
// every view. A handler that acts on an event clears it (clearEvent).
#include <cstdint>

#include "platform/tv/stream.h"

// ---- Geometry ------------------------------------------------------------------------
struct TPoint {
    int x = 0, y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};
TPoint operator+(const TPoint& a, const TPoint& b);
TPoint operator-(const TPoint& a, const TPoint& b);

// a is the top left corner, b the first column and line outside the rectangle.
struct TRect {
    TPoint a, b;
    TRect() = default;
    TRect(int ax, int ay, int bx, int by) : a{ax, ay}, b{bx, by} {}
    TRect(TPoint p1, TPoint p2) : a(p1), b(p2) {}
    void move(int dx, int dy);
    void grow(int dx, int dy);
    void intersect(const TRect& r);
    bool contains(const TPoint& p) const;
    bool isEmpty() const;
    friend bool operator==(const TRect&, const TRect&) = default;
};

// ---- Events --------------------------------------------------------------------------
constexpr uint16_t evNothing = 0x0000;
constexpr uint16_t evKeyDown = 0x0010;
constexpr uint16_t evCommand = 0x0100;
constexpr uint16_t evBroadcast = 0x0200;
constexpr uint16_t evMessage = evCommand | evBroadcast;

struct CharScanType {
    uint8_t charCode;  // the character, 0 for keys without one
    uint8_t scanCode;
};
struct KeyDownEvent {
    union {
        uint16_t keyCode;  // scanCode << 8 | charCode
        CharScanType charScan;
    };
};
struct MessageEvent {
    uint16_t command;
    void* infoPtr;
};
struct TEvent {
    uint16_t what = evNothing;
    union {
        KeyDownEvent keyDown;
        MessageEvent message;
    };
    TEvent() : message{0, nullptr} {}
};

// Key codes: the PC keyboard's scan code in the high byte, the character in
// the low byte. A printable character typed at a terminal has scan code 0.
constexpr uint16_t kbNoKey = 0x0000;
constexpr uint16_t kbEsc = 0x011B;
constexpr uint16_t kbBack = 0x0E08;
constexpr uint16_t kbTab = 0x0F09;
constexpr uint16_t kbShiftTab = 0x0F00;
constexpr uint16_t kbEnter = 0x1C0D;
constexpr uint16_t kbCtrlY = 0x1519;
constexpr uint16_t kbF1 = 0x3B00;
constexpr uint16_t kbF10 = 0x4400;
constexpr uint16_t kbHome = 0x4700;
constexpr uint16_t kbUp = 0x4800;
constexpr uint16_t kbPgUp = 0x4900;
constexpr uint16_t kbLeft = 0x4B00;
constexpr uint16_t kbRight = 0x4D00;
constexpr uint16_t kbEnd = 0x4F00;
constexpr uint16_t kbDown = 0x5000;
constexpr uint16_t kbPgDn = 0x5100;
constexpr uint16_t kbIns = 0x5200;
constexpr uint16_t kbDel = 0x5300;

// The control-key translation: Ctrl-S, D, E, X, A, F, G, V, R, C and H give
// Left, Right, Up, Down, Home, End, Del, Ins, PgUp, PgDn and Back; every other
// key code comes back unchanged.
uint16_t ctrlToArrow(uint16_t keyCode);

// ---- Commands ------------------------------------------------------------------------
constexpr uint16_t cmValid = 0;
constexpr uint16_t cmQuit = 1;
constexpr uint16_t cmError = 2;
constexpr uint16_t cmMenu = 3;
constexpr uint16_t cmClose = 4;
constexpr uint16_t cmOK = 10;
constexpr uint16_t cmCancel = 11;
constexpr uint16_t cmYes = 12;
constexpr uint16_t cmNo = 13;
constexpr uint16_t cmDefault = 14;

// ---- States and options --------------------------------------------------------------
constexpr uint16_t sfVisible = 0x0001;
constexpr uint16_t sfCursorVis = 0x0002;
constexpr uint16_t sfCursorIns = 0x0004;  // block cursor; an input line's overwrite state
constexpr uint16_t sfShadow = 0x0008;
constexpr uint16_t sfActive = 0x0010;
constexpr uint16_t sfSelected = 0x0020;
constexpr uint16_t sfFocused = 0x0040;
constexpr uint16_t sfDisabled = 0x0100;
constexpr uint16_t sfModal = 0x0200;
constexpr uint16_t sfExposed = 0x0800;

constexpr uint16_t ofSelectable = 0x0001;
constexpr uint16_t ofPreProcess = 0x0010;
constexpr uint16_t ofPostProcess = 0x0020;

class TGroup;

// The root of the framework's objects.
class TObject {
public:
    virtual ~TObject() = default;
    virtual void shutDown() {}
    // shutDown, then delete.
    static void destroy(TObject* o);
};

// ---- The view ------------------------------------------------------------------------
class TView : public TObject, public TStreamable {
public:
    explicit TView(const TRect& bounds);
    ~TView() override;
    TView(const TView&) = delete;
    TView& operator=(const TView&) = delete;

    virtual void draw();
    virtual void handleEvent(TEvent& event);
    virtual void setState(uint16_t aState, bool enable);
    virtual bool valid(uint16_t command);
    // Runs the view modally (a group's event loop); the command that ended it.
    virtual uint16_t execute();
    virtual void endModal(uint16_t command);
    virtual void getEvent(TEvent& event);
    virtual void putEvent(TEvent& event);

    const char* streamableName() const override { return name; }
    static const char* const name;
    static TStreamable* build();

    // Marks the screen for drawing; the program draws every view before it
    // waits for the next key.
    void drawView();
    // Marks the event handled: what becomes evNothing and infoPtr this view.
    void clearEvent(TEvent& event);
    bool getState(uint16_t aState) const { return (state & aState) == aState; }
    // Makes this view its owner's current (focused) view, when it is selectable.
    void select();
    TRect getBounds() const;
    TRect getExtent() const;
    void setBounds(const TRect& bounds);
    TPoint makeGlobal(TPoint local) const;

    void setCursor(int x, int y);
    void showCursor() { setState(sfCursorVis, true); }
    void hideCursor() { setState(sfCursorVis, false); }

    // Cells of this view, in local coordinates, clipped to the view and its owners.
    void writeChar(int x, int y, uint8_t ch, uint8_t role, int count);
    void writeStr(int x, int y, const char* text, uint8_t role);
    // A text in which '~' switches between role and shortcutRole; returns the
    // number of cells written.
    int writeTilde(int x, int y, const char* text, uint8_t role, uint8_t shortcutRole);

    // The whole view, then its shadow (when sfShadow is set).
    void drawWithShadow();

    TGroup* owner = nullptr;
    TPoint origin, size, cursor;
    uint16_t state = sfVisible;
    uint16_t options = 0;
    uint16_t eventMask = evKeyDown | evCommand;
    uint16_t helpCtx = 0;

protected:
    explicit TView(StreamableInit) {}
    void write(opstream& os) const override;
    void* read(ipstream& is) override;
};

// ---- The group -----------------------------------------------------------------------
// Owns its subviews (deleted with it). Subviews are drawn in insertion order,
// so a later one lies above an earlier one; the tab order is the insertion
// order. A selectable view inserted becomes the current view.
class TGroup : public TView {
public:
    explicit TGroup(const TRect& bounds);
    ~TGroup() override;

    void draw() override;
    void handleEvent(TEvent& event) override;
    void setState(uint16_t aState, bool enable) override;
    // Every subview's valid (cmValid and cmCancel included).
    bool valid(uint16_t command) override;
    uint16_t execute() override;
    void endModal(uint16_t command) override;

    void insert(TView* p);
    void remove(TView* p);
    // Runs p modally inside this group (inserted for the run when it has no
    // owner) and returns the command that ended it. Without a screen the view
    // is refused (a line on the error stream) and cmCancel is returned.
    uint16_t execView(TView* p);
    void setCurrent(TView* p);
    // Moves the focus to the next (or previous) selectable view.
    void selectNext(bool backwards);

    TView* current = nullptr;
    // Which views an event is being handed to (a hot key counts only after the current view).
    enum Phase { phFocused, phPreProcess, phPostProcess };
    Phase phase = phFocused;
    TView* first() const { return count_ ? views_[0] : nullptr; }
    int subviewCount() const { return count_; }
    TView* subview(int i) const { return views_[i]; }

protected:
    // The views are kept in a plain array of the insertion order.
    TView** views_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
    uint16_t endState = 0;
};
