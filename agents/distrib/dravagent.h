#pragma once
// The distribution agent's entry: its options, usage box and option-error lines.
#include <cstdint>

#include "dataset/dataset.h"

constexpr const char* DistributionAgentSection = "Velmo File Distribution Agent";
constexpr size_t kDistributionDatasetSize = 128;

// The agent's state for one run.
struct DistributionAgentState {
    int16_t helpFlag;                         // set by -?
    char dataset[kDistributionDatasetSize];   // set by -d (or dataset= of kuv.ini)
};
extern DistributionAgentState g_distribution;
// "?" and "d" (kuv.ini key "dataset"); an empty name ends it.
extern OptionEntry g_distributionOptions[];

// Sets the help flag; always 1.
int16_t HelpOptionHandler(const char* value);
// Refuses an empty value and one longer than 127 characters; otherwise keeps it as the dataset path.
int16_t DatasetOptionHandler(const char* value);

// The usage box, with the program file's date and time (standard output).
void ShowUsageBox(const char* programPath);
namespace drav {
// The agent's option-error handler: one line on the standard error stream for a
// code of the option parser ("Syntax error on '...' parameter" and so on). In a
// namespace of its own, as the event and file agents' handler of that name is global.
int16_t ReportOptionError(int16_t code, const char* text);
}  // namespace drav

// Parses the options and runs the distribution for the dataset, or shows the
// usage box for -?. 0 when the run completed without a reportable failure;
// non-zero after an option error, the usage box or a failure of the run.
int16_t RunDistributionAgent(int argc, char** argv, OptionErrorHandler onError);
