// Windows and dialogs: the frame, the window's focus keys, the dialog's
// Esc, Enter and ending commands.
#include <cstring>

#include "platform/tv/controls.h"
#include "platform/tv/screen.h"

namespace {

// Sends an event straight to a view; the view that cleared it, or nullptr.
void* Message(TView* receiver, uint16_t what, uint16_t command) {
    TEvent event;
    event.what = what;
    event.message.command = command;
    event.message.infoPtr = nullptr;
    receiver->handleEvent(event);
    return event.what == evNothing ? event.message.infoPtr : nullptr;
}

}  // namespace

// ---- TFrame ---------------------------------------------------------------------------

TFrame::TFrame(const TRect& bounds) : TView(bounds) {}

void TFrame::draw() {
    bool active = owner && (owner->state & sfActive);
    uint8_t role = active ? roleFrameActive : roleFramePassive;
    // Corners and lines: double while active, single otherwise.
    const uint8_t* c = active ? reinterpret_cast<const uint8_t*>("\xC9\xCD\xBB\xBA\xC8\xBC")
                              : reinterpret_cast<const uint8_t*>("\xDA\xC4\xBF\xB3\xC0\xD9");
    int w = size.x, h = size.y;
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < h; ++y) {
        uint8_t left = y == 0 ? c[0] : y == h - 1 ? c[4] : c[3];
        uint8_t right = y == 0 ? c[2] : y == h - 1 ? c[5] : c[3];
        uint8_t fill = (y == 0 || y == h - 1) ? c[1] : ' ';
        writeChar(0, y, left, role, 1);
        writeChar(1, y, fill, (y == 0 || y == h - 1) ? role : uint8_t(roleDialog), w - 2);
        writeChar(w - 1, y, right, role, 1);
    }
    auto* window = dynamic_cast<TWindow*>(owner);
    const char* title = window ? window->getTitle() : nullptr;
    if (title && *title) {
        int room = w - 10;
        int len = int(std::strlen(title));
        if (len > room) len = room;
        if (len > 0) {
            int x = (w - len) / 2;
            writeChar(x - 1, 0, ' ', role, 1);
            for (int i = 0; i < len; ++i) writeChar(x + i, 0, uint8_t(title[i]), role, 1);
            writeChar(x + len, 0, ' ', role, 1);
        }
    }
    if (active && w >= 8) {  // the close icon
        writeStr(2, 0, "[", roleFrameActive);
        writeChar(3, 0, 0xFE, roleFrameIcon, 1);
        writeStr(4, 0, "]", roleFrameActive);
    }
}

// ---- TWindow --------------------------------------------------------------------------

TWindow::TWindow(const TRect& bounds, const char* aTitle) : TGroup(bounds) {
    state |= sfShadow;
    options |= ofSelectable;
    eventMask |= evBroadcast;
    title = newStr(aTitle);
    frame = new TFrame(getExtent());
    insert(frame);
}

TWindow::~TWindow() { delete[] title; }

void TWindow::handleEvent(TEvent& event) {
    TGroup::handleEvent(event);
    if (event.what == evCommand && event.message.command == cmClose && (state & sfModal)) {
        event.message.command = cmCancel;
        putEvent(event);
        clearEvent(event);
    } else if (event.what == evKeyDown && (event.keyDown.keyCode == kbTab || event.keyDown.keyCode == kbShiftTab)) {
        selectNext(event.keyDown.keyCode == kbShiftTab);
        clearEvent(event);
    }
}

void TWindow::setState(uint16_t aState, bool enable) {
    TGroup::setState(aState, enable);
    if (aState & sfSelected) setState(sfActive, enable);
}

// ---- TDialog --------------------------------------------------------------------------

TDialog::TDialog(const TRect& bounds, const char* aTitle) : TWindow(bounds, aTitle) {}

void TDialog::handleEvent(TEvent& event) {
    TWindow::handleEvent(event);
    if (event.what == evKeyDown) {
        if (event.keyDown.keyCode == kbEsc) {
            event.what = evCommand;
            event.message.command = cmCancel;
            event.message.infoPtr = nullptr;
            putEvent(event);
            clearEvent(event);
        } else if (event.keyDown.keyCode == kbEnter) {
            Message(this, evBroadcast, cmDefault);
            clearEvent(event);
        }
    } else if (event.what == evCommand) {
        uint16_t c = event.message.command;
        if ((c == cmOK || c == cmCancel || c == cmYes || c == cmNo) && (state & sfModal)) {
            endModal(c);
            clearEvent(event);
        }
    }
}

bool TDialog::valid(uint16_t command) { return command == cmCancel || TGroup::valid(command); }
