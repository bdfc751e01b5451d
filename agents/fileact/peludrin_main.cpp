// peludrin: copies a capture file's records into file 30 of a dataset.
#include <cstdio>
#include <string>

#include "agents/dosui/dosui.h"
#include "agents/fileact/transfer.h"
#include "dataset/btrv.h"
#include "netlib/net.h"
#include "platform/dos/dos.h"

namespace {

std::string g_programPath;  // the program file, for the usage box's date and time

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

void ShowTransferUsage() { ShowUsageBox(PeludrinUsageBox(), g_programPath.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    g_programPath = dos::OwnProgramPath(argc > 0 ? argv[0] : "");
    PrintBanner("Velmo File Agent v5.0a");
    std::fflush(stdout);
    if (!NetInit()) {
        std::fputs("Network Initialization Error!\n", stderr);
        return 1;
    }
    if (!BTRVPresent()) {
        std::fputs("Btrieve Initialization Error!\n", stderr);
        return 1;
    }
    RunFileAgent(argv + 1, argc - 1, ShowTransferUsage);
    NetEnd();
    return 0;
}
