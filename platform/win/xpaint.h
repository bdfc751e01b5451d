#pragma once
// The interactive desktop's painter: a top-level window of the model, its
// frame, caption and menu bar in the classic look, its client area from what
// the model drew through its device contexts, and the built-in controls
// drawn as the classic controls look (3-D push buttons, round radio buttons,
// edits with their caret, scroll bars). Also the menus' popups and the
// geometry input needs (which menu-bar item, which popup item, which part of
// the caption is where).
//
// Painting works on any cairo context, so tests can paint into an image.
#ifdef KUV_WIN_X
#include <string>
#include <vector>

#include <cairo/cairo.h>

#include "platform/win/internal.h"

namespace win::xpaint {

// Where the parts of a top-level window are, in its own coordinates.
struct Frame {
    int border = 0;       // the frame's width
    RECT caption{};       // empty without a caption
    RECT systemBox{};     // the system menu's box, empty without WS_SYSMENU
    RECT minimizeBox{};   // empty without WS_MINIMIZEBOX
    RECT maximizeBox{};   // empty without WS_MAXIMIZEBOX
    RECT menuBar{};       // empty without a menu
    RECT client{};        // the client area
};
Frame FrameOf(HWND top);

// What the desktop shows of a window beyond the model's own state.
struct Look {
    bool active = false;      // the caption in the active colour
    int menuItem = -1;        // the menu-bar item shown selected
    bool systemBoxDown = false;
};

// Paints the whole window (its top-left corner at 0,0 of cr).
void PaintWindow(cairo_t* cr, HWND top, const Look& look);

// A minimized window shows as its icon with its title below, kIconicWidth by
// kIconicHeight: the class's icon, else what the program drew in its first 32
// by 32 pixels.
constexpr int kIconicWidth = 76;
constexpr int kIconicHeight = 56;
void PaintIconic(cairo_t* cr, HWND top, const Look& look);

// The menu-bar items' rectangles, in the window's coordinates (separators included, empty).
std::vector<RECT> MenuBarItems(HWND top);
// A popup's size and its items' rectangles (in the popup's coordinates).
SIZE PopupSize(HMENU popup);
std::vector<RECT> PopupItems(HMENU popup);
void PaintPopup(cairo_t* cr, HMENU popup, int selected);

// The flags of a menu's item at a position (a popup's item count, which
// GetMenuState gives in the high byte, left out).
UINT MenuItemFlags(HMENU menu, int position);

// The item of a menu whose mnemonic ('&' letter) is c, -1 when none.
int MnemonicItem(HMENU menu, char c);
// The mnemonic of a text ('&' letter, lower case), 0 when it has none.
char Mnemonic(const std::string& text);

// The character position of a one-line edit that x (its client coordinates) is
// nearest, as the edit is painted (the model counts in whole character cells).
int EditPositionAt(HWND edit, int x);

// The client rectangle of a child in the top-level window's coordinates.
RECT ChildClientIn(HWND top, HWND child);

// Paints a top-level window into a PNG file (tests and screenshots without X).
bool PaintToPng(HWND top, const std::string& path);

}  // namespace win::xpaint

#endif  // KUV_WIN_X
