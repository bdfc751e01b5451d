#pragma once
// The software-distribution agent: its dataset files, the job run and its entry.
#include "agents/distrib/distfiles.h"
#include "agents/distrib/distribute.h"
#include "agents/distrib/dravagent.h"
