// The command-line metering agent: counts a metered program's start and end,
// resets in-use records, and hands every command that needs a dialog over to
// the full-screen agent ("Loading..." and exit code 2).
#include "agents/meter/talvor.h"

#include <cstdio>
#include <cstring>

#include "agents/meter/meter.h"
#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"

TalvorOptions gTalvor;

namespace {

const char* const kUsageLines[] = {
    kUsageSeparator,
    " TALVOR -Command -T:tag -D:dataset -PURGE                    (DOS Syntax)",
    kUsageSeparator,
    " Option        Description                                  Req  KUV.INI",
    "",
    " -Command  Specific application action to perform            √",
    "           -LOGIN         Create 'In' audit record.",
    "           -LOGOUT        Close audit record.",
    "           -RESETSTATION  Reset 'In' records for station.",
    "           -RESETUSER     Reset 'In' records for user.",
    "           -RESETALL      Reset every 'In' record.",
    "           -LIST          List users of application.",
    "  -D:      Dataset. Specify complete path and dataset name.  √   Dataset=",
    "  -T:      Application tag. Must match tag specified in          Tag=",
    "           Application Agent Handler.",
    "  -PURGE   Delete audit data. Combine with -LOGOUT command.",
    "",
    " Note: For examples, please consult the Velmo KUV Agent Toolkit manual.",
    kUsageSeparator,
};

// Text options: the empty value, and one that does not fit its field, are refused.
int16_t TagOption(const char* value) {
    return value[0] != '\0' && CopyText(gTalvor.tag, sizeof gTalvor.tag, value);
}
int16_t DatasetOption(const char* value) {
    return value[0] != '\0' && CopyText(gTalvor.dataset, sizeof gTalvor.dataset, value);
}
int16_t ListOption(const char*) { return gTalvor.list = true, 1; }
int16_t LoginOption(const char*) { return gTalvor.login = true, 1; }
int16_t LogoutOption(const char*) { return gTalvor.logout = true, 1; }
int16_t ResetStationOption(const char*) { return gTalvor.resetStation = true, 1; }
int16_t ResetUserOption(const char*) { return gTalvor.resetUser = true, 1; }
int16_t ResetAllOption(const char*) { return gTalvor.resetAll = true, 1; }
int16_t ScanOption(const char*) { return gTalvor.scan = true, 1; }
int16_t IgnoredOption(const char*) { return 1; }
int16_t HelpOption(const char*) { return gTalvor.help = true, 1; }
int16_t PurgeOption(const char* value) {
    gMeter.purge = *value == '\0' || EqualNoCase(value, "Yes") || EqualNoCase(value, "Y") ||
                   EqualNoCase(value, "On") || std::strcmp(value, "1") == 0;
    return 1;
}

OptionEntry gOptionTable[] = {
    {"t", 0, 0, &TagOption, "tag"},
    {"d", 1, 0, &DatasetOption, "dataset"},
    {"list", 0, 0, &ListOption, ""},
    {"login", 0, 0, &LoginOption, ""},
    {"logout", 0, 0, &LogoutOption, ""},
    {"resetstation", 0, 0, &ResetStationOption, ""},
    {"resetuser", 0, 0, &ResetUserOption, ""},
    {"resetall", 0, 0, &ResetAllOption, ""},
    {"purge", 0, 0, &PurgeOption, ""},
    {"scan", 0, 0, &ScanOption, ""},
    {"local", 0, 0, &IgnoredOption, ""},
    {"network", 0, 0, &IgnoredOption, ""},
    {"alldrives", 0, 0, &IgnoredOption, ""},
    {"drive", 0, 0, &IgnoredOption, ""},
    {"noscanevent", 0, 0, &IgnoredOption, ""},
    {"?", 0, 0, &HelpOption, ""},
    {"", 0, 0, nullptr, ""},
};

// A login: 1 completed (the copy counted and its in-use record written).
bool RunLogin() {
    if (!gTalvor.tag[0]) return false;
    if (!FindUserRecord(gTalvor.dataset)) return false;
    char code[64] = {};
    if (!MeterCheckAvailable(gTalvor.tag, gTalvor.dataset, code)) return false;
    if (!WriteLogin(gMeter.applicationId, gTalvor.dataset, code, kLoginTypeInUse)) {
        DecrementInUseCount(gTalvor.dataset, gMeter.applicationId);
        return false;
    }
    return true;
}

}  // namespace

const UsageBox kTalvorUsage = {"Velmo Application Agent", "v5.0a", kUsageLines,
                               int(sizeof kUsageLines / sizeof kUsageLines[0])};

int16_t ResidentKernelPresent() {
    static char name[] = "QOTRIMUX";
    dos::Regs r;
    r.ax = 0x5453;
    r.bx = 0;
    r.cx = 0;
    r.ptr = name;
    dos::Int86(0x2F, r);
    return r.ax == 0xFFFF;
}

int RunTalvorCommand(int argc, char** argv, const char* programPath) {
    int exitCode = 1;
    bool completed = true;
    std::memset(&gTalvor, 0, sizeof gTalvor);
    // No error handler: option errors are reported by the full-screen agent, which runs the command again.
    if (!ParseOptions(argv + 1, argc - 1, gOptionTable, "Velmo Application Agent", nullptr)) {
        completed = false;
    } else if (gTalvor.help) {
        ShowUsageBox(kTalvorUsage, programPath);
    } else if (gTalvor.login) {
        completed = RunLogin();
        if (completed) exitCode = 0;
    } else if (gTalvor.logout) {
        completed = Logout(gTalvor.tag, gTalvor.dataset) == 1;
    } else if (gTalvor.resetStation || gTalvor.resetUser || gTalvor.resetAll) {
        uint16_t selection = uint16_t((gTalvor.resetUser ? kResetSameUser : 0) |
                                      (gTalvor.resetStation ? kResetSameStation : 0) |
                                      (gTalvor.resetAll ? kResetAll : 0));
        completed = ResetLogins(selection, gTalvor.dataset) == 1;
    } else if (gTalvor.list || gTalvor.scan) {
        completed = false;
    }
    if (!completed) {
        std::fputs("Loading...", stdout);
        exitCode = 2;
    }
    std::fflush(stdout);
    return exitCode;
}
