#pragma once
// Device contexts over a recording display: every drawing call is kept as one
// operation of the window (or bitmap) it draws on, in its client coordinates,
// for the desktop to show and for tests to read (win::DrawingOf).
//
// The display is 640 by 480 at 96 pixels per inch with 16 colours. Text
// metrics are deterministic: a font of cell height h (for a point size p, h is
// p * 96 / 72 rounded) has characters h / 2 rounded up wide, every one alike;
// the system font is 16 high and 8 wide, so dialog base units are 8 by 16.
#include <string>
#include <vector>

#include "platform/win/constants.h"

struct PAINTSTRUCT {
    HDC hdc = 0;
    BOOL fErase = FALSE;
    RECT rcPaint;
};

struct LOGFONT {
    int lfHeight = 0;  // negative: the character height; positive: the cell height
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRIC {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
};

// ---- Device contexts ----------------------------------------------------------------
HDC GetDC(HWND hwnd);  // hwnd 0: the screen
int ReleaseDC(HWND hwnd, HDC hdc);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);  // sends WM_ERASEBKGND when asked, validates
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
int GetSystemMetrics(int index);
COLORREF GetSysColor(int index);
DWORD GetDialogBaseUnits();  // the width in the low word, the height in the high word

// ---- Objects --------------------------------------------------------------------------
HGDIOBJ GetStockObject(int object);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);  // the object it replaces
BOOL DeleteObject(HGDIOBJ object);               // stock objects and selected ones stay
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                 BYTE quality, BYTE pitchAndFamily, const char* face);
HFONT CreateFontIndirect(const LOGFONT* font);
int GetObject(HGDIOBJ object, int size, void* out);  // LOGFONT of a font
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// An icon of 32 by 32 (or the size given) with its AND mask and its colour bits.
HICON CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPerPixel,
                 const void* andBits, const void* xorBits);
BOOL DestroyIcon(HICON icon);

// ---- Clipping ----------------------------------------------------------------------------
// Regions are rectangles. A DC's clip region keeps every later drawing call
// within it, in the DC's coordinates; none: the whole window.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// A copy of the region becomes the clip region (0: none); the region's kind.
int SelectClipRgn(HDC hdc, HRGN region);
// The clip region becomes its intersection with the rectangle.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
// The clip region's bounds (the window's client area without one).
int GetClipBox(HDC hdc, RECT* out);

// ---- Attributes --------------------------------------------------------------------------
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* out);
DWORD GetTextExtent(HDC hdc, const char* text, int count);  // width low, height high
BOOL GetTextExtentPoint(HDC hdc, const char* text, int count, SIZE* out);

// ---- Drawing --------------------------------------------------------------------------------
// With the OPAQUE background mode the text's cell is filled with the background colour.
BOOL TextOut(HDC hdc, int x, int y, const char* text, int count);
// ETO_OPAQUE fills rect with the background colour first; ETO_CLIPPED keeps
// the text within rect. Character widths (dx) are the font's own.
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const int* dx);
// Columns at the tab stops (pixels; none given: every 8 average characters).
LONG TabbedTextOut(HDC hdc, int x, int y, const char* text, int count, int tabCount, const int* tabs,
                   int tabOrigin);
// count -1: up to the NUL. '&' underlines the next character unless DT_NOPREFIX.
// Returns the height of the text drawn.
int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format);
DWORD MoveTo(HDC hdc, int x, int y);  // the old position, x low and y high
BOOL LineTo(HDC hdc, int x, int y);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
void DrawFocusRect(HDC hdc, const RECT* rect);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);

namespace win {

// One recorded drawing operation.
struct DrawOp {
    enum class Kind { Text, Line, Rectangle, Fill, Frame, FocusRect, Icon, Blt, PatBlt };
    Kind kind = Kind::Text;
    RECT rect;               // the text's cell, the rectangle, a line's two ends (left,top to right,bottom)
    std::string text;        // Text
    std::string face;        // Text: the font's face
    int fontHeight = 0;      // Text: the font's cell height
    COLORREF color = 0;      // Text: the text colour; Line, Rectangle: the pen's; Fill, Frame: the brush's
    COLORREF fill = 0;       // Rectangle: the brush's colour
    bool transparent = false;  // Text: the background left as it was; Rectangle: a hollow brush
    COLORREF background = 0;   // Text: the colour its cell is filled with when not transparent
    int penStyle = PS_SOLID;   // Line, Rectangle: the pen's style (PS_NULL draws no line)
    int penWidth = 1;          // Line, Rectangle
    bool clipped = false;      // drawn only within clip (a clip region, ExtTextOut's rectangle)
    RECT clip;
    HANDLE source = 0;       // Icon: the icon; Blt: the bitmap of the source device context
    DWORD rop = 0;           // Blt, PatBlt
};

// What has been drawn on a window or a bitmap since it was last erased.
const std::vector<DrawOp>& DrawingOf(HANDLE windowOrBitmap);
// The texts of DrawingOf in order.
std::vector<std::string> TextsOf(HANDLE windowOrBitmap);
// The face and cell height of a font handle ("" and 0 for none).
std::string FontFace(HFONT font);
int FontHeight(HFONT font);
// The icon handle's size (0 when it is no icon).
SIZE IconSize(HICON icon);

}  // namespace win
