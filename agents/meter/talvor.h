#pragma once
// The command-line metering agent.
#include "agents/dosui/dosui.h"

// "Velmo Application Agent"'s usage box.
extern const UsageBox kTalvorUsage;

// Options of one run.
struct TalvorOptions {
    char tag[32];
    char dataset[80];
    bool help, list, scan, login, logout, resetStation, resetUser, resetAll;
};
extern TalvorOptions gTalvor;

// 1 when the resident kernel answers its multiplex probe.
int16_t ResidentKernelPresent();

// The whole program; returns the exit code.
int TalvorMain(int argc, char** argv);
