#pragma once
// Picture templates of masked entry fields: literal characters, and bracketed
// groups whose characters '9' (a digit), 'a' (a letter) and 'x' (a letter or
// a digit), in either case, are placeholders; other characters inside
// brackets are dropped and the brackets take no room. AB-[99]-[xx] shows
// AB-__-__ and accepts AB-12-Q7.
//
// A template becomes two texts of equal length: the mask (each placeholder
// coded as one byte, each literal as itself) and the initial text ('_' for
// each placeholder). These rules have no screen of their own: each entry field
// that uses them applies them to its keys.
#include <cstddef>
#include <cstdint>

// Mask codes of the placeholders (the lower-case letter's code plus 0x80).
constexpr uint8_t kPictureDigit = 0xB9;   // '9'
constexpr uint8_t kPictureLetter = 0xE1;  // 'a'
constexpr uint8_t kPictureAny = 0xF8;     // 'x'
// What an unfilled placeholder shows.
constexpr char kPictureBlank = '_';

// The characters of the template other than '[' and ']': the room an entry
// field of the template is given.
int PictureRoom(const char* templ);
// Rewrites templ in place into its mask and writes the initial text into text
// (size bytes; cut to size - 1 characters, always terminated). Returns the
// mask's length.
int CompilePicture(char* templ, char* text, size_t size);

bool IsPlaceholder(uint8_t maskCode);
// c may stand at a position of this mask code: a placeholder's class, or the
// literal itself. Characters above 127 match nothing.
bool PictureAccepts(uint8_t maskCode, char c);
// Every position of the mask is matched by the text: an unfilled '_' or a
// text shorter than the mask is not.
bool PictureComplete(const char* mask, const char* text);
// The first placeholder's position, 0 when the mask has none.
int FirstPlaceholder(const char* mask);
// From pos, moves right over literal positions until a placeholder or the
// last position of the text (length characters) is reached.
int SkipLiterals(const char* mask, int length, int pos);
