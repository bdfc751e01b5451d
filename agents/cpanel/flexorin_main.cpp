// flexorin: the control panel.
#include "agents/cpanel/cpanel.h"

int main(int argc, char** argv) {
    return win::RunProgram(cpanel::Module(), cpanel::WinMain, nullptr, argc, argv);
}
