#pragma once
// The capture program vpelutsr as started from the command line: its settings
// (environment, kuv.ini, command line), its message table and usage box, and
// the steps that install, change or remove the resident copy.
#include <cstdint>
#include <string>
#include <string_view>

#include "agents/fileact/resident/resident.h"

namespace fileact {

// ---- Messages ---------------------------------------------------------------
// Every message the program prints has its number in one table; a message with
// an exit code ends the program with it.
enum TransientMessageNumber : int {
    kMsgDosVersion = 1,
    kMsgCaptureEnabled = 2,
    kMsgCaptureDisabled = 3,
    kMsgAlreadyInstalled = 4,
    kMsgRemoved = 5,
    kMsgNotInMemory = 6,
    kMsgCannotRemove = 7,
    kMsgUnknownOption = 9,
    kMsgUsage = 10,
    kMsgBanner = 11,
    kMsgGoingResident = 13,
    kMsgCannotOpenFile = 16,
    kMsgIncludeSet = 17,
    kMsgExcludeSet = 18,
    kMsgReadingDefaults = 19,
    kMsgShareMissing = 20,
    kMsgInvalidSize = 21,
    kMsgSizeSet = 22,
    kMsgFileSet = 24,
    kMsgEnableFailed = 25,
    kMsgDisableFailed = 26,
    kMsgCannotInstall = 27,
    kMsgLoadLibrary = 28,
    kMsgStateRefused = 29,
};

struct TransientMessage {
    int number;
    const char* text;  // nullptr for the usage box, which is drawn
    bool crlfBefore;   // "\r\n" before the text
    bool crlfAfter;    // "\r\n" after the text (and between its lines)
    int exitCode;      // -1: the program goes on
};
// The table entry of a message number; nullptr for a number not in the table.
const TransientMessage* FindTransientMessage(int number);
// The bytes a message prints. arg is the program's path for the usage box, the
// path of kuv.ini for message 19, the preload library's path for message 28 and
// the reason for message 29; otherwise unused.
std::string TransientMessageText(int number, const char* arg = nullptr);
// Writes a message to standard output; returns its exit code (-1 for none).
int PrintTransientMessage(int number, const char* arg = nullptr);

// The usage box as code page 437 bytes: lines of 77 characters between the
// vertical borders, "\r\n" before the box and after each line. The title line
// shows the program file's date (mm/dd/yyyy) and time, or blanks when the file
// cannot be found.
std::string TransientUsageBox(const char* programPath);

// ---- Numbers ----------------------------------------------------------------
// Both forms skip leading blanks and tabs and allow one sign.
// Environment form: the number alone; false (the value is ignored) for any
// other text and for a number whose digits pass 65535.
bool ParseEnvironmentNumber(const char* text, long& value);
// kuv.ini and command-line form: the number ends at the first character that is
// not a digit (no digits: 0); a number whose digits pass 65535 counts as -1.
long ParseLeadingNumber(const char* text);

// ---- Masks --------------------------------------------------------------------
// The 11-character padded form of a file specification: up to 8 name and 3
// extension characters, each part blank-padded; '*' fills the rest of its part
// with '?' and drops what follows it in that part; characters beyond a part's
// width are dropped.
void MakeMask(std::string_view spec, char (&mask)[11]);
// A list of masks separated by ';', ending at the first blank or control
// character; empty entries are skipped and at most maxMasks are kept. Returns
// the number kept.
int ParseMaskList(std::string_view list, char (*masks)[11], int maxMasks);

// ---- Settings ---------------------------------------------------------------
struct TransientSettings {
    char captureFile[kCaptureFileNameMax + 1] = "c:\\file.dat";
    bool captureFileTooLong = false;  // the last name given passed kCaptureFileNameMax
    uint8_t multiplexId = kDefaultMultiplexId;
    uint16_t sizeLimit = kDefaultSizeLimit;
};
// Sets the capture file name; a name longer than kCaptureFileNameMax is kept
// out of the buffer and marks the settings (refused when the name is used).
void SetCaptureFileName(TransientSettings& s, std::string_view name);
// V_FILE (with V_FILEDIR and "\" in front, else "C:\"), V_FMONID (192-255) and
// V_MAXLOG (above 0) from the program's own environment.
void ReadEnvironmentSettings(TransientSettings& s);
// The "[VELMO FILE AGENT]" section of a kuv.ini text: FMONID (192-255), FILEDIR
// and FILE (both, each to its line end), MAXLOG (above 0). Keys are matched
// without regard to case at the start of a line. A FILEDIR or FILE value
// without a line end after it ends the reading of the section.
void ReadKuvIniText(std::string_view text, TransientSettings& s);
// Finds kuv.ini in the current directory, else along PATH (printing message 19
// with its path), and reads its section from the whole file, whatever its
// size. False when none is found or it cannot be read whole.
bool ReadKuvIniSettings(TransientSettings& s);

// ---- Command line -------------------------------------------------------------
struct TransientOptions {
    bool resident = false;         // -R
    bool sizeGiven = false;        // -S:n with n above 0
    uint16_t sizeLimit = 0;
    bool fileGiven = false;        // -F:path
    std::string file;
    bool includeGiven = false, excludeGiven = false;  // -I:list, -E:list
    int includeCount = 0, excludeCount = 0;
    char include[kMaxMasksPerList][11] = {};
    char exclude[kMaxMasksPerList][11] = {};
    bool on = false, off = false;  // -ON, -OFF
    bool remove = false;           // -U: the parse stops there
    // Messages to print at once, in the order the options were taken (13, 24).
    int messages[2] = {};
    int messageCount = 0;
    // 0: go on; else the message that ends the start (10 usage box, 9 unknown
    // option, 21 invalid size).
    int stop = 0;
};
// Parses a command tail: made upper case and split into words at blanks and
// control characters; each option is taken from the first word that begins
// with it, in the order -R -S: -F: -I: -E: -ON -OFF -U -H -?, and that word is
// used up. An empty tail shows the usage box; a word left over, or no option at
// all, is an unknown option.
void ParseTransientCommandLine(std::string_view tail, TransientOptions& out);

// ---- Steps --------------------------------------------------------------------
// True when a copy answers the installation check under id with program number
// 2 and version 0400h (at most 7 entries are looked at).
bool FindResidentCopy(uint8_t id);
// Opens the capture file (a DOS path) and leaves an existing one unchanged; a
// missing one is created with its header. False when it cannot be opened or
// created (a file left half-written by a failed header is removed again).
bool PrepareCaptureFile(const char* dosPath);
// Applies -ON/-OFF, -S: and -I:/-E: to the resident copy, printing their
// messages. Returns 0, or the exit code of the failure message printed.
int ApplyResidentSettings(uint8_t id, const TransientOptions& o);
// The whole program: returns its exit code.
int TransientMain(int argc, char** argv);

}  // namespace fileact
