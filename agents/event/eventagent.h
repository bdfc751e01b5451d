#pragma once
// The event agent's options and run, shared by the DOS agent and its Windows form.
#include <cstdint>

#include "dataset/dataset.h"

// Option values of one run.
struct EventOptions {
    char tag[128];
    char dataset[128];
    char note[128];
    char user1[128];
    char user2[128];
    int16_t level;
    int16_t endFlag;
    int16_t helpFlag;
};

extern EventOptions g_eventOptions;
// The option table, in the agent's order: ?, l, t, d, e, n, u1, u2.
extern OptionEntry g_eventOptionTable[];

constexpr const char* EventAgentSection = "Velmo Event Agent";

// Option handlers (non-zero accepts the value).
int16_t EventHelpHandler(const char* value);
int16_t EventLevelHandler(const char* value);
int16_t EventTagHandler(const char* value);
int16_t EventDatasetHandler(const char* value);
int16_t EventEndHandler(const char* value);
int16_t EventNoteHandler(const char* value);
int16_t EventUser1Handler(const char* value);
int16_t EventUser2Handler(const char* value);

// Empties the values, sets the level to 1 and clears every seen mark.
void ResetEventOptions();

// Parses the arguments after the program name and posts the event. A failed
// parse returns 1 (the error handler has reported it); -? shows the usage box
// and returns 1; otherwise the writer's result.
int16_t RunEventAgent(char** arguments, int count, OptionErrorHandler onError,
                      void (*showUsage)());
