// The user's terminal over ncurses: cells drawn with the classic palette on a
// colour terminal (plain attributes elsewhere), code page 437 boxes as the
// terminal's line drawing, keys read as the framework's key codes, the screen
// drawn again at its new size when the terminal is resized, and the
// terminal's modes restored on every way out (close, exit, a signal).
#define NCURSES_WIDECHAR 1
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "platform/tv/screen.h"

namespace {

// Curses colours of the PC's eight colours (black, blue, green, cyan, red, magenta, brown, light grey).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Attributes of the roles on a terminal without colours.
constexpr attr_t kPlain[roleCount] = {
    A_NORMAL,                             // roleBackground
    A_REVERSE,                            // roleMenuNormal
    A_REVERSE,                            // roleStatusNormal
    A_REVERSE | A_BOLD,                   // roleStatusShortcut
    A_NORMAL,                             // roleFramePassive
    A_BOLD,                               // roleFrameActive
    A_BOLD,                               // roleFrameIcon
    A_NORMAL,                             // roleDialog
    A_NORMAL,                             // roleScrollPage
    A_NORMAL,                             // roleScrollControls
    A_REVERSE,                            // roleButtonNormal
    A_REVERSE | A_BOLD,                   // roleButtonDefault
    A_REVERSE | A_BOLD | A_UNDERLINE,     // roleButtonSelected
    A_REVERSE | A_UNDERLINE,              // roleButtonShortcut
    A_NORMAL,                             // roleButtonShadow
    A_UNDERLINE,                          // roleInputNormal
    A_REVERSE,                            // roleInputSelected
    A_BOLD,                               // roleInputArrows
    A_NORMAL,                             // roleListNormal
    A_REVERSE,                            // roleListFocused
    A_BOLD,                               // roleListSelected
    A_NORMAL,                             // roleShadow
};

// Colour pair of a foreground and background: pair 0 (the terminal's default,
// set to light grey on black) is light grey on black.
short PairOf(int fg, int bg) { return short((bg & 7) << 3 | (7 - (fg & 7))); }

const int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
struct sigaction gSaved[std::size(kSignals)];
volatile sig_atomic_t gActive = 0;  // curses holds the terminal
bool gAtExit = false;

// Gives the terminal back with the cursor on a line of its own below what was
// drawn, so that what comes next (the shell's prompt) covers nothing.
void Restore() {
    if (gActive) {
        gActive = 0;
        endwin();
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, "\r\n", 2);
    }
}

void OnSignal(int sig) {
    Restore();
    for (size_t i = 0; i < std::size(kSignals); ++i)
        if (kSignals[i] == sig) sigaction(sig, &gSaved[i], nullptr);
    raise(sig);
}

void InstallSignals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &sa, &gSaved[i]);
}

void RemoveSignals() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &gSaved[i], nullptr);
}

class Terminal : public ScreenDevice {
public:
    TPoint screenSize() override {
        winsize ws{};
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
            return {ws.ws_col, ws.ws_row};
        return {80, 25};
    }

    bool open() override {
        if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return false;
        std::setlocale(LC_CTYPE, "");
        utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
        InstallSignals();
        screen_ = newterm(nullptr, stdout, stdin);
        if (!screen_) {
            RemoveSignals();
            return false;
        }
        set_term(screen_);
        gActive = 1;
        if (!gAtExit) {
            gAtExit = true;
            std::atexit(Restore);
        }
        cbreak();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, TRUE);
        meta(stdscr, TRUE);
        set_escdelay(25);
        colour_ = has_colors() && start_color() == OK && COLORS >= 8 && COLOR_PAIRS >= 64;
        if (colour_) {
            assume_default_colors(COLOR_WHITE, COLOR_BLACK);
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 8; ++fg)
                    if (PairOf(fg, bg) != 0) init_pair(PairOf(fg, bg), kCursesColour[fg], kCursesColour[bg]);
        }
        shown_.clear();
        errors_ = 0;
        return true;
    }

    void close() override {
        if (!screen_) return;
        Restore();
        delscreen(screen_);
        screen_ = nullptr;
        RemoveSignals();
    }

    void update(const TScreenCell* cells, TPoint cursor, CursorShape shape) override {
        if (!screen_) return;
        TPoint size = TScreen::size();
        size_t n = size_t(size.x) * size_t(size.y);
        bool full = shown_.size() != n;
        if (full) shown_.assign(n, TScreenCell{});
        int rows = size.y < LINES ? size.y : LINES;
        int cols = size.x < COLS ? size.x : COLS;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x) {
                size_t i = size_t(y) * size_t(size.x) + size_t(x);
                if (!full && shown_[i] == cells[i]) continue;
                shown_[i] = cells[i];
                Put(y, x, cells[i]);
            }
        attr_set(A_NORMAL, 0, nullptr);
        if (shape == CursorShape::kHidden || cursor.x < 0 || cursor.y < 0 || cursor.x >= cols || cursor.y >= rows) {
            curs_set(0);
        } else {
            move(cursor.y, cursor.x);
            curs_set(shape == CursorShape::kBlock ? 2 : 1);
        }
        refresh();
    }

    uint16_t readKey() override {
        wint_t wch = 0;
        int r = wget_wch(stdscr, &wch);
        if (r == ERR) return ++errors_ > 100 ? kbEsc : kbNoKey;  // input gone: cancel what waits
        errors_ = 0;
        if (r == KEY_CODE_YES) return FunctionKey(wch);
        switch (wch) {
            case 27: return kbEsc;
            case 9: return kbTab;
            case 10:
            case 13: return kbEnter;
            case 8:
            case 127: return kbBack;
            case 25: return kbCtrlY;
        }
        if (wch < 128) return uint16_t(wch);
        uint8_t c = UnicodeToCp437(char32_t(wch));
        return c ? uint16_t(c) : kbNoKey;
    }

    void beep() override {
        if (screen_) ::beep();
    }

    void suspend() override {
        if (!screen_ || !gActive) return;
        def_prog_mode();
        endwin();
        gActive = 0;
    }

    void resume() override {
        if (!screen_ || gActive) return;
        reset_prog_mode();
        gActive = 1;
        shown_.clear();  // draw everything again
        clearok(curscr, TRUE);
    }

private:
    uint16_t FunctionKey(wint_t key) {
        switch (key) {
            case KEY_LEFT: return kbLeft;
            case KEY_RIGHT: return kbRight;
            case KEY_UP: return kbUp;
            case KEY_DOWN: return kbDown;
            case KEY_HOME: return kbHome;
            case KEY_END: return kbEnd;
            case KEY_PPAGE: return kbPgUp;
            case KEY_NPAGE: return kbPgDn;
            case KEY_IC: return kbIns;
            case KEY_DC: return kbDel;
            case KEY_BACKSPACE: return kbBack;
            case KEY_ENTER: return kbEnter;
            case KEY_BTAB: return kbShiftTab;
            case KEY_RESIZE:
                shown_.clear();
                clearok(curscr, TRUE);
                return kbNoKey;
        }
        if (key >= KEY_F(1) && key <= KEY_F(10)) return uint16_t(kbF1 + ((key - KEY_F(1)) << 8));
        return kbNoKey;
    }

    attr_t Attribute(uint8_t role, short& pair) const {
        pair = 0;
        if (!colour_) return role < roleCount ? kPlain[role] : A_NORMAL;
        uint8_t a = ColourAttribute(role);
        pair = PairOf(a & 7, a >> 4);
        return (a & 8) ? A_BOLD : A_NORMAL;
    }

    // The terminal's line drawing for the boxes of code page 437.
    static const cchar_t* LineDrawing(uint8_t ch) {
        switch (ch) {
            case 0xB3: return WACS_VLINE;
            case 0xC4: return WACS_HLINE;
            case 0xDA: return WACS_ULCORNER;
            case 0xBF: return WACS_URCORNER;
            case 0xC0: return WACS_LLCORNER;
            case 0xD9: return WACS_LRCORNER;
            case 0xC3: return WACS_LTEE;
            case 0xB4: return WACS_RTEE;
            case 0xC2: return WACS_TTEE;
            case 0xC1: return WACS_BTEE;
            case 0xC5: return WACS_PLUS;
            case 0xBA: return WACS_D_VLINE;
            case 0xCD: return WACS_D_HLINE;
            case 0xC9: return WACS_D_ULCORNER;
            case 0xBB: return WACS_D_URCORNER;
            case 0xC8: return WACS_D_LLCORNER;
            case 0xBC: return WACS_D_LRCORNER;
        }
        return nullptr;
    }

    // Stand-ins from the terminal's alternate characters where the locale has no Unicode.
    static const cchar_t* AlternateOf(uint8_t ch) {
        switch (ch) {
            case 0xB0: return WACS_BOARD;
            case 0xB1:
            case 0xB2: return WACS_CKBOARD;
            case 0xDB:
            case 0xFE: return WACS_BLOCK;
            case 0x1E: return WACS_UARROW;
            case 0x1F: return WACS_DARROW;
            case 0x10: return WACS_RARROW;
            case 0x11: return WACS_LARROW;
        }
        return nullptr;
    }

    void Put(int y, int x, const TScreenCell& cell) {
        short pair = 0;
        attr_t attr = Attribute(cell.role, pair);
        attr_set(attr, pair, nullptr);
        move(y, x);
        if (const cchar_t* line = LineDrawing(cell.ch)) {
            add_wch(line);
            return;
        }
        char32_t u = Cp437ToUnicode(cell.ch);
        if (!utf8_ && u >= 0x80) {
            if (const cchar_t* alt = AlternateOf(cell.ch)) {
                add_wch(alt);
                return;
            }
            u = '?';
        }
        if (cell.ch == 0 || u < 0x20) u = ' ';
        wchar_t text[2] = {wchar_t(u), 0};
        cchar_t cc;
        setcchar(&cc, text, A_NORMAL, 0, nullptr);
        add_wch(&cc);
    }

    SCREEN* screen_ = nullptr;
    bool colour_ = false;
    bool utf8_ = false;
    int errors_ = 0;
    std::vector<TScreenCell> shown_;
};

}  // namespace

ScreenDevice& TerminalDevice() {
    static Terminal terminal;
    return terminal;
}
