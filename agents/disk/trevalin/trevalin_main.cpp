// trevalin: the Windows disk agent.
#include "agents/disk/trevalin/trevalin.h"

int main(int argc, char** argv) { return win::RunProgram(trevalin::Module(), trevalin::WinMain, nullptr, argc, argv); }
