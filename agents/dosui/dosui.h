#pragma once
// The banner line and the usage box that every DOS agent prints, each with its
// own texts. The box is drawn with the single-line box characters of code page
// 437 and printed as code page 437 bytes; its lines are given in UTF-8.
#include <string>

// The maker's notice of the banner and of the usage box's last text line.
extern const char kMakerNotice[];

// Writes a newline, "<title and version>, <notice>", and two newlines to standard output.
void PrintBanner(const char* titleAndVersion);

// A usage box: the title line shows the title, the version and the program
// file's date and time; the body lines follow it, then the notice. A body line
// that is exactly kUsageSeparator draws as a separator (├───┤).
extern const char kUsageSeparator[];
struct UsageBox {
    const char* title;          // "Velmo Application Agent"
    const char* version;        // "v5.0a"
    const char* const* lines;   // body lines, each padded with blanks to 75 columns
    int lineCount;
    int versionColumn = 47;     // column of the version within the title line
};

// The program file's DOS date ("mm/dd/yy", the year in two digits) and time
// ("hh:mm:ss"); "  N/A   " and eight blanks when the file is not found.
void ProgramFileStamp(const char* programPath, std::string& date, std::string& time);
// The whole box as code page 437 bytes, one "\n" after each line.
std::string UsageBoxText(const UsageBox& box, const char* programPath);
// Writes UsageBoxText to standard output.
void ShowUsageBox(const UsageBox& box, const char* programPath);
// UTF-8 text as code page 437 bytes (box characters, √ and the Latin-1 letters
// the code page has); any other character becomes '?'.
std::string ToCodePage437(const std::string& utf8);
