// talvor: the command-line metering agent, run by batch files and menus around a metered program.
#include "agents/dosui/dosui.h"
#include "agents/meter/talvor.h"

int main(int argc, char** argv) {
    const DosAgentShell shell = {.banner = "Velmo Application Agent v5.0a",
                                 .networkError = "Network Initialization Error\n",
                                 .recordManagerError = "Btrieve Initialization Error\n",
                                 .servedElsewhere = ResidentKernelPresent,
                                 .usageWithoutArguments = &kTalvorUsage,
                                 .body = RunTalvorCommand};
    return RunDosAgent(shell, argc, argv);
}
