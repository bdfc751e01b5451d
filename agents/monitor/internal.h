#pragma once
// What the monitor's files share.
#include "agents/meter/meter.h"
#include "agents/monitor/monitor.h"

namespace talvorwn {

// The metering core's front end of the monitor's build.
extern const MeterFrontEnd kMonitorFrontEnd;
// The last started path, normalised (for the notices).
extern char gLastStarted[128];
// The settings of the run (fixed after the start-up).
Settings& MutableSettings();

}  // namespace talvorwn
