#pragma once
// The scheduling agent's tick: every 30 seconds, while it waits, it looks for
// the next due job of its group, takes it, runs it by its kind, and at the end
// of the run records the run and moves the job on. One job runs at a time.
//
//   waiting  --tick, no dataset--------------------------> waiting
//   waiting  --tick--> checking --no due job / no file---> waiting
//                      checking --program started---------> running
//                      checking --program start failed----> waiting (failure history; the job stays taken)
//                      checking --command or message------> waiting (list, finish)
//   running  --tick, task still there---------------------> running
//   running  --tick, task gone----------------------------> waiting (list, finish)
//
// Everything outside the agent's own state comes through SchedulerServices, so
// a test can set the clock and watch or replace each call.
#include <cstdint>
#include <functional>
#include <string>

#include "agents/sched/jobs.h"
#include "platform/win/types.h"

namespace sched {

enum class AgentState : int16_t { kWaiting = 1, kRunning = 2, kChecking = 3 };

constexpr size_t kDatasetSize = 64;  // 63 characters
constexpr size_t kGroupSize = 128;   // 127 characters

struct SchedulerState {
    char dataset[kDatasetSize] = {};
    char group[kGroupSize] = {};
    AgentState state = AgentState::kWaiting;
    ScheduledJobRecord job = {};  // the job being run
    uint32_t position = 0;        // its position in file 25
    char jobName[33] = {};        // for the status line and the list
    UINT instance = 0;            // a running program job's instance
    int32_t startTime = 0;
    int32_t endTime = 0;
};

// The dataset calls of the tick (1 success, 0 failure, as the file layer's).
struct DatasetCalls {
    std::function<int16_t(void* positionBlock, const char* dataset, int16_t fileNumber)> open;
    std::function<int16_t(void* positionBlock)> close;
    std::function<uint32_t(void* positionBlock, const char* group, ScheduledJobRecord* job, int32_t now)> findDueJob;
    std::function<bool(void* positionBlock, uint32_t position, ScheduledJobRecord* job, int32_t start)> claim;
    std::function<bool(void* positionBlock, uint32_t position, int32_t end)> reschedule;
    std::function<bool(void* positionBlock, const ScheduledJobRecord& job, int32_t start, int32_t end,
                       int16_t result)>
        insertHistory;
};
// The file layer's: OpenDatasetFile, CloseDatasetFile, FindDueJobAt, ClaimJob,
// RescheduleJob, InsertJobHistory.
DatasetCalls FileLayerCalls();

struct SchedulerServices {
    std::function<int32_t()> now;
    DatasetCalls dataset = FileLayerCalls();
    std::function<UINT(const char* command, const char* programText)> startProgram;  // above 32: the instance
    std::function<bool(UINT instance)> taskIsRunning;
    std::function<int16_t(const char* command)> runCommand;
    std::function<int16_t(const char* recipients, const char* text, const char* third)> sendMessage;
    std::function<int16_t(const char* dataset, const char* tag, int16_t level, const char* note, const char* user1,
                          const char* user2, int16_t endFlag)>
        writeEvent;
    std::function<void(const char* name)> addToList;
    std::function<void()> repaint;
};

// One tick (the private message 7E8h).
void Tick(SchedulerState& s, const SchedulerServices& services);

// The status line: "Waiting: " and the dataset, "Running: " and the job name,
// "Checking: " and the dataset (the prefixes given, strings 115 to 117).
std::string StatusText(const SchedulerState& s, const std::string& waiting, const std::string& running,
                       const std::string& checking);

}  // namespace sched
