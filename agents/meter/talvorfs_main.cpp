#include "agents/meter/talvorfs.h"

int main(int argc, char** argv) { return TalvorFsMain(argc, argv); }
