// Geometry, the control-key translation, and the view: its state, its place
// in the owner, its event hooks, its cells on the screen and its stream form.
#include <cstring>

#include "platform/tv/app.h"
#include "platform/tv/screen.h"
#include "platform/tv/views.h"

TPoint operator+(const TPoint& a, const TPoint& b) { return {a.x + b.x, a.y + b.y}; }
TPoint operator-(const TPoint& a, const TPoint& b) { return {a.x - b.x, a.y - b.y}; }

void TRect::move(int dx, int dy) {
    a.x += dx;
    a.y += dy;
    b.x += dx;
    b.y += dy;
}

void TRect::grow(int dx, int dy) {
    a.x -= dx;
    a.y -= dy;
    b.x += dx;
    b.y += dy;
}

void TRect::intersect(const TRect& r) {
    if (r.a.x > a.x) a.x = r.a.x;
    if (r.a.y > a.y) a.y = r.a.y;
    if (r.b.x < b.x) b.x = r.b.x;
    if (r.b.y < b.y) b.y = r.b.y;
}

bool TRect::contains(const TPoint& p) const { return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y; }

bool TRect::isEmpty() const { return a.x >= b.x || a.y >= b.y; }

uint16_t ctrlToArrow(uint16_t keyCode) {
    static constexpr uint8_t kCtrl[] = {0x13, 0x04, 0x05, 0x18, 0x01, 0x06, 0x07, 0x16, 0x12, 0x03, 0x08};
    static constexpr uint16_t kArrow[] = {kbLeft, kbRight, kbUp,  kbDown, kbHome, kbEnd,
                                          kbDel,  kbIns,   kbPgUp, kbPgDn, kbBack};
    for (size_t i = 0; i < sizeof kCtrl; ++i)
        if ((keyCode & 0x00FF) == kCtrl[i]) return kArrow[i];
    return keyCode;
}

void TObject::destroy(TObject* o) {
    if (!o) return;
    o->shutDown();
    delete o;
}

// ---- TView ----------------------------------------------------------------------------

const char* const TView::name = "TView";
TStreamable* TView::build() { return new TView(streamableInit); }
namespace {
TStreamableClass RView(TView::name, &TView::build);
}

TView::TView(const TRect& bounds) { setBounds(bounds); }

TView::~TView() {
    if (owner) owner->remove(this);
}

void TView::draw() { writeChar(0, 0, ' ', roleDialog, size.x * size.y); }

void TView::handleEvent(TEvent&) {}

void TView::setState(uint16_t aState, bool enable) {
    if (enable) state = uint16_t(state | aState);
    else state = uint16_t(state & ~aState);
    drawView();
}

bool TView::valid(uint16_t) { return true; }

uint16_t TView::execute() { return cmCancel; }

void TView::endModal(uint16_t command) {
    if (owner) owner->endModal(command);
}

void TView::getEvent(TEvent& event) {
    if (owner) owner->getEvent(event);
    else event.what = evNothing;
}

void TView::putEvent(TEvent& event) {
    if (owner) owner->putEvent(event);
}

void TView::drawView() {
    if (TProgram::application && (state & sfVisible)) TProgram::application->redraw();
}

void TView::clearEvent(TEvent& event) {
    event.what = evNothing;
    event.message.infoPtr = this;
}

void TView::select() {
    if ((options & ofSelectable) && owner) owner->setCurrent(this);
}

TRect TView::getBounds() const { return TRect(origin, origin + size); }

TRect TView::getExtent() const { return TRect(0, 0, size.x, size.y); }

void TView::setBounds(const TRect& bounds) {
    origin = bounds.a;
    size = bounds.b - bounds.a;
    if (size.x < 0) size.x = 0;
    if (size.y < 0) size.y = 0;
}

TPoint TView::makeGlobal(TPoint local) const {
    TPoint g = local + origin;
    for (const TGroup* o = owner; o; o = o->owner) g = g + o->origin;
    return g;
}

void TView::setCursor(int x, int y) {
    cursor = {x, y};
    drawView();
}

namespace {

// The part of the screen a view may write: the view, cut by every owner and the screen.
TRect ClipOf(const TView& v) {
    TPoint g = v.makeGlobal({0, 0});
    TRect clip(g, g + v.size);
    TPoint rel = g - v.origin;  // the owner's global origin
    for (const TGroup* o = v.owner; o; o = o->owner) {
        TRect r(rel, rel + o->size);
        clip.intersect(r);
        rel = rel - o->origin;
    }
    TPoint screen = TScreen::size();
    clip.intersect(TRect(0, 0, screen.x, screen.y));
    return clip;
}

void Put(const TRect& clip, TPoint at, uint8_t ch, uint8_t role) {
    if (!clip.contains(at)) return;
    TScreenCell& cell = TScreen::buffer()[size_t(at.y) * size_t(TScreen::size().x) + size_t(at.x)];
    cell.ch = ch;
    cell.role = role;
}

}  // namespace

void TView::writeChar(int x, int y, uint8_t ch, uint8_t role, int count) {
    TRect clip = ClipOf(*this);
    TPoint g = makeGlobal({0, 0});
    // A count past the line's end goes on at the start of the next line.
    for (int i = 0; i < count; ++i) {
        int cx = x + i, cy = y;
        if (size.x > 0) {
            cy += cx / size.x;
            cx %= size.x;
        }
        Put(clip, {g.x + cx, g.y + cy}, ch, role);
    }
}

void TView::writeStr(int x, int y, const char* text, uint8_t role) {
    TRect clip = ClipOf(*this);
    TPoint g = makeGlobal({x, y});
    for (int i = 0; text && text[i]; ++i) Put(clip, {g.x + i, g.y}, uint8_t(text[i]), role);
}

int TView::writeTilde(int x, int y, const char* text, uint8_t role, uint8_t shortcutRole) {
    TRect clip = ClipOf(*this);
    TPoint g = makeGlobal({x, y});
    bool shortcut = false;
    int n = 0;
    for (const char* p = text; p && *p; ++p) {
        if (*p == '~') {
            shortcut = !shortcut;
            continue;
        }
        Put(clip, {g.x + n++, g.y}, uint8_t(*p), shortcut ? shortcutRole : role);
    }
    return n;
}

void TView::drawWithShadow() {
    draw();
    if (!(state & sfShadow) || !owner) return;
    // Two columns to the right and one line below, cut by the owner.
    TRect clip = ClipOf(*owner);
    TRect r(makeGlobal({0, 0}), makeGlobal(size));
    TPoint screen = TScreen::size();
    auto shade = [&](int x, int y) {
        if (!clip.contains({x, y})) return;
        TScreen::buffer()[size_t(y) * size_t(screen.x) + size_t(x)].role = roleShadow;
    };
    for (int y = r.a.y + 1; y <= r.b.y; ++y)
        for (int x = r.b.x; x < r.b.x + 2; ++x) shade(x, y);
    for (int x = r.a.x + 2; x < r.b.x; ++x) shade(x, r.b.y);
}

void TView::write(opstream& os) const {
    os.writeWord(uint16_t(origin.x));
    os.writeWord(uint16_t(origin.y));
    os.writeWord(uint16_t(size.x));
    os.writeWord(uint16_t(size.y));
    os.writeWord(uint16_t(cursor.x));
    os.writeWord(uint16_t(cursor.y));
    os.writeWord(state);
    os.writeWord(options);
    os.writeWord(eventMask);
    os.writeWord(helpCtx);
}

void* TView::read(ipstream& is) {
    origin.x = int16_t(is.readWord());
    origin.y = int16_t(is.readWord());
    size.x = int16_t(is.readWord());
    size.y = int16_t(is.readWord());
    cursor.x = int16_t(is.readWord());
    cursor.y = int16_t(is.readWord());
    // A view read from a stream has no owner: it is not selected, focused or active.
    state = uint16_t(is.readWord() & ~(sfSelected | sfFocused | sfActive | sfModal));
    options = is.readWord();
    eventMask = is.readWord();
    helpCtx = is.readWord();
    return this;
}
