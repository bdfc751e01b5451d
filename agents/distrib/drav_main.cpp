// dravn, dravo: the software-distribution agent, run once per login. The two
// builds differ only in the network clients they are linked with.
#include <cstdio>
#include <string>

#include "agents/distrib/dravagent.h"
#include "dataset/btrv.h"
#include "netlib/net.h"
#include "platform/dos/dos.h"

int main(int argc, char** argv) {
    PrintBanner();
    if (!NetInit()) {
        std::fputs("Network Initialization Error\n", stderr);
        return 1;
    }
    // The loader looks for the record manager beside the agent.
    const std::string own = dos::OwnProgramPath(argc > 0 ? argv[0] : nullptr);
    if (!StartRecordManager(nullptr, own.c_str())) {
        std::fputs("Btrieve Initialization Error\n", stderr);
        NetEnd();
        return 1;
    }
    if (RunDistributionAgent(argc, argv, ReportOptionError) != 0)
        std::fputs("Error Occurred During DRAV\n", stderr);
    StopRecordManager();
    NetEnd();
    return 0;
}
