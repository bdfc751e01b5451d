#pragma once
// The command interpreter's master environment, %NAME% expansion, and the
// string helpers of the library.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Walks the DOS memory arena for the master environment, once per process.
// 0: known (found now or earlier); -1: not found; -2: the chain of memory
// control blocks is broken.
int16_t FindMasterEnvironment();
// Tests: forget the block found, so the next call walks the arena again.
void ResetMasterEnvironment();

// Reads one variable (name trimmed, matched without regard to case) into out.
// 0: found; -1: not set; -2: no master environment. out is emptied first and
// holds at most size - 1 characters.
int16_t LookupMasterEnv(const char* name, char* out, int16_t size);
// As LookupMasterEnv; out is always a terminated text, empty when not found.
int16_t GetMasterEnvVar(const char* name, char* out, int16_t size);

// Replaces %NAME% references in text by master-environment values, in place.
// size is the whole buffer. A reference whose replacement would make the text
// longer than size - 1 (or than 253 characters) stays as written, as do names
// longer than 81 characters and unset or empty variables.
void ExpandEnvVars(char* text, size_t size);
// For callers whose text lives in a 128-byte buffer.
void ExpandEnvVars(char* text);

// Re-entrant tokenizer. A text starts a new scan (on a private copy kept in
// *state); nullptr continues it. Empty fields are skipped. Returns nullptr when
// no token is left. The caller frees *state with std::free when done.
char* NextToken(const char* text, const char* delimiters, void** state);

// Remove characters of code 32 or less from the end, the start, or both, in
// place; bytes of 128 and above are kept. Each returns text.
char* TrimRight(char* text);
char* TrimLeft(char* text);
char* Trim(char* text);

// Copies text into out, a buffer of size bytes: at most size - 1 characters,
// then a NUL; the bytes after it are left as they are. Nothing is written when
// size is 0; nullptr copies as the empty text. True when the whole text fitted.
bool CopyText(char* out, size_t size, const char* text);
bool CopyText(char* out, size_t size, std::string_view text);
// The text of a field of width bytes that holds a NUL only when it is shorter.
inline std::string_view FieldText(const char* field, size_t width) { return {field, ::strnlen(field, width)}; }

// The letters a-z as A-Z; every other byte unchanged.
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
// Texts equal with the letters a-z taken as A-Z.
inline bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (UpperAscii(*a) != UpperAscii(*b)) return false;
    return *a == *b;
}
