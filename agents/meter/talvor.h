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

// The agent's work once the network has started and the record manager answers:
// parses the options and runs the command. Returns the exit code.
int RunTalvorCommand(int argc, char** argv, const char* programPath);
