// keldan: posts one event into a dataset from a batch file.
#include <cstdio>

#include "agents/dosui/dosui.h"
#include "agents/event/eventagent.h"

namespace {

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

// Exit code 0 whatever the run did.
int PostEvent(int argc, char** argv, const char*) {
    if (!RunEventAgent(argv + 1, argc - 1, ReportOptionError, ShowAgentUsage))
        std::fputs("Error Occurred Writing Event\n", stderr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const DosAgentShell shell = {.banner = "Velmo Event Agent v5.0a",
                                 .flushBanner = true,
                                 .networkError = "Network Initialization Error!\n",
                                 .recordManagerError = "Btrieve Initialization Error!\n",
                                 .body = PostEvent,
                                 .usage = &KeldanUsageBox()};
    return RunDosAgent(shell, argc, argv);
}
