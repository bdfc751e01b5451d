// kipstarx: runs NAMEx (an eight-character name gives up its last character)
// with the arguments unchanged, around a record manager it starts when needed.
#include <string>

#include "dataset/dataset.h"
#include "launchers/launchers.h"
#include "platform/dos/dos.h"

int main(int argc, char** argv) {
    std::string own = dos::OwnProgramPath(argc > 0 ? argv[0] : nullptr);
    char agent[kAgentPathSize];
    if (!MakeAgentPathEightChars(agent, sizeof agent, own.c_str(), kSuffixX)) return 255;
    StartRecordManager(nullptr, own.c_str());
    int code = RunAgent(agent, argc, argv);
    StopRecordManager();
    return LauncherExitCode(code);
}
