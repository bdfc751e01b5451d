// kuvxdemo: a small Windows program for the interactive desktop's tests. Its
// window "Demo Window" has a menu (File: Settings... F2, About..., Exit), a
// text and a status line; the "Settings" dialog has an edit, a list box, a
// check box, OK (the default) and Cancel. What the person did is written on
// the standard output, one line each:
//   shown | settings NAME ITEM CHECKED | settings cancelled | about N | close | quit CODE
// "-box" shows a message box first ("about N" with its answer).
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win/win.h"

namespace {

constexpr UINT kSettings = 101, kAbout = 102, kExit = 103;
constexpr int kName = 10, kList = 11, kCheck = 12;

HINSTANCE g_instance = 0;
std::string g_status = "Ready";

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

BOOL SettingsProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            static const char* kItems[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf",
                                           "Hotel", "India", "Juliett", "Kilo", "Lima"};
            for (const char* item : kItems) SendDlgItemMessage(dlg, kList, LB_ADDSTRING, 0, TextParam(item));
            SendDlgItemMessage(dlg, kList, LB_SETCURSEL, 0, 0);
            SetDlgItemText(dlg, kName, "Station");
            CheckDlgButton(dlg, kCheck, BST_CHECKED);
            return TRUE;
        }
        case WM_COMMAND:
            if (wParam == IDOK) {
                char name[64];
                GetDlgItemText(dlg, kName, name, sizeof name);
                const LRESULT item = SendDlgItemMessage(dlg, kList, LB_GETCURSEL, 0, 0);
                Say("settings " + std::string(name) + " " + std::to_string(item) + " " +
                    std::to_string(IsDlgButtonChecked(dlg, kCheck)));
                g_status = std::string("Name: ") + name;
                EndDialog(dlg, IDOK);
                return TRUE;
            }
            if (wParam == IDCANCEL) {
                Say("settings cancelled");
                EndDialog(dlg, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        default: return FALSE;
    }
}

const win::DialogTemplate kSettingsDialog = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    .x = 20,
    .y = 10,
    .cx = 180,
    .cy = 116,
    .caption = "Settings",
    .items =
        {
            {"STATIC", "&Name:", -1, SS_LEFT, 8, 8, 32, 10},
            {"EDIT", "", kName, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 44, 6, 80, 12},
            {"STATIC", "&Items:", -1, SS_LEFT, 8, 24, 40, 10},
            {"LISTBOX", "", kList, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 8, 36, 116, 56},
            {"BUTTON", "&Enabled", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 8, 98, 80, 12},
            {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 132, 6, 40, 14},
            {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 132, 24, 40, 14},
        },
};

void Settings(HWND hwnd) {
    DialogBoxIndirectParam(g_instance, &kSettingsDialog, hwnd, SettingsProc, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void About(HWND hwnd) {
    const int answer = MessageBox(hwnd, "Interactive desktop demonstration.\nShown on X.", "About Demo",
                                  MB_OKCANCEL | MB_ICONASTERISK);
    Say("about " + std::to_string(answer));
}

LRESULT MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            SetBkMode(hdc, TRANSPARENT);
            TextOut(hdc, 8, 8, "Jobs waiting: 3", 15);
            TextOut(hdc, 8, 28, "Last run: 16:05", 15);
            RECT status{0, r.bottom - 20, r.right, r.bottom};
            FillRect(hdc, &status, HBRUSH(GetStockObject(LTGRAY_BRUSH)));
            MoveTo(hdc, 0, r.bottom - 21);
            LineTo(hdc, r.right, r.bottom - 21);
            TextOut(hdc, 4, r.bottom - 18, g_status.c_str(), int(g_status.size()));
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_F1 + 1) Settings(hwnd);
            return 0;
        case WM_COMMAND:
            if (wParam == kSettings) Settings(hwnd);
            else if (wParam == kAbout) About(hwnd);
            else if (wParam == kExit) SendMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case WM_CLOSE:
            Say("close");
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

int DemoMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int show) {
    g_instance = instance;
    WNDCLASS wc;
    wc.lpfnWndProc = MainProc;
    wc.hInstance = instance;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "KuvXDemo";
    if (!RegisterClass(&wc)) return 1;
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, kSettings, "&Settings...\tF2");
    AppendMenu(file, MF_STRING, kAbout, "&About...");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, kExit, "E&xit");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, UINT(file), "&File");
    HWND hwnd = CreateWindow("KuvXDemo", "Demo Window", WS_OVERLAPPEDWINDOW, 40, 40, 360, 220, 0, bar, instance, nullptr);
    if (!hwnd) return 1;
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    Say("shown");
    if (commandLine && std::strcmp(commandLine, "-box") == 0) About(hwnd);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    Say("quit " + std::to_string(int(msg.wParam)));
    return int(msg.wParam);
}

const win::ModuleDefinition kModule = {"KUVXDEMO", {}, nullptr};

}  // namespace

int main(int argc, char** argv) { return win::RunProgram(kModule, DemoMain, nullptr, argc, argv); }
