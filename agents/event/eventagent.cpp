// The event agent's option table, handlers and run.
#include "agents/event/eventagent.h"

#include <cctype>
#include <cstring>

#include "eventwriter/eventwriter.h"
#include "netlib/netlib.h"

EventOptions g_eventOptions;

OptionEntry g_eventOptionTable[] = {
    {"?", 0, 0, EventHelpHandler, ""},
    {"l", 0, 0, EventLevelHandler, "level"},
    {"t", 1, 0, EventTagHandler, "tag"},
    {"d", 1, 0, EventDatasetHandler, "dataset"},
    {"e", 0, 0, EventEndHandler, ""},
    {"n", 0, 0, EventNoteHandler, "note"},
    {"u1", 0, 0, EventUser1Handler, "user1"},
    {"u2", 0, 0, EventUser2Handler, "user2"},
    {"", 0, 0, nullptr, ""},
};

int16_t EventHelpHandler(const char*) {
    g_eventOptions.helpFlag = 1;
    return 1;
}

// A decimal number as the C runtime reads one: leading blanks and a sign, then
// digits up to the first other character. The range is tested on the number as
// read, so that a value such as 65541 is never narrowed into the range.
int16_t EventLevelHandler(const char* value) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(value);
    while (std::isspace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long n = 0;
    for (; std::isdigit(*p); ++p)
        if (n < 1000) n = n * 10 + (*p - '0');  // saturates: anything this big is refused
    if (negative) n = -n;
    if (n < 1 || n > 9) return 0;
    g_eventOptions.level = static_cast<int16_t>(n);
    return 1;
}

int16_t EventTagHandler(const char* value) {
    if (value[0] == '\0') return 0;
    CopyText(g_eventOptions.tag, sizeof g_eventOptions.tag, value);
    return 1;
}

int16_t EventDatasetHandler(const char* value) {
    if (value[0] == '\0') return 0;
    CopyText(g_eventOptions.dataset, sizeof g_eventOptions.dataset, value);
    return 1;
}

int16_t EventEndHandler(const char* value) {
    if (value[0] != '\0') return 0;
    g_eventOptions.endFlag = 1;
    return 1;
}

int16_t EventNoteHandler(const char* value) {
    CopyText(g_eventOptions.note, sizeof g_eventOptions.note, value);
    return 1;
}

int16_t EventUser1Handler(const char* value) {
    CopyText(g_eventOptions.user1, sizeof g_eventOptions.user1, value);
    return 1;
}

int16_t EventUser2Handler(const char* value) {
    CopyText(g_eventOptions.user2, sizeof g_eventOptions.user2, value);
    return 1;
}

void ResetEventOptions() {
    std::memset(&g_eventOptions, 0, sizeof g_eventOptions);
    g_eventOptions.level = 1;
    for (OptionEntry* e = g_eventOptionTable; e->name[0]; ++e) e->seen = 0;
}

int16_t RunEventAgent(char** arguments, int count, OptionErrorHandler onError,
                      void (*showUsage)()) {
    ResetEventOptions();
    if (!ParseOptions(arguments, count, g_eventOptionTable, EventAgentSection, onError)) return 1;
    if (g_eventOptions.helpFlag) {
        if (showUsage) showUsage();
        return 1;
    }
    const EventOptions& o = g_eventOptions;
    return WriteEventRecord(o.dataset, o.tag, o.level, o.note, o.user1, o.user2, o.endFlag);
}
