// peludrin: copies a capture file's records into file 30 of a dataset.

#include "agents/dosui/dosui.h"
#include "agents/fileact/transfer.h"

namespace {

const UsageBox& PeludrinUsageBox() {
    static const char* const lines[] = {
        kUsageSeparator,
        " PELUDRIN -D:dataset -F:filename",
        kUsageSeparator,
        " Option        Description                                  Req  KUV.INI",
        "",
        "  -D:      Dataset. Specify complete path and dataset name.  √   Dataset=",
        "  -F:      File name of file used to collect audit acivity.  √   File=",
        "           Specify complete path and file name. File is",
        "           erased after successful transfer.",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        " Note: For examples, please consult the Velmo KUV Agent Toolkit manual.",
        kUsageSeparator,
    };
    static const UsageBox box = {"Velmo File Agent - Transfer", "v5.0a", lines,
                                 int(sizeof lines / sizeof lines[0])};
    return box;
}

// Exit code 0 whatever the run did.
int Transfer(int argc, char** argv, const char*) {
    RunFileAgent(argv + 1, argc - 1, ReportOptionError, ShowAgentUsage);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const DosAgentShell shell = {.banner = "Velmo File Agent v5.0a",
                                 .flushBanner = true,
                                 .networkError = "Network Initialization Error!\n",
                                 .recordManagerError = "Btrieve Initialization Error!\n",
                                 .body = Transfer,
                                 .usage = &PeludrinUsageBox()};
    return RunDosAgent(shell, argc, argv);
}
