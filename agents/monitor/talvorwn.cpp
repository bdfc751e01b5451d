// talvorwn: its string table and exports, and the start-up: one monitor per
// session, the settings, the network layer, the hidden window, the record
// manager, the user's record and the interception; at the end each step that
// was done is undone, the interception first.
#include <cstring>
#include <string>

#include "agents/monitor/intercept.h"
#include "agents/monitor/internal.h"
#include "netlib/krtl/krtl.h"
#include "platform/win/ctl3d.h"
#include "windataset/windataset.h"

namespace talvorwn {
namespace {

const win::ResourceTable kResources = {
    .strings =
        {
            {kCaption, "Application Agent Monitor"},
            {kNetworkError, "Network Initialization Error!"},
            {kRecordManagerError, "Btrieve Initialization Error!"},
            {kSyntaxError, "Syntax Error with '%s'"},
            {kMissingArgument, "Missing Required Argument '%s'"},
            {kInvalidValue, "Invalid Value for Argument '%s'"},
            {kUnknownError, "Unkown Error with '%s'"},
            {kNeedsDataset, "Secure Mode requires a dataset.\n\nYou must include the -d option."},
            {kNotDefined, "An application is not defined for\n'%s'"},
            {kClosedCaption, "Application Closed"},
            {kNoCommand, "No Command For '%s'"},
            {kCouldNotExecute, "Could Not Execute '%s'"},
            {kVirusCancelled, "Possibly Virus Infected File - Run Cancelled (tag=%s)"},
            {kBadTag, "Bad Tag: '%s'"},
            {kBadDataset, "Bad Dataset: '%s'"},
            {kRefused, "This file cannot be executed.\n\nAnother error message follows."},
            {kRecordManagerFailure, "%d error during %s on %s"},
            {kRecordManagerCaption, "Btrieve Error"},
            {kProgramLocked, "Application record locked."},
            {kSubjectMetering, "Metering"},
            {kSubjectOpening, "Opening"},
            {kUnableUserRecord, "Unable to create user record.\n\nCheck dataset."},
            {134, "METER_VIRUS"},
            {135, "Application metering detected a virus."},
            {136, "METER_NONSECURE"},
            {137, "An unmetered application was launched."},
            {kUsageFirst,
             "-d:Database   The dataset of the metered programs.\n-SECURE   Refuses programs the dataset does not "
             "know (the default).\n-NONSECURE   Lets unknown programs start.\n-AUDITONLY   Lets every program "
             "start."},
            {kUsageSecond,
             "\n-NOTIFY   Notifies users if *.EXE not in dataset.\n-IGNORELOCAL   Ignores apps on local drives.\n"
             "-IGNORETEMP   Ignores tempory *.BAT files used by KRILN.\n-e:Additional extentions."},
            {kInvalidCode, "The project code '%s' is invalid."},
        },
};

Settings gSettings;
HINSTANCE gInstance = 0;
krtl::Imports gKrtl;
char gSubjects[2][30] = {};

void Usage() {
    char first[512] = {}, second[512] = {};
    LoadString(gInstance, kUsageFirst, first, int(sizeof first));
    LoadString(gInstance, kUsageSecond, second, int(sizeof second));
    char caption[64] = {};
    LoadString(gInstance, kCaption, caption, int(sizeof caption));
    MessageBox(0, (std::string(first) + second).c_str(), caption, MB_ICONINFORMATION | MB_SYSTEMMODAL);
}

// A start-up failure after the settings: its box (when it has one) and the beep.
int Fail(UINT id) {
    if (id) ShowString(id);
    MessageBeep(0);
    return 0;
}

InterceptionState Interception(HWND window) {
    InterceptionState st;
    st.monitor = window;
    st.mode = gSettings.mode;
    st.hasDataset = HasDataset();
    CopyText(st.dataset, sizeof st.dataset, gSettings.dataset);
    std::memcpy(st.added, gSettings.added, sizeof st.added);
    st.addedCount = gSettings.addedCount;
    return st;
}

}  // namespace

const win::ModuleDefinition& Module() {
    static const win::ModuleDefinition m = {
        "TALVORWN",
        {{"TALVORWNWNDPROC", 1, reinterpret_cast<FARPROC>(&MonitorWndProc)},
         {"MYWINEXEC", 2, reinterpret_cast<FARPROC>(&MYWINEXEC)},
         {"MYLOADMODULE", 3, reinterpret_cast<FARPROC>(&MYLOADMODULE)},
         windataset::EventWriterExportOf("talvorwn")},
        &kResources};
    return m;
}

krtl::Imports& MonitorImports() { return gKrtl; }
HINSTANCE Instance() { return gInstance ? gInstance : win::ProgramInstance(); }
const Settings& CurrentSettings() { return gSettings; }
Settings& MutableSettings() { return gSettings; }
bool IsDummy() { return std::strcmp(gSettings.dataset, kDummyDataset) == 0; }
bool HasDataset() { return gSettings.dataset[0] != '\0' && !IsDummy(); }

namespace {

// What the start-up set up, so that the end undoes exactly that.
struct Started {
    HINSTANCE instance = 0;
    bool classRegistered = false;
    bool ctl3d = false;
    bool network = false;
    bool recordManager = false;
    HWND window = 0;
};
Started gStarted;

}  // namespace

void EndMonitor() {
    Started& st = gStarted;
    if (st.window && IsWindow(st.window)) DestroyWindow(st.window);
    st.window = 0;
    if (st.network && !gKrtl.NetEnd()) MessageBeep(0);
    if (st.recordManager && !windataset::StopRecordManager()) MessageBeep(0);
    if (InterceptionInstalled()) RemoveInterception();
    ForgetRunning();
    ForgetDatasetUsers();
    SetMeterFrontEnd(nullptr);
    if (st.ctl3d) Ctl3dUnregister(st.instance);
    if (st.classRegistered) UnregisterClass(kClassName, st.instance);
    // A quit the window's end posted belongs to this run only.
    MSG msg;
    while (PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    st = Started{};
}

HWND StartMonitor(HINSTANCE instance, HINSTANCE previous, char** arguments, int count) {
    gInstance = instance;
    gSettings = Settings{};
    gStarted = Started{};
    Started& st = gStarted;
    st.instance = instance;
    if (FindWindow(kBlockingClass, nullptr)) return 0;

    WNDCLASS wc;
    wc.style = 0;
    wc.lpfnWndProc = &MonitorWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClassName;
    if (previous || FindWindow(kClassName, nullptr) || !RegisterClass(&wc)) {
        MessageBeep(0);
        return 0;
    }
    st.classRegistered = true;
    if (!krtl::BindKrtl(gKrtl) || !windataset::UseWindowsBuild()) {
        MessageBeep(0);
        EndMonitor();
        return 0;
    }
    Ctl3dRegister(instance);
    Ctl3dAutoSubclass(instance);
    st.ctl3d = true;
    SetMeterFrontEnd(&kMonitorFrontEnd);
    // What other programs of the session send with the messages.
    win::SetMessageBuffer(MM_LAUNCHTAG, sizeof(LaunchRequest));
    win::SetMessageBuffer(MM_CHECKSTART, sizeof(StartCheckRequest));
    for (UINT m : {MM_REGISTERRUN, MM_ADDMODULE, MM_RELEASECOPY}) win::SetMessageBuffer(m, sizeof(RunningAppNotice));
    LoadString(instance, kSubjectMetering, gSubjects[0], int(sizeof gSubjects[0]));
    LoadString(instance, kSubjectOpening, gSubjects[1], int(sizeof gSubjects[1]));

    const int16_t read = ReadSettings(arguments, count, gSettings);
    if (read != 1) {
        if (read == 2) Usage();
        EndMonitor();
        return 0;
    }
    auto fail = [](UINT id) {
        Fail(id);
        EndMonitor();
        return HWND(0);
    };
    if (gSettings.mode == kSecure && !gSettings.dataset[0]) return fail(kNeedsDataset);
    if (!gKrtl.NetInit()) return fail(kNetworkError);
    st.network = true;
    gKrtl.NetGetUserId();

    st.window = CreateWindow(kClassName, kWindowTitle, 0, 0, 0, 0, 0, 0, 0, instance, nullptr);
    if (!st.window) {
        MessageBeep(0);
        return fail(0);
    }
    if (!windataset::StartRecordManager(nullptr, nullptr)) return fail(kRecordManagerError);
    st.recordManager = true;
    SetInterceptionState(Interception(st.window));
    if (!IsDummy()) {
        if (HasDataset() && !UseDatasetUser(gSettings.dataset)) return fail(kUnableUserRecord);
        InstallInterception();
    }
    return st.window;
}

int WinMain(HINSTANCE instance, HINSTANCE previous, const char*, int) {
    if (!StartMonitor(instance, previous, win::ProgramArgv() + 1, win::ProgramArgc() - 1)) return 0;
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    EndMonitor();
    return int(msg.wParam);
}

}  // namespace talvorwn
