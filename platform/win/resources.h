#pragma once
// A program's resources, written in code and built into its executable or
// library: string tables, icons, menus and dialog templates, each named by a
// number (MAKEINTRESOURCE) or a text ("#12" stands for the number 12; texts are
// compared without regard to case).
#include <vector>

#include "platform/win/dialog.h"

namespace win {

struct StringResource {
    UINT id = 0;
    const char* text = nullptr;
};

struct IconResource {
    const char* name = nullptr;
    int width = 32;
    int height = 32;
    const BYTE* andBits = nullptr;  // width * height / 8 bytes, or none
    const BYTE* xorBits = nullptr;  // width * height / 2 bytes (4 bits a pixel), or none
};

struct MenuItemTemplate {
    UINT flags = MF_STRING;  // MF_POPUP with items, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, ...
    UINT id = 0;
    const char* text = nullptr;
    std::vector<MenuItemTemplate> items = {};  // of a popup
};

struct MenuResource {
    const char* name = nullptr;
    std::vector<MenuItemTemplate> items = {};
};

struct DialogResource {
    const char* name = nullptr;
    DialogTemplate dialog;
};

struct ResourceTable {
    std::vector<StringResource> strings = {};
    std::vector<IconResource> icons = {};
    std::vector<MenuResource> menus = {};
    std::vector<DialogResource> dialogs = {};
};

// Resource names compared as the loaders compare them.
bool SameResourceName(const char* a, const char* b);
// The dialog template of an instance's resources, nullptr when it has none of that name.
const DialogTemplate* FindDialogTemplate(HINSTANCE instance, const char* name);
// The resources of an instance's module (nullptr when none).
const ResourceTable* ResourcesOf(HINSTANCE instance);

}  // namespace win

// Copies the string (at most size - 1 characters, always terminated) and
// returns its length; 0 with an empty buffer when the instance has no such string.
int LoadString(HINSTANCE instance, UINT id, char* out, int size);
// Instance 0 gives the system's icons (IDI_) and cursors (IDC_).
HICON LoadIcon(HINSTANCE instance, const char* name);
HCURSOR LoadCursor(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);
int ShowCursor(BOOL show);
HMENU LoadMenu(HINSTANCE instance, const char* name);
// The icon of that index in a file (a library of ours that is loaded: its
// icon resources in order; an ".ICO" file, a regular file read as data: its
// images of 16 colours), a new icon the caller destroys; index -1 (0xFFFF)
// answers the number of icons. 0 when the file has no icon of that index, 1
// when it is neither a loaded library of ours nor an icon file. No file is
// loaded to find its icons.
HICON ExtractIcon(HINSTANCE instance, const char* path, UINT index);
