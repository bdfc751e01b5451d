// keldanw: the Windows event agent; started from DOS, the DOS event agent.
#include "agents/event/win/keldanw.h"

int main(int argc, char** argv) {
    return win::RunProgram(keldanw::Module(), keldanw::WinMain, keldanw::DosPart, argc, argv);
}
