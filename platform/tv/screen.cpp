// The framework's screen: the device in use, the cell buffer, the colour roles
// of the classic palette, code page 437, and the refusal of views shown
// without a screen.
#include "platform/tv/screen.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ScreenState {
    ScreenDevice* device = nullptr;  // nullptr: the terminal
    std::vector<TScreenCell> cells;
    TPoint size{80, 25};
    bool open = false;
    int refusals = 0;
};

ScreenState& S() {
    static ScreenState s;
    return s;
}

// The classic palette, by role: background << 4 | foreground.
constexpr uint8_t kColours[roleCount] = {
    0x71,  // roleBackground
    0x70,  // roleMenuNormal
    0x70,  // roleStatusNormal
    0x74,  // roleStatusShortcut
    0x70,  // roleFramePassive
    0x7F,  // roleFrameActive
    0x7A,  // roleFrameIcon
    0x70,  // roleDialog
    0x13,  // roleScrollPage
    0x13,  // roleScrollControls
    0x20,  // roleButtonNormal
    0x2B,  // roleButtonDefault
    0x2F,  // roleButtonSelected
    0x2E,  // roleButtonShortcut
    0x70,  // roleButtonShadow
    0x1F,  // roleInputNormal
    0x2F,  // roleInputSelected
    0x1A,  // roleInputArrows
    0x30,  // roleListNormal
    0x2F,  // roleListFocused
    0x3E,  // roleListSelected
    0x08,  // roleShadow
};

// Glyphs of code page 437: 0-31 and 127, then 128-255.
constexpr char16_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

uint8_t ColourAttribute(uint8_t role) { return role < roleCount ? kColours[role] : 0x07; }

char32_t Cp437ToUnicode(uint8_t ch) {
    if (ch < 32) return kLow[ch];
    if (ch == 127) return 0x2302;
    if (ch < 128) return ch;
    return kHigh[ch - 128];
}

uint8_t UnicodeToCp437(char32_t c) {
    if (c >= 32 && c < 127) return uint8_t(c);
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == c) return uint8_t(128 + i);
    return 0;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void TScreen::setDevice(ScreenDevice* device) {
    ScreenState& s = S();
    if (s.open) close();
    s.device = device;
}

ScreenDevice& TScreen::device() { return S().device ? *S().device : TerminalDevice(); }

void TScreen::init() {
    ScreenState& s = S();
    s.size = device().screenSize();
    if (s.size.x < 1) s.size.x = 80;
    if (s.size.y < 3) s.size.y = 25;
    s.cells.assign(size_t(s.size.x) * size_t(s.size.y), TScreenCell{});
}

bool TScreen::fitDevice() {
    ScreenState& s = S();
    TPoint now = device().screenSize();
    if (now.x < 1) now.x = 80;
    if (now.y < 3) now.y = 25;
    if (now.x == s.size.x && now.y == s.size.y) return false;
    init();
    return true;
}

bool TScreen::open() {
    ScreenState& s = S();
    if (!s.open) s.open = device().open();
    return s.open;
}

bool TScreen::isOpen() { return S().open; }

void TScreen::close() {
    ScreenState& s = S();
    if (!s.open) return;
    s.open = false;
    device().close();
}

TPoint TScreen::size() { return S().size; }

TScreenCell* TScreen::buffer() {
    ScreenState& s = S();
    if (s.cells.empty()) init();
    return s.cells.data();
}

void TScreen::flush(TPoint cursor, CursorShape shape) {
    if (isOpen()) device().update(buffer(), cursor, shape);
}

uint16_t TScreen::readKey() { return isOpen() ? device().readKey() : kbEsc; }

void TScreen::beep() {
    if (isOpen()) device().beep();
}

void TScreen::suspend() {
    if (isOpen()) device().suspend();
}

void TScreen::resume() {
    if (isOpen()) device().resume();
}

void TScreen::refuse(const char* kind, const char* text) {
    std::string shown;
    for (const char* p = text ? text : ""; *p; ++p) shown += (*p == '\n' || *p == '\r') ? ' ' : *p;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    std::fprintf(stderr, "%s: no terminal to show the %s \"%s\"\n", program_invocation_short_name, kind,
                 shown.c_str());
    std::fflush(stderr);
    ++S().refusals;
}

int TScreen::refusals() { return S().refusals; }

void TScreen::resetRefusals() { S().refusals = 0; }
