#pragma once
// The option parser: -name and -name:value on the command line, with the
// agent's kuv.ini section as fallback.
#include <cstddef>
#include <cstdint>

// Accepts (non-zero) or refuses (0) a value; the text lives only during the call.
using OptionHandler = int16_t (*)(const char* value);
// Told the first problem of a parse: 1 not an option or unknown name,
// 2 required option missing, 3 value refused. Its result is not used.
using OptionErrorHandler = int16_t (*)(int16_t code, const char* text);

// One entry of an agent's option table; an empty name ends the table.
struct OptionEntry {
    char name[32];          // as typed after '-', without regard to case
    int16_t required;       // must come from the command line or kuv.ini
    int16_t seen;           // set by the parser when a value was accepted
    OptionHandler handler;
    char key[32];           // kuv.ini key; empty: no fallback
};

// Parses arguments (the program's arguments after its name), then fills unseen
// entries from [section] of kuv.ini, then checks the required ones (skipped
// after an option whose name begins with '?'). Returns 1, or 0 after calling
// errorHandler exactly once. An argument longer than 127 characters is refused
// with code 1.
int16_t ParseOptions(char** arguments, int count, OptionEntry* table, const char* section,
                     OptionErrorHandler errorHandler);

// Turns every "@'" into a double quote, in place.
void ExpandQuoteEscapes(char* text);

// How ParseOptions reaches kuv.ini: the locator writes the file's name (always
// terminated within size), the reader has ReadIniString's shape and is given
// that name. nullptr for either restores the default (LocateKuvIni, ReadIniString).
using OptionIniLocator = void (*)(char* out, size_t size);
using OptionIniReader = int16_t (*)(const char* section, const char* key, const char* def, char* out,
                                    int16_t size, const char* fileName);
void SetOptionIniReader(OptionIniReader reader, OptionIniLocator locator);
