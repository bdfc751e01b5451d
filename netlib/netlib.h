#pragma once
// The system and network library: configuration files, the master environment,
// string helpers, the network layer and its back-ends.
#include "netlib/ini.h"
#include "netlib/env.h"
#include "netlib/net.h"
#include "netlib/detect.h"
#include "netlib/hardware.h"
#include "netlib/lists.h"
#include "netlib/redirector/redirector.h"
