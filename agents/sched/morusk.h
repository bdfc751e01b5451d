#pragma once
// morusk, the scheduling agent: a Windows program serving one job group of
// one dataset. Its main window (class "batchserver") lists the jobs it has
// finished above a one-line status; every 30 seconds its timer posts the tick
// (agents/sched/tick.h). The File menu opens the configuration dialog, which
// writes the group and the dataset into kuv.ini.
#include "agents/sched/tick.h"
#include "platform/win/win.h"

namespace morusk {

// Resources.
constexpr UINT kTitle = 1;
constexpr UINT kCouldNotCreate = 2;
constexpr UINT kCouldNotStartTimer = 3;
constexpr UINT kNetworkError = 4;
constexpr UINT kUsageFirst = 100;
constexpr UINT kUsageLast = 104;
constexpr UINT kAboutName = 106;
constexpr UINT kNotice1 = 107;
constexpr UINT kSyntaxError = 108;
constexpr UINT kMissingArgument = 109;
constexpr UINT kInvalidValue = 110;
constexpr UINT kUnknownError = 111;
constexpr UINT kWaiting = 115;
constexpr UINT kRunning = 116;
constexpr UINT kChecking = 117;
constexpr UINT kBrowseFilter = 118;
constexpr UINT kBrowseTitle = 119;
constexpr UINT kNotice2 = 122;
constexpr UINT kAboutCaption = 123;
constexpr UINT kAboutFlag = 124;
constexpr UINT kVersion = 125;

constexpr UINT kCommandOptions = 112;
constexpr UINT kCommandExit = 113;
constexpr UINT kCommandAbout = 114;
constexpr int kListId = 101;
constexpr UINT kTimerId = 1;
constexpr UINT kTimerMs = 30000;
constexpr UINT kTickMessage = 0x7E8;

constexpr int kConfigDialog = 2000;
constexpr int kGroupEdit = 2001;
constexpr int kDatasetEdit = 2002;
constexpr int kBrowseButton = 2003;

inline constexpr const char* kClassName = "batchserver";
inline constexpr const char* kSection = "Velmo Scheduling Agent";

// The program's module: resources and its export of the event writer.
const win::ModuleDefinition& Module();

int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
LRESULT SchedulerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// 1 when the task walk has a task of the instance.
int16_t TaskIsRunning(HINSTANCE instance);

// The program's state (one agent per process).
sched::SchedulerState& State();

}  // namespace morusk
