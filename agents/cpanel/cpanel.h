#pragma once
// flexorin, the control panel: the applets of the control-panel libraries as
// items, the layouts that choose, name and assign them, and the program's
// windows and dialogs over the Windows model.
//
// Every item lives in one slot of the item table for the whole run; a layout
// only changes its fields. An item is named by its index in the table.
#include <cstdint>
#include <string>

#include "platform/win/cpl.h"
#include "platform/win/win.h"

namespace cpanel {

constexpr int kMaxItems = 20;
constexpr size_t kPasswordChars = 48;      // what a person types
constexpr size_t kPasswordFieldSize = 128;  // a hash of it (or, read from an older file, the clear text)
constexpr size_t kListSize = 64;

struct ItemRecord {
    uint32_t InfoSize = 0;
    uint32_t InfoFlags = 0;
    int32_t HelpContext = 0;
    uint32_t AppletData = 0;
    HICON Icon = 0;
    HICON AppletIcon = 0;
    char ItemName[32] = {};
    char OriginalName[32] = {};
    char ItemInfo[64] = {};
    char AppletInfo[64] = {};
    char HelpFile[128] = {};
    uint16_t CplIconId = 0, CplNameId = 0, CplInfoId = 0;
    char AppletPath[80] = {};
    char LoadPath[80] = {};
    char AppletFileName[13] = {};
    char LoadFileName[13] = {};
    char IconPath[80] = {};
    char IconFileName[13] = {};
    char IconFolder[32] = {};
    char IconName[32] = {};
    int16_t IconNumber = 0;
    int16_t AppletIconNumber = 0;
    // A salted hash of the upper-cased password; empty: none. Never shown or logged.
    char Password[kPasswordFieldSize] = {};
    char AssignToUser[kListSize] = {};
    char AssignToGroup[kListSize] = {};
    char AssignToStation[kListSize] = {};
    char AssignToHardware[kListSize] = {};
    char AssignToNetwork[kListSize] = {};
    char AssignToContext[kListSize] = {};
    char AssignToFile[kListSize] = {};
    char AssignToDir[kListSize] = {};
    HINSTANCE Library = 0;
    uint16_t MarkedForAdd = 0;
    uint16_t InLayout = 0;
    uint16_t Current = 0;
    uint16_t Shown = 0;
    uint16_t Saved = 0;
    uint16_t SeenInLoad = 0;
    uint16_t MenuCommandId = 0;
    uint16_t AppletNumber = 0;
    uint16_t Changed = 0;
};

// ---- The item table and the program's state beside it ---------------------------------
extern ItemRecord ItemTable[kMaxItems];
extern uint32_t ItemCount;
extern char LayoutPath[97];
extern char LayoutName[15];
extern HINSTANCE ProgramInstanceHandle;  // the program's instance: its strings and icons

// A fresh table and state (start-up and tests).
void ResetItems();
bool IsShown(const ItemRecord& item);  // InLayout and Shown
bool LayoutUnsaved();                   // an item in the layout that is not saved
// The first item in table order with InLayout and Current, or -1.
int FindCurrentItem();
// 1 when "Layout" LayoutMenu of ZORP.INI is "1", "Yes", "On" or "True" (any case), else 0.
int ReadLayoutMenuSetting();

// ---- Texts ---------------------------------------------------------------------------------
// A string of the program in the text ring: eight 256-byte slots in one
// global block, used in turn (a text stays until eight further calls);
// nullptr when the block cannot be had.
const char* LoadText(UINT id);
void FreeTextRing();
void FailTextRingForTests(bool fail);
// The string with every occurrence of its last character made a terminator.
const char* LoadFilterText(UINT id);
// A box of two strings; a string that cannot be had shows as an empty text.
int MessageBoxFromIds(HINSTANCE instance, HWND owner, UINT textId, UINT captionId, UINT style);
// Copies at most size - 1 characters and terminates.
void CopyField(char* out, size_t size, const char* text);
template <size_t N>
void SetField(char (&out)[N], const char* text) { CopyField(out, N, text); }
bool SameText(const char* a, const char* b);  // without regard to the case of ASCII letters
// The title without its accelerator marks: a single '&' goes, "&&" leaves one.
std::string StripAccelerators(const char* title);
// The file-name part (after the last '\', '/' or ':') and the part before it.
std::string FileNamePart(const std::string& path);
std::string DirectoryPart(const std::string& path);
// Refuses (with a box, owner given) a path whose parts do not fit the fields:
// the whole path in pathSize - 1 characters when pathSize is not 0, the
// directory in dirSize - 1 and the file name in nameSize - 1 when not 0.
bool PathFits(HWND owner, const std::string& path, size_t pathSize, size_t dirSize, size_t nameSize);

// ---- Passwords -------------------------------------------------------------------------------
// What the item keeps for a typed password: the hash of its first 48
// characters in capitals; "" for an empty one.
std::string PasswordHash(const char* typed);
// Whether the text typed is the stored password: without regard to case, by
// its first 48 characters; an empty stored password matches only an empty text.
// A stored value that is no hash (a clear value of an older file) is compared as a text.
bool PasswordMatches(const char* typed, const char* stored);
// A stored value as the item keeps it: a clear value of an older file becomes its hash.
std::string StoredPassword(const char* value);

// ---- Layout files ------------------------------------------------------------------------------
// 0 loaded, 1 not; a failed load changes nothing (table, LayoutPath, LayoutName).
int LoadLayout(HWND owner, const char* path);
// 0 written, 1 not (with a box): the file is replaced whole only after every
// write succeeded; the layout stays unsaved on an error.
int SaveLayout(HWND owner, const char* path);

// ---- Item evaluation ------------------------------------------------------------------------------
// The operations the evaluation uses (KRTL's by default, tests set their own).
struct EvaluationCalls {
    int16_t (*InUserList)(const char*) = nullptr;
    int16_t (*InGroupList)(const char*) = nullptr;
    int16_t (*InStationList)(const char*) = nullptr;
    int16_t (*InNetworkList)(const char*) = nullptr;
    int16_t (*InHardwareList)(const char*) = nullptr;
    int16_t (*InContextList)(const char*) = nullptr;
    void (*ExpandEnvVars)(char*) = nullptr;
    char* (*TrimText)(char*) = nullptr;
    int16_t (*Evaluate)(const char*, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) = nullptr;
};
extern EvaluationCalls Evaluation;
extern char ItemExpression[128];
extern int16_t NetworkDefault, StationsDefault, HardwareDefault, GroupsDefault, UsersDefault, FileDefault,
    DirDefault, ContextDefault;
extern int16_t ExpressionFailed;
void ReadEvaluationSettings();
int EvaluateItem(const char* stations, const char* hardware, const char* network, const char* groups,
                 const char* users, const char* file, const char* dir, const char* context);
int EvaluateItemLists(const ItemRecord& item);
int TestAssignedFile(const char* list);
int TestAssignedDir(const char* list);

// ---- Icons (KRTL's icon libraries, tests may set their own) ---------------------------------------
extern HICON (*LibraryIconLoader)(HINSTANCE, const char*, const char*, const char*);

// ---- Applets ------------------------------------------------------------------------------------------


int DefaultIconNumber(const char* title);
void ShowLoadError(HWND owner, UINT id, const char* path);
int LoadApplets(HWND mainWindow);
int LoadAppletLibrary(HWND mainWindow, const char* path);
LONG_PTR RunItem(HWND mainWindow, int item);
void ShutdownApplets(HWND mainWindow);

// ---- Working copies ----------------------------------------------------------------------------------
extern HGLOBAL CopyHandles[kMaxItems];
void ClearWorkingCopies();
int MakeWorkingCopies();
void FreeWorkingCopies();
HGLOBAL FindWorkingCopy(int item);
void CommitChangedCopies();
void CommitWorkingCopy(HGLOBAL copy, int item);
void ResetCopyToApplet(HGLOBAL copy, int item);
void ResetItemToApplet(int item);
// The copy's record while it is locked (nullptr for no copy); Unlock after use.
ItemRecord* LockCopy(HGLOBAL copy);
void UnlockCopy(HGLOBAL copy);

// ---- Passwords and the assignment browser's callbacks -------------------------------------------------
using AssignEntrySink = BOOL (*)(DWORD browserData, const char* text, WORD type, WORD exclude);
using AssignEntrySource = BOOL (*)(DWORD browserData, WORD number, const char** text, WORD* type, WORD* exclude);
BOOL PUTASSIGNDLGDATA(AssignEntrySink sink, DWORD itemData, DWORD browserData);
BOOL GETASSIGNDLGDATA(AssignEntrySource source, DWORD itemData, DWORD browserData);
BOOL PASSWORDDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GETPASSWORDDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Opens the assignment browser of NIVRADLL for the item (owner the properties dialog).
void RunAssignmentBrowser(HWND owner, int item);

// ---- Status line and cells ------------------------------------------------------------------------------
COLORREF ContrastTextColor(COLORREF background);
LRESULT STATUSWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void StatusFontMetrics(HWND window, int& averageWidth, int& height);
void ShowStatusText(const char* text);
extern HWND StatusWindow;
void DrawItemCell(const DRAWITEMSTRUCT* draw);

// ---- Dialogs ------------------------------------------------------------------------------------------------
BOOL NEWDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PROPERTIESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL BROWSEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The icon browser's choice stored into a copy (the rules of its OK).
struct IconChoice {
    std::string filePath;      // the icon file
    bool fileMode = false;     // not an icon library
    std::string folder;        // the chosen folder (library mode)
    std::string iconName;      // the chosen icon name (library mode)
    int iconRow = -1;          // the selected icon row, -1 none
};
bool StoreIconChoice(HWND owner, ItemRecord& copy, const IconChoice& choice);

// ---- The program ----------------------------------------------------------------------------------------------
const win::ModuleDefinition& Module();
int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
// Registers the classes and runs the start-up (the main window made and shown,
// the applets loaded, the active layout read); the main window, 0 on failure.
HWND StartControlPanel(HINSTANCE instance, int show);
LRESULT MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern HWND MainWindow;
extern int LayoutMenuOn;
void BuildItemMenu(HWND mainWindow);
void ClearItemMenu(HWND mainWindow);
void FillItemList(HWND mainWindow);
void RefreshItemViews(HWND mainWindow);
void ShowCurrentItem(HWND mainWindow);
void UpdateSaveCommand(HWND mainWindow);
void SetLayoutTitle(HWND mainWindow, int named);
void SaveWindowPosition(HWND mainWindow);
// Binds KRTL's operations into Evaluation and the icon loader; false when KRTL is missing.
bool BindSystemLibrary();

// ---- Ids ------------------------------------------------------------------------------------------------------------
constexpr int kItemListId = 1010;
constexpr int kStatusId = 1020;
constexpr UINT kCmdNew = 600, kCmdOpen = 610, kCmdSave = 620, kCmdSaveAs = 630, kCmdProperties = 640,
               kCmdContents = 700, kCmdSearch = 710, kCmdHelpOnHelp = 720, kCmdAbout = 730, kCmdExit = 900;

}  // namespace cpanel
