#pragma once
// NIVRADLL (libNIVRADLL.so): the assignment browser. Its dialog shows the
// objects a caller offers (users, groups, stations, hardware keywords, ...)
// and the entries an item is assigned to, each included or excluded, and hands
// the whole set back when the person accepts.
//
// The browser knows no network itself: the caller gives it the objects to
// offer through SetAssignObjectSource (ordinal 22) before it opens the
// browser (ordinal 21); without a source only typed entries can be added.
#include "platform/win/win.h"

namespace nivradll {

// Entry types (bits).
constexpr WORD kContext = 1, kUser = 2, kGroup = 4, kStation = 8, kHardware = 16, kFile = 32, kDir = 64,
               kNetwork = 128;

// The caller's callbacks: the browser learns the item's entries from PUT (it
// calls the sink once per entry) and hands them back through GET (the source
// answers entries 0, 1, ... until it returns 0).
using EntrySink = BOOL (*)(DWORD browserData, const char* text, WORD type, WORD exclude);
using EntrySource = BOOL (*)(DWORD browserData, WORD number, const char** text, WORD* type, WORD* exclude);
using PutData = BOOL (*)(EntrySink sink, DWORD itemData, DWORD browserData);
using GetData = BOOL (*)(EntrySource source, DWORD itemData, DWORD browserData);

// The objects offered: the source calls add for each (text, type).
using AddObject = void (*)(const char* text, WORD type, void* data);
using ObjectSource = void (*)(AddObject add, void* data);

// Ordinal 21: the browser, modal over owner, titled title. The five numbers
// are kept for the caller's use and not looked at. Returns 1 after OK (GET was
// called), 0 after Cancel.
int AssignBrowser(HWND owner, const char* title, int16_t a, int16_t b, int16_t c, int16_t d, int16_t e,
                  DWORD itemData, PutData put, GetData get);
// Ordinal 22: the source of the objects offered (nullptr: none).
void SetAssignObjectSource(ObjectSource source);

// Dialog ids.
constexpr int kAvailableList = 100, kEntryEdit = 110, kTypeCombo = 111, kAssignedList = 120, kInclude = 130,
              kExclude = 131, kRemove = 132;

}  // namespace nivradll
