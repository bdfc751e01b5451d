#pragma once
// Windows, dialogs and their controls: frame, static text, button, input line,
// scroll bar, list box, and the collections a list box shows.
#include <cstdint>

#include "platform/tv/views.h"

// ---- Windows and dialogs -------------------------------------------------------------
// The border of a window, with its title centred on the top line: double lines
// while the window is active, single lines otherwise.
class TFrame : public TView {
public:
    explicit TFrame(const TRect& bounds);
    void draw() override;
};

// A window: a frame (its first subview), a title, and a shadow. Tab and
// Shift-Tab move the focus between its controls; cmClose ends a modal window
// as cancelled.
class TWindow : public TGroup {
public:
    TWindow(const TRect& bounds, const char* title);
    ~TWindow() override;
    void handleEvent(TEvent& event) override;
    void setState(uint16_t aState, bool enable) override;
    const char* getTitle() const { return title; }

    char* title = nullptr;
    TFrame* frame = nullptr;
};

// A dialog: Esc gives cmCancel; Enter presses the focused button, or the
// default button (broadcast cmDefault) when no button has the focus; cmOK,
// cmCancel, cmYes and cmNo end a modal dialog with that command.
class TDialog : public TWindow {
public:
    TDialog(const TRect& bounds, const char* title);
    void handleEvent(TEvent& event) override;
    // cmCancel always passes.
    bool valid(uint16_t command) override;
};

// ---- Static text ---------------------------------------------------------------------
// Text wrapped at blanks to the view's width; '\n' ends a line, and a line
// beginning with character 3 is centred. Shown as it stands: nothing in it is
// a format.
class TStaticText : public TView {
public:
    TStaticText(const TRect& bounds, const char* text);
    ~TStaticText() override;
    void draw() override;
    const char* getText() const { return text; }

    char* text = nullptr;
};
// Lines of text wrapped as a static text of this width draws them.
int WrappedLineCount(const char* text, int width);

// ---- Button --------------------------------------------------------------------------
constexpr uint16_t bfNormal = 0x00;
constexpr uint16_t bfDefault = 0x01;

// A button: its title (a '~' pair marks the hot key) on a face with a shadow.
// Pressed by Space while focused, by its hot key when the focused view leaves
// the key alone, by Enter while focused, and as the default button by
// cmDefault; pressing posts its command.
class TButton : public TView {
public:
    TButton(const TRect& bounds, const char* title, uint16_t command, uint16_t flags);
    ~TButton() override;
    void draw() override;
    void handleEvent(TEvent& event) override;
    virtual void press();

    char* title = nullptr;
    uint16_t command;
    uint16_t flags;
    bool amDefault;
};

// ---- Input line ----------------------------------------------------------------------
// One line of editable text. data holds at most maxLen characters (the buffer
// maxLen + 1 bytes); curPos is the cursor's position in the text, firstPos the
// first position shown, [selStart, selEnd) the selection. The overwrite state
// is sfCursorIns. Becoming selected (or active while selected) selects the
// whole text.
class TInputLine : public TView {
public:
    // aMaxLen is the size of the data buffer: room for aMaxLen - 1 characters.
    TInputLine(const TRect& bounds, int aMaxLen);
    ~TInputLine() override;

    void draw() override;
    void handleEvent(TEvent& event) override;
    void setState(uint16_t aState, bool enable) override;
    bool valid(uint16_t command) override;
    // The text as data (dataSize bytes).
    virtual uint16_t dataSize();
    virtual void getData(void* rec);
    virtual void setData(void* rec);
    void selectAll(bool enable);

    const char* streamableName() const override { return name; }
    static const char* const name;
    static TStreamable* build();

    char* data = nullptr;
    int maxLen = 0;
    int curPos = 0;
    int firstPos = 0;
    int selStart = 0;
    int selEnd = 0;

protected:
    explicit TInputLine(StreamableInit) : TView(streamableInit) {}
    void write(opstream& os) const override;
    void* read(ipstream& is) override;
    // Keeps firstPos at most curPos and at least curPos - size.x + 3 (never below 0).
    void adjustFirstPos();
};

// ---- Scroll bar ----------------------------------------------------------------------
// A vertical scroll bar (a horizontal one when wider than high): arrows at its
// ends and an indicator for value within [minVal, maxVal].
class TScrollBar : public TView {
public:
    explicit TScrollBar(const TRect& bounds);
    void draw() override;
    void setParams(int aValue, int aMin, int aMax, int aPgStep, int aArStep);
    void setValue(int aValue);

    int value = 0, minVal = 0, maxVal = 0, pgStep = 1, arStep = 1;
};

// ---- Collections ---------------------------------------------------------------------
using ccIndex = int;

// A growing array of items; freeItem is called for each item the collection
// drops (freeAll, the destructor).
class TCollection : public TObject {
public:
    TCollection(ccIndex aLimit, ccIndex aDelta);
    ~TCollection() override;
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    void* at(ccIndex index) const;
    virtual ccIndex insert(void* item);
    void atInsert(ccIndex index, void* item);
    void atRemove(ccIndex index);
    void freeAll();
    virtual void freeItem(void* item);

    ccIndex count = 0;
    ccIndex limit = 0;
    ccIndex delta = 0;

protected:
    void setLimit(ccIndex aLimit);
    void** items = nullptr;
};

// Kept in the order of compare(keyOf(a), keyOf(b)). An item whose key is
// already there is not inserted unless duplicates is set (then it goes after
// the equal ones); insert returns -1 for an item not inserted (still the caller's).
class TSortedCollection : public TCollection {
public:
    using TCollection::TCollection;
    ccIndex insert(void* item) override;
    // Whether the key is there; index is where it is, or where it would go.
    virtual bool search(void* key, ccIndex& index);
    virtual void* keyOf(void* item) { return item; }
    virtual int compare(void* key1, void* key2) = 0;

    bool duplicates = false;
};

// NUL-terminated texts made by newStr, ordered by strcmp and deleted with the collection.
class TStringCollection : public TSortedCollection {
public:
    using TSortedCollection::TSortedCollection;
    ~TStringCollection() override;
    int compare(void* key1, void* key2) override;
    void freeItem(void* item) override;
};
// A new[] copy of text.
char* newStr(const char* text);

// ---- List viewer and list box --------------------------------------------------------
// A scrolling list of range items in numCols columns; Up, Down, PgUp, PgDn,
// Home and End (and their control keys) move the focused item, and the
// vertical scroll bar follows it.
class TListViewer : public TView {
public:
    TListViewer(const TRect& bounds, int aNumCols, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar);
    void draw() override;
    void handleEvent(TEvent& event) override;
    // The text of an item, at most maxLen characters, into dest (maxLen + 1 bytes).
    virtual void getText(char* dest, ccIndex item, int maxLen);
    virtual void focusItem(ccIndex item);
    void setRange(ccIndex aRange);

    TScrollBar* hScrollBar;
    TScrollBar* vScrollBar;
    int numCols;
    ccIndex topItem = 0, focused = 0, range = 0;
};

// A list viewer over a collection of texts, which it owns.
class TListBox : public TListViewer {
public:
    TListBox(const TRect& bounds, int aNumCols, TScrollBar* aScrollBar);
    ~TListBox() override;
    void getText(char* dest, ccIndex item, int maxLen) override;
    // Takes the collection (the one before is destroyed) and shows it from its first item.
    virtual void newList(TCollection* aList);
    TCollection* list() const { return items; }

protected:
    TCollection* items = nullptr;
};
