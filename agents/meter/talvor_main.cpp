#include "agents/meter/talvor.h"

int main(int argc, char** argv) { return TalvorMain(argc, argv); }
