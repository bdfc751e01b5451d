// The recording device context: what a window's painting leaves, with
// deterministic text metrics, fonts by face and size, and the device's answers.
#include <cstring>

#include "platform/win/testing.h"

namespace {

using Kind = win::DrawOp::Kind;

class WinGdi : public wintest::Model {};

TEST_F(WinGdi, AWindowsPaintingIsRecordedAndRepaintedAnew) {
    static HICON icon = 0;
    icon = CreateIcon(0, 32, 32, 1, 4, nullptr, nullptr);
    wintest::React() = [](HWND hwnd, UINT m, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (m != WM_PAINT) return 0;
        handled = true;
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
        HGDIOBJ old = SelectObject(hdc, font);
        SetTextColor(hdc, RGB(255, 0, 0));
        SetBkMode(hdc, TRANSPARENT);
        TextOut(hdc, 5, 6, "Hello", 5);
        SelectObject(hdc, old);
        DeleteObject(font);
        MoveTo(hdc, 0, 0);
        LineTo(hdc, 10, 20);
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
        RECT r{1, 2, 3, 4};
        FillRect(hdc, &r, brush);
        DeleteObject(brush);
        DrawIcon(hdc, 40, 50, icon);
        EndPaint(hwnd, &ps);
        return 0;
    };
    HWND w = Make("Canvas");
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
    const auto& ops = win::DrawingOf(w);
    // The class has no background brush: nothing is erased.
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].kind, Kind::Text);
    EXPECT_EQ(ops[0].text, "Hello");
    EXPECT_EQ(ops[0].face, "MS Sans Serif");
    EXPECT_EQ(ops[0].fontHeight, 13);
    EXPECT_EQ(ops[0].rect.left, 5);
    EXPECT_EQ(ops[0].rect.right, 5 + 5 * 7) << "13 high, 7 wide each";
    EXPECT_EQ(ops[0].color, RGB(255, 0, 0));
    EXPECT_TRUE(ops[0].transparent);
    EXPECT_EQ(ops[1].kind, Kind::Line);
    EXPECT_EQ(ops[1].rect.right, 10);
    EXPECT_EQ(ops[1].rect.bottom, 20);
    EXPECT_EQ(ops[2].kind, Kind::Fill);
    EXPECT_EQ(ops[2].color, RGB(0, 0, 255));
    EXPECT_EQ(ops[3].kind, Kind::Icon);
    EXPECT_EQ(ops[3].source, icon);
    EXPECT_EQ(ops[3].rect.right, 72);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    EXPECT_EQ(win::DrawingOf(w).size(), 4u) << "a whole repaint replaces the drawing";
    EXPECT_EQ(desktop.LogLines("text"), (std::vector<std::string>{"text \"Canvas\" \"Hello\"", "text \"Canvas\" \"Hello\""}));
    DestroyIcon(icon);
    EXPECT_EQ(win::LiveGdiObjects(), 0u);
}

TEST_F(WinGdi, TextMetricsAreDeterministic) {
    struct Case {
        int points;
        int height;
        int width;
    } cases[] = {{8, 11, 6}, {10, 13, 7}, {12, 16, 8}, {6, 8, 4}};
    HDC hdc = GetDC(0);
    for (const auto& c : cases) {
        HFONT f = CreateFont(-((c.points * GetDeviceCaps(hdc, LOGPIXELSY) + 36) / 72), 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0,
                             0, 0, "MS Sans Serif");
        HGDIOBJ old = SelectObject(hdc, f);
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(hdc, &tm));
        EXPECT_EQ(tm.tmHeight, c.height) << c.points;
        EXPECT_EQ(tm.tmAveCharWidth, c.width) << c.points;
        EXPECT_EQ(tm.tmWeight, FW_BOLD);
        EXPECT_EQ(GetTextExtent(hdc, "386 Enhanced", 12), MAKELONG(WORD(12 * c.width), WORD(c.height)));
        LOGFONT lf;
        EXPECT_EQ(GetObject(f, sizeof lf, &lf), int(sizeof lf));
        EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
        SelectObject(hdc, old);
        DeleteObject(f);
    }
    SIZE s;
    GetTextExtentPoint(hdc, "abc", 3, &s);
    EXPECT_EQ(s.cx, 24) << "the system font";
    EXPECT_EQ(s.cy, 16);
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(8, 16));
    ReleaseDC(0, hdc);
}

TEST_F(WinGdi, TheDevicesAnswers) {
    struct Case {
        int index;
        int value;
    } caps[] = {{HORZRES, 640}, {VERTRES, 480}, {LOGPIXELSX, 96}, {LOGPIXELSY, 96}, {BITSPIXEL, 4},
                {PLANES, 1},    {NUMCOLORS, 16}, {TECHNOLOGY, DT_RASDISPLAY}};
    HDC hdc = GetDC(0);
    for (const auto& c : caps) EXPECT_EQ(GetDeviceCaps(hdc, c.index), c.value) << c.index;
    ReleaseDC(0, hdc);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 20);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
}

TEST_F(WinGdi, DrawTextPlacesAndMeasures) {
    HWND w = Make("T");
    HDC hdc = GetDC(w);
    RECT r{0, 0, 100, 40};
    EXPECT_EQ(DrawText(hdc, "&Open", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 16);
    RECT calc{10, 10, 0, 0};
    DrawText(hdc, "one\r\ntwo three", -1, &calc, DT_CALCRECT);
    EXPECT_EQ(calc.right, 10 + 9 * 8);
    EXPECT_EQ(calc.bottom, 10 + 2 * 16);
    RECT narrow{0, 0, 48, 100};
    DrawText(hdc, "aa bb cc dd", -1, &narrow, DT_WORDBREAK | DT_NOPREFIX);
    // A word longer than the line is not broken: it stays whole on its line.
    RECT tight{0, 100, 40, 200};
    DrawText(hdc, "Directories: found", -1, &tight, DT_WORDBREAK | DT_NOPREFIX);
    ReleaseDC(w, hdc);
    const auto& ops = win::DrawingOf(w);
    ASSERT_EQ(ops.size(), 5u);
    EXPECT_EQ(ops[3].text, "Directories:");
    EXPECT_EQ(ops[4].text, "found");
    EXPECT_EQ(ops[0].text, "Open");
    EXPECT_EQ(ops[0].rect.left, (100 - 4 * 8) / 2);
    EXPECT_EQ(ops[0].rect.top, (40 - 16) / 2);
    EXPECT_EQ(ops[1].text, "aa bb");
    EXPECT_EQ(ops[2].text, "cc dd");
    EXPECT_EQ(ops[2].rect.top, 16);
}

TEST_F(WinGdi, BitmapsAndMemoryDeviceContexts) {
    HWND w = Make("Blt");
    HDC screen = GetDC(w);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT r{0, 0, 16, 16};
    FillRect(mem, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(win::DrawingOf(bmp).size(), 1u) << "drawing on a memory DC goes to its bitmap";
    EXPECT_TRUE(BitBlt(screen, 5, 5, 16, 16, mem, 0, 0, SRCAND));
    EXPECT_FALSE(DeleteObject(bmp)) << "selected into a DC";
    SelectObject(mem, old);
    DeleteDC(mem);
    EXPECT_TRUE(DeleteObject(bmp));
    PatBlt(screen, 0, 0, 4, 4, DSTINVERT);
    ReleaseDC(w, screen);
    const auto& ops = win::DrawingOf(w);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].kind, Kind::Blt);
    EXPECT_EQ(ops[0].source, bmp);
    EXPECT_EQ(ops[0].rop, SRCAND);
    EXPECT_EQ(ops[1].kind, Kind::PatBlt);
    EXPECT_EQ(ops[1].rop, DSTINVERT);
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH))) << "stock objects stay";
    EXPECT_NE(win::FontFace(HFONT(GetStockObject(SYSTEM_FONT))), "");
    EXPECT_EQ(win::LiveGdiObjects(), 0u);
}

TEST_F(WinGdi, ClipRegionsOpaqueAndClippedTextAndPenStyles) {
    HWND w = Make("Canvas");
    HDC hdc = GetDC(w);
    // The background mode decides whether a text's cell is filled.
    SetBkColor(hdc, RGB(1, 2, 3));
    TextOut(hdc, 0, 0, "ab", 2);
    SetBkMode(hdc, TRANSPARENT);
    TextOut(hdc, 0, 20, "cd", 2);
    SetBkMode(hdc, OPAQUE);
    // ExtTextOut: the rectangle filled with the background colour, the text kept within it.
    RECT part{10, 30, 25, 46};
    EXPECT_TRUE(ExtTextOut(hdc, 5, 30, ETO_OPAQUE | ETO_CLIPPED, &part, " 50%", 4, nullptr));
    // A clip region keeps everything within it, intersected with ExtTextOut's own rectangle.
    HRGN region = CreateRectRgn(0, 0, 20, 100);
    EXPECT_EQ(SelectClipRgn(hdc, region), SIMPLEREGION);
    DeleteObject(region);
    RECT box;
    EXPECT_EQ(GetClipBox(hdc, &box), SIMPLEREGION);
    EXPECT_EQ(std::vector<int>({box.left, box.top, box.right, box.bottom}), (std::vector<int>{0, 0, 20, 100}));
    EXPECT_TRUE(ExtTextOut(hdc, 5, 30, ETO_CLIPPED, &part, "x", 1, nullptr));
    EXPECT_EQ(IntersectClipRect(hdc, 5, 0, 50, 50), SIMPLEREGION);
    HPEN dash = CreatePen(PS_DASH, 1, RGB(0, 0, 255)), thick = CreatePen(PS_SOLID, 3, 0);
    HGDIOBJ old = SelectObject(hdc, dash);
    MoveTo(hdc, 0, 60);
    LineTo(hdc, 40, 60);
    SelectObject(hdc, thick);
    SelectClipRgn(hdc, 0);
    Rectangle(hdc, 1, 2, 3, 4);
    SelectObject(hdc, GetStockObject(NULL_PEN));
    Rectangle(hdc, 1, 2, 3, 4);
    SelectObject(hdc, old);
    DeleteObject(dash);
    DeleteObject(thick);
    ReleaseDC(w, hdc);

    const auto& ops = win::DrawingOf(w);
    ASSERT_EQ(ops.size(), 8u);
    EXPECT_FALSE(ops[0].transparent);
    EXPECT_EQ(ops[0].background, RGB(1, 2, 3));
    EXPECT_FALSE(ops[0].clipped);
    EXPECT_TRUE(ops[1].transparent);
    EXPECT_EQ(ops[2].kind, Kind::Fill) << "the opaque rectangle";
    EXPECT_EQ(ops[2].color, RGB(1, 2, 3));
    EXPECT_EQ(ops[2].rect.left, 10);
    EXPECT_EQ(ops[3].kind, Kind::Text);
    EXPECT_EQ(ops[3].text, " 50%");
    EXPECT_TRUE(ops[3].clipped);
    EXPECT_EQ(std::vector<int>({ops[3].clip.left, ops[3].clip.right}), (std::vector<int>{10, 25}));
    EXPECT_TRUE(ops[4].clipped);
    EXPECT_EQ(std::vector<int>({ops[4].clip.left, ops[4].clip.right}), (std::vector<int>{10, 20})) << "both clips";
    EXPECT_EQ(ops[5].kind, Kind::Line);
    EXPECT_EQ(ops[5].penStyle, PS_DASH);
    EXPECT_EQ(ops[5].color, RGB(0, 0, 255));
    EXPECT_EQ(std::vector<int>({ops[5].clip.left, ops[5].clip.right}), (std::vector<int>{5, 20}));
    EXPECT_EQ(ops[6].penWidth, 3);
    EXPECT_FALSE(ops[6].clipped) << "the clip region was taken away";
    EXPECT_EQ(ops[7].penStyle, PS_NULL);
    DestroyWindow(w);
    EXPECT_EQ(win::LiveGdiObjects(), 0u);
}

}  // namespace

