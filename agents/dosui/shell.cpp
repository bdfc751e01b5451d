// The start-up and end of the DOS agents, and their option-error line.
#include "agents/dosui/dosui.h"

#include <cstdio>
#include <string>

#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"

const OptionErrorLines kOptionErrorLines = {
    "syntax error with '%s'\n",
    "missing required argument '%s'\n",
    "invalid value for argument '%s'\n",
    "unknown error with '%s'\n",
};

int16_t PrintOptionError(const OptionErrorLines& lines, int16_t code, const char* text) {
    const char* format;
    switch (code) {
        case 1: format = lines.syntax; break;
        case 2: format = lines.missing; break;
        case 3: format = lines.invalid; break;
        default: format = lines.other; break;
    }
    std::fprintf(stderr, format, text ? text : "");
    return 0;
}

int16_t ReportOptionError(int16_t code, const char* text) { return PrintOptionError(kOptionErrorLines, code, text); }

namespace {

int Fail(const char* line) {
    if (line) std::fputs(line, stderr);
    return 1;
}

const UsageBox* g_usage = nullptr;
std::string g_programPath;  // the program file, for the usage box's date and time

}  // namespace

void ShowAgentUsage() {
    if (g_usage) ShowUsageBox(*g_usage, g_programPath.c_str());
}

int RunDosAgent(const DosAgentShell& shell, int argc, char** argv) {
    const std::string programPath = dos::OwnProgramPath(argc > 0 ? argv[0] : nullptr);
    PrintBanner(shell.banner);
    if (shell.flushBanner) std::fflush(stdout);
    if (shell.servedElsewhere && shell.servedElsewhere()) return 0;
    if (!NetInit()) return Fail(shell.networkError);
    if (shell.usageWithoutArguments && argc < 2) {
        ShowUsageBox(*shell.usageWithoutArguments, programPath.c_str());
        return 1;
    }
    const bool answers =
        shell.startRecordManager ? shell.startRecordManager(programPath.c_str()) != 0 : BTRVPresent() != 0;
    if (!answers) {
        Fail(shell.recordManagerError);
        if (shell.netEndAfterRecordManagerFailure) NetEnd();
        return 1;
    }
    g_usage = shell.usage;
    g_programPath = programPath;
    const int exitCode = shell.body ? shell.body(argc, argv, programPath.c_str()) : 0;
    g_usage = nullptr;
    if (shell.stopRecordManager) shell.stopRecordManager();
    NetEnd();
    return exitCode;
}
