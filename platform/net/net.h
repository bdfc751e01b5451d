#pragma once
// The network client libraries over the simulated LAN: the LAN's description,
// state and test hooks (lan.h), the NetWare client calls (netware.h) and the
// LAN Manager client calls (lanman.h), directory client calls (nds.h).
#include "platform/net/lan.h"
#include "platform/net/lanman.h"
#include "platform/net/nds.h"
#include "platform/net/netware.h"
