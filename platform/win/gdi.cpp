// Device contexts over the recording display: drawing objects, attributes,
// deterministic text metrics, and each drawing call kept as one operation.
#include <algorithm>
#include <cstring>

#include "platform/win/internal.h"

namespace win::detail {
namespace {

constexpr COLORREF kSysColors[21] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(128, 128, 128),  // background
    RGB(0, 0, 128),      // active caption
    RGB(255, 255, 255),  // inactive caption
    RGB(255, 255, 255),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(255, 255, 255),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // gray text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
};

struct Stock {
    HGDIOBJ objects[17] = {};
    HBRUSH sysBrushes[21] = {};
    HBITMAP oneByOne = 0;
};

HBRUSH NewBrush(COLORREF c, bool hollow, bool stock) {
    auto b = std::make_unique<Brush>();
    b->kind = Kind::Brush;
    b->color = c;
    b->hollow = hollow;
    b->stock = stock;
    return AddObject(std::move(b));
}

HPEN NewPen(int style, COLORREF c, bool stock) {
    auto p = std::make_unique<Pen>();
    p->kind = Kind::Pen;
    p->style = style;
    p->color = c;
    p->stock = stock;
    return AddObject(std::move(p));
}

HFONT NewFont(const LOGFONT& lf, bool stock) {
    auto f = std::make_unique<Font>();
    f->kind = Kind::Font;
    f->lf = lf;
    f->cellHeight = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight > 0 ? lf.lfHeight : 16;
    f->charWidth = lf.lfWidth > 0 ? lf.lfWidth : (f->cellHeight + 1) / 2;
    f->stock = stock;
    return AddObject(std::move(f));
}

LOGFONT Face(const char* face, int height) {
    LOGFONT lf;
    lf.lfHeight = height;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

Stock& TheStock() {
    static Stock s = [] {
        Stock st;
        st.objects[WHITE_BRUSH] = NewBrush(RGB(255, 255, 255), false, true);
        st.objects[LTGRAY_BRUSH] = NewBrush(RGB(192, 192, 192), false, true);
        st.objects[GRAY_BRUSH] = NewBrush(RGB(128, 128, 128), false, true);
        st.objects[DKGRAY_BRUSH] = NewBrush(RGB(64, 64, 64), false, true);
        st.objects[BLACK_BRUSH] = NewBrush(RGB(0, 0, 0), false, true);
        st.objects[NULL_BRUSH] = NewBrush(0, true, true);
        st.objects[WHITE_PEN] = NewPen(PS_SOLID, RGB(255, 255, 255), true);
        st.objects[BLACK_PEN] = NewPen(PS_SOLID, RGB(0, 0, 0), true);
        st.objects[NULL_PEN] = NewPen(PS_NULL, 0, true);
        st.objects[ANSI_FIXED_FONT] = NewFont(Face("Courier", 13), true);
        st.objects[ANSI_VAR_FONT] = NewFont(Face("Helv", 13), true);
        st.objects[SYSTEM_FONT] = NewFont(Face("System", 16), true);
        for (int i = 0; i < 21; ++i) st.sysBrushes[i] = NewBrush(kSysColors[i], false, true);
        auto b = std::make_unique<Bitmap>();
        b->kind = Kind::Bitmap;
        b->width = b->height = 1;
        st.oneByOne = AddObject(std::move(b));
        return st;
    }();
    return s;
}

bool IsStock(HGDIOBJ h) {
    Stock& s = TheStock();
    for (HGDIOBJ o : s.objects)
        if (o && o == h) return true;
    for (HBRUSH b : s.sysBrushes)
        if (b == h) return true;
    return h == s.oneByOne;
}

DC* GetDCObject(HDC hdc) { return Get<DC>(hdc); }

HDC NewDC(HWND window, bool memory) {
    auto dc = std::make_unique<DC>();
    dc->kind = Kind::DC;
    dc->window = window;
    dc->memory = memory;
    dc->font = SystemFont();
    dc->pen = HPEN(GetStockObject(BLACK_PEN));
    dc->brush = HBRUSH(GetStockObject(WHITE_BRUSH));
    if (memory) {
        dc->bitmap = TheStock().oneByOne;
    }
    return AddObject(std::move(dc));
}

COLORREF BrushColor(HBRUSH brush, bool* hollow = nullptr) {
    brush = ClassBrush(brush);
    Brush* b = Get<Brush>(brush);
    if (hollow) *hollow = !b || b->hollow;
    return b ? b->color : 0;
}

size_t Length(const char* text, int count) {
    if (!text) return 0;
    return count < 0 ? std::strlen(text) : strnlen(text, size_t(count));
}

DrawOp TextOp(DC* dc, int x, int y, const std::string& text) {
    DrawOp op;
    op.kind = DrawOp::Kind::Text;
    int h, w;
    FontMetrics(dc->font, h, w);
    op.rect = RECT{x, y, x + int(text.size()) * w, y + h};
    op.text = text;
    op.face = win::FontFace(dc->font);
    op.fontHeight = h;
    op.color = dc->textColor;
    op.transparent = dc->bkMode == TRANSPARENT;
    op.background = dc->bkColor;
    return op;
}

// The pen's colour, style and width on a line or a rectangle.
void PenOf(DC* dc, DrawOp& op) {
    Pen* p = Get<Pen>(dc->pen);
    op.color = p ? p->color : 0;
    op.penStyle = p ? p->style : PS_SOLID;
    op.penWidth = p ? std::max(1, p->width) : 1;
}

int KindOfRect(const RECT& r) { return IsRectEmpty(&r) ? NULLREGION : SIMPLEREGION; }

// The text with '&' prefixes taken out ("&&" is one '&').
std::string WithoutPrefixes(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

}  // namespace

HFONT SystemFont() { return HFONT(TheStock().objects[SYSTEM_FONT]); }

HBRUSH SystemColorBrush(int index) {
    if (index < 0 || index > 20) return 0;
    return TheStock().sysBrushes[index];
}

HBRUSH ClassBrush(HBRUSH background) {
    if (background >= 1 && background <= 21) return SystemColorBrush(background - 1);
    return Get<Brush>(background) ? background : 0;
}

void FontMetrics(HFONT font, int& height, int& width) {
    Font* f = Get<Font>(font);
    if (!f) f = Get<Font>(SystemFont());
    height = f->cellHeight;
    width = f->charWidth;
}

void Record(HDC hdc, DrawOp op) {
    DC* dc = GetDCObject(hdc);
    if (!dc) return;
    if (dc->clipped) {
        if (op.clipped) IntersectRect(&op.clip, &op.clip, &dc->clip);
        else op.clip = dc->clip;
        op.clipped = true;
    }
    if (dc->memory) {
        if (Bitmap* b = Get<Bitmap>(dc->bitmap); b && dc->bitmap != TheStock().oneByOne) b->drawing.push_back(op);
        return;
    }
    HWND target = dc->window ? dc->window : GetDesktopWindow();
    Window* w = GetWindowObject(target);
    if (!w) return;
    w->drawing.push_back(op);
    win::CurrentDesktop().Drawn(target, op);
}

void ClearDrawing(HWND hwnd) {
    if (Window* w = GetWindowObject(hwnd)) w->drawing.clear();
}

void DestroyGdiObjects() {
    for (Kind k : {Kind::DC, Kind::Font, Kind::Pen, Kind::Brush, Kind::Bitmap, Kind::Icon, Kind::Cursor, Kind::Region})
        for (HANDLE h : HandlesOf(k))
            if (!IsStock(h)) RemoveObject(h);
}

}  // namespace win::detail

using namespace win::detail;
using win::DrawOp;

namespace win {

const std::vector<DrawOp>& DrawingOf(HANDLE windowOrBitmap) {
    static const std::vector<DrawOp> none;
    if (Window* w = GetWindowObject(windowOrBitmap)) return w->drawing;
    if (Bitmap* b = Get<Bitmap>(windowOrBitmap)) return b->drawing;
    return none;
}

std::vector<std::string> TextsOf(HANDLE windowOrBitmap) {
    std::vector<std::string> out;
    for (const DrawOp& op : DrawingOf(windowOrBitmap))
        if (op.kind == DrawOp::Kind::Text) out.push_back(op.text);
    return out;
}

std::string FontFace(HFONT font) {
    Font* f = Get<Font>(font);
    return f ? std::string(f->lf.lfFaceName, strnlen(f->lf.lfFaceName, LF_FACESIZE)) : std::string();
}

int FontHeight(HFONT font) {
    Font* f = Get<Font>(font);
    return f ? f->cellHeight : 0;
}

SIZE IconSize(HICON icon) {
    Icon* i = Get<Icon>(icon);
    return i ? SIZE{i->width, i->height} : SIZE{};
}

size_t LiveGdiObjects() {
    size_t n = 0;
    for (Kind k : {Kind::DC, Kind::Font, Kind::Pen, Kind::Brush, Kind::Bitmap, Kind::Icon, Kind::Region})
        for (HANDLE h : HandlesOf(k))
            if (!IsStock(h)) {
                if (Icon* i = Get<Icon>(h); i && i->shared) continue;
                ++n;
            }
    return n;
}

}  // namespace win

// ---- Device contexts ---------------------------------------------------------------------------

HDC GetDC(HWND hwnd) {
    if (hwnd && !IsWindow(hwnd)) return 0;
    return NewDC(hwnd, false);
}

int ReleaseDC(HWND, HDC hdc) {
    DC* dc = GetDCObject(hdc);
    if (!dc || dc->memory) return 0;
    RemoveObject(hdc);
    return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    HDC hdc = NewDC(hwnd, false);
    RECT client;
    GetClientRect(hwnd, &client);
    RECT area = w->invalid ? w->update : client;
    const bool whole = !w->invalid || EqualRect(&area, &client);
    const bool erase = w->erase;
    w->invalid = false;
    w->erase = false;
    SetRectEmpty(&w->update);
    // What was drawn before is drawn anew when the whole client area repaints.
    if (whole) w->drawing.clear();
    BOOL erased = FALSE;
    if (erase) erased = SendMessage(hwnd, WM_ERASEBKGND, hdc, 0) ? TRUE : FALSE;
    if (ps) {
        ps->hdc = hdc;
        ps->fErase = erase && !erased;
        ps->rcPaint = area;
    }
    return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    if (GetDCObject(ps->hdc)) RemoveObject(ps->hdc);
    return TRUE;
}

HDC CreateCompatibleDC(HDC) { return NewDC(0, true); }

BOOL DeleteDC(HDC hdc) {
    DC* dc = GetDCObject(hdc);
    if (!dc) return FALSE;
    if (Bitmap* b = Get<Bitmap>(dc->bitmap)) b->selected = std::max(0, b->selected - 1);
    RemoveObject(hdc);
    return TRUE;
}

int GetDeviceCaps(HDC, int index) {
    switch (index) {
        case DRIVERVERSION: return 0x030A;
        case TECHNOLOGY: return DT_RASDISPLAY;
        case HORZSIZE: return 169;
        case VERTSIZE: return 127;
        case HORZRES: return 640;
        case VERTRES: return 480;
        case BITSPIXEL: return 4;
        case PLANES: return 1;
        case NUMBRUSHES: return 16;
        case NUMPENS: return 16;
        case NUMFONTS: return 0;
        case NUMCOLORS: return 16;
        case ASPECTX: return 36;
        case ASPECTY: return 36;
        case ASPECTXY: return 51;
        case LOGPIXELSX: return 96;
        case LOGPIXELSY: return 96;
        default: return 0;
    }
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: return 640;
        case SM_CYSCREEN: return 480;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL: return 16;
        case SM_CYCAPTION: return 20;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
        case SM_CXFRAME:
        case SM_CYFRAME: return 4;
        case SM_CXICON:
        case SM_CYICON: return 32;
        case SM_CYMENU: return 18;
        default: return 0;
    }
}

COLORREF GetSysColor(int index) { return index >= 0 && index <= 20 ? kSysColors[index] : 0; }

DWORD GetDialogBaseUnits() { return MAKELONG(8, 16); }

// ---- Objects ----------------------------------------------------------------------------------------

HGDIOBJ GetStockObject(int object) {
    if (object < 0 || object >= 17) return 0;
    return TheStock().objects[object];
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DC* dc = GetDCObject(hdc);
    if (!dc) return 0;
    HGDIOBJ old = 0;
    if (Get<Font>(object)) {
        old = dc->font;
        dc->font = object;
    } else if (Get<Pen>(object)) {
        old = dc->pen;
        dc->pen = object;
    } else if (Get<Brush>(object)) {
        old = dc->brush;
        dc->brush = object;
    } else if (Bitmap* b = Get<Bitmap>(object); b && dc->memory) {
        old = dc->bitmap;
        if (Bitmap* ob = Get<Bitmap>(dc->bitmap)) ob->selected = std::max(0, ob->selected - 1);
        dc->bitmap = object;
        ++b->selected;
    }
    return old;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (IsStock(object)) return TRUE;
    if (Bitmap* b = Get<Bitmap>(object)) {
        if (b->selected > 0) return FALSE;
        RemoveObject(object);
        return TRUE;
    }
    if (Get<Font>(object) || Get<Pen>(object) || Get<Brush>(object) || Get<Region>(object)) {
        RemoveObject(object);
        return TRUE;
    }
    return FALSE;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    HPEN p = NewPen(style, color, false);
    if (Pen* pen = Get<Pen>(p)) pen->width = width;
    return p;
}

HBRUSH CreateSolidBrush(COLORREF color) { return NewBrush(color, false, false); }

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                 BYTE quality, BYTE pitchAndFamily, const char* face) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return NewFont(lf, false);
}

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) return 0;
    LOGFONT lf = *font;
    lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return NewFont(lf, false);
}

int GetObject(HGDIOBJ object, int size, void* out) {
    if (Font* f = Get<Font>(object)) {
        if (!out) return int(sizeof(LOGFONT));
        int n = std::min(size, int(sizeof(LOGFONT)));
        if (n > 0) std::memcpy(out, &f->lf, size_t(n));
        return n;
    }
    return 0;
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT, const void*) {
    if (width <= 0 || height <= 0) return 0;
    auto b = std::make_unique<Bitmap>();
    b->kind = Kind::Bitmap;
    b->width = width;
    b->height = height;
    return AddObject(std::move(b));
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) { return CreateBitmap(width, height, 1, 4, nullptr); }

HICON CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bitsPerPixel, const void* andBits,
                 const void* xorBits) {
    if (width <= 0 || height <= 0 || width > 256 || height > 256) return 0;
    auto i = std::make_unique<Icon>();
    i->kind = Kind::Icon;
    i->width = width;
    i->height = height;
    const size_t andSize = size_t(width) * size_t(height) / 8;
    const size_t xorSize = size_t(width) * size_t(height) * std::max<size_t>(planes, 1) * std::max<size_t>(bitsPerPixel, 1) / 8;
    i->andBits.assign(andSize, 0);
    i->xorBits.assign(xorSize, 0);
    if (andBits) std::memcpy(i->andBits.data(), andBits, andSize);
    if (xorBits) std::memcpy(i->xorBits.data(), xorBits, xorSize);
    return AddObject(std::move(i));
}

BOOL DestroyIcon(HICON icon) {
    Icon* i = Get<Icon>(icon);
    if (!i) return FALSE;
    if (!i->shared) RemoveObject(icon);
    return TRUE;
}

// ---- Clipping ---------------------------------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto r = std::make_unique<Region>();
    r->kind = Kind::Region;
    SetRect(&r->rect, std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom));
    return AddObject(std::move(r));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : 0;
}

int SelectClipRgn(HDC hdc, HRGN region) {
    DC* dc = GetDCObject(hdc);
    if (!dc) return ERROR;
    if (!region) {
        dc->clipped = false;
        return SIMPLEREGION;
    }
    Region* r = Get<Region>(region);
    if (!r) return ERROR;
    dc->clipped = true;
    dc->clip = r->rect;
    return KindOfRect(dc->clip);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = GetDCObject(hdc);
    if (!dc) return ERROR;
    RECT with{left, top, right, bottom};
    if (!dc->clipped) {
        GetClipBox(hdc, &dc->clip);
        dc->clipped = true;
    }
    IntersectRect(&dc->clip, &dc->clip, &with);
    return KindOfRect(dc->clip);
}

int GetClipBox(HDC hdc, RECT* out) {
    DC* dc = GetDCObject(hdc);
    if (!dc || !out) return ERROR;
    if (dc->clipped) {
        *out = dc->clip;
    } else if (dc->memory) {
        Bitmap* b = Get<Bitmap>(dc->bitmap);
        SetRect(out, 0, 0, b ? b->width : 1, b ? b->height : 1);
    } else if (dc->window) {
        GetClientRect(dc->window, out);
    } else {
        SetRect(out, 0, 0, 640, 480);
    }
    return KindOfRect(*out);
}

// ---- Attributes -------------------------------------------------------------------------------------

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    DC* dc = GetDCObject(hdc);
    if (!dc) return 0;
    COLORREF old = dc->textColor;
    dc->textColor = color;
    return old;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    DC* dc = GetDCObject(hdc);
    if (!dc) return 0;
    COLORREF old = dc->bkColor;
    dc->bkColor = color;
    return old;
}

int SetBkMode(HDC hdc, int mode) {
    DC* dc = GetDCObject(hdc);
    if (!dc) return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* out) {
    DC* dc = GetDCObject(hdc);
    if (!dc || !out) return FALSE;
    int h, w;
    FontMetrics(dc->font, h, w);
    *out = TEXTMETRIC{};
    out->tmHeight = h;
    out->tmAscent = h * 4 / 5;
    out->tmDescent = h - out->tmAscent;
    out->tmAveCharWidth = w;
    out->tmMaxCharWidth = 2 * w;
    Font* f = Get<Font>(dc->font);
    out->tmWeight = f ? f->lf.lfWeight : FW_NORMAL;
    return TRUE;
}

DWORD GetTextExtent(HDC hdc, const char* text, int count) {
    SIZE s;
    GetTextExtentPoint(hdc, text, count, &s);
    return MAKELONG(WORD(s.cx), WORD(s.cy));
}

BOOL GetTextExtentPoint(HDC hdc, const char* text, int count, SIZE* out) {
    DC* dc = GetDCObject(hdc);
    if (!dc || !out) return FALSE;
    int h, w;
    FontMetrics(dc->font, h, w);
    out->cx = int(Length(text, count)) * w;
    out->cy = h;
    return TRUE;
}

// ---- Drawing -----------------------------------------------------------------------------------------

BOOL TextOut(HDC hdc, int x, int y, const char* text, int count) {
    DC* dc = GetDCObject(hdc);
    if (!dc) return FALSE;
    Record(hdc, TextOp(dc, x, y, std::string(text ? text : "", Length(text, count))));
    return TRUE;
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const int*) {
    DC* dc = GetDCObject(hdc);
    if (!dc) return FALSE;
    if (rect && (options & ETO_OPAQUE)) {
        DrawOp fill;
        fill.kind = DrawOp::Kind::Fill;
        fill.rect = *rect;
        fill.color = dc->bkColor;
        Record(hdc, fill);
    }
    const std::string s(text ? text : "", text ? strnlen(text, count) : 0);
    if (s.empty()) return TRUE;
    DrawOp op = TextOp(dc, x, y, s);
    if (rect && (options & ETO_CLIPPED)) {
        op.clipped = true;
        op.clip = *rect;
    }
    if (rect && (options & ETO_OPAQUE)) op.transparent = true;  // its background is already filled
    Record(hdc, op);
    return TRUE;
}

LONG TabbedTextOut(HDC hdc, int x, int y, const char* text, int count, int tabCount, const int* tabs,
                   int tabOrigin) {
    DC* dc = GetDCObject(hdc);
    if (!dc) return 0;
    int h, w;
    FontMetrics(dc->font, h, w);
    std::string s(text ? text : "", Length(text, count));
    // The first stop beyond a column's end.
    auto nextStop = [&](int end) {
        int unit = 8 * w;
        if (tabs && tabCount == 1 && tabs[0] > 0) unit = tabs[0];
        if (!tabs || tabCount <= 1) return tabOrigin + ((end - tabOrigin) / unit + 1) * unit;
        for (int i = 0; i < tabCount; ++i)
            if (tabOrigin + tabs[i] > end) return tabOrigin + tabs[i];
        return end + w;  // past the last stop: one blank
    };
    int cx = x;
    size_t start = 0;
    int width = 0;
    for (;;) {
        size_t tab = s.find('\t', start);
        std::string part = s.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (!part.empty()) Record(hdc, TextOp(dc, cx, y, part));
        const int end = cx + int(part.size()) * w;
        width = end - x;
        if (tab == std::string::npos) break;
        cx = nextStop(end);
        start = tab + 1;
    }
    return LONG(MAKELONG(WORD(width), WORD(h)));
}

int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format) {
    DC* dc = GetDCObject(hdc);
    if (!dc || !rect) return 0;
    int h, w;
    FontMetrics(dc->font, h, w);
    std::string s(text ? text : "", Length(text, count));
    if (!(format & DT_NOPREFIX)) s = WithoutPrefixes(s);
    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
        std::replace(s.begin(), s.end(), '\n', ' ');
        lines.push_back(s);
    } else {
        const int perLine = std::max(1, (rect->right - rect->left) / std::max(w, 1));
        size_t start = 0;
        for (;;) {
            size_t nl = s.find('\n', start);
            std::string line = s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if ((format & DT_WORDBREAK) && int(line.size()) > perLine) {
                while (int(line.size()) > perLine) {
                    // Lines break between words; a word longer than the line stays whole.
                    size_t cut = line.rfind(' ', size_t(perLine));
                    if (cut == std::string::npos || cut == 0) cut = line.find(' ', size_t(perLine));
                    if (cut == std::string::npos) break;
                    lines.push_back(line.substr(0, cut));
                    line = line.substr(cut);
                    if (!line.empty() && line[0] == ' ') line.erase(0, 1);
                }
            }
            lines.push_back(line);
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    int widest = 0;
    for (const auto& l : lines) widest = std::max(widest, int(l.size()) * w);
    const int total = int(lines.size()) * h;
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - h) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - h;
    }
    for (const auto& l : lines) {
        const int lw = int(l.size()) * w;
        int x = rect->left;
        if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - lw) / 2;
        else if (format & DT_RIGHT) x = rect->right - lw;
        if (!l.empty()) Record(hdc, TextOp(dc, x, y, l));
        y += h;
    }
    return total;
}

DWORD MoveTo(HDC hdc, int x, int y) {
    DC* dc = GetDCObject(hdc);
    if (!dc) return 0;
    DWORD old = MAKELONG(WORD(dc->position.x), WORD(dc->position.y));
    dc->position = POINT{x, y};
    return old;
}

BOOL LineTo(HDC hdc, int x, int y) {
    DC* dc = GetDCObject(hdc);
    if (!dc) return FALSE;
    DrawOp op;
    op.kind = DrawOp::Kind::Line;
    op.rect = RECT{dc->position.x, dc->position.y, x, y};
    PenOf(dc, op);
    Record(hdc, op);
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = GetDCObject(hdc);
    if (!dc) return FALSE;
    DrawOp op;
    op.kind = DrawOp::Kind::Rectangle;
    op.rect = RECT{left, top, right, bottom};
    PenOf(dc, op);
    bool hollow = false;
    op.fill = BrushColor(dc->brush, &hollow);
    op.transparent = hollow;
    Record(hdc, op);
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    if (!rect || !GetDCObject(hdc) || !ClassBrush(brush)) return 0;
    DrawOp op;
    op.kind = DrawOp::Kind::Fill;
    op.rect = *rect;
    op.color = BrushColor(brush);
    Record(hdc, op);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    if (!rect || !GetDCObject(hdc) || !ClassBrush(brush)) return 0;
    DrawOp op;
    op.kind = DrawOp::Kind::Frame;
    op.rect = *rect;
    op.color = BrushColor(brush);
    Record(hdc, op);
    return 1;
}

void DrawFocusRect(HDC hdc, const RECT* rect) {
    if (!rect || !GetDCObject(hdc)) return;
    DrawOp op;
    op.kind = DrawOp::Kind::FocusRect;
    op.rect = *rect;
    Record(hdc, op);
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    Icon* i = Get<Icon>(icon);
    if (!i || !GetDCObject(hdc)) return FALSE;
    DrawOp op;
    op.kind = DrawOp::Kind::Icon;
    op.rect = RECT{x, y, x + i->width, y + i->height};
    op.source = icon;
    Record(hdc, op);
    return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int, int, int, int, DWORD rop) {
    if (!GetDCObject(dest)) return FALSE;
    DrawOp op;
    op.kind = DrawOp::Kind::Blt;
    op.rect = RECT{x, y, x + width, y + height};
    DC* s = GetDCObject(src);
    op.source = s && s->memory ? s->bitmap : 0;
    op.rop = rop;
    Record(dest, op);
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    return StretchBlt(dest, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    DC* dc = GetDCObject(hdc);
    if (!dc) return FALSE;
    DrawOp op;
    op.kind = DrawOp::Kind::PatBlt;
    op.rect = RECT{x, y, x + width, y + height};
    op.color = BrushColor(dc->brush);
    op.rop = rop;
    Record(hdc, op);
    return TRUE;
}
