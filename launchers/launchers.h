#pragma once
// Shared code of the launchers: the agent's file name derived from the
// launcher's own path, the quoting of the arguments passed on, the IPX test
// and the agent's run.
#include <cstddef>
#include <cstdlib>

// Size of the buffer that holds the agent's path.
constexpr size_t kAgentPathSize = 128;

// Suffix texts that replace the launcher's extension.
inline constexpr char kSuffixCommandLine[] = "d.exe";  // NAMEd.exe
inline constexpr char kSuffixIpx[] = "ui.exe";         // NAMEui.exe
inline constexpr char kSuffixNoIpx[] = "un.exe";       // NAMEun.exe
inline constexpr char kSuffixX[] = "x.exe";            // NAMEx.exe
inline constexpr char kSuffixNetWare[] = "n.exe";      // NAMEn.exe
inline constexpr char kSuffixOther[] = "o.exe";        // NAMEo.exe

// The file part of a path begins after its last '\' or '/'.
//
// Copies ownPath into buf (size bytes) with everything from the last '.' of its
// file part replaced by suffix; a file part without '.' gets the suffix after
// it. Returns 1, or 0 with buf emptied when the result does not fit.
int MakeAgentPath(char* buf, size_t size, const char* ownPath, const char* suffix);
// As MakeAgentPath, but a base name (the file part up to its last '.') of
// exactly eight characters gives up its eighth character to the suffix:
// ABCDEFGH.EXE with "x.exe" gives ABCDEFGx.exe.
int MakeAgentPathEightChars(char* buf, size_t size, const char* ownPath, const char* suffix);
// Replaces buf's text from the character before the last '.' of its file part
// by suffix (NAMEd.exe with "ui.exe" gives NAMEui.exe). Returns 1, or 0 with
// buf unchanged when there is no such character or the result does not fit.
int ReplaceAgentSuffix(char* buf, size_t size, const char* suffix);

// Which arguments QuoteArguments wraps in double quotes.
enum class QuoteRule {
    SkipQuoted,   // those with a blank that do not begin with a double quote
    EveryBlank,   // every one with a blank, also one that begins with a double quote
};
using QuoteAllocator = void* (*)(size_t);
// Replaces each argument after argument 0 that the rule selects by a new copy,
// taken from alloc, with a double quote before and after, so that it reaches
// the agent as one argument again. When a copy cannot be made the argument is
// passed unquoted. Copies are never freed by the launchers (they run once).
void QuoteArguments(int count, char** args, QuoteRule rule = QuoteRule::SkipQuoted,
                    QuoteAllocator alloc = std::malloc);

// 1 when IPX answers the multiplex interrupt (2Fh, AX = 7A00h gives AL = FFh), else 0.
int IpxAnswers();

// Runs the agent at agentPath exactly (no PATH search) with args[1..count-1]
// as its command tail and the launcher's environment, and waits for it.
// Returns the low 8 bits of its exit code, or -1 when it could not be started;
// a path that leads to the launcher's own file is not started.
int RunAgent(const char* agentPath, int count, char** args);
// The launcher's exit code for a RunAgent result: the agent's code, 255 when it
// could not be started.
inline int LauncherExitCode(int runResult) { return runResult < 0 ? 255 : runResult; }
