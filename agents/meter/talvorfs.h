#pragma once
// The full-screen metering agent: the command line of the command-line agent,
// the same commands on the same files through the metering core, with the
// texts, errors and questions of a start in dialogs of the text-mode framework,
// the project-code entry and the current users of a program.
//
// Every dialog runs modally on the desktop; the application's own event loop
// never runs. Without a terminal each dialog is refused (one line on the
// error stream) and ends as cancelled: a start that would have asked or shown
// something is refused, and the usage dialog and the current-users list end
// with the failure code.
#include <cstdint>

#include "agents/meter/meter.h"
#include "agents/meter/records.h"
#include "platform/tv/tv.h"

// ---- The application -----------------------------------------------------------------
class TMeterApp : public TApplication {
public:
    TMeterApp();
    ~TMeterApp() override;
    // The program's handling, nothing added.
    void handleEvent(TEvent& event) override;
    // The last line: one status definition for every help context, with F10 as
    // the menu command and no text.
    static TStatusLine* initStatusLine(TRect r);
    // The first line: a menu bar without items.
    static TMenuBar* initMenuBar(TRect r);
};

// Options of one run ("Velmo Application Agent" of kuv.ini for the tag and the dataset).
struct TalvorFsOptions {
    char tag[32];
    char dataset[64];
    char errorText[128];  // -e
    bool help, list, login, logout, resetStation, resetUser, resetAll, error;
};
extern TalvorFsOptions gTalvorFs;

// Exit codes.
constexpr int kFsDone = 0;    // usage for no arguments, -list, a completed login
constexpr int kFsOther = 1;   // everything else, a completed logout or reset among them

// The front end of the full-screen build: message boxes for the core's errors
// and texts, the project-code entry, the signature notice.
extern const MeterFrontEnd kFullScreenFrontEnd;

// The whole program; returns the exit code.
int TalvorFsMain(int argc, char** argv);
// "Talvor Command Usage".
void ShowUsageDialog();

// An error box with the text as it stands.
void ShowErrorBox(const char* text);
// "<status> error during <operation> on <subject>" in an error box.
void ShowRecordManagerError(int16_t status, const char* operation, const char* subject);

// ---- Project codes -------------------------------------------------------------------
// The project code of a start into code (64 bytes, at most 31 characters).
// Flags exactly 1: the template with %NAME% expanded, no dialog. Otherwise the
// dialog "Enter Project Code" with a picture line of the template (rewritten
// into its mask); OK with a code that CheckProjectCode refuses shows "The
// project code '...' is invalid." and empties code. 1 when a code was given.
int16_t EnterProjectCode(char* templ, uint16_t flags, char* code, const char* dataset);

// ---- Current users -------------------------------------------------------------------
// "Current Users: TAG": one line per in-use record, "%-32.32s %s" with the
// user id and the station, sorted.
void ShowCurrentUsers(const char* tag, const char* dataset);
