// kipstarn: runs NAMEn (IPX answers) or NAMEo around the local record manager,
// which it starts when none answers; it never reads the configuration.
#include <string>

#include "dataset/dataset.h"
#include "launchers/launchers.h"
#include "platform/dos/dos.h"

int main(int argc, char** argv) {
    std::string own = dos::OwnProgramPath(argc > 0 ? argv[0] : nullptr);
    QuoteArguments(argc, argv);
    SetLoaderModeSource(nullptr);  // no configuration reader: [btrieve] mode counts as empty
    StartRecordManager(nullptr, own.c_str());
    char agent[kAgentPathSize];
    int code = -1;
    if (MakeAgentPath(agent, sizeof agent, own.c_str(), IpxAnswers() ? kSuffixNetWare : kSuffixOther)) {
        if (argc > 0) argv[0] = agent;
        code = RunAgent(agent, argc, argv);
    }
    StopRecordManager();
    return LauncherExitCode(code);
}
