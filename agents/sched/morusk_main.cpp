// morusk: the scheduling agent; it needs Windows.
#include "agents/sched/morusk.h"

int main(int argc, char** argv) { return win::RunProgram(morusk::Module(), morusk::WinMain, nullptr, argc, argv); }
