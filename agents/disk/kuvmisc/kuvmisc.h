#pragma once
// KUVMISC, the support library of the Windows agents (libKUVMISC.so),
// imported by ordinal: the dataset path check, the program settings, the
// dataset file selection, message boxes from string resources, the minimised
// dialog's background, the help hooks, the job command, and the display texts
// and server names of volumes.
#include <cstdint>

#include "platform/win/win.h"

// 1: non-zero when the path (at most 127 characters) names a readable file
// with the extension ".DSD" (any case).
int16_t CheckDatasetPath(const char* path);

// 14: the setting of KUVMISC.INI in the Windows directory: its length while
// the key has a value (then in the buffer), else 0 with the default in the buffer.
int16_t GetProgramSetting(const char* section, const char* key, const char* def, char* buffer, int16_t size);

// The validator of BrowseDataset: non-zero for a valid dataset path; text is a buffer or none.
using DatasetValidator = int16_t (*)(const char* path, char* text);
// 18: the file selection over the filter (its parts separated by '|', the
// default extension the first pattern's); the path buffer (128 bytes) names
// the file shown first and receives the choice. A file the validator refuses
// is said so in a box and the selection shows again. Non-zero when a file was
// chosen and accepted; after Cancel 0 with the buffer as it was.
int16_t BrowseDataset(HWND owner, const char* title, const char* filter, char* path, DatasetValidator validator);

// 19: the instance's string resource, its first %s replaced by the text (the
// whole cut to 255 characters), in a box with the exclamation icon whose
// caption is the instance's module name. Returns the button.
int ResourceMessageBox(HINSTANCE instance, UINT id, const char* text);

// 32: fills the rectangle of the draw-item record's device context with the
// desktop's colour, with a focus frame when the item has ODS_FOCUS.
void PaintIconBackground(const DRAWITEMSTRUCT* item, const RECT* rect);

// 45, 54, 46: help for a dialog. The hook sees the dialog's messages; F1 in
// the dialog asks for help from the hook's file: the context of the control
// that has the focus (HELP_CONTEXT with its id), the contents for the dialog
// itself. RemoveHelpHook's flags: 1 removes the hook, 2 closes the help (HELP_QUIT).
HHOOK InstallHelpHook(int16_t, int16_t, HWND dialog, HINSTANCE instance, HTASK task);
int16_t SetHelpHookFile(HHOOK hook, const char* helpFile);
int16_t RemoveHelpHook(HHOOK hook, int16_t flags);

// 61: runs the command (at most 127 characters, split by the DOS rules,
// never through a shell) and returns once it ended; 0 when it could not be
// started.
int16_t RunJobCommand(const char* command);

// 73: the display text of a server's volume (the buffer holds 256 bytes), in
// the network path form of the network type: NetWare "SERVER/VOLUME:", VINES
// "VOLUME@SERVER", the others (LAN Manager, the DOS redirector) "\\SERVER\VOLUME".
// The server is cut to 31 characters. 0 without a server or a volume.
int16_t FormatVolumeName(char* buffer, const char* server, const char* volume);
// 74: the server of a display text of any of those forms (the buffer holds 32
// bytes); 0 with an empty buffer when the text has none.
int16_t GetVolumeServer(const char* text, char* buffer);

namespace kuvmisc {

struct Ordinal {
    WORD ordinal;
    const char* name;
};
inline constexpr Ordinal kOrdinals[] = {
    {1, "CheckDatasetPath"}, {14, "GetProgramSetting"}, {18, "BrowseDataset"},  {19, "ResourceMessageBox"},
    {32, "PaintIconBackground"}, {45, "InstallHelpHook"}, {54, "SetHelpHookFile"}, {46, "RemoveHelpHook"},
    {61, "RunJobCommand"},   {73, "FormatVolumeName"},  {74, "GetVolumeServer"},
};

}  // namespace kuvmisc
