#pragma once
// The profile calls: WIN.INI in the Windows directory, and private profiles.
//
// A file name without a drive and without a directory means that file in the
// Windows directory of the workstation profile; any other name is a DOS path.
// Windows' own rules, not those of the DOS configuration reader:
// - sections and keys are found without regard to case, the first of a name wins;
// - blanks around section names, keys and values are not part of them; a
//   value enclosed in a matching pair of double or single quotes loses them;
// - a line whose first non-blank character is ';' is a comment; a ';' after a
//   value's first character belongs to the value; a line without '=' holds no key.
// Writes keep every other line as it is; a missing file is created (its
// directory must exist), a missing section is added at the end, a missing key
// at the end of its section.
#include "platform/win/types.h"

// The value (at most size - 1 characters, always terminated) and its length.
// key nullptr lists the section's keys, each ended by a NUL, with a further NUL
// after the last (the list is cut before a key that does not fit, and the
// length counts the NULs but the last). Without the key the default, with its
// trailing blanks removed, is copied.
int GetPrivateProfileString(const char* section, const char* key, const char* def, char* out, int size,
                            const char* fileName);
// The value's leading digits as a number (after blanks; a '-' gives 0), the
// default when the key has no value, 0 when it starts with no digit.
UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* fileName);
// value nullptr deletes the key, key nullptr the whole section.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);

int GetProfileString(const char* section, const char* key, const char* def, char* out, int size);
UINT GetProfileInt(const char* section, const char* key, int def);
BOOL WriteProfileString(const char* section, const char* key, const char* value);

UINT GetWindowsDirectory(char* out, UINT size);
// The Windows system directory: SYSTEM in the Windows directory.
UINT GetSystemDirectory(char* out, UINT size);
