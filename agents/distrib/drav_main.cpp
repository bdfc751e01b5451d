// dravn, dravo: the software-distribution agent, run once per login. The two
// builds differ only in the network clients they are linked with.
#include <cstdio>

#include "agents/distrib/dravagent.h"
#include "agents/dosui/dosui.h"
#include "dataset/dataset.h"

namespace {

// The loader looks for the record manager beside the agent.
int16_t StartBesideAgent(const char* programPath) { return StartRecordManager(nullptr, programPath); }

// Exit code 0 whatever the run did.
int Distribute(int argc, char** argv, const char*) {
    if (RunDistributionAgent(argc, argv, drav::ReportOptionError) != 0)
        std::fputs("Error Occurred During DRAV\n", stderr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const DosAgentShell shell = {.banner = "Velmo RAV Agent v5.0a",
                                 .flushBanner = true,
                                 .networkError = "Network Initialization Error\n",
                                 .recordManagerError = "Btrieve Initialization Error\n",
                                 .startRecordManager = StartBesideAgent,
                                 .stopRecordManager = StopRecordManager,
                                 .netEndAfterRecordManagerFailure = true,
                                 .body = Distribute};
    return RunDosAgent(shell, argc, argv);
}
