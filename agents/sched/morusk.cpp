// morusk: its resources, WinMain over KRTL, KUVMISC and the Windows dataset
// library, the main window with its list and status strip, the menu, the
// about box and the configuration dialog with its file selection.
#include "agents/sched/morusk.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "eventwriter/eventwriter.h"
#include "dataset/dataset.h"
#include "netlib/krtl/krtl.h"
#include "platform/dos/dos.h"
#include "platform/win/ctl3d.h"
#include "windataset/windataset.h"

namespace morusk {
namespace {

const win::ResourceTable kResources = {
    .strings =
        {
            {kTitle, "Velmo Scheduler Agent"},
            {kCouldNotCreate, "Couldn't Create %s"},
            {kCouldNotStartTimer, "Couldn't Start Timer"},
            {kNetworkError, "Network Initialization Error"},
            {101, "Usage: MORUSK -d:dataset -n:name\r\n"},
            {102, "\r\n"},
            {103, "Notes:\td:\tdataset name\r\n"},
            {104, "\tn:\tagent name\r\n"},
            {kAboutName, "Scheduler Agent"},
            {kNotice1, "Velmo KUV Agent Toolkit"},
            {kSyntaxError, "Syntax Error with '%s'"},
            {kMissingArgument, "Missing Required Argument '%s'"},
            {kInvalidValue, "Invalid Value for Argument '%s'"},
            {kUnknownError, "Unkown Error with '%s'"},
            {kWaiting, "Waiting: "},
            {kRunning, "Running: "},
            {kChecking, "Checking: "},
            {kBrowseFilter, "Datasets (*.DSD),*.DSD,"},
            {kBrowseTitle, "Dataset"},
            {kNotice2, "All rights reserved."},
            {kAboutCaption, "About"},
            {kAboutFlag, "1"},
            {kVersion, "Version 5.0a"},
        },
    .icons = {{"MORUSK"}},
    .menus = {{"morusk",
               {{MF_POPUP,
                 0,
                 "&File",
                 {{MF_STRING, kCommandOptions, "&Options..."},
                  {MF_SEPARATOR, 0, nullptr},
                  {MF_STRING, kCommandExit, "E&xit"},
                  {MF_STRING, kCommandAbout, "&About..."}}}}}},
    .dialogs = {{MAKEINTRESOURCE(kConfigDialog),
                 {.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                  .x = 30,
                  .y = 80,
                  .cx = 290,
                  .cy = 78,
                  .caption = "Scheduler Agent Configuration",
                  .fontFace = "Helv",
                  .fontPoints = 8,
                  .items = {
                      {"BUTTON", "Job &group", -1, BS_GROUPBOX, 6, 4, 222, 28},
                      {"EDIT", "", kGroupEdit, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 12, 15, 210, 12},
                      {"BUTTON", "&Dataset", -1, BS_GROUPBOX, 6, 38, 222, 34},
                      {"EDIT", "", kDatasetEdit, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 12, 51, 152, 12},
                      {"BUTTON", "&Browse...", kBrowseButton, BS_PUSHBUTTON | WS_TABSTOP, 170, 50, 52, 14},
                      {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 234, 8, 50, 14},
                      {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 234, 26, 50, 14},
                  }}}},
};

HINSTANCE g_instance = 0;
HWND g_main = 0;
HWND g_list = 0;
bool g_timerFailed = false;
bool g_help = false;
krtl::Imports g_krtl;
int (*g_resourceBox)(HINSTANCE, UINT, const char*) = nullptr;
int16_t (*g_runJobCommand)(const char*) = nullptr;

std::string String(UINT id) {
    char text[256];
    LoadString(g_instance, id, text, int(sizeof text));
    return text;
}

void ResourceBox(UINT id, const char* text) {
    if (g_resourceBox) g_resourceBox(g_instance, id, text ? text : "");
    else MessageBox(0, String(id).c_str(), String(kTitle).c_str(), MB_ICONEXCLAMATION);
}

bool BindKuvmisc() {
    const HINSTANCE lib = LoadLibrary("KUVMISC");
    if (lib <= 32) return false;
    g_resourceBox = reinterpret_cast<int (*)(HINSTANCE, UINT, const char*)>(GetProcAddress(lib, MAKEINTRESOURCE(19)));
    g_runJobCommand = reinterpret_cast<int16_t (*)(const char*)>(GetProcAddress(lib, MAKEINTRESOURCE(61)));
    return g_resourceBox && g_runJobCommand;
}

// ---- Options ------------------------------------------------------------------------------
int16_t HelpOption(const char*) {
    g_help = true;
    return 1;
}

int16_t DatasetOption(const char* value) {
    if (!value || !*value || std::strlen(value) >= sched::kDatasetSize) return 0;
    char* out = State().dataset;
    for (size_t i = 0;; ++i) {
        const char c = value[i];
        out[i] = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
        if (!c) break;
    }
    return 1;
}

int16_t NameOption(const char* value) {
    if (!value || !*value || std::strlen(value) >= sched::kGroupSize) return 0;
    CopyText(State().group, sizeof State().group, value);
    return 1;
}

int16_t OptionError(int16_t code, const char* text) {
    ResourceBox(code == 1 ? kSyntaxError : code == 2 ? kMissingArgument : code == 3 ? kInvalidValue : kUnknownError,
                text);
    return 0;
}

void ShowUsage() {
    std::string text;
    for (UINT id = kUsageFirst; id <= kUsageLast; ++id) text += String(id);
    g_krtl.ShowMessageBox(0, text.c_str(), String(kTitle).c_str(), MB_ICONINFORMATION);
}

// ---- The tick's services ------------------------------------------------------------------
void Repaint() {
    if (!g_main) return;
    InvalidateRect(g_main, nullptr, TRUE);
    UpdateWindow(g_main);
}

const sched::SchedulerServices& Services() {
    static const sched::SchedulerServices s = [] {
        sched::SchedulerServices sv;
        sv.now = [] { return int32_t(dos::Now()); };
        sv.startProgram = [](const char* command, const char* program) { return g_krtl.StartProgram(command, program); };
        sv.taskIsRunning = [](UINT instance) { return TaskIsRunning(HINSTANCE(instance)) != 0; };
        sv.runCommand = [](const char* command) { return g_runJobCommand(command); };
        sv.sendMessage = [](const char* to, const char* text, const char* third) {
            return g_krtl.NetSendMessage(to, text, third);
        };
        sv.writeEvent = WriteEventRecord;
        sv.addToList = [](const char* name) {
            if (g_list) SendMessage(g_list, LB_ADDSTRING, 0, TextParam(name));
        };
        sv.repaint = Repaint;
        return sv;
    }();
    return s;
}

void SetTitle() {
    const std::string title = String(kTitle) + " - " + State().group;
    SetWindowText(g_main, title.c_str());
}

// ---- The configuration dialog ----------------------------------------------------------------
// The kuv.ini found in the current directory or along PATH, else "kuv.ini" of the Windows directory.
std::string KuvIniForWriting() {
    char found[260];
    LocateKuvIni(found, sizeof found);
    const std::string name = found;
    if (name.find_first_of(":\\/") == std::string::npos && dos::FileExists(name)) return ".\\" + name;
    return name;
}

BOOL BrowseHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        g_krtl.CenterDialog(dialog, g_main);
        return TRUE;
    }
    return g_krtl.DefaultDialogHandler(g_instance, dialog, message, wParam, lParam);
}

void Browse(HWND dialog) {
    std::string filter = String(kBrowseFilter);
    for (char& c : filter)
        if (c == ',') c = '\0';
    filter.push_back('\0');
    const std::string title = String(kBrowseTitle);
    char file[64] = {};
    const std::string cwd = dos::FullPath(".");
    OPENFILENAME ofn;
    ofn.hwndOwner = dialog;
    ofn.hInstance = g_instance;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = cwd.empty() ? nullptr : cwd.c_str();
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = "DSD";
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLEHOOK;
    ofn.lpfnHook = BrowseHook;
    if (GetOpenFileName(&ofn)) SetDlgItemText(dialog, kDatasetEdit, file);
}

BOOL ConfigProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    sched::SchedulerState& s = State();
    if (message == WM_INITDIALOG) {
        SendDlgItemMessage(dialog, kGroupEdit, EM_LIMITTEXT, 128, 0);
        SendDlgItemMessage(dialog, kDatasetEdit, EM_LIMITTEXT, 64, 0);
        SetDlgItemText(dialog, kGroupEdit, s.group);
        SetDlgItemText(dialog, kDatasetEdit, s.dataset);
        SetFocus(GetDlgItem(dialog, kGroupEdit));
        g_krtl.CenterDialog(dialog, g_main);
        return FALSE;
    }
    if (message == WM_COMMAND) {
        switch (wParam) {
            case IDOK: {
                GetDlgItemText(dialog, kGroupEdit, s.group, int(sizeof s.group));
                GetDlgItemText(dialog, kDatasetEdit, s.dataset, int(sizeof s.dataset));
                const std::string ini = KuvIniForWriting();
                WritePrivateProfileString(kSection, "name", s.group, ini.c_str());
                WritePrivateProfileString(kSection, "dataset", s.dataset, ini.c_str());
                EndDialog(dialog, 1);
                return TRUE;
            }
            case IDCANCEL: EndDialog(dialog, 0); return TRUE;
            case kBrowseButton: Browse(dialog); return TRUE;
            default: break;
        }
    }
    return g_krtl.DefaultDialogHandler(g_instance, dialog, message, wParam, lParam);
}

void Configure(HWND hwnd) {
    if (DialogBox(g_instance, MAKEINTRESOURCE(kConfigDialog), hwnd, ConfigProc) == 1) {
        SetTitle();
        Repaint();
    }
}

void About() {
    const std::string name = String(kAboutName), version = String(kVersion), n1 = String(kNotice1),
                      n2 = String(kNotice2), caption = String(kAboutCaption);
    g_krtl.ShowAboutBox(g_instance, name.c_str(), version.c_str(), n1.c_str(), n2.c_str(), caption.c_str(),
                        int16_t(std::atoi(String(kAboutFlag).c_str())));
}

int StatusHeight() { return GetSystemMetrics(SM_CYCAPTION); }

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    r.top = r.bottom - StatusHeight();
    r.left = 1;
    const std::string text = sched::StatusText(State(), String(kWaiting), String(kRunning), String(kChecking));
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, text.c_str(), -1, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    EndPaint(hwnd, &ps);
}

}  // namespace

sched::SchedulerState& State() {
    static sched::SchedulerState s;
    return s;
}

const win::ModuleDefinition& Module() {
    static const win::ModuleDefinition m = {"MORUSK", {windataset::EventWriterExportOf("morusk")}, &kResources};
    return m;
}

int16_t TaskIsRunning(HINSTANCE instance) {
    TASKENTRY te;
    for (BOOL ok = TaskFirst(&te); ok; ok = TaskNext(&te))
        if (te.hInst == instance) return 1;
    return 0;
}

LRESULT SchedulerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            g_main = hwnd;
            if (!SetTimer(hwnd, kTimerId, kTimerMs, nullptr)) {
                g_timerFailed = true;
                ResourceBox(kCouldNotStartTimer, "");
                DestroyWindow(hwnd);
                return 0;
            }
            g_list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOINTEGRALHEIGHT, 0, 0, 0, 0,
                                  hwnd, HMENU(kListId), g_instance, nullptr);
            return 0;
        case WM_SIZE: {
            const int width = LOWORD(DWORD(lParam)), height = HIWORD(DWORD(lParam));
            if (g_list) MoveWindow(g_list, -1, -1, width + 2, height - StatusHeight() + 1, TRUE);
            return 0;
        }
        case WM_PAINT: Paint(hwnd); return 0;
        case WM_CLOSE:
            if (State().state != sched::AgentState::kRunning) DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            KillTimer(hwnd, kTimerId);
            g_list = 0;
            g_main = 0;
            PostQuitMessage(g_timerFailed ? 1 : 0);
            return 0;
        case WM_INITMENUPOPUP: {
            const UINT flags = State().state == sched::AgentState::kWaiting ? MF_ENABLED : MF_GRAYED;
            EnableMenuItem(HMENU(wParam), kCommandOptions, MF_BYCOMMAND | flags);
            EnableMenuItem(HMENU(wParam), kCommandExit, MF_BYCOMMAND | flags);
            return 0;
        }
        case WM_COMMAND:
            switch (wParam) {
                case kCommandOptions: Configure(hwnd); return 0;
                case kCommandExit: SendMessage(hwnd, WM_CLOSE, 0, 0); return 0;
                case kCommandAbout: About(); return 0;
                default: break;
            }
            break;
        case WM_TIMER: PostMessage(hwnd, kTickMessage, 0, 0); return 0;
        case kTickMessage: sched::Tick(State(), Services()); return 0;
        default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show) {
    g_instance = instance;
    Ctl3dRegister(instance);
    Ctl3dAutoSubclass(instance);
    auto fail = [&](bool beep) {
        if (beep) MessageBeep(0);
        Ctl3dUnregister(instance);
        return 1;
    };
    if (!previous) {
        WNDCLASS wc;
        wc.lpfnWndProc = SchedulerWndProc;
        wc.hInstance = instance;
        wc.hIcon = LoadIcon(instance, "MORUSK");
        wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
        wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
        wc.lpszMenuName = "morusk";
        wc.lpszClassName = kClassName;
        if (!RegisterClass(&wc)) return fail(true);
    }
    if (!krtl::BindKrtl(g_krtl) || !windataset::UseWindowsBuild() || !BindKuvmisc()) return fail(true);

    sched::SchedulerState& s = State();
    s = sched::SchedulerState{};
    OptionEntry options[] = {
        {"?", 0, 0, HelpOption, ""},
        {"d", 0, 0, DatasetOption, "dataset"},
        {"n", 0, 0, NameOption, "name"},
        {"", 0, 0, nullptr, ""},
    };
    g_help = false;
    if (ParseOptions(win::ProgramArgv() + 1, win::ProgramArgc() - 1, options, kSection, OptionError) != 1)
        return fail(false);
    if (g_help) {
        ShowUsage();
        Ctl3dUnregister(instance);
        return 0;
    }
    if (!g_krtl.NetInit()) {
        ResourceBox(kNetworkError, "");
        return fail(true);
    }
    if (!windataset::StartRecordManager(nullptr, nullptr)) return fail(true);

    const std::string title = String(kTitle) + " - " + s.group;
    HWND hwnd = CreateWindow(kClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, instance, nullptr);
    if (!hwnd || !IsWindow(hwnd)) {
        if (!g_timerFailed) ResourceBox(kCouldNotCreate, kClassName);
        windataset::StopRecordManager();
        return fail(true);
    }
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (!windataset::StopRecordManager()) MessageBeep(0);
    Ctl3dUnregister(instance);
    return g_timerFailed ? 1 : int(msg.wParam);
}

}  // namespace morusk
