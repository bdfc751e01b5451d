#pragma once
// keldanw, the Windows event agent: started from Windows it posts one event
// (or closes the open one with -e) with the DOS agent's options, shows its
// problems in message boxes and ends with 0; started from DOS its file runs
// the DOS event agent instead.
#include "platform/win/win.h"

namespace keldanw {

// String resources the agent shows.
constexpr UINT kCaption = 101;
constexpr UINT kSyntaxError = 201;
constexpr UINT kMissingArgument = 202;
constexpr UINT kInvalidValue = 203;
constexpr UINT kUnknownError = 204;
constexpr UINT kNetworkError = 205;
constexpr UINT kRecordManagerError = 206;
constexpr UINT kUsageFirst = 301;
constexpr UINT kUsageLast = 309;

// The program's module: its string table and its export of the event writer.
const win::ModuleDefinition& Module();

// WinMain of the Windows part; the arguments are those of the program's start.
int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);

// The DOS part: runs NAMEd (the DOS event agent) around the record manager.
int DosPart(int argc, char** argv);

// Shows string id formatted with the text in place of its %s, in a box with
// the caption of string 101 and the exclamation icon. The text is cut to the
// 127 characters the box's text holds.
void ErrorBox(UINT id, const char* text);

}  // namespace keldanw
