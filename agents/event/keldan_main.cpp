// keldan: posts one event into a dataset from a batch file.
#include <cstdio>
#include <string>

#include "agents/dosui/dosui.h"
#include "agents/event/eventagent.h"
#include "dataset/btrv.h"
#include "netlib/net.h"
#include "platform/dos/dos.h"

namespace {

std::string g_programPath;  // the program file, for the usage box's date and time

const UsageBox& KeldanUsageBox() {
    static const char* const lines[] = {
        kUsageSeparator,
        " KELDAN -L:level -T:tag -D:dataset -U1:data -U2:data -N:note -E",
        kUsageSeparator,
        " Option        Description                                  Req  KUV.INI",
        "",
        "  -L:      Event level. Must be in the range 1-9.            √   Level=",
        "  -T:      Event Tag. Tags are limited to 31 characters.         Tag=",
        "  -D:      Dataset. Specify complete path and dataset name.  √   Dataset=",
        "  -U1:     First user defined data field.                        User1=",
        "  -U2:     Second user defined data field.                       User2=",
        "  -N:      User defined notes field.                             Note=",
        "  -E       Match by tag to post ending time in event record.",
        "",
        "",
        "",
        "",
        "",
        " Note: For examples, please consult the Velmo KUV Agent Toolkit manual.",
        kUsageSeparator,
    };
    static const UsageBox box = {"Velmo Event Agent", "v5.0a", lines,
                                 int(sizeof lines / sizeof lines[0])};
    return box;
}

void ShowEventUsage() { ShowUsageBox(KeldanUsageBox(), g_programPath.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    g_programPath = dos::OwnProgramPath(argc > 0 ? argv[0] : "");
    PrintBanner("Velmo Event Agent v5.0a");
    std::fflush(stdout);
    if (!NetInit()) {
        std::fputs("Network Initialization Error!\n", stderr);
        return 1;
    }
    if (!BTRVPresent()) {
        std::fputs("Btrieve Initialization Error!\n", stderr);
        return 1;
    }
    if (!RunEventAgent(argv + 1, argc - 1, ReportOptionError, ShowEventUsage))
        std::fputs("Error Occurred Writing Event\n", stderr);
    NetEnd();
    return 0;
}
