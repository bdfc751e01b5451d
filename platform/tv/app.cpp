// The program object, its status line, menu bar and desktop, and the message box.
#include <cstring>

#include "platform/tv/app.h"
#include "platform/tv/screen.h"

// ---- Status line ----------------------------------------------------------------------

TStatusItem::TStatusItem(const char* aText, uint16_t aKeyCode, uint16_t aCommand, TStatusItem* aNext)
    : next(aNext), text(newStr(aText)), keyCode(aKeyCode), command(aCommand) {}

TStatusItem::~TStatusItem() {
    delete[] text;
    delete next;
}

TStatusDef::TStatusDef(uint16_t aMin, uint16_t aMax, TStatusItem* someItems, TStatusDef* aNext)
    : next(aNext), min(aMin), max(aMax), items(someItems) {}

TStatusDef::~TStatusDef() {
    delete items;
    delete next;
}

TStatusDef& operator+(TStatusDef& def, TStatusItem& item) {
    TStatusItem** last = &def.items;
    while (*last) last = &(*last)->next;
    *last = &item;
    return def;
}

TStatusLine::TStatusLine(const TRect& bounds, TStatusDef& aDefs) : TView(bounds), defs(&aDefs) {
    options |= ofPreProcess;
}

TStatusLine::~TStatusLine() { delete defs; }

namespace {

// The items of the help context of the focused view (0 here: every context starts there).
const TStatusItem* ItemsOf(const TStatusDef* defs, uint16_t context) {
    for (const TStatusDef* d = defs; d; d = d->next)
        if (context >= d->min && context <= d->max) return d->items;
    return nullptr;
}

}  // namespace

void TStatusLine::draw() {
    writeChar(0, 0, ' ', roleStatusNormal, size.x);
    int x = 1;
    for (const TStatusItem* i = ItemsOf(defs, 0); i; i = i->next) {
        if (!i->text) continue;
        x += writeTilde(x, 0, i->text, roleStatusNormal, roleStatusShortcut) + 2;
    }
}

void TStatusLine::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what != evKeyDown) return;
    for (const TStatusItem* i = ItemsOf(defs, 0); i; i = i->next)
        if (i->keyCode == event.keyDown.keyCode) {
            event.what = evCommand;  // the key becomes the item's command
            event.message.command = i->command;
            event.message.infoPtr = nullptr;
            return;
        }
}

// ---- Menu bar -------------------------------------------------------------------------

TMenuItem::TMenuItem(const char* aName, uint16_t aCommand, uint16_t aKeyCode, TMenuItem* aNext)
    : next(aNext), name(newStr(aName)), command(aCommand), keyCode(aKeyCode) {}

TMenuItem::~TMenuItem() {
    delete[] name;
    delete next;
}

TMenu::~TMenu() { delete items; }

TMenuBar::TMenuBar(const TRect& bounds, TMenu* aMenu) : TView(bounds), menu(aMenu) {}

TMenuBar::~TMenuBar() { delete menu; }

void TMenuBar::draw() {
    writeChar(0, 0, ' ', roleMenuNormal, size.x);
    int x = 1;
    for (const TMenuItem* i = menu ? menu->items : nullptr; i; i = i->next)
        if (i->name) x += writeTilde(x, 0, i->name, roleMenuNormal, roleStatusShortcut) + 2;
}

// ---- Desktop --------------------------------------------------------------------------

TBackground::TBackground(const TRect& bounds, uint8_t aPattern) : TView(bounds), pattern(aPattern) {}

void TBackground::draw() { writeChar(0, 0, pattern, roleBackground, size.x * size.y); }

TDeskTop::TDeskTop(const TRect& bounds) : TGroup(bounds) {
    background = new TBackground(getExtent(), defaultBkgrnd);
    insert(background);
}

// ---- Program --------------------------------------------------------------------------

TProgram* TProgram::application = nullptr;
TDeskTop* TProgram::deskTop = nullptr;
TStatusLine* TProgram::statusLine = nullptr;
TMenuBar* TProgram::menuBar = nullptr;

TProgInit::TProgInit(TStatusLine* (*cStatusLine)(TRect), TMenuBar* (*cMenuBar)(TRect),
                     TDeskTop* (*cDeskTop)(TRect))
    : createStatusLine(cStatusLine), createMenuBar(cMenuBar), createDeskTop(cDeskTop) {}

TProgram::TProgram()
    : TProgInit(&TProgram::initStatusLine, &TProgram::initMenuBar, &TProgram::initDeskTop), TGroup(TRect()) {
    TScreen::init();
    TScreen::resetRefusals();
    TPoint s = TScreen::size();
    setBounds(TRect(0, 0, s.x, s.y));
    state = sfVisible | sfSelected | sfFocused | sfActive | sfModal | sfExposed;
    application = this;
    TRect r = getExtent();
    if (createDeskTop && (deskTop = createDeskTop(r)) != nullptr) insert(deskTop);
    if (createStatusLine && (statusLine = createStatusLine(r)) != nullptr) insert(statusLine);
    if (createMenuBar && (menuBar = createMenuBar(r)) != nullptr) insert(menuBar);
    if (deskTop) setCurrent(deskTop);
}

TProgram::~TProgram() {
    application = nullptr;
    deskTop = nullptr;
    statusLine = nullptr;
    menuBar = nullptr;
    TScreen::close();
}

void TProgram::handleEvent(TEvent& event) {
    TGroup::handleEvent(event);
    if (event.what == evCommand && event.message.command == cmQuit) {
        endModal(cmQuit);
        clearEvent(event);
    }
}

void TProgram::getEvent(TEvent& event) {
    if (pending.what != evNothing) {
        event = pending;
        pending.what = evNothing;
    } else {
        uint16_t key = kbNoKey;
        while (key == kbNoKey) {
            if (TScreen::fitDevice()) fitScreen();
            redraw();
            key = TScreen::readKey();
        }
        event.what = evKeyDown;
        event.keyDown.keyCode = key;
    }
    if (statusLine && event.what == evKeyDown) statusLine->handleEvent(event);
}

void TProgram::putEvent(TEvent& event) { pending = event; }

void TProgram::run() { execute(); }

void TProgram::redraw() {
    static bool drawing = false;
    if (drawing || !TScreen::isOpen()) return;
    drawing = true;
    TPoint s = TScreen::size();
    TScreenCell* cells = TScreen::buffer();
    for (int i = 0; i < s.x * s.y; ++i) cells[i] = TScreenCell{};
    draw();
    // The cursor of the focused view, when it shows one inside the view.
    TView* v = this;
    while (auto* g = dynamic_cast<TGroup*>(v)) {
        if (!g->current) break;
        v = g->current;
    }
    TPoint at{-1, -1};
    CursorShape shape = CursorShape::kHidden;
    if (v != this && (v->state & sfCursorVis) && (v->state & sfFocused) && v->getExtent().contains(v->cursor)) {
        at = v->makeGlobal(v->cursor);
        shape = (v->state & sfCursorIns) ? CursorShape::kBlock : CursorShape::kUnderline;
    }
    TScreen::flush(at, shape);
    drawing = false;
}

void TProgram::fitScreen() {
    const TPoint s = TScreen::size();
    setBounds(TRect(0, 0, s.x, s.y));
    TRect r = getExtent();
    if (deskTop) {
        TRect d = r;
        d.a.y++;
        d.b.y--;
        deskTop->setBounds(d);
        if (deskTop->background) deskTop->background->setBounds(deskTop->getExtent());
    }
    if (statusLine) statusLine->setBounds(TRect(r.a.x, r.b.y - 1, r.b.x, r.b.y));
    if (menuBar) menuBar->setBounds(TRect(r.a.x, r.a.y, r.b.x, r.a.y + 1));
}

TStatusLine* TProgram::initStatusLine(TRect r) {
    r.a.y = r.b.y - 1;
    return new TStatusLine(r, *new TStatusDef(0, 0xFFFF) + *new TStatusItem(nullptr, kbF10, cmMenu));
}

TMenuBar* TProgram::initMenuBar(TRect r) {
    r.b.y = r.a.y + 1;
    return new TMenuBar(r, new TMenu());
}

TDeskTop* TProgram::initDeskTop(TRect r) {
    r.a.y++;
    r.b.y--;
    return new TDeskTop(r);
}

TApplication::TApplication()
    : TProgInit(&TProgram::initStatusLine, &TProgram::initMenuBar, &TProgram::initDeskTop) {}

// ---- Message box ----------------------------------------------------------------------

uint16_t messageBox(const char* msg, uint16_t options) {
    static const char* const kTitles[] = {"Warning", "Error", "Information", "Confirm"};
    if (!TScreen::open() || !TProgram::deskTop) {
        TScreen::refuse("message", msg);
        return cmCancel;
    }
    TDeskTop* desk = TProgram::deskTop;
    int width = 40;
    int lines = WrappedLineCount(msg, width - 5);
    if (lines > 4) {  // a long text gets a wider box, then more lines
        width = desk->size.x - 4 < 66 ? desk->size.x - 4 : 66;
        if (width < 40) width = 40;
        lines = WrappedLineCount(msg, width - 5);
    }
    int height = lines + 5 > 9 ? lines + 5 : 9;
    if (height > desk->size.y) height = desk->size.y;
    TRect r(0, 0, width, height);
    r.move((desk->size.x - width) / 2, (desk->size.y - height) / 2);
    TDialog* d = new TDialog(r, kTitles[options & 3]);
    d->insert(new TStaticText(TRect(3, 2, width - 2, height - 3), msg));

    struct Kind {
        uint16_t flag;
        const char* title;
        uint16_t command;
    } const kinds[] = {{mfYesButton, "~Y~es", cmYes},
                       {mfNoButton, "~N~o", cmNo},
                       {mfOKButton, "O~K~", cmOK},
                       {mfCancelButton, "Cancel", cmCancel}};
    int n = 0;
    for (const Kind& k : kinds)
        if (options & k.flag) ++n;
    int x = (width - (n * 10 + (n - 1) * 2)) / 2;
    bool first = true;
    for (const Kind& k : kinds) {
        if (!(options & k.flag)) continue;
        d->insert(new TButton(TRect(x, height - 3, x + 10, height - 1), k.title, k.command,
                              first ? bfDefault : bfNormal));
        first = false;
        x += 12;
    }
    d->selectNext(false);
    uint16_t result = desk->execView(d);
    TObject::destroy(d);
    return result;
}
