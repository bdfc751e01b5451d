// trevalin's program: its state, resources and options, the drive search and WinMain.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "agents/disk/kuvmisc/kuvmisc.h"
#include "agents/disk/trevalin/trevalin.h"
#include "dataset/dataset.h"
#include "platform/win/ctl3d.h"
#include "platform/dos/dos.h"
#include "windataset/windataset.h"

namespace trevalin {
namespace {

using win::DialogItem;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const win::ResourceTable kResources = {
    .strings =
        {
            {100, "Syntax Error with '%s'"},
            {101, "Missing Required Argument '%s'"},
            {102, "Invalid Value for Argument '%s'"},
            {103, "Unkown Error with '%s'"},
            {104, "Disk Monitor"},
            {105,
             "-? Displays help information\n-D: Dataset - Required\n-V: Volumes - Required\n -NoOwner  Disables "
             "Novell owner information\n -Batch Enables batch mode"},
            {106, "Select data file"},
            {107, "Datasets(*.dsd) |*.dsd|"},
            {108, "Scanning: %s"},
            {109, "Information of volume %s"},
            {110, "%s is an invalid dataset"},
            {111, "Flushing Buffers"},
            {112, "Generating Events"},
            {113, "DISK_VOLUME_LIMIT"},
            {114, "%s has exceeded the threshold of %d percent."},
            {115, "DISK_OWNER_LIMIT"},
            {116, "%s has exceeded the threshold of %d MBs on %s."},
            {118, "Unable to map %s to a drive letter.\nA drive letter must be available."},
            {119, "You have insufficient rights to %s."},
        },
    .icons = {{.name = "trevlin"}},
    .dialogs =
        {
            {"SELECT",
             {.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT,
              .x = 5, .y = -6, .cx = 228, .cy = 128, .caption = "Disk Monitor", .fontFace = "MS Sans Serif",
              .fontPoints = 8,
              .items = {
                  DialogItem{"STATIC", "Select &volumes to scan:", -1, SS_LEFT, 6, 6, 102, 8},
                  DialogItem{"LISTBOX", "", 104,
                             LBS_NOTIFY | LBS_SORT | LBS_EXTENDEDSEL | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                             6, 16, 152, 58},
                  DialogItem{"BUTTON", "&Use automatic owner detection", 103, BS_AUTOCHECKBOX | WS_TABSTOP, 6, 78,
                             120, 12},
                  DialogItem{"BUTTON", "Select &dataset to use", -1, BS_GROUPBOX, 6, 92, 216, 30},
                  DialogItem{"COMBOBOX", "", 101, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 12, 104,
                             146, 68},
                  DialogItem{"BUTTON", "&Browse...", 102, BS_PUSHBUTTON | WS_TABSTOP, 166, 103, 50, 14},
                  DialogItem{"BUTTON", "Start", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 172, 4, 50, 14},
                  DialogItem{"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 172, 20, 50, 14},
                  DialogItem{"BUTTON", "&Help", 105, BS_PUSHBUTTON | WS_TABSTOP, 172, 42, 50, 14},
              }}},
            {"STATUS",
             {.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT,
              .x = 43, .y = 31, .cx = 226, .cy = 204, .caption = "Disk Monitor scanning volume: %s",
              .fontFace = "MS Sans Serif", .fontPoints = 8,
              .items = {
                  DialogItem{"BUTTON", "Information of volume X:", 103, BS_GROUPBOX, 6, 4, 156, 134},
                  DialogItem{"STATIC", "", -1, SS_BLACKFRAME, 12, 16, 144, 42},
                  DialogItem{"STATIC", "Volume size:", -1, SS_LEFT, 18, 20, 46, 8},
                  DialogItem{"STATIC", "0", 100, SS_RIGHT, 68, 20, 28, 8},
                  DialogItem{"STATIC", "Space used:", -1, SS_LEFT, 18, 30, 48, 8},
                  DialogItem{"STATIC", "0", 101, SS_RIGHT, 68, 30, 28, 8},
                  DialogItem{"STATIC", "", -1, SS_BLACKFRAME, 66, 40, 32, 1},
                  DialogItem{"STATIC", "Free space:", -1, SS_LEFT, 18, 44, 42, 8},
                  DialogItem{"STATIC", "0", 102, SS_RIGHT, 68, 44, 28, 8},
                  DialogItem{"STATIC", "megabytes", -1, SS_LEFT, 98, 44, 36, 8},
                  DialogItem{"STATIC", "", -1, SS_BLACKFRAME, 12, 64, 144, 36},
                  DialogItem{"STATIC", "Files:", -1, SS_LEFT, 18, 67, 24, 8},
                  DialogItem{"STATIC", "0", 106, SS_RIGHT, 72, 67, 24, 8},
                  DialogItem{"STATIC", "found", -1, SS_LEFT, 100, 67, 30, 8},
                  DialogItem{"STATIC", "Directories:", -1, SS_LEFT, 18, 77, 40, 8},
                  DialogItem{"STATIC", "0", 105, SS_RIGHT, 72, 77, 24, 8},
                  DialogItem{"STATIC", "found", -1, SS_LEFT, 100, 77, 26, 8},
                  DialogItem{"STATIC", "Status:", -1, SS_LEFT, 18, 88, 60, 8},
                  DialogItem{"STATIC", "", 110, SS_LEFT, 44, 88, 105, 9},
                  DialogItem{"STATIC", "Completion:", -1, SS_LEFT, 12, 108, 60, 8},
                  DialogItem{"PRO", "", 104, 0, 12, 118, 144, 14},
                  DialogItem{"BUTTON", "Volumes to scan", -1, BS_GROUPBOX, 6, 140, 156, 58},
                  DialogItem{"LISTBOX", "", 107,
                             LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_BORDER | WS_VSCROLL, 12, 152,
                             144, 42},
                  DialogItem{"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 170, 6, 50, 14},
              }}},
        },
};

OptionEntry g_options[] = {
    {"?", 0, 0, OptionHelp, ""},
    {"d", 0, 0, OptionDataset, "Dataset"},
    {"NoOwner", 0, 0, OptionNoOwner, "NoOwner"},
    {"Batch", 0, 0, OptionBatch, "Batch"},
    {"v", 0, 0, OptionVolumes, "Volumes"},
    {"", 0, 0, nullptr, ""},
};

void Upper(char* text) {
    for (; *text; ++text) *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

int Box(UINT id, const char* text) {
    char caption[64] = {};
    LoadString(State().instance, 104, caption, int(sizeof caption));
    char format[256] = {};
    LoadString(State().instance, id, format, int(sizeof format));
    std::string message = format;
    const size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, text ? std::string(text, strnlen(text, 255)) : "");
    if (message.size() > 255) message.resize(255);
    return MessageBox(GetActiveWindow(), message.c_str(), caption, MB_OK);
}

}  // namespace

ProgramState& State() {
    static ProgramState state;
    return state;
}

void ResetState() {
    const HINSTANCE instance = State().instance;
    State() = ProgramState{};
    State().instance = instance;
    for (OptionEntry* e = g_options; e->name[0]; ++e) e->seen = 0;
}

krtl::Imports& Net() {
    static krtl::Imports imports;
    static bool bound = false;
    if (!bound) bound = krtl::BindKrtl(imports);
    return imports;
}

const win::ModuleDefinition& Module() {
    static const win::ModuleDefinition m = {
        "TREVALIN",
        {windataset::EventWriterExportOf("trevalin"),
         {"SERVERCALLBACK", 1, reinterpret_cast<FARPROC>(SERVERCALLBACK)},
         {"VOLUMECALLBACK", 2, reinterpret_cast<FARPROC>(VOLUMECALLBACK)}},
        &kResources};
    return m;
}

size_t VolumeCount() {
    size_t n = 0;
    while (n < kVolumeEntries && State().volumes[n][0]) ++n;
    return n;
}

int16_t AddVolumeEntry(const char* text) {
    const size_t n = VolumeCount();
    if (n >= kVolumeEntries - 1 || !text) return 0;
    const size_t len = strnlen(text, kVolumeEntrySize - 1);
    std::memcpy(State().volumes[n], text, len);
    State().volumes[n][len] = '\0';
    Upper(State().volumes[n]);
    State().volumes[n + 1][0] = '\0';
    return 1;
}

bool IsYesValue(const char* value) {
    if (!value || !*value) return true;
    return ::strcasecmp(value, "Yes") == 0 || ::strcasecmp(value, "On") == 0 || std::strcmp(value, "Y") == 0 ||
           std::strcmp(value, "TRUE") == 0 || std::strcmp(value, "1") == 0;
}

int16_t OptionHelp(const char*) {
    State().help = 1;
    return 1;
}

int16_t OptionDataset(const char* value) {
    char path[kDatasetSize] = {};
    const size_t n = value ? strnlen(value, sizeof path - 5) : 0;
    std::memcpy(path, value ? value : "", n);
    std::string drive, dir, name, ext;
    dos::SplitPath(path, drive, dir, name, ext);
    if (ext.empty()) std::strcat(path, ".DSD");
    if (IsValidDataset(path, nullptr, 0)) {
        std::memcpy(State().dataset, path, sizeof path);
        return 1;
    }
    State().batch = 0;
    return 0;
}

int16_t OptionNoOwner(const char* value) {
    if (!IsYesValue(value)) return 0;
    State().ownerDetection = 0;
    return 1;
}

int16_t OptionBatch(const char* value) {
    if (!IsYesValue(value)) return 0;
    State().batch = 1;
    return 1;
}

int16_t OptionVolumes(const char* value) {
    if (!value) return 0;
    const std::string text = value;
    const char separator = text.find(',') != std::string::npos ? ',' : ' ';
    std::vector<std::string> pieces;
    size_t i = 0;
    std::string piece;
    for (; i < text.size(); ++i) {
        if (text[i] == separator) {
            pieces.push_back(piece);
            piece.clear();
            while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
        } else {
            piece += text[i];
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    // The whole value is refused at its first volume without a drive, or beyond 99 volumes.
    if (pieces.size() > kVolumeEntries - 1) return 0;
    std::vector<std::string> entries;
    for (const std::string& p : pieces) {
        char entry[kVolumeEntrySize] = {};
        std::memcpy(entry, p.data(), p.size() < sizeof entry - 1 ? p.size() : sizeof entry - 1);
        Upper(entry);
        char drive[3] = {};
        if (!FindDriveForVolume(drive, entry)) return 0;
        entries.push_back(entry);
    }
    std::memset(State().volumes, 0, sizeof State().volumes);
    for (const std::string& e : entries) AddVolumeEntry(e.c_str());
    return 1;
}

int16_t ReportOptionError(int16_t code, const char* text) {
    ResourceMessageBox(State().instance, code == 1 ? 100 : code == 2 ? 101 : code == 3 ? 102 : 103, text);
    return 0;
}

int16_t FindDriveForVolume(char* drive, const char* volume) {
    if (!drive || !Net().NetMapDrive || !Net().NetUnmapDrive) return 0;
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        const char device[3] = {letter, ':', '\0'};
        if (Net().NetMapDrive(device, volume, "") == 1) {
            Net().NetUnmapDrive(device);
            std::memcpy(drive, device, 3);
            return 1;
        }
    }
    return 0;
}

void ScanListedVolumes(VolumeScan& scan) {
    for (size_t i = 0; i < VolumeCount() && !State().cancel; ++i) {
        const char* volume = State().volumes[i];
        char drive[3] = {};
        if (!FindDriveForVolume(drive, volume)) {
            Box(118, volume);
            break;
        }
        // The drive is mapped again for the scan; a mapping that fails leaves the volume out,
        // so that nothing another mapping put on that letter is scanned.
        if (Net().NetMapDrive(drive, volume, "") != 1) {
            Box(118, volume);
            continue;
        }
        char server[32] = {};
        GetVolumeServer(volume, server);
        scan.ScanVolume(drive, server, volume);
        Net().NetUnmapDrive(drive);
    }
}

int WinMain(HINSTANCE instance, HINSTANCE, const char*, int) {
    ResetState();
    State().instance = instance;
    windataset::UseWindowsBuild();
    Ctl3dRegister(instance);
    Ctl3dAutoSubclass(instance);
    if (!Net().NetInit || !Net().NetInit()) {
        Ctl3dUnregister(instance);
        return 1;
    }
    if (!ParseOptions(win::ProgramArgv() + 1, win::ProgramArgc() - 1, g_options, "Velmo Disk Agent",
                      ReportOptionError))
        State().batch = 0;
    if (!State().dataset[0] || !State().volumes[0][0]) State().batch = 0;
    if (State().help) {
        char text[512] = {}, caption[64] = {};
        LoadString(instance, 105, text, int(sizeof text));
        LoadString(instance, 104, caption, int(sizeof caption));
        Net().ShowMessageBox(GetActiveWindow(), text, caption, 0);
        Net().NetEnd();
        Ctl3dUnregister(instance);
        return 0;
    }
    if (State().batch || SelectVolumes() == 1) {
        ProgressBar* bar = new ProgressBar(instance, 104);
        State().progress = bar;
        State().status = CreateDialog(instance, "STATUS", 0, StatusDialogProc);
        if (State().status) ShowWindow(State().status, SW_SHOWNORMAL);
        for (size_t i = 0; i < VolumeCount(); ++i) AddVolume(State().status, State().volumes[i]);
        {
            VolumeScan scan(State().dataset, bar, State().ownerDetection, 5);
            ScanListedVolumes(scan);
        }
        State().progress = nullptr;
        if (State().status) DestroyWindow(State().status);
        State().status = 0;
        delete bar;
    }
    Ctl3dUnregister(instance);
    Net().NetEnd();
    return 0;
}

}  // namespace trevalin
