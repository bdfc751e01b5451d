#pragma once
// The swap-run facility: runs a command line with a given current directory
// while the calling program waits, and keeps the child's exit level.
//
// On this platform nothing is swapped out: the calling program simply waits
// for the child. The command line is a program name and an optional DOS
// command tail; the program is started without a shell, by the program-name
// rule of the DOS layer (NAME.EXE or NAME.COM may stand for the executable
// NAME), and gets the tail split as SplitCommandTail splits it.
#include <cstdint>

namespace dos {

// Options of the facility, numbered 0 to 15, each a 16-bit value (all 0 at
// start). They are kept for the caller; none changes how a run goes here.
constexpr int16_t kSwapOptionCount = 16;
// Sets an option; returns its previous value, or -1 for an unknown number.
int16_t SwapSetOption(int16_t option, int16_t value);
int16_t SwapGetOption(int16_t option);

// Runs the command line with runDirectory (a DOS path: "X:" alone is the
// drive's root; empty is the current directory) as the child's current
// directory and waits for it. A program name without a drive or directory is
// looked for in the run directory only. memoryKb and swapDirectory say what the
// caller asks of the swap and are not used here. Returns 0 when the command
// ran, 1 when it could not be started (no such program, no such run
// directory, a command tail longer than 126 characters, the start refused).
int16_t SwapRun(const char* command, uint16_t memoryKb, const char* runDirectory, const char* swapDirectory);

// The exit level of the last run: 0 to 255 as the child ended, -1 when it
// could not be started or did not end normally (killed by a signal), and 0
// before the first run.
int16_t SwapExitLevel();

}  // namespace dos
