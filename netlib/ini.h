#pragma once
// Configuration files: the reader and writer of initialisation files, their
// WIN.INI forms, and the one locator of kuv.ini.
#include <cstddef>
#include <cstdint>

// Reads [section] key of fileName into out (size bytes, the NUL included).
// key == nullptr lists every key name of the section: each name followed by a
// NUL, a further NUL after the last; the list is cut before a name that does
// not fit. Returns the characters stored (all-keys form: bytes stored, NULs
// included); when that is 0 (no file, section or key, or an empty value), def
// is copied into out, cut to size - 1, and its copied length is returned.
// The file is found as named, else by its file name along PATH; that search is
// made once per process for a name (and PATH value and current directory), and
// again only when the file it found is gone.
int16_t ReadIniString(const char* section, const char* key, const char* def, char* out, int16_t size,
                      const char* fileName);

// Rewrites fileName with [section] key=value. value == nullptr deletes the key;
// key == nullptr deletes the whole section. Never creates the file; the old
// text is kept as NAME.BAK beside it. Returns 1 when the file was rewritten,
// else 0 (the file is then as it was).
int16_t WriteIniString(const char* section, const char* key, const char* value, const char* fileName);

// The same on WIN.INI in the Windows directory.
int16_t ReadWinIniString(const char* section, const char* key, const char* def, char* out, int16_t size);
int16_t WriteWinIniString(const char* section, const char* key, const char* value);

// Finds kuv.ini: the current directory, then each PATH directory (searched once,
// as for ReadIniString). Writes the
// first found, else the bare "kuv.ini" (also when the found name does not fit:
// the reader then finds the same file by the same search). Always terminated
// within size.
void LocateKuvIni(char* out, size_t size);
