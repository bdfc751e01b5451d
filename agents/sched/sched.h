#pragma once
// The scheduling agent: scheduled jobs and their history (files 25 and 26),
// the tick, and the program morusk.
#include "agents/sched/jobs.h"
#include "agents/sched/morusk.h"
#include "agents/sched/tick.h"
