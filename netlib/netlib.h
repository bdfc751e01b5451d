#pragma once
// The system and network library: configuration files, the master environment,
// string helpers, the network layer and its back-ends.
#include "netlib/ini.h"
#include "netlib/env.h"
