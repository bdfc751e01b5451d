#pragma once
// Shared by the NetWare back-ends' sources.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace netware {

// Copies src into out (size bytes), cut; out is always NUL-ended when size > 0.
inline void CopyCut(char* out, size_t size, const char* src) {
    if (!out || size == 0) return;
    size_t n = src ? ::strnlen(src, size - 1) : 0;
    if (n) std::memcpy(out, src, n);
    out[n] = '\0';
}

// A slot's answer from an inner routine's: 0 (success) gives 1.
inline int16_t Slot(int inner) { return inner == 0 ? 1 : 0; }

// The letters of a text in capitals, in place.
inline void UpperInPlace(char* text) {
    for (; text && *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = char(*text - 'a' + 'A');
}

}  // namespace netware
