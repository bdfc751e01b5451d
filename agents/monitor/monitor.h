#pragma once
// talvorwn, the Windows metering monitor: a hidden window that every program
// start of the Windows session passes through. The replacements of WinExec and
// LoadModule (the interception, libTALVORHK.so) ask the window for a start
// check, start the program or refuse it, and report the started module; the
// window counts metered starts with the metering core, keeps the running
// metered programs with their modules, logs a program out when its last module
// has ended, and answers the monitor messages of other programs.
#include <cstdint>

#include "platform/win/win.h"

namespace krtl {
struct Imports;
}

namespace talvorwn {

// ---- String resources ----------------------------------------------------------------
constexpr UINT kCaption = 101;             // "Application Agent Monitor"
constexpr UINT kNetworkError = 102;
constexpr UINT kRecordManagerError = 103;
constexpr UINT kSyntaxError = 104;
constexpr UINT kMissingArgument = 105;
constexpr UINT kInvalidValue = 106;
constexpr UINT kUnknownError = 107;
constexpr UINT kNeedsDataset = 108;
constexpr UINT kNotDefined = 109;          // "An application is not defined for\n'%s'"
constexpr UINT kClosedCaption = 111;
constexpr UINT kNoCommand = 112;
constexpr UINT kCouldNotExecute = 113;
constexpr UINT kVirusCancelled = 114;
constexpr UINT kBadTag = 115;
constexpr UINT kBadDataset = 116;
constexpr UINT kRefused = 122;             // the refusal notice
constexpr UINT kRecordManagerFailure = 123;  // "%d error during %s on %s"
constexpr UINT kRecordManagerCaption = 124;
constexpr UINT kProgramLocked = 128;
constexpr UINT kSubjectMetering = 129;
constexpr UINT kSubjectOpening = 130;
constexpr UINT kUnableUserRecord = 131;
constexpr UINT kUsageFirst = 138;
constexpr UINT kUsageSecond = 139;
constexpr UINT kInvalidCode = 140;

// ---- Settings (fixed after the start-up) -------------------------------------------------
enum Mode : int16_t { kSecure = 0, kNonSecure = 1, kAuditOnly = 2 };

constexpr int kAddedExtensions = 36;     // entries of -e at most
constexpr int kExtensionLength = 4;      // characters of an entry at most
constexpr const char* kDummyDataset = "TALVOR_DUMMY";

struct Settings {
    int16_t mode = kSecure;
    int16_t notify = 0;
    int16_t ignoreLocal = 0;
    int16_t ignoreTemp = 0;
    char dataset[64] = {};
    char added[kAddedExtensions][kExtensionLength + 1] = {};
    int16_t addedCount = 0;
};

// The window: other programs find the monitor by its class or title.
constexpr const char* kClassName = "TALVORWN";
constexpr const char* kWindowTitle = "-talvorwn-";
// A window of this class keeps the monitor from starting at all.
constexpr const char* kBlockingClass = "TALVORXN";
constexpr UINT kTimerId = 1;
constexpr UINT kTimerInterval = 500;

// ---- Monitor messages --------------------------------------------------------------------
constexpr UINT MM_LAUNCHTAG = 0x610;    // lParam: LaunchRequest*
constexpr UINT MM_NOTHING = 0x611;      // answered 0, no action
constexpr UINT MM_SHOWUSERS = 0x614;    // wParam: global handle of the tag; lParam low word: of the dataset
constexpr UINT MM_LOGOUTTAG = 0x615;    // as MM_SHOWUSERS
constexpr UINT MM_CLEANLOGINS = 0x617;  // wParam: selection bits 1, 2, 8; lParam low word: the dataset's handle
constexpr UINT MM_CHECKSTART = 0x61A;   // lParam: StartCheckRequest*
constexpr UINT MM_REGISTERRUN = 0x61B;  // lParam: RunningAppNotice*
constexpr UINT MM_ADDMODULE = 0x61D;    // lParam: RunningAppNotice*
// lParam: the RunningAppNotice whose application id (all 32 bits) and dataset
// name the copy; wParam carries the id's low word only and is not read.
constexpr UINT MM_RELEASECOPY = 0x61E;

#pragma pack(push, 1)
// File 15: a program path and the metered program it stands for (read only).
struct FileTagRecord {
    char path[254];          // normalised program path, key 0
    uint32_t applicationId;  // of the program's ApplicationRecord
};

struct StartCheckRequest {
    uint32_t applicationId;  // out: 0 when the program is not metered
    char path[254];          // in: the started file's full path; normalised in place
    char projectCode[32];    // out
    int16_t winExec;         // 1 a WinExec start, 0 a LoadModule start
};

struct RunningAppNotice {
    uint32_t applicationId;
    char dataset[64];
    char module[64];       // the module's file name
    char projectCode[32];
    uint16_t instance;
    uint32_t entry;        // the running entry's number, filled in by the monitor (0 none)
};

struct LaunchRequest {
    char tag[32];
    char dataset[64];
    char command[64];
    char directory[64];
    char module[64];  // empty: the started module's own file name
    uint16_t show;
};
#pragma pack(pop)

static_assert(sizeof(FileTagRecord) == 258 && offsetof(FileTagRecord, applicationId) == 254);
static_assert(sizeof(StartCheckRequest) == 292 && offsetof(StartCheckRequest, path) == 4 &&
              offsetof(StartCheckRequest, projectCode) == 258 && offsetof(StartCheckRequest, winExec) == 290);
static_assert(sizeof(LaunchRequest) == 290 && offsetof(LaunchRequest, dataset) == 32 &&
              offsetof(LaunchRequest, command) == 96 && offsetof(LaunchRequest, directory) == 160 &&
              offsetof(LaunchRequest, module) == 224 && offsetof(LaunchRequest, show) == 288);

// ---- The program ---------------------------------------------------------------------------
// The module: its string table and its exports TALVORWNWNDPROC (1),
// MYWINEXEC (2), MYLOADMODULE (3) and _WriteVelmoEvent (4).
const win::ModuleDefinition& Module();
int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
// The start-up of WinMain with the arguments after the program's name: the
// monitor's window, or 0 when the monitor ends (its boxes and beeps shown,
// everything it had set up undone).
HWND StartMonitor(HINSTANCE instance, HINSTANCE previous, char** arguments, int count);
// The end after the message loop: the window gone, the network layer ended,
// the record manager stopped, then the interception out.
void EndMonitor();
// The KRTL operations the monitor calls, as bound at its start.
krtl::Imports& MonitorImports();

// The settings of this run.
const Settings& CurrentSettings();
// The monitor has a dataset (a real one: not empty, not the dummy).
bool HasDataset();
bool IsDummy();

// Reads the kuv.ini keys into settings, then parses the options; an option
// error shows its box. 1 parsed; 0 an error was shown; 2 the usage was asked for.
int16_t ReadSettings(char** arguments, int count, Settings& out);
// Takes the comma-separated extensions of -e; 0 when there are more than 36 or
// one has more than 4 characters (settings unchanged then).
int16_t SetAddedExtensions(const char* list, Settings& out);

// The window procedure TALVORWNWNDPROC.
LRESULT MonitorWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Start checks ---------------------------------------------------------------------------
// The normalised path of a started file, in place (254 bytes): a mapped drive's
// mapping text and the path from its ':' on; an unmapped drive "@STATION/" and
// the whole path; any other path unchanged.
void NormalisePath(char* path, size_t size);
// MM_CHECKSTART: 0 refuse, non-zero allow.
LRESULT CheckStart(StartCheckRequest& request);

// ---- Running programs -------------------------------------------------------------------------
LRESULT RegisterRun(RunningAppNotice& notice);
LRESULT AddModule(RunningAppNotice& notice);
// One timer tick: the first ended module of each entry is removed; an entry
// without modules is logged out, unless a start that joined it has yet to
// register (for the wait of a first module).
void CheckRunning();
// Logs out every running program (the end of the Windows session).
void LogoutAll();
// The program runs from the dataset of the core call under way (UseDatasetUser).
bool IsRunning(uint32_t applicationId);
// IsRunning, and a start that it lets through uncounted joins that run: the run
// waits for the start's registration before it can be logged out, so that the
// start is never registered as a run of its own whose copy was not counted.
bool JoinRunning(uint32_t applicationId);
size_t RunningCount();
size_t ModuleCount(uint32_t applicationId);
// Frees the lists without logging out (the monitor's own end).
void ForgetRunning();

// The user's number and record position per dataset, so that a request for
// another dataset leaves the monitor's own user as it is. Loads the dataset's
// user into the core's state (looking it up the first time); 1 when known.
int16_t UseDatasetUser(const char* dataset);
// Keeps the core's user state as the dataset's (after a core call looked it up).
void KeepDatasetUser(const char* dataset);
void ForgetDatasetUsers();

// ---- Messages of other programs -------------------------------------------------------------
LRESULT LaunchTag(const LaunchRequest& request);
LRESULT LogoutTag(const char* tag, const char* dataset);
LRESULT CleanLogins(WORD selection, const char* dataset);

// ---- Dialogs --------------------------------------------------------------------------------
// USERLIST: the current users of the program with that tag.
void ShowUserList(const char* tag, const char* dataset);
// One line of the list: user id, tab, station, tab, start time in local time.
void UserListLine(const char* userId, const char* station, int32_t startTime, char* out, size_t size);
// PROJID: the project code of a start into code (32 bytes). Flags exactly 1:
// the expanded template without a dialog. 1 when a code was given.
int16_t EnterMonitorProjectCode(const char* templ, uint16_t flags, char* code, const char* dataset);

// The masked edit over an edit control ("[None]": no mask, an empty text).
bool AttachMask(HWND edit, const char* templ);
void RemoveMask(HWND edit);
// The text is not empty and every placeholder is filled.
bool MaskComplete(HWND edit);

// ---- Boxes ----------------------------------------------------------------------------------
HINSTANCE Instance();
// String id with the text in place of its %s, captioned string 101 (or
// captionId), exclamation icon, system modal.
int ShowString(UINT id, const char* text = "", UINT captionId = kCaption, UINT style = 0);

}  // namespace talvorwn
