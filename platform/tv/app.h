#pragma once
// The application: the program object with its desktop, status line and menu
// bar, and the message boxes.
//
// The program is built with three functions that make its status line, menu
// bar and desktop from the screen's rectangle (TProgInit), so that a derived
// application chooses them. Its event source is the screen's keys; the status
// line sees every key first (its items turn keys into commands).
#include <cstdint>

#include "platform/tv/controls.h"
#include "platform/tv/views.h"

// ---- Status line ---------------------------------------------------------------------
struct TStatusItem {
    TStatusItem(const char* aText, uint16_t aKeyCode, uint16_t aCommand, TStatusItem* aNext = nullptr);
    ~TStatusItem();
    TStatusItem* next;
    char* text;  // nullptr: an item without text (a key only)
    uint16_t keyCode;
    uint16_t command;
};

// The items of the help contexts min to max.
struct TStatusDef {
    TStatusDef(uint16_t aMin, uint16_t aMax, TStatusItem* someItems = nullptr, TStatusDef* aNext = nullptr);
    ~TStatusDef();
    TStatusDef* next;
    uint16_t min, max;
    TStatusItem* items;
};
// Appends an item to the definition's items.
TStatusDef& operator+(TStatusDef& def, TStatusItem& item);

// The bottom line: its items' texts; an item's key posts its command.
class TStatusLine : public TView {
public:
    TStatusLine(const TRect& bounds, TStatusDef& aDefs);
    ~TStatusLine() override;
    void draw() override;
    void handleEvent(TEvent& event) override;

    TStatusDef* defs;
};

// ---- Menu bar ------------------------------------------------------------------------
struct TMenuItem {
    TMenuItem(const char* aName, uint16_t aCommand, uint16_t aKeyCode, TMenuItem* aNext = nullptr);
    ~TMenuItem();
    TMenuItem* next;
    char* name;
    uint16_t command;
    uint16_t keyCode;
};
struct TMenu {
    explicit TMenu(TMenuItem* itemList = nullptr) : items(itemList) {}
    ~TMenu();
    TMenuItem* items;
};

// The top line: the names of its menu's items (none for an empty menu).
class TMenuBar : public TView {
public:
    TMenuBar(const TRect& bounds, TMenu* aMenu);
    ~TMenuBar() override;
    void draw() override;

    TMenu* menu;
};

// ---- Desktop -------------------------------------------------------------------------
class TBackground : public TView {
public:
    TBackground(const TRect& bounds, uint8_t aPattern);
    void draw() override;
    uint8_t pattern;
};

// The area between the menu bar and the status line, where dialogs run.
class TDeskTop : public TGroup {
public:
    explicit TDeskTop(const TRect& bounds);
    static constexpr uint8_t defaultBkgrnd = 0xB0;  // ░
    TBackground* background;
};

// ---- Program and application ---------------------------------------------------------
class TProgInit {
public:
    TProgInit(TStatusLine* (*cStatusLine)(TRect), TMenuBar* (*cMenuBar)(TRect), TDeskTop* (*cDeskTop)(TRect));
    virtual ~TProgInit() = default;

protected:
    TStatusLine* (*createStatusLine)(TRect);
    TMenuBar* (*createMenuBar)(TRect);
    TDeskTop* (*createDeskTop)(TRect);
};

// The program object; one at a time. Building it sizes the screen buffer from
// the device; the device itself is taken at the first modal view and given
// back when the program object is destroyed.
class TProgram : public TGroup, public virtual TProgInit {
public:
    TProgram();
    ~TProgram() override;

    void handleEvent(TEvent& event) override;
    void getEvent(TEvent& event) override;
    void putEvent(TEvent& event) override;
    // The framework's event loop (execute until cmQuit).
    virtual void run();
    virtual void idle() {}
    // Draws every view into the screen buffer and shows it.
    void redraw();
    // The program, its desktop, status line and menu bar take the screen's size
    // (the dialogs keep their places).
    void fitScreen();

    static TStatusLine* initStatusLine(TRect r);
    static TMenuBar* initMenuBar(TRect r);
    static TDeskTop* initDeskTop(TRect r);

    static TProgram* application;
    static TDeskTop* deskTop;
    static TStatusLine* statusLine;
    static TMenuBar* menuBar;

protected:
    TEvent pending;
};

class TApplication : public TProgram {
public:
    TApplication();
};

// ---- Message boxes -------------------------------------------------------------------
constexpr uint16_t mfWarning = 0x0000;
constexpr uint16_t mfError = 0x0001;
constexpr uint16_t mfInformation = 0x0002;
constexpr uint16_t mfConfirmation = 0x0003;
constexpr uint16_t mfYesButton = 0x0100;
constexpr uint16_t mfNoButton = 0x0200;
constexpr uint16_t mfOKButton = 0x0400;
constexpr uint16_t mfCancelButton = 0x0800;

// A modal box on the desktop titled "Warning", "Error", "Information" or
// "Confirm", showing msg as it stands (a static text: nothing in it is a
// format), with the buttons asked for; the first is the default. The box is
// 40 columns wide and grows to hold a long text. Returns the command that
// ended it; without a screen the box is refused and cmCancel returned.
uint16_t messageBox(const char* msg, uint16_t options);
