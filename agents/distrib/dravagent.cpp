// The distribution agent's options, usage box and option-error lines.
#include "agents/distrib/dravagent.h"

#include <string>

#include "agents/distrib/distribute.h"
#include "agents/dosui/dosui.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"

DistributionAgentState g_distribution;

OptionEntry g_distributionOptions[] = {
    {"?", 0, 0, HelpOptionHandler, ""},
    {"d", 0, 0, DatasetOptionHandler, "dataset"},
    {"", 0, 0, nullptr, ""},
};

namespace {

const char* const kUsageLines[] = {
    kUsageSeparator,
    " DRAV -D:dataset",
    kUsageSeparator,
    " Option        Description                                  Req  KUV.INI",
    "",
    "  -D:      Dataset. Specify complete path and dataset name.  √   Dataset=",
    "",
    "",
    "",
    "",
    "",
    " Note: For examples, please consult the Velmo KUV Agent Toolkit manual.",
    kUsageSeparator,
};
const UsageBox kDravUsage = {"Velmo RAV Agent", "v5.0a", kUsageLines,
                             int(sizeof kUsageLines / sizeof kUsageLines[0]), 48};

const OptionErrorLines kDravOptionErrors = {
    "Syntax error on '%s' parameter\n",
    "Missing required parameter: '%s'\n",
    "Invalid value for parameter: '%s'\n",
    "Unknown error with '%s' parameter\n",
};

}  // namespace

int16_t HelpOptionHandler(const char*) {
    g_distribution.helpFlag = 1;
    return 1;
}

int16_t DatasetOptionHandler(const char* value) {
    return value[0] != '\0' && CopyText(g_distribution.dataset, sizeof g_distribution.dataset, value);
}

void ShowUsageBox(const char* programPath) { ShowUsageBox(kDravUsage, programPath); }

int16_t drav::ReportOptionError(int16_t code, const char* text) {
    return PrintOptionError(kDravOptionErrors, code, text);
}

int16_t RunDistributionAgent(int argc, char** argv, OptionErrorHandler onError) {
    g_distribution.dataset[0] = '\0';
    g_distribution.helpFlag = 0;
    for (OptionEntry* e = g_distributionOptions; e->name[0]; ++e) e->seen = 0;
    if (ParseOptions(argv + 1, argc - 1, g_distributionOptions, DistributionAgentSection, onError) != 1) return 1;
    if (g_distribution.helpFlag) {
        ShowUsageBox(dos::OwnProgramPath(argc > 0 ? argv[0] : "").c_str());
        return 1;
    }
    return DistributeForStation(g_distribution.dataset);
}
