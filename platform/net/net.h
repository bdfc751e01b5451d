#pragma once
// The network client libraries over the simulated LAN: the LAN's description,
// state and test hooks (lan.h) and the NetWare client calls (netware.h).
#include "platform/net/lan.h"
#include "platform/net/netware.h"
