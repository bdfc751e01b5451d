// Banner and usage box of the DOS agents.
#include "agents/dosui/dosui.h"

#include <cstdint>
#include <cstdio>

#include "platform/dos/dos.h"

const char kMakerNotice[] = "Copyright (C) Velmo Software, Inc. All rights reserved.";
const char kUsageSeparator[] = "\x01-";

namespace {

constexpr int kInner = 75;

// Code points of the code page's upper half that agents draw with.
struct Cp437Char {
    uint32_t code;
    unsigned char byte;
};
constexpr Cp437Char kUpper[] = {
    {0x2502, 0xB3}, {0x2524, 0xB4}, {0x2510, 0xBF}, {0x2514, 0xC0}, {0x2534, 0xC1},
    {0x252C, 0xC2}, {0x251C, 0xC3}, {0x2500, 0xC4}, {0x253C, 0xC5}, {0x2518, 0xD9},
    {0x250C, 0xDA}, {0x221A, 0xFB}, {0x00B0, 0xF8}, {0x00B7, 0xFA}, {0x00A0, 0xFF},
    {0x00C7, 0x80}, {0x00FC, 0x81}, {0x00E9, 0x82}, {0x00E2, 0x83}, {0x00E4, 0x84},
    {0x00E0, 0x85}, {0x00E5, 0x86}, {0x00E7, 0x87}, {0x00EA, 0x88}, {0x00EB, 0x89},
    {0x00E8, 0x8A}, {0x00EF, 0x8B}, {0x00EE, 0x8C}, {0x00EC, 0x8D}, {0x00C4, 0x8E},
    {0x00C5, 0x8F}, {0x00C9, 0x90}, {0x00F6, 0x94}, {0x00D6, 0x99}, {0x00DC, 0x9A},
    {0x00DF, 0xE1}, {0x00F1, 0xA4}, {0x00D1, 0xA5},
};

// Decodes the next UTF-8 character at s[i]; a malformed byte counts as one character.
uint32_t NextChar(const std::string& s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) return 0xFFFD;
    uint32_t code = c & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        code = (code << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return code;
}

std::string Repeat(const char* utf8, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += utf8;
    return out;
}

// "│" + text padded with blanks to 75 columns + "│" (a longer text is kept whole).
std::string TextLine(const std::string& utf8) {
    size_t columns = 0;
    for (size_t i = 0; i < utf8.size();) {
        NextChar(utf8, i);
        ++columns;
    }
    std::string line = "│" + utf8;
    if (columns < size_t(kInner)) line.append(size_t(kInner) - columns, ' ');
    return line + "│";
}

std::string Padded(const char* text, int width) {
    std::string s = text ? text : "";
    if (int(s.size()) < width) s.append(size_t(width - int(s.size())), ' ');
    return s;
}

}  // namespace

std::string ToCodePage437(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        uint32_t code = NextChar(utf8, i);
        if (code < 0x80) {
            out += char(code);
            continue;
        }
        char byte = '?';
        for (const Cp437Char& m : kUpper)
            if (m.code == code) byte = char(m.byte);
        out += byte;
    }
    return out;
}

void PrintBanner(const char* titleAndVersion) {
    std::printf("\n%s, %s\n\n", titleAndVersion, kMakerNotice);
}

void ProgramFileStamp(const char* programPath, std::string& date, std::string& time) {
    dos::FindData entry;
    if (!programPath || !*programPath || !dos::FindFirst(programPath, entry)) {
        date = "  N/A   ";
        time = "        ";
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%02u", unsigned((entry.date >> 5) & 0x0F),
                  unsigned(entry.date & 0x1F), unsigned(((entry.date >> 9) + 80) % 100));
    date = buf;
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", unsigned(entry.time >> 11),
                  unsigned((entry.time >> 5) & 0x3F), unsigned((entry.time & 0x1F) * 2));
    time = buf;
}

std::string UsageBoxText(const UsageBox& box, const char* programPath) {
    std::string date, time;
    ProgramFileStamp(programPath, date, time);
    int titleWidth = box.versionColumn > 1 ? box.versionColumn - 1 : 0;
    std::string title = " " + Padded(box.title, titleWidth) + Padded(box.version, 57 - box.versionColumn) +
                        date + " " + time + " ";

    std::string text = "┌" + Repeat("─", kInner) + "┐\n";
    text += TextLine(title) + "\n";
    for (int k = 0; k < box.lineCount; ++k) {
        std::string line = box.lines[k] ? box.lines[k] : "";
        if (line == kUsageSeparator)
            text += "├" + Repeat("─", kInner) + "┤\n";
        else
            text += TextLine(line) + "\n";
    }
    text += TextLine(std::string(" ") + kMakerNotice) + "\n";
    text += "└" + Repeat("─", kInner) + "┘\n";
    return ToCodePage437(text);
}

void ShowUsageBox(const UsageBox& box, const char* programPath) {
    std::string text = UsageBoxText(box, programPath);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
