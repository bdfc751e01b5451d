// The interactive desktop's painter: frames, captions, menus and the built-in
// controls in the classic look, and the model's recorded drawing.
#include "platform/win/xpaint.h"

#ifdef KUV_WIN_X

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fontconfig/fontconfig.h>

namespace win::xpaint {
namespace {

using detail::GetWindowObject;
using detail::Window;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr int kCaption = 20;  // the caption's height, its black line included
constexpr int kMenuBar = 18;
constexpr int kPopupItem = 18;
constexpr int kPopupSeparator = 9;

void Colour(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void Fill(cairo_t* cr, int l, int t, int r, int b, COLORREF c) {
    if (r <= l || b <= t) return;
    Colour(cr, c);
    cairo_rectangle(cr, l, t, r - l, b - t);
    cairo_fill(cr);
}
void Fill(cairo_t* cr, const RECT& r, COLORREF c) { Fill(cr, r.left, r.top, r.right, r.bottom, c); }

// A one-pixel outline just inside the rectangle.
void Outline(cairo_t* cr, int l, int t, int r, int b, COLORREF c) {
    Fill(cr, l, t, r, t + 1, c);
    Fill(cr, l, b - 1, r, b, c);
    Fill(cr, l, t, l + 1, b, c);
    Fill(cr, r - 1, t, r, b, c);
}
void Outline(cairo_t* cr, const RECT& r, COLORREF c) { Outline(cr, r.left, r.top, r.right, r.bottom, c); }

void Dotted(cairo_t* cr, int l, int t, int r, int b) {
    Colour(cr, kBlack);
    for (int x = l; x < r; x += 2) {
        cairo_rectangle(cr, x, t, 1, 1);
        cairo_rectangle(cr, x, b - 1, 1, 1);
    }
    for (int y = t; y < b; y += 2) {
        cairo_rectangle(cr, l, y, 1, 1);
        cairo_rectangle(cr, r - 1, y, 1, 1);
    }
    cairo_fill(cr);
}

// A raised 3-D box: white light above and to the left, grey shadow below and to the right.
void Raised(cairo_t* cr, int l, int t, int r, int b, int depth = 1) {
    Fill(cr, l, t, r, b, kFace);
    for (int i = 0; i < depth; ++i) {
        Fill(cr, l + i, t + i, r - i - 1, t + i + 1, kWhite);
        Fill(cr, l + i, t + i, l + i + 1, b - i - 1, kWhite);
        Fill(cr, l + i, b - i - 1, r - i, b - i, kShadow);
        Fill(cr, r - i - 1, t + i, r - i, b - i, kShadow);
    }
}

// ---- Text -------------------------------------------------------------------------------------

struct FontChoice {
    const char* family = "DejaVu Sans";
    bool bold = false;
    double size = 12;
};

FontChoice Choose(const std::string& face, int height) {
    FontChoice f;
    const std::string u = detail::Upper(face);
    if (height <= 0) height = 16;
    if (u.empty() || u == "SYSTEM") f.bold = true;
    if (u.find("COURIER") != std::string::npos || u.find("FIXED") != std::string::npos ||
        u.find("TERMINAL") != std::string::npos)
        f.family = "DejaVu Sans Mono";
    else if (u.find("ROMAN") != std::string::npos || u.find("TMS") != std::string::npos ||
             u.find("TIMES") != std::string::npos)
        f.family = "DejaVu Serif";
    f.size = std::max(6.0, std::round(height * 0.75));
    return f;
}

void Select(cairo_t* cr, const FontChoice& f) {
    cairo_select_font_face(cr, f.family, CAIRO_FONT_SLANT_NORMAL, f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, f.size);
}

double Width(cairo_t* cr, const std::string& text) {
    if (text.empty()) return 0;
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    return e.x_advance;
}

// Latin-1 bytes (the model's texts) as UTF-8 (cairo's).
std::string Utf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20) c = ' ';
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The text with its top-left corner at x, y in a cell of height h; squeezed
// across when it is wider than width (the model's extent of it), so that it
// never goes beyond what the program laid out.
void Text(cairo_t* cr, double x, double y, const std::string& raw, const std::string& face, int h, COLORREF c,
          double width = -1) {
    if (raw.empty()) return;
    const std::string text = Utf8(raw);
    const FontChoice f = Choose(face, h);
    Select(cr, f);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    const double natural = Width(cr, text);
    const double baseline = y + std::round((h - (fe.ascent + fe.descent)) / 2 + fe.ascent);
    cairo_save(cr);
    cairo_translate(cr, x, baseline);
    if (width > 0 && natural > width) cairo_scale(cr, width / natural, 1);
    Colour(cr, c);
    cairo_move_to(cr, 0, 0);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

// A label with its '&' prefix: the text without it, and the underlined character's index (-1 none).
std::string Stripped(const std::string& s, int* underline = nullptr) {
    std::string out;
    if (underline) *underline = -1;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            if (s[i + 1] != '&' && underline && *underline < 0) *underline = int(out.size());
            ++i;
        }
        out += s[i];
    }
    return out;
}

// A context for measuring texts. At the end of the process it goes, and cairo's
// caches of fonts with it (no cairo object may be left then).
cairo_surface_t* g_measureSurface = nullptr;
cairo_t* g_measure = nullptr;

void ReleaseCairo() {
    if (g_measure) cairo_destroy(g_measure);
    if (g_measureSurface) cairo_surface_destroy(g_measureSurface);
    g_measure = nullptr;
    g_measureSurface = nullptr;
    cairo_debug_reset_static_data();
    FcFini();
}

cairo_t* Measurer() {
    if (!g_measure) {
        static const bool registered = std::atexit(ReleaseCairo) == 0;
        (void)registered;
        g_measureSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        g_measure = cairo_create(g_measureSurface);
    }
    return g_measure;
}

double LabelWidth(const std::string& label, const std::string& face = "System", int h = 16) {
    cairo_t* cr = Measurer();
    Select(cr, Choose(face, h));
    return Width(cr, Utf8(Stripped(label)));
}

// A label drawn at x, y (the cell's top), its mnemonic underlined.
void Label(cairo_t* cr, double x, double y, const std::string& label, COLORREF c, const std::string& face = "System",
           int h = 16) {
    int under = -1;
    const std::string text = Stripped(label, &under);
    Text(cr, x, y, text, face, h, c);
    if (under >= 0) {
        Select(cr, Choose(face, h));
        const double from = Width(cr, Utf8(text.substr(0, size_t(under))));
        const double to = Width(cr, Utf8(text.substr(0, size_t(under) + 1)));
        Fill(cr, int(std::round(x + from)), int(y + h - 3), int(std::round(x + to)), int(y + h - 2), c);
    }
}

std::string FaceOf(HWND hwnd) {
    std::string f = win::FontFace(detail::ControlFont(hwnd));
    return f.empty() ? "System" : f;
}
int HeightOf(HWND hwnd) {
    int h = win::FontHeight(detail::ControlFont(hwnd));
    return h > 0 ? h : 16;
}

std::string ClassOf(HWND hwnd) {
    char name[64];
    GetClassName(hwnd, name, sizeof name);
    return detail::Upper(name);
}

std::string TextOf(HWND hwnd) {
    const int n = GetWindowTextLength(hwnd);
    std::string s(size_t(std::max(n, 0)) + 1, '\0');
    GetWindowText(hwnd, s.data(), n + 1);
    s.resize(std::strlen(s.c_str()));
    return s;
}

// The colour of the first fill the window's drawing begins with (its background), else the default.
COLORREF Background(HWND hwnd, COLORREF otherwise) {
    for (const DrawOp& op : DrawingOf(hwnd))
        if (op.kind == DrawOp::Kind::Fill) return op.color;
    return otherwise;
}

// ---- Icons ------------------------------------------------------------------------------------

constexpr COLORREF kVga[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),   RGB(0, 0, 128),   RGB(128, 0, 128),
    RGB(0, 128, 128),   RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

void Disc(cairo_t* cr, double cx, double cy, double r, COLORREF fill, COLORREF line) {
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    Colour(cr, fill);
    cairo_fill_preserve(cr);
    Colour(cr, line);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void Glyph(cairo_t* cr, double cx, double cy, const char* text, COLORREF c, double size) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    Colour(cr, c);
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, text);
}

// The system's own icons, drawn: false when the icon is none of them.
bool StandardIcon(cairo_t* cr, int x, int y, HICON icon) {
    WORD which = 0;
    for (WORD id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK})
        if (LoadIcon(0, MAKEINTRESOURCE(id)) == icon) which = id;
    if (!which) return false;
    const double cx = x + 16, cy = y + 16;
    switch (which) {
        case IDI_HAND:
            Disc(cr, cx, cy, 14.5, RGB(255, 0, 0), kBlack);
            Glyph(cr, cx, cy, "STOP", kWhite, 8);
            break;
        case IDI_QUESTION:
            Disc(cr, cx, cy, 14.5, kWhite, kBlack);
            Glyph(cr, cx, cy, "?", RGB(0, 0, 255), 20);
            break;
        case IDI_EXCLAMATION:
            Disc(cr, cx, cy, 14.5, RGB(255, 255, 0), kBlack);
            Glyph(cr, cx, cy, "!", kBlack, 20);
            break;
        case IDI_ASTERISK:
            Disc(cr, cx, cy, 14.5, kWhite, kBlack);
            Glyph(cr, cx, cy, "i", RGB(0, 0, 255), 20);
            break;
        default:
            Fill(cr, x + 2, y + 4, x + 30, y + 28, kWhite);
            Outline(cr, x + 2, y + 4, x + 30, y + 28, kBlack);
            Fill(cr, x + 3, y + 5, x + 29, y + 10, RGB(0, 0, 128));
            break;
    }
    return true;
}

void PaintIcon(cairo_t* cr, int x, int y, HICON handle) {
    if (StandardIcon(cr, x, y, handle)) return;
    auto* icon = detail::Get<detail::Icon>(handle);
    if (!icon || icon->width <= 0 || icon->height <= 0) return;
    const int w = icon->width, h = icon->height;
    const size_t pixels = size_t(w) * size_t(h);
    const size_t bpp = pixels ? icon->xorBits.size() * 8 / pixels : 0;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const size_t i = size_t(row) * size_t(w) + size_t(col);
            const bool transparent = i / 8 < icon->andBits.size() && (icon->andBits[i / 8] & (0x80 >> (i % 8)));
            int index = 0;
            if (bpp == 4 && i / 2 < icon->xorBits.size()) {
                const BYTE b = icon->xorBits[i / 2];
                index = (i % 2) ? (b & 0x0F) : (b >> 4);
            } else if (bpp == 1 && i / 8 < icon->xorBits.size()) {
                index = (icon->xorBits[i / 8] & (0x80 >> (i % 8))) ? 15 : 0;
            }
            if (transparent && index == 0) continue;
            Colour(cr, kVga[index & 15]);
            if (transparent) cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
            cairo_rectangle(cr, x + col, y + row, 1, 1);
            cairo_fill(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        }
}

// ---- The model's drawing ------------------------------------------------------------------------

void Line(cairo_t* cr, int x0, int y0, int x1, int y1, COLORREF c) {
    if (y0 == y1) {
        if (x0 < x1) Fill(cr, x0, y0, x1, y0 + 1, c);
        else if (x1 < x0) Fill(cr, x1 + 1, y0, x0 + 1, y0 + 1, c);
        return;
    }
    if (x0 == x1) {
        if (y0 < y1) Fill(cr, x0, y0, x0 + 1, y1, c);
        else Fill(cr, x0, y1 + 1, x0 + 1, y0 + 1, c);
        return;
    }
    Colour(cr, c);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
    cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_stroke(cr);
}

// A line in the pen's style and width: dashes of 6 and gaps of 2, dots of 1
// and gaps of 1 (the dash-dot styles alike); PS_NULL draws nothing.
void StyledLine(cairo_t* cr, const DrawOp& op) {
    const RECT& r = op.rect;
    if (op.penStyle == PS_NULL) return;
    if (op.penStyle == PS_SOLID && op.penWidth <= 1) return Line(cr, r.left, r.top, r.right, r.bottom, op.color);
    cairo_save(cr);
    Colour(cr, op.color);
    cairo_set_line_width(cr, op.penWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    static const double dash[] = {6, 2}, dot[] = {1, 1}, dashDot[] = {6, 2, 1, 2}, dashDotDot[] = {6, 2, 1, 2, 1, 2};
    switch (op.penStyle) {
        case PS_DASH: cairo_set_dash(cr, dash, 2, 0); break;
        case PS_DOT: cairo_set_dash(cr, dot, 2, 0); break;
        case PS_DASHDOT: cairo_set_dash(cr, dashDot, 4, 0); break;
        case PS_DASHDOTDOT: cairo_set_dash(cr, dashDotDot, 6, 0); break;
        default: break;
    }
    const double half = op.penWidth % 2 ? 0.5 : 0;
    cairo_move_to(cr, r.left + half, r.top + half);
    cairo_line_to(cr, r.right + half, r.bottom + half);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void PlayOne(cairo_t* cr, const DrawOp& op, int depth);

void Play(cairo_t* cr, const std::vector<DrawOp>& ops, int depth = 0) {
    if (depth > 4) return;
    for (const DrawOp& op : ops) {
        if (!op.clipped) {
            PlayOne(cr, op, depth);
            continue;
        }
        cairo_save(cr);
        cairo_rectangle(cr, op.clip.left, op.clip.top, std::max(0, int(op.clip.right - op.clip.left)),
                        std::max(0, int(op.clip.bottom - op.clip.top)));
        cairo_clip(cr);
        PlayOne(cr, op, depth);
        cairo_restore(cr);
    }
}

void PlayOne(cairo_t* cr, const DrawOp& op, int depth) {
    const RECT& r = op.rect;
    switch (op.kind) {
        case DrawOp::Kind::Text:
            if (!op.transparent) Fill(cr, r, op.background);
            Text(cr, r.left, r.top, op.text, op.face, op.fontHeight, op.color, r.right - r.left);
            break;
        case DrawOp::Kind::Line: StyledLine(cr, op); break;
        case DrawOp::Kind::Rectangle: {
            // Without a pen the brush fills up to the right and bottom edges' inner side.
            const int in = op.penStyle == PS_NULL ? 0 : 1;
            if (!op.transparent) Fill(cr, r.left + in, r.top + in, r.right - 1, r.bottom - 1, op.fill);
            if (op.penStyle == PS_NULL) break;
            if (op.penStyle == PS_SOLID && op.penWidth <= 1) {
                Outline(cr, r, op.color);
                break;
            }
            const int R = r.right - 1, B = r.bottom - 1;
            for (const RECT side : {RECT{r.left, r.top, R, r.top}, RECT{R, r.top, R, B}, RECT{R, B, r.left, B},
                                    RECT{r.left, B, r.left, r.top}}) {
                DrawOp edge = op;
                edge.rect = side;
                StyledLine(cr, edge);
            }
            break;
        }
        case DrawOp::Kind::Fill: Fill(cr, r, op.color); break;
        case DrawOp::Kind::Frame: Outline(cr, r, op.color); break;
        case DrawOp::Kind::FocusRect: Dotted(cr, r.left, r.top, r.right, r.bottom); break;
        case DrawOp::Kind::Icon: PaintIcon(cr, r.left, r.top, op.source); break;
        case DrawOp::Kind::Blt:
            if (op.source) {
                cairo_save(cr);
                cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
                cairo_clip(cr);
                cairo_translate(cr, r.left, r.top);
                Play(cr, DrawingOf(op.source), depth + 1);
                cairo_restore(cr);
            }
            break;
        case DrawOp::Kind::PatBlt:
            if (op.rop == 0x00550009) {  // DSTINVERT
                cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
                Fill(cr, r, kWhite);
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            } else if (op.rop == 0x00000042) {  // BLACKNESS
                Fill(cr, r, kBlack);
            } else if (op.rop == 0x00FF0062) {  // WHITENESS
                Fill(cr, r, kWhite);
            } else {
                Fill(cr, r, op.color);
            }
            break;
    }
}

// ---- Controls ---------------------------------------------------------------------------------

void Arrow(cairo_t* cr, double cx, double cy, int dir, COLORREF c, int size = 4) {
    // dir 0 up, 1 down, 2 left, 3 right: a filled triangle
    Colour(cr, c);
    for (int i = 0; i < size; ++i) {
        const int half = i;
        if (dir == 0) cairo_rectangle(cr, cx - half, cy - size / 2 + i, 2 * half + 1, 1);
        else if (dir == 1) cairo_rectangle(cr, cx - half, cy + size / 2 - i, 2 * half + 1, 1);
        else if (dir == 2) cairo_rectangle(cr, cx - size / 2 + i, cy - half, 1, 2 * half + 1);
        else cairo_rectangle(cr, cx + size / 2 - i, cy - half, 1, 2 * half + 1);
    }
    cairo_fill(cr);
}

// A scroll bar in r: arrows at both ends, the thumb at pos of min..max.
void ScrollBar(cairo_t* cr, RECT r, bool vertical, int pos, int lo, int hi, bool enabled) {
    Fill(cr, r, kFace);
    Outline(cr, r, kBlack);
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    const int thick = vertical ? r.right - r.left : r.bottom - r.top;
    const int arrow = std::min(thick, length / 2);
    auto box = [&](int from, int size) {
        RECT b = vertical ? RECT{r.left, r.top + from, r.right, r.top + from + size}
                          : RECT{r.left + from, r.top, r.left + from + size, r.bottom};
        Raised(cr, b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
        Outline(cr, b, kBlack);
        return b;
    };
    const COLORREF ink = enabled ? kBlack : kShadow;
    RECT a = box(0, arrow);
    Arrow(cr, (a.left + a.right) / 2, (a.top + a.bottom) / 2, vertical ? 0 : 2, ink);
    RECT z = box(length - arrow, arrow);
    Arrow(cr, (z.left + z.right) / 2, (z.top + z.bottom) / 2, vertical ? 1 : 3, ink);
    if (hi > lo && enabled && length > 3 * arrow) {
        const int span = length - 3 * arrow;
        const int at = arrow + int(int64_t(span) * (std::clamp(pos, lo, hi) - lo) / (hi - lo));
        box(at, arrow);
    }
}

void PushButton(cairo_t* cr, HWND hwnd, int W, int H, LRESULT state, bool isDefault) {
    const bool pushed = (state & BST_PUSHED) != 0;
    const bool focus = (state & BST_FOCUS) != 0;
    const bool enabled = IsWindowEnabled(hwnd);
    // The black edge with its corners left out.
    Fill(cr, 1, 0, W - 1, 1, kBlack);
    Fill(cr, 1, H - 1, W - 1, H, kBlack);
    Fill(cr, 0, 1, 1, H - 1, kBlack);
    Fill(cr, W - 1, 1, W, H - 1, kBlack);
    int in = 1;
    if (isDefault) {
        Outline(cr, 1, 1, W - 1, H - 1, kBlack);
        in = 2;
    }
    Fill(cr, in, in, W - in, H - in, kFace);
    if (pushed) {
        Fill(cr, in, in, W - in, in + 1, kShadow);
        Fill(cr, in, in, in + 1, H - in, kShadow);
    } else {
        Fill(cr, in, in, W - in - 1, in + 2, kWhite);
        Fill(cr, in, in, in + 2, H - in - 1, kWhite);
        Fill(cr, in, H - in - 2, W - in, H - in, kShadow);
        Fill(cr, W - in - 2, in, W - in, H - in, kShadow);
        Fill(cr, in + 1, H - in - 2, in + 2, H - in - 1, kShadow);
        Fill(cr, W - in - 2, in + 1, W - in - 1, in + 2, kShadow);
    }
    const std::string label = TextOf(hwnd);
    const std::string face = FaceOf(hwnd);
    const int h = HeightOf(hwnd);
    const double tw = std::min<double>(LabelWidth(label, face, h), W - 8);
    const double tx = std::round((W - tw) / 2) + (pushed ? 1 : 0);
    const double ty = std::round((H - h) / 2.0) + (pushed ? 1 : 0);
    Label(cr, tx, ty, label, enabled ? kBlack : kShadow, face, h);
    if (focus) Dotted(cr, int(tx) - 2, int(ty), int(tx + tw) + 3, int(ty) + h);
}

void CheckOrRadio(cairo_t* cr, HWND hwnd, int W, int H, DWORD type, LRESULT state) {
    Fill(cr, 0, 0, W, H, Background(hwnd, kWhite));
    const DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    const bool left = (style & BS_LEFTTEXT) != 0;
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    const int box = 12;
    const int top = (H - box) / 2;
    const int bl = left ? W - box : 0;
    const WPARAM check = WPARAM(state & 3);
    const bool enabled = IsWindowEnabled(hwnd);
    if (radio) {
        Disc(cr, bl + box / 2.0, top + box / 2.0, box / 2.0 - 0.5, kWhite, kBlack);
        if (check == BST_CHECKED) {
            cairo_new_path(cr);
            cairo_arc(cr, bl + box / 2.0, top + box / 2.0, 2.5, 0, 2 * M_PI);
            Colour(cr, kBlack);
            cairo_fill(cr);
        }
    } else {
        Fill(cr, bl, top, bl + box, top + box, kWhite);
        Outline(cr, bl, top, bl + box, top + box, kBlack);
        if (check == BST_CHECKED) {
            Colour(cr, kBlack);
            cairo_set_line_width(cr, 1);
            cairo_move_to(cr, bl + 2, top + 2);
            cairo_line_to(cr, bl + box - 2, top + box - 2);
            cairo_move_to(cr, bl + box - 2, top + 2);
            cairo_line_to(cr, bl + 2, top + box - 2);
            cairo_stroke(cr);
        } else if (check == BST_INDETERMINATE) {
            Fill(cr, bl + 2, top + 2, bl + box - 2, top + box - 2, kShadow);
        }
    }
    const std::string label = TextOf(hwnd);
    const std::string face = FaceOf(hwnd);
    const int h = HeightOf(hwnd);
    const double tw = LabelWidth(label, face, h);
    const double tx = left ? W - box - 4 - tw : box + 4;
    const double ty = std::round((H - h) / 2.0);
    Label(cr, tx, ty, label, enabled ? kBlack : kShadow, face, h);
    if (state & BST_FOCUS) Dotted(cr, int(tx) - 1, int(ty), int(tx + tw) + 2, int(ty) + h);
}

void GroupBox(cairo_t* cr, HWND hwnd, int W, int H) {
    const int h = HeightOf(hwnd);
    Outline(cr, 0, h / 2, W, H, kBlack);
    const std::string label = TextOf(hwnd);
    if (label.empty()) return;
    const std::string face = FaceOf(hwnd);
    const double tw = LabelWidth(label, face, h);
    HWND parent = GetParent(hwnd);
    Fill(cr, 6, 0, int(8 + tw + 2), h, Background(parent, kWhite));
    Label(cr, 8, 0, label, IsWindowEnabled(hwnd) ? kBlack : kShadow, face, h);
}

// Where a one-line edit's text begins (it moves left to keep the caret in view).
double EditOrigin(HWND hwnd, const std::string& text, size_t caretAt, int W, cairo_t* m) {
    const double caret = Width(m, Utf8(text.substr(0, caretAt)));
    return 2 - std::max(0.0, caret + 3 - W);
}

std::string EditText(HWND hwnd) {
    std::string text = TextOf(hwnd);
    if (GetWindowLong(hwnd, GWL_STYLE) & ES_PASSWORD) text = std::string(text.size(), '*');
    return text;
}

void Edit(cairo_t* cr, HWND hwnd, int W, int H) {
    const DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    Fill(cr, 0, 0, W, H, Background(hwnd, kWhite));
    const bool focus = GetFocus() == hwnd;
    if (style & ES_MULTILINE) {
        Play(cr, DrawingOf(hwnd));
        if (!focus) return;
        // The caret at its line and column, where the model drew that line.
        const std::string all = TextOf(hwnd);
        const size_t caret = std::min<size_t>(HIWORD(DWORD(SendMessage(hwnd, EM_GETSEL, 0, 0))), all.size());
        const size_t lineStart = all.rfind('\n', caret == 0 ? std::string::npos : caret - 1);
        const size_t from = lineStart == std::string::npos || caret == 0 ? 0 : lineStart + 1;
        const int line = int(std::count(all.begin(), all.begin() + long(caret), '\n'));
        std::string before = all.substr(from, caret - from);
        if (!before.empty() && before.back() == '\r') before.pop_back();
        const int h = HeightOf(hwnd);
        cairo_t* m = Measurer();
        Select(m, Choose(FaceOf(hwnd), h));
        const int x = int(std::round(1 + Width(m, Utf8(before))));
        Fill(cr, x, 1 + line * h, x + 1, 1 + (line + 1) * h, kBlack);
        return;
    }
    const std::string text = EditText(hwnd);
    const DWORD sel = DWORD(SendMessage(hwnd, EM_GETSEL, 0, 0));
    const size_t a = std::min<size_t>(LOWORD(sel), text.size()), b = std::min<size_t>(HIWORD(sel), text.size());
    const std::string face = FaceOf(hwnd);
    const int h = HeightOf(hwnd);
    cairo_t* m = Measurer();
    Select(m, Choose(face, h));
    auto at = [&](size_t n) { return Width(m, Utf8(text.substr(0, n))); };
    const double caret = at(b);
    const double x0 = EditOrigin(hwnd, text, b, W, m);
    const double ty = std::max(0, (H - h) / 2);
    const COLORREF ink = IsWindowEnabled(hwnd) ? kBlack : kShadow;
    Text(cr, x0, ty, text, face, h, ink);
    if (focus && a != b) {
        const double from = x0 + at(a), to = x0 + at(b);
        cairo_save(cr);
        cairo_rectangle(cr, from, ty, to - from, h);
        cairo_clip(cr);
        Fill(cr, int(std::floor(from)), int(ty), int(std::ceil(to)), int(ty) + h, GetSysColor(COLOR_HIGHLIGHT));
        Text(cr, x0, ty, text, face, h, GetSysColor(COLOR_HIGHLIGHTTEXT));
        cairo_restore(cr);
    } else if (focus) {
        Fill(cr, int(std::round(x0 + caret)), int(ty), int(std::round(x0 + caret)) + 1, int(ty) + h, kBlack);
    }
}

void ComboButton(cairo_t* cr, HWND hwnd, int W, int H) {
    const DWORD type = DWORD(GetWindowLong(hwnd, GWL_STYLE)) & CBS_TYPEMASK;
    if (type == CBS_SIMPLE) return;
    const int field = std::min(H, HeightOf(hwnd) + 6);
    const int left = W - 17;
    Fill(cr, left - 1, 0, W, field, Background(GetParent(hwnd), kWhite));
    Raised(cr, left + 1, 1, W - 1, field - 1, 2);
    Outline(cr, left, 0, W, field, kBlack);
    const COLORREF ink = IsWindowEnabled(hwnd) ? kBlack : kShadow;
    const int cx = left + (W - left) / 2, cy = field / 2 - 1;
    Arrow(cr, cx, cy, 1, ink);
    Fill(cr, cx - 3, cy + 4, cx + 4, cy + 5, ink);
}

bool DroppedList(HWND hwnd) {
    return GetDlgCtrlID(hwnd) == kComboListId && ClassOf(GetParent(hwnd)) == "COMBOBOX";
}

// The child's border and scroll bars, in its parent's client coordinates.
void ChildNonClient(cairo_t* cr, HWND child) {
    Window* w = GetWindowObject(child);
    const RECT& r = w->rect;
    const RECT nc = detail::NonClient(w->style, w->exStyle);
    const int frame = detail::NonClient(w->style & ~(WS_VSCROLL | WS_HSCROLL), w->exStyle).left;
    if (frame > 0) {
        Outline(cr, r, kBlack);
        if (frame > 1) Fill(cr, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, kFace);
    }
    const bool listBox = ClassOf(child) == "LISTBOX";
    RECT client;
    GetClientRect(child, &client);
    if (w->style & WS_VSCROLL) {
        RECT bar{r.right - frame - 16, r.top + frame - (frame ? 1 : 0), r.right - frame + (frame ? 1 : 0),
                 r.bottom - frame + (frame ? 1 : 0) - ((w->style & WS_HSCROLL) ? 16 : 0)};
        int pos = 0, lo = 0, hi = 0;
        if (listBox && (w->style & LBS_MULTICOLUMN)) {
            // Several columns scroll sideways only.
        } else if (listBox) {
            const int count = int(SendMessage(child, LB_GETCOUNT, 0, 0));
            const int itemH = std::max(1, int(SendMessage(child, LB_GETITEMHEIGHT, 0, 0)));
            const int visible = std::max(1, client.bottom / itemH);
            pos = int(SendMessage(child, LB_GETTOPINDEX, 0, 0));
            hi = std::max(0, count - visible);
        } else {
            GetScrollRange(child, SB_VERT, &lo, &hi);
            pos = GetScrollPos(child, SB_VERT);
        }
        ScrollBar(cr, bar, true, pos, lo, hi, IsWindowEnabled(child) && hi > lo);
    }
    if (w->style & WS_HSCROLL) {
        RECT bar{r.left + frame - (frame ? 1 : 0), r.bottom - frame - 16,
                 r.right - frame + (frame ? 1 : 0) - ((w->style & WS_VSCROLL) ? 16 : 0), r.bottom - frame + (frame ? 1 : 0)};
        int lo = 0, hi = 0;
        GetScrollRange(child, SB_HORZ, &lo, &hi);
        ScrollBar(cr, bar, false, GetScrollPos(child, SB_HORZ), lo, hi, IsWindowEnabled(child) && hi > lo);
    }
    (void)nc;
}

// A static text laid out in the face's own widths, as the classic control
// lays it out: broken between words (a word wider than the line stays whole),
// aligned, its mnemonic underlined, and kept within the control. The
// background and the ink are those of the model's painting.
bool StaticText(cairo_t* cr, HWND hwnd, int W, int H) {
    const DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    const DWORD type = style & SS_TYPEMASK;
    if (!(type <= SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)) return false;
    COLORREF ink = kBlack;
    bool filled = false;
    for (const DrawOp& op : DrawingOf(hwnd)) {
        if (op.kind == DrawOp::Kind::Fill && !filled) {
            Fill(cr, op.rect, op.color);
            filled = true;
        }
        if (op.kind == DrawOp::Kind::Text) {
            ink = op.color;
            break;
        }
    }
    const bool prefix = !(style & SS_NOPREFIX);
    const std::string face = FaceOf(hwnd);
    const int h = HeightOf(hwnd);
    cairo_t* m = Measurer();
    Select(m, Choose(face, h));
    auto width = [&](const std::string& t) { return Width(m, Utf8(prefix ? Stripped(t) : t)); };
    const bool wrap = type <= SS_RIGHT;
    std::vector<std::string> lines;
    std::string text = TextOf(hwnd);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    size_t from = 0;
    for (;;) {
        const size_t nl = text.find('\n', from);
        std::string line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        while (wrap && line.size() > 1 && width(line) > W) {
            size_t cut = line.size();
            while (cut > 1 && width(line.substr(0, cut)) > W) --cut;  // what fits
            size_t blank = line.rfind(' ', cut);
            if (blank == std::string::npos || blank == 0) blank = line.find(' ', cut);  // a longer word stays whole
            if (blank == std::string::npos) break;
            cut = blank;
            lines.push_back(line.substr(0, cut));
            line = line.substr(cut);
            if (!line.empty() && line[0] == ' ') line.erase(0, 1);
        }
        lines.push_back(line);
        if (nl == std::string::npos || !wrap) break;
        from = nl + 1;
    }
    for (size_t i = 0; i < lines.size() && int(i) * h < H; ++i) {
        const double w = width(lines[i]);
        double x = 0;
        if (type == SS_CENTER) x = std::round((W - w) / 2);
        else if (type == SS_RIGHT) x = W - w;
        if (prefix) Label(cr, x, double(i) * h, lines[i], ink, face, h);
        else Text(cr, x, double(i) * h, lines[i], face, h, ink);
    }
    return true;
}

void Client(cairo_t* cr, HWND hwnd, int W, int H) {
    const std::string cls = ClassOf(hwnd);
    const DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    if (cls == "BUTTON") {
        const DWORD type = style & BS_TYPEMASK;
        const LRESULT state = SendMessage(hwnd, BM_GETSTATE, 0, 0);
        switch (type) {
            case BS_OWNERDRAW: Play(cr, DrawingOf(hwnd)); return;
            case BS_GROUPBOX: GroupBox(cr, hwnd, W, H); return;
            case BS_PUSHBUTTON:
            case BS_DEFPUSHBUTTON: PushButton(cr, hwnd, W, H, state, type == BS_DEFPUSHBUTTON); return;
            default: CheckOrRadio(cr, hwnd, W, H, type, state); return;
        }
    }
    if (cls == "EDIT") {
        Edit(cr, hwnd, W, H);
        return;
    }
    if (cls == "SCROLLBAR") {
        int lo = 0, hi = 0;
        GetScrollRange(hwnd, SB_CTL, &lo, &hi);
        ScrollBar(cr, RECT{0, 0, W, H}, (style & SBS_VERT) != 0, GetScrollPos(hwnd, SB_CTL), lo, hi, IsWindowEnabled(hwnd));
        return;
    }
    const auto& drawing = DrawingOf(hwnd);
    if (drawing.empty() && !(style & WS_CHILD)) {
        Window* w = GetWindowObject(hwnd);
        HBRUSH brush = detail::ClassBrush(w->cls->wc.hbrBackground);
        if (auto* b = detail::Get<detail::Brush>(brush)) Fill(cr, 0, 0, W, H, b->color);
    }
    if (cls == "STATIC" && StaticText(cr, hwnd, W, H)) return;
    Play(cr, drawing);
    if (cls == "COMBOBOX") ComboButton(cr, hwnd, W, H);
}

// The window's client area and its children; cr's origin at the client's top-left.
void Tree(cairo_t* cr, HWND hwnd, std::vector<HWND>* lists, bool dropped = false) {
    RECT client;
    GetClientRect(hwnd, &client);
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, client.right, client.bottom);
    cairo_clip(cr);
    Client(cr, hwnd, client.right, client.bottom);
    Window* w = GetWindowObject(hwnd);
    // Siblings paint in the order they were made: a later one covers an earlier one it overlaps.
    std::vector<HWND> children = w->children;
    for (auto it = children.begin(); it != children.end(); ++it) {
        Window* c = GetWindowObject(*it);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        if (lists && DroppedList(*it)) {
            lists->push_back(*it);  // painted last, over everything
            continue;
        }
        ChildNonClient(cr, *it);
        const RECT nc = detail::NonClient(c->style, c->exStyle);
        cairo_save(cr);
        cairo_translate(cr, c->rect.left + nc.left, c->rect.top + nc.top);
        Tree(cr, *it, lists);
        cairo_restore(cr);
    }
    cairo_restore(cr);
    (void)dropped;
}

void MenuBar(cairo_t* cr, HWND top, const Frame& f, int selected) {
    Fill(cr, f.menuBar, kWhite);
    Fill(cr, f.menuBar.left, f.menuBar.bottom - 1, f.menuBar.right, f.menuBar.bottom, kBlack);
    HMENU menu = GetMenu(top);
    const auto items = MenuBarItems(top);
    for (size_t i = 0; i < items.size(); ++i) {
        if (IsRectEmpty(&items[i])) continue;
        char text[256];
        GetMenuString(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        const UINT state = MenuItemFlags(menu, int(i));
        COLORREF ink = (state & (MF_GRAYED | MF_DISABLED)) ? kShadow : kBlack;
        RECT r = items[i];
        if (int(i) == selected) {
            Fill(cr, r.left, r.top, r.right, r.bottom - 1, GetSysColor(COLOR_HIGHLIGHT));
            ink = kWhite;
        }
        Label(cr, r.left + 8, r.top, text, ink);
    }
}

}  // namespace

Frame FrameOf(HWND top) {
    Frame f;
    Window* w = GetWindowObject(top);
    if (!w) return f;
    const int W = w->rect.right - w->rect.left;
    const RECT nc = detail::NonClient(w->style, w->exStyle);
    f.border = detail::NonClient(w->style & ~(WS_VSCROLL | WS_HSCROLL), w->exStyle).left;
    const int b = f.border;
    int y = b;
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        f.caption = RECT{b, b, W - b, b + kCaption};
        if (w->style & WS_SYSMENU) f.systemBox = RECT{b, b, b + kCaption - 1, b + kCaption - 1};
        int right = W - b;
        if (w->style & WS_MAXIMIZEBOX) {
            f.maximizeBox = RECT{right - (kCaption - 1), b, right, b + kCaption - 1};
            right -= kCaption;
        }
        if (w->style & WS_MINIMIZEBOX) f.minimizeBox = RECT{right - (kCaption - 1), b, right, b + kCaption - 1};
        y += kCaption;
    }
    if (!(w->style & WS_CHILD) && w->menu) {
        f.menuBar = RECT{b, y, W - b, y + kMenuBar};
    }
    RECT client;
    GetClientRect(top, &client);
    const int menu = (!(w->style & WS_CHILD) && w->menu) ? kMenuBar : 0;
    f.client = RECT{nc.left, nc.top + menu, nc.left + client.right, nc.top + menu + client.bottom};
    return f;
}

std::vector<RECT> MenuBarItems(HWND top) {
    std::vector<RECT> out;
    const Frame f = FrameOf(top);
    HMENU menu = GetMenu(top);
    const int n = GetMenuItemCount(menu);
    int x = f.menuBar.left + 2;
    for (int i = 0; i < n; ++i) {
        const UINT state = MenuItemFlags(menu, int(i));
        if (state & MF_SEPARATOR) {
            out.push_back(RECT{});
            continue;
        }
        char text[256];
        GetMenuString(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        const int w = int(std::ceil(LabelWidth(text))) + 16;
        out.push_back(RECT{x, f.menuBar.top, x + w, f.menuBar.bottom});
        x += w;
    }
    return out;
}

std::vector<RECT> PopupItems(HMENU popup) {
    std::vector<RECT> out;
    const int n = GetMenuItemCount(popup);
    int width = 0;
    for (int i = 0; i < n; ++i) {
        char text[256];
        GetMenuString(popup, UINT(i), text, sizeof text, MF_BYPOSITION);
        std::string s = text;
        const size_t tab = s.find('\t');
        int w = int(std::ceil(LabelWidth(s.substr(0, tab))));
        if (tab != std::string::npos) w += 24 + int(std::ceil(LabelWidth(s.substr(tab + 1))));
        width = std::max(width, w);
    }
    width += 2 * 16;
    int y = 1;
    for (int i = 0; i < n; ++i) {
        const bool separator = (MenuItemFlags(popup, int(i)) & MF_SEPARATOR) != 0;
        const int h = separator ? kPopupSeparator : kPopupItem;
        out.push_back(RECT{1, y, 1 + width, y + h});
        y += h;
    }
    return out;
}

SIZE PopupSize(HMENU popup) {
    const auto items = PopupItems(popup);
    int w = 2 * 16 + 2, h = 2;
    if (!items.empty()) {
        w = items.back().right + 1;
        h = items.back().bottom + 1;
    }
    return SIZE{w, h};
}

void PaintPopup(cairo_t* cr, HMENU popup, int selected) {
    const SIZE s = PopupSize(popup);
    Fill(cr, 0, 0, s.cx, s.cy, kWhite);
    Outline(cr, 0, 0, s.cx, s.cy, kBlack);
    const auto items = PopupItems(popup);
    for (size_t i = 0; i < items.size(); ++i) {
        const RECT& r = items[i];
        const UINT state = MenuItemFlags(popup, int(i));
        if (state & MF_SEPARATOR) {
            Fill(cr, r.left, (r.top + r.bottom) / 2, r.right, (r.top + r.bottom) / 2 + 1, kBlack);
            continue;
        }
        COLORREF ink = (state & (MF_GRAYED | MF_DISABLED)) ? kShadow : kBlack;
        if (int(i) == selected) {
            Fill(cr, r, GetSysColor(COLOR_HIGHLIGHT));
            if (!(state & (MF_GRAYED | MF_DISABLED))) ink = kWhite;
        }
        char text[256];
        GetMenuString(popup, UINT(i), text, sizeof text, MF_BYPOSITION);
        std::string t = text;
        const size_t tab = t.find('\t');
        Label(cr, r.left + 16, r.top + 1, t.substr(0, tab), ink);
        if (tab != std::string::npos) {
            const std::string acc = t.substr(tab + 1);
            Label(cr, r.right - 16 - LabelWidth(acc), r.top + 1, acc, ink);
        }
        if (state & MF_CHECKED) {
            Colour(cr, ink);
            cairo_set_line_width(cr, 2);
            cairo_move_to(cr, r.left + 4, r.top + 9);
            cairo_line_to(cr, r.left + 7, r.top + 12);
            cairo_line_to(cr, r.left + 12, r.top + 5);
            cairo_stroke(cr);
        }
        if (state & MF_POPUP) Arrow(cr, r.right - 8, (r.top + r.bottom) / 2, 3, ink);
    }
}

UINT MenuItemFlags(HMENU menu, int position) {
    const UINT state = GetMenuState(menu, UINT(position), MF_BYPOSITION);
    if (state == UINT(-1)) return state;
    return (state & MF_POPUP) ? (state & 0xFF) : state;
}

char Mnemonic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return char(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

int MnemonicItem(HMENU menu, char c) {
    c = char(std::tolower(static_cast<unsigned char>(c)));
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        char text[256];
        if (GetMenuString(menu, UINT(i), text, sizeof text, MF_BYPOSITION) && Mnemonic(text) == c) return i;
    }
    return -1;
}

int EditPositionAt(HWND edit, int x) {
    const std::string text = EditText(edit);
    RECT client;
    GetClientRect(edit, &client);
    cairo_t* m = Measurer();
    Select(m, Choose(FaceOf(edit), HeightOf(edit)));
    const size_t caret = std::min<size_t>(HIWORD(DWORD(SendMessage(edit, EM_GETSEL, 0, 0))), text.size());
    const double x0 = EditOrigin(edit, text, caret, client.right, m);
    size_t best = 0;
    double bestDistance = 1e9;
    for (size_t i = 0; i <= text.size(); ++i) {
        const double d = std::abs(x0 + Width(m, Utf8(text.substr(0, i))) - x);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return int(best);
}

RECT ChildClientIn(HWND top, HWND child) {
    POINT a{0, 0}, b{0, 0};
    ClientToScreen(top, &a);
    ClientToScreen(child, &b);
    const Frame f = FrameOf(top);
    RECT client;
    GetClientRect(child, &client);
    const int x = f.client.left + (b.x - a.x), y = f.client.top + (b.y - a.y);
    return RECT{x, y, x + client.right, y + client.bottom};
}

void PaintWindow(cairo_t* cr, HWND top, const Look& look) {
    Window* w = GetWindowObject(top);
    if (!w) return;
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    const int W = w->rect.right - w->rect.left, H = w->rect.bottom - w->rect.top;
    const Frame f = FrameOf(top);
    const int b = f.border;
    const bool dialogFrame = !(w->style & WS_THICKFRAME) &&
                             ((w->style & WS_DLGFRAME) == WS_DLGFRAME && (w->style & WS_CAPTION) != WS_CAPTION
                                  ? true
                                  : (w->style & DS_MODALFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME));
    const COLORREF captionColour = look.active ? GetSysColor(COLOR_ACTIVECAPTION) : GetSysColor(COLOR_INACTIVECAPTION);
    if (b > 0) {
        Outline(cr, 0, 0, W, H, kBlack);
        if (b > 1) {
            const COLORREF edge = dialogFrame ? captionColour : GetSysColor(look.active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
            Fill(cr, 1, 1, W - 1, b, edge);
            Fill(cr, 1, H - b, W - 1, H - 1, edge);
            Fill(cr, 1, 1, b, H - 1, edge);
            Fill(cr, W - b, 1, W - 1, H - 1, edge);
            Outline(cr, b - 1, b - 1, W - b + 1, H - b + 1, kBlack);
            if (w->style & WS_THICKFRAME) {
                // The sizing frame's corner marks.
                const int m = kCaption + b;
                Fill(cr, 0, m, b, m + 1, kBlack);
                Fill(cr, W - b, m, W, m + 1, kBlack);
                Fill(cr, 0, H - m - 1, b, H - m, kBlack);
                Fill(cr, W - b, H - m - 1, W, H - m, kBlack);
                Fill(cr, m, 0, m + 1, b, kBlack);
                Fill(cr, m, H - b, m + 1, H, kBlack);
                Fill(cr, W - m - 1, 0, W - m, b, kBlack);
                Fill(cr, W - m - 1, H - b, W - m, H, kBlack);
            }
        }
    }
    if (!IsRectEmpty(&f.caption)) {
        const RECT& c = f.caption;
        Fill(cr, c.left, c.top, c.right, c.bottom - 1, captionColour);
        Fill(cr, c.left, c.bottom - 1, c.right, c.bottom, kBlack);
        int left = c.left, right = c.right;
        if (!IsRectEmpty(&f.systemBox)) {
            const RECT& s = f.systemBox;
            Fill(cr, s, look.systemBoxDown ? kShadow : kFace);
            Fill(cr, s.right, s.top, s.right + 1, s.bottom, kBlack);
            const int cy = (s.top + s.bottom) / 2;
            Fill(cr, s.left + 3, cy - 1, s.right - 2, cy + 3, kShadow);
            Fill(cr, s.left + 2, cy - 2, s.right - 3, cy + 2, kWhite);
            Outline(cr, s.left + 2, cy - 2, s.right - 3, cy + 2, kBlack);
            left = s.right + 1;
        }
        for (const RECT* box : {&f.minimizeBox, &f.maximizeBox}) {
            if (IsRectEmpty(box)) continue;
            Fill(cr, box->left - 1, box->top, box->left, box->bottom, kBlack);
            Raised(cr, box->left, box->top, box->right, box->bottom, 2);
            Arrow(cr, (box->left + box->right) / 2 - 1, (box->top + box->bottom) / 2 - 1, box == &f.minimizeBox ? 1 : 0,
                  kBlack, 5);
            right = std::min(right, int(box->left) - 1);
        }
        const std::string title = TextOf(top);
        const COLORREF ink = look.active ? GetSysColor(COLOR_CAPTIONTEXT) : GetSysColor(COLOR_INACTIVECAPTIONTEXT);
        cairo_save(cr);
        cairo_rectangle(cr, left, c.top, right - left, c.bottom - c.top);
        cairo_clip(cr);
        cairo_t* m = Measurer();
        Select(m, Choose("System", 16));
        const double tw = Width(m, Utf8(title));
        Text(cr, std::max<double>(left + 2, std::round(left + (right - left - tw) / 2)), c.top + 1, title, "System", 16, ink);
        cairo_restore(cr);
    }
    if (!IsRectEmpty(&f.menuBar)) MenuBar(cr, top, f, look.menuItem);
    cairo_save(cr);
    cairo_translate(cr, f.client.left, f.client.top);
    std::vector<HWND> lists;
    Tree(cr, top, &lists);
    // Dropped lists of combo boxes go over the controls below them.
    for (HWND list : lists) {
        const RECT r = ChildClientIn(top, list);
        Window* lw = GetWindowObject(list);
        const RECT nc = detail::NonClient(lw->style, lw->exStyle);
        cairo_save(cr);
        cairo_translate(cr, r.left - f.client.left - nc.left - lw->rect.left, r.top - f.client.top - nc.top - lw->rect.top);
        ChildNonClient(cr, list);
        cairo_translate(cr, lw->rect.left + nc.left, lw->rect.top + nc.top);
        Tree(cr, list, nullptr);
        cairo_restore(cr);
    }
    cairo_restore(cr);
    cairo_restore(cr);
}

void PaintIconic(cairo_t* cr, HWND top, const Look& look) {
    Fill(cr, 0, 0, kIconicWidth, kIconicHeight, GetSysColor(COLOR_BACKGROUND));
    const int ix = (kIconicWidth - 32) / 2, iy = 2;
    HICON icon = HICON(GetClassWord(top, GCW_HICON));
    if (icon) {
        PaintIcon(cr, ix, iy, icon);
    } else {
        cairo_save(cr);
        cairo_rectangle(cr, ix, iy, 32, 32);
        cairo_clip(cr);
        cairo_translate(cr, ix, iy);
        Fill(cr, 0, 0, 32, 32, kWhite);
        Play(cr, DrawingOf(top));
        cairo_restore(cr);
    }
    std::string title = TextOf(top);
    cairo_t* m = Measurer();
    Select(m, Choose("Helv", 13));
    while (title.size() > 1 && Width(m, Utf8(title)) > kIconicWidth - 4) title.pop_back();
    const double tw = Width(m, Utf8(title));
    const int lx = int(std::floor((kIconicWidth - tw) / 2)) - 2, ly = iy + 34;
    Fill(cr, lx, ly, int(std::ceil(lx + tw + 4)), ly + 15, look.active ? GetSysColor(COLOR_ACTIVECAPTION) : kWhite);
    Text(cr, lx + 2, ly + 1, title, "Helv", 13, look.active ? kWhite : kBlack);
}

bool PaintToPng(HWND top, const std::string& path) {
    Window* w = GetWindowObject(top);
    if (!w) return false;
    const int W = std::max(1, int(w->rect.right - w->rect.left)), H = std::max(1, int(w->rect.bottom - w->rect.top));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* cr = cairo_create(s);
    Look look;
    look.active = GetActiveWindow() == top;
    PaintWindow(cr, top, look);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

}  // namespace win::xpaint

#endif  // KUV_WIN_X
