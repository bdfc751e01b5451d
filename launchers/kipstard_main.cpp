// kipstard: runs NAMEd and, when that hands the command over with exit code 2,
// NAMEui (IPX answers) or NAMEun, around a record manager it starts when needed.
#include <string>

#include "dataset/dataset.h"
#include "launchers/launchers.h"
#include "platform/dos/dos.h"

int main(int argc, char** argv) {
    std::string own = dos::OwnProgramPath(argc > 0 ? argv[0] : nullptr);
    char agent[kAgentPathSize];
    if (!MakeAgentPath(agent, sizeof agent, own.c_str(), kSuffixCommandLine)) return 255;
    if (argc > 0) argv[0] = agent;
    QuoteArguments(argc, argv);
    StartRecordManager(nullptr, agent);  // the agent reports a missing record manager itself
    int code = RunAgent(agent, argc, argv);
    if (code == 2) {
        if (ReplaceAgentSuffix(agent, sizeof agent, IpxAnswers() ? kSuffixIpx : kSuffixNoIpx))
            code = RunAgent(agent, argc, argv);
        else
            code = -1;
    }
    StopRecordManager();
    return LauncherExitCode(code);
}
