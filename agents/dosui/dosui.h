#pragma once
// The shell of every DOS agent: the banner line and the usage box, each with
// the agent's own texts, the option-error line, and the start-up and end around
// the agent's work. The box is drawn with the single-line box characters of code
// page 437 and printed as code page 437 bytes; its lines are given in UTF-8.
#include <cstdint>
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

// ---- Option errors -------------------------------------------------------------
// The lines of an agent's option-error handler, one for each code of the option
// parser; each holds one %s for the option's text.
struct OptionErrorLines {
    const char* syntax;   // 1: not an option, or an unknown name
    const char* missing;  // 2: a required option missing
    const char* invalid;  // 3: a value refused
    const char* other;    // any other code
};
// The lines of the event and file agents: "syntax error with '%s'\n", "missing
// required argument '%s'\n", "invalid value for argument '%s'\n" and "unknown
// error with '%s'\n".
extern const OptionErrorLines kOptionErrorLines;
// Writes the line for code, with text (nullptr: empty) in it, to standard error. Returns 0.
int16_t PrintOptionError(const OptionErrorLines& lines, int16_t code, const char* text);
// The option-error handler of the event and file agents: their lines.
int16_t ReportOptionError(int16_t code, const char* text);

// ---- Start-up and end ----------------------------------------------------------
// What sets one agent's start and end apart; a field left empty takes the
// common course. RunDosAgent goes: the banner; servedElsewhere; NetInit (when
// it fails: networkError, exit code 1); usageWithoutArguments; the record
// manager, started by startRecordManager or else required to answer
// (BTRVPresent) (when it fails: recordManagerError, NetEnd when asked, exit
// code 1); the body; stopRecordManager; NetEnd; the body's exit code. The
// error lines go to standard error.
struct DosAgentShell {
    const char* banner = nullptr;              // title and version: "Velmo Event Agent v5.0a"
    bool flushBanner = false;                  // standard output is flushed after the banner
    const char* networkError = nullptr;        // "Network Initialization Error!\n"
    const char* recordManagerError = nullptr;  // "Btrieve Initialization Error!\n"
    // Asked right after the banner: non-zero ends the program with 0 before the network starts.
    int16_t (*servedElsewhere)() = nullptr;
    // Shown after the network start, with exit code 1, when the program has no arguments.
    const UsageBox* usageWithoutArguments = nullptr;
    // Starts the record manager in place of the check: 1 when it answers. Given the program's own path.
    int16_t (*startRecordManager)(const char* programPath) = nullptr;
    int16_t (*stopRecordManager)() = nullptr;      // after the body
    bool netEndAfterRecordManagerFailure = false;  // NetEnd before the exit of a failed start or check
    // The agent's work, given the arguments and the program's own path; returns the exit code.
    int (*body)(int argc, char** argv, const char* programPath) = nullptr;
    // The box that ShowAgentUsage shows while the body runs.
    const UsageBox* usage = nullptr;
};

// Runs an agent as its shell says; returns the exit code.
int RunDosAgent(const DosAgentShell& shell, int argc, char** argv);
// Shows the usage box of the agent that RunDosAgent runs (nothing outside it).
void ShowAgentUsage();
