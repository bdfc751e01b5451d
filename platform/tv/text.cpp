// Static texts and buttons.
#include <cctype>
#include <cstring>

#include "platform/tv/controls.h"
#include "platform/tv/screen.h"

char* newStr(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

namespace {

// Calls line(start, length, centred) for each line of text wrapped to width:
// '\n' ends a line, a line longer than width breaks after its last blank
// within width (or at width when it has none), and the blank at a break is
// dropped. A line beginning with character 3 is centred.
template <class Line>
void Wrap(const char* text, int width, Line line) {
    if (!text || width <= 0) return;
    const char* p = text;
    while (*p) {
        bool centred = *p == 3;
        if (centred) ++p;
        const char* end = p;
        while (*end && *end != '\n' && end - p < width) ++end;
        const char* next = end;
        if (*end && *end != '\n') {  // longer than the width: break after a blank
            const char* blank = end;
            while (blank > p && *blank != ' ') --blank;
            if (*blank == ' ' && blank > p) end = next = blank;
        }
        line(p, int(end - p), centred);
        p = next;
        if (*p == '\n' || *p == ' ') ++p;
    }
}

}  // namespace

int WrappedLineCount(const char* text, int width) {
    int lines = 0;
    Wrap(text, width, [&lines](const char*, int, bool) { ++lines; });
    return lines;
}

// ---- TStaticText ----------------------------------------------------------------------

TStaticText::TStaticText(const TRect& bounds, const char* aText) : TView(bounds), text(newStr(aText)) {}

TStaticText::~TStaticText() { delete[] text; }

void TStaticText::draw() {
    writeChar(0, 0, ' ', roleDialog, size.x * size.y);
    int y = 0;
    Wrap(text, size.x, [&](const char* start, int len, bool centred) {
        int x = centred ? (size.x - len) / 2 : 0;
        for (int i = 0; i < len; ++i) writeChar(x + i, y, uint8_t(start[i]), roleDialog, 1);
        ++y;
    });
}

// ---- TButton --------------------------------------------------------------------------

TButton::TButton(const TRect& bounds, const char* aTitle, uint16_t aCommand, uint16_t aFlags)
    : TView(bounds), title(newStr(aTitle)), command(aCommand), flags(aFlags), amDefault(aFlags & bfDefault) {
    options |= ofSelectable | ofPostProcess;
    eventMask |= evBroadcast;
}

TButton::~TButton() { delete[] title; }

void TButton::draw() {
    int w = size.x - 1;  // the face; the last column and the line below are the shadow
    uint8_t face = (state & sfFocused) ? roleButtonSelected : amDefault ? roleButtonDefault : roleButtonNormal;
    writeChar(0, 0, ' ', face, w);
    int len = 0;
    for (const char* p = title; p && *p; ++p)
        if (*p != '~') ++len;
    int x = len < w ? (w - len + 1) / 2 : 0;
    writeTilde(x, 0, title, face, roleButtonShortcut);
    writeChar(w, 0, 0xDC, roleButtonShadow, 1);
    writeChar(0, 1, ' ', roleButtonShadow, 1);
    writeChar(1, 1, 0xDF, roleButtonShadow, w);
}

void TButton::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (state & sfDisabled) return;
    if (event.what == evKeyDown) {
        char hot = 0;
        if (const char* t = title ? std::strchr(title, '~') : nullptr) hot = char(std::toupper(uint8_t(t[1])));
        uint8_t c = event.keyDown.charScan.charCode;
        bool focusedPress = (state & sfFocused) && (c == ' ' || event.keyDown.keyCode == kbEnter);
        bool hotPress = owner && owner->phase == TGroup::phPostProcess && hot && c >= ' ' &&
                        std::toupper(c) == uint8_t(hot);
        if (focusedPress || hotPress) {
            press();
            clearEvent(event);
        }
    } else if (event.what == evBroadcast && event.message.command == cmDefault && amDefault) {
        press();
        clearEvent(event);
    }
}

void TButton::press() {
    TEvent event;
    event.what = evCommand;
    event.message.command = command;
    event.message.infoPtr = this;
    putEvent(event);
}
