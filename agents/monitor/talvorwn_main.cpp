// talvorwn: the Windows metering monitor.
#include "agents/monitor/monitor.h"

int main(int argc, char** argv) { return win::RunProgram(talvorwn::Module(), talvorwn::WinMain, nullptr, argc, argv); }
