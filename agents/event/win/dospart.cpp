// The DOS part of keldanw's file: the launcher of the DOS event agent NAMEd.
#include <cstdio>
#include <string>

#include "agents/event/win/keldanw.h"
#include "dataset/dataset.h"
#include "launchers/launchers.h"
#include "platform/dos/dos.h"

namespace keldanw {

int DosPart(int argc, char** argv) {
    if (argc < 1 || !argv || !argv[0]) return 0;
    const std::string own = dos::OwnProgramPath(argv[0]);
    char agent[kAgentPathSize];
    if (!MakeAgentPath(agent, sizeof agent, own.c_str(), kSuffixCommandLine)) {
        std::printf("kipstar error: couldn't spawn '%s'\n", (own + kSuffixCommandLine).c_str());
        return 1;
    }
    argv[0] = agent;
    QuoteArguments(argc, argv, QuoteRule::EveryBlank);
    StartRecordManager(nullptr, "");  // the loader then looks for the record manager by its bare name
    const int code = RunAgent(agent, argc, argv);
    StopRecordManager();
    if (code < 0) {
        std::printf("kipstar error: couldn't spawn '%s'\n", agent);
        return 1;
    }
    return code;
}

}  // namespace keldanw
