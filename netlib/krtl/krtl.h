#pragma once
// KRTL, the Windows build of the system and network library: libKRTL.so
// holds the whole library (the network layer, the identity, the list tests,
// the variable expansion) and the Windows-only operations below, and exports
// them under fixed ordinals. A Windows program binds what it imports by
// ordinal (BindKrtl, through LoadLibrary and GetProcAddress); the DOS
// library's code it shares reaches the same functions by their names, so that
// one copy of the library's state serves the program.
//
// Ordinal 7 is TrimText: blanks (characters of code 32 or less) are removed
// from both ends of the text in place (the library's Trim).
#include <cstdint>
#include <type_traits>

#include "netlib/netlib.h"
#include "platform/win/win.h"

// ---- The Windows-only operations ----------------------------------------------------

// Moves the dialog to the middle of the window (the desktop window, a main
// window; 0 the screen), kept on the screen.
BOOL CenterDialog(HWND dialog, HWND window);
// A dialog procedure's default: WM_INITDIALOG centres the dialog over its
// owner and answers TRUE; WM_CLOSE ends the dialog with IDCANCEL; every other
// message answers FALSE, OK and Cancel included: they are the dialog's own (a
// common dialog's hook passes them here and the dialog still does its part).
BOOL DefaultDialogHandler(HINSTANCE instance, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The about box, modal over the active window, with the program's first icon,
// its name, version and two notice lines; a non-zero flag adds the user id,
// server and station of the network layer. Returns the dialog's result.
int ShowAboutBox(HINSTANCE instance, const char* name, const char* version, const char* notice1,
                 const char* notice2, const char* caption, int16_t flag);
// Gives a main window whose class has no icon the first icon of its instance.
void PrepareMainWindow(HWND window);

// Icon libraries (see netlib/krtl/iconlib.h for the file). The folder table
// is a global block of 36-byte entries, each the folder's number of icons, its
// name (32 bytes from the third byte on) and the global block of its 40-byte
// icon entries (the icon's name from the fifth byte on), ended by an entry with
// an empty name. 0 for a file that is short, damaged or no icon library.
HGLOBAL ReadIconLibrary(HFILE file);
int16_t IconFolderCount(HFILE file);
// Frees the table and the folders' blocks; 0 is ignored.
void FreeIconLibrary(HGLOBAL table);
// A new icon of the folder's icon of that name (both without regard to case), 0 when none.
HICON LoadLibraryIcon(HINSTANCE instance, const char* path, const char* folder, const char* icon);

// A font of the face at the point size for the second device context's
// vertical resolution (the first's when the second is 0).
HFONT CreatePointFont(HDC dc, HDC resolutionDc, const char* face, int16_t points, int16_t unused);

// Starts the program of a command text (at most 127 characters are taken),
// split into an argument vector by the DOS rules and never given to a shell,
// through WinExec; programText, when not empty, is the directory it runs in.
// Returns the started program's instance (above 32), else WinExec's error: 2
// for an empty command, 3 for a directory that does not exist.
UINT StartProgram(const char* command, const char* programText);

// A message box with the program's text and caption; the button pressed.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style);

// The control panel's item expression over the results of the eight
// assignment tests (network, stations, hardware, groups, users, file, dir,
// context: 1 true, 0 false, -1 not assigned).
//   expression := term { '|' term }      any term true
//   term       := factor { '+' factor }  every factor true ('+' binds tighter)
//   factor     := name | '(' expression ')'
// Names are matched without regard to case; blanks between tokens are allowed.
// A value of -1 is neutral: it counts as true in a term and as false in an
// expression, and a whole expression of neutral values gives 1. Returns 1
// show, 0 hide, or an error: 10 an unknown name, 20 a character that is no
// name, operator or parenthesis, 30 an empty expression, 40 a '(' without its
// ')', 50 a value other than -1, 0 and 1, 60 a ')' without its '(', 70 a name
// missing (before or after an operator, or inside "()").
int16_t EvalItemExpression(const char* expression, int16_t network, int16_t stations, int16_t hardware,
                           int16_t groups, int16_t users, int16_t file, int16_t dir, int16_t context);

// Ordinal 7.
char* TrimText(char* text);

namespace krtl {

// Every ordinal KRTL exports, with its function's name.
struct Ordinal {
    WORD ordinal;
    const char* name;
};
inline constexpr Ordinal kOrdinals[] = {
    {3, "ExpandEnvVars"},      {7, "TrimText"},          {12, "NetInit"},           {13, "NetEnd"},
    {14, "NetGetType"},        {15, "NetGetUserId"},     {17, "NetEnumObjects"},    {18, "NetGetServerName"},
    {19, "NetGetStationName"}, {20, "NetGetUserGroups"}, {21, "NetInUserList"},     {22, "NetInGroupList"},
    {24, "NetInStationList"},  {25, "NetInNetworkList"}, {26, "NetInHardwareList"}, {28, "NetSendMessage"},
    {29, "NetMapDrive"},       {30, "NetGetDriveMapping"}, {31, "NetCheckAccess"},  {300, "NetUnmapDrive"},
    {302, "NetGetVolumeInfo"}, {303, "NetGetFileOwner"}, {306, "NetInContextList"}, {41, "CenterDialog"},
    {43, "DefaultDialogHandler"}, {44, "ShowAboutBox"},  {45, "PrepareMainWindow"}, {50, "FreeIconLibrary"},
    {51, "ReadIconLibrary"},   {52, "IconFolderCount"},  {63, "LoadLibraryIcon"},   {69, "CreatePointFont"},
    {70, "StartProgram"},      {88, "ShowMessageBox"},   {301, "EvalItemExpression"},
};

// What the Windows programs import, each bound by its ordinal.
struct Imports {
    void (*ExpandEnvVars)(char* text) = nullptr;                                   // 3 (a buffer of 254 bytes or more)
    char* (*TrimText)(char* text) = nullptr;                                       // 7
    int16_t (*NetInit)() = nullptr;                                                // 12
    int16_t (*NetEnd)() = nullptr;                                                 // 13
    NetType (*NetGetType)() = nullptr;                                             // 14
    const char* (*NetGetUserId)() = nullptr;                                       // 15
    int16_t (*NetEnumObjects)(int16_t, int16_t, const ObjectScope*, NetObjectCallback, void*) = nullptr;  // 17
    const char* (*NetGetServerName)() = nullptr;                                   // 18
    const char* (*NetGetStationName)() = nullptr;                                  // 19
    const char* (*NetGetUserGroups)() = nullptr;                                   // 20
    int16_t (*NetInUserList)(const char*) = nullptr;                               // 21
    int16_t (*NetInGroupList)(const char*) = nullptr;                              // 22
    int16_t (*NetInStationList)(const char*) = nullptr;                            // 24
    int16_t (*NetInNetworkList)(const char*) = nullptr;                            // 25
    int16_t (*NetInHardwareList)(const char*) = nullptr;                           // 26
    int16_t (*NetSendMessage)(const char*, const char*, const char*) = nullptr;    // 28
    int16_t (*NetMapDrive)(const char*, const char*, const char*) = nullptr;       // 29
    int16_t (*NetGetDriveMapping)(const char*, char*) = nullptr;                   // 30
    int16_t (*NetCheckAccess)(const char*, int16_t) = nullptr;                     // 31
    int16_t (*NetUnmapDrive)(const char*) = nullptr;                               // 300
    int16_t (*NetGetVolumeInfo)(const char*, VolumeInfo*) = nullptr;               // 302
    int16_t (*NetGetFileOwner)(const char*, char*) = nullptr;                      // 303
    int16_t (*NetInContextList)(const char*) = nullptr;                            // 306
    BOOL (*CenterDialog)(HWND, HWND) = nullptr;                                    // 41
    BOOL (*DefaultDialogHandler)(HINSTANCE, HWND, UINT, WPARAM, LPARAM) = nullptr; // 43
    int (*ShowAboutBox)(HINSTANCE, const char*, const char*, const char*, const char*, const char*, int16_t) = nullptr;  // 44
    void (*PrepareMainWindow)(HWND) = nullptr;                                     // 45
    void (*FreeIconLibrary)(HGLOBAL) = nullptr;                                    // 50
    HGLOBAL (*ReadIconLibrary)(HFILE) = nullptr;                                   // 51
    int16_t (*IconFolderCount)(HFILE) = nullptr;                                   // 52
    HICON (*LoadLibraryIcon)(HINSTANCE, const char*, const char*, const char*) = nullptr;  // 63
    HFONT (*CreatePointFont)(HDC, HDC, const char*, int16_t, int16_t) = nullptr;   // 69
    UINT (*StartProgram)(const char*, const char*) = nullptr;                      // 70
    int (*ShowMessageBox)(HWND, const char*, const char*, UINT) = nullptr;         // 88
    int16_t (*EvalItemExpression)(const char*, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                                  int16_t) = nullptr;                              // 301
};

// Loads KRTL and binds every import by its ordinal; false when the library or an ordinal is missing.
inline bool BindKrtl(Imports& im) {
    const HINSTANCE lib = LoadLibrary("KRTL");
    if (lib <= 32) return false;
    bool all = true;
    auto bind = [&](auto& slot, WORD ordinal) {
        FARPROC p = GetProcAddress(lib, MAKEINTRESOURCE(ordinal));
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
        all = all && p != nullptr;
    };
    bind(im.ExpandEnvVars, 3);
    bind(im.TrimText, 7);
    bind(im.NetInit, 12);
    bind(im.NetEnd, 13);
    bind(im.NetGetType, 14);
    bind(im.NetGetUserId, 15);
    bind(im.NetEnumObjects, 17);
    bind(im.NetGetServerName, 18);
    bind(im.NetGetStationName, 19);
    bind(im.NetGetUserGroups, 20);
    bind(im.NetInUserList, 21);
    bind(im.NetInGroupList, 22);
    bind(im.NetInStationList, 24);
    bind(im.NetInNetworkList, 25);
    bind(im.NetInHardwareList, 26);
    bind(im.NetSendMessage, 28);
    bind(im.NetMapDrive, 29);
    bind(im.NetGetDriveMapping, 30);
    bind(im.NetCheckAccess, 31);
    bind(im.NetUnmapDrive, 300);
    bind(im.NetGetVolumeInfo, 302);
    bind(im.NetGetFileOwner, 303);
    bind(im.NetInContextList, 306);
    bind(im.CenterDialog, 41);
    bind(im.DefaultDialogHandler, 43);
    bind(im.ShowAboutBox, 44);
    bind(im.PrepareMainWindow, 45);
    bind(im.FreeIconLibrary, 50);
    bind(im.ReadIconLibrary, 51);
    bind(im.IconFolderCount, 52);
    bind(im.LoadLibraryIcon, 63);
    bind(im.CreatePointFont, 69);
    bind(im.StartProgram, 70);
    bind(im.ShowMessageBox, 88);
    bind(im.EvalItemExpression, 301);
    return all;
}

}  // namespace krtl
