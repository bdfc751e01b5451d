// Picture templates: the mask and initial text of a template, and the
// character classes of its positions.
#include "agents/meter/picture.h"

#include <cstring>

namespace {

uint8_t PlaceholderCode(char c) {
    switch (c) {
        case '9': return kPictureDigit;
        case 'a':
        case 'A': return kPictureLetter;
        case 'x':
        case 'X': return kPictureAny;
    }
    return 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

int PictureRoom(const char* templ) {
    int n = 0;
    for (const char* p = templ; p && *p; ++p)
        if (*p != '[' && *p != ']') ++n;
    return n;
}

int CompilePicture(char* templ, char* text, size_t size) {
    int length = 0;
    size_t shown = 0;
    bool inside = false;
    for (const char* p = templ; p && *p; ++p) {
        char c = *p;
        if (c == '[' || c == ']') {
            inside = c == '[';
            continue;
        }
        uint8_t code = inside ? PlaceholderCode(c) : uint8_t(c);
        if (code == 0) continue;  // not a placeholder: dropped inside brackets
        // The mask is never longer than the part of the template read so far.
        templ[length++] = char(code);
        if (text && shown + 1 < size) text[shown++] = inside ? kPictureBlank : c;
    }
    if (templ) templ[length] = '\0';
    if (text && size) text[shown] = '\0';
    return length;
}

bool IsPlaceholder(uint8_t maskCode) {
    return maskCode == kPictureDigit || maskCode == kPictureLetter || maskCode == kPictureAny;
}

bool PictureAccepts(uint8_t maskCode, char c) {
    if (uint8_t(c) > 127) return false;
    switch (maskCode) {
        case kPictureDigit: return IsDigit(c);
        case kPictureLetter: return IsLetter(c);
        case kPictureAny: return IsDigit(c) || IsLetter(c);
    }
    return c != '\0' && uint8_t(c) == maskCode;
}

bool PictureComplete(const char* mask, const char* text) {
    if (!mask || !text) return false;
    size_t n = std::strlen(mask);
    if (std::strlen(text) < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!PictureAccepts(uint8_t(mask[i]), text[i])) return false;
    return true;
}

int FirstPlaceholder(const char* mask) {
    for (int i = 0; mask && mask[i]; ++i)
        if (IsPlaceholder(uint8_t(mask[i]))) return i;
    return 0;
}

int SkipLiterals(const char* mask, int length, int pos) {
    int maskLength = mask ? int(std::strlen(mask)) : 0;
    int last = (length < maskLength ? length : maskLength) - 1;
    while (pos < last && !IsPlaceholder(uint8_t(mask[pos]))) ++pos;
    return pos;
}
