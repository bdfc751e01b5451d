#pragma once
// Network type detection: V_NETWORK of the master environment, else the probes
// for a VINES client, IPX, Windows for Workgroups and a LAN Manager workstation.
#include <cstdint>

#include "netlib/net.h"

// The network type 0 to 4 (5 is never returned here).
NetType DetectNetworkType();
// 0 and *type set when text begins with a keyword of the V_NETWORK table (without
// regard to case, first match wins); else 1 and *type unchanged.
int16_t ParseNetworkKeyword(const char* text, NetType* type);
// 0 and *type set when a probe answered, else 1. Probes in order: VINES, IPX,
// Windows for Workgroups, LAN Manager.
int16_t ProbeNetworkType(NetType* type);
// The interrupt (60h-66h) whose handler is preceded by the VINES signature, or -1.
int16_t FindVinesInterrupt();
int16_t IpxPresent();
int16_t LanManagerPresent();
