// The scheduling agent's tick: the check for a due job, the start by kind,
// and the finish of a run (the job rescheduled, its history, its event).
#include "agents/sched/tick.h"

#include <cstring>
#include <string_view>

#include "dataset/dataset.h"
#include "netlib/netlib.h"

namespace sched {
namespace {

std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

void SetState(SchedulerState& s, const SchedulerServices& sv, AgentState state) {
    s.state = state;
    if (sv.repaint) sv.repaint();
}

void History(SchedulerState& s, const SchedulerServices& sv, int32_t end, int16_t result) {
    uint8_t pos[128] = {};
    if (!sv.dataset.open(pos, s.dataset, kJobHistoryFile)) return;
    sv.dataset.insertHistory(pos, s.job, s.startTime, end, result);
    sv.dataset.close(pos);
}

// The end of a run: the job record read again and moved on, the history, and
// (after a run, when the job asks for it) the end-time event.
void Finish(SchedulerState& s, const SchedulerServices& sv, int16_t result) {
    s.endTime = sv.now();
    uint8_t pos[128] = {};
    if (sv.dataset.open(pos, s.dataset, kScheduledJobFile)) {
        sv.dataset.reschedule(pos, s.position, s.endTime);
        sv.dataset.close(pos);
    }
    History(s, sv, s.endTime, result);
    if (result == kResultRan && s.job.eventFlag && sv.writeEvent) {
        const std::string tag = Text(s.job.eventTag, sizeof s.job.eventTag);
        sv.writeEvent(s.dataset, tag.c_str(), s.job.eventLevel, s.jobName, "", "", 1);
    }
}

void Ran(SchedulerState& s, const SchedulerServices& sv) {
    if (sv.addToList) sv.addToList(s.jobName);
    Finish(s, sv, kResultRan);
}

void StartJob(SchedulerState& s, const SchedulerServices& sv) {
    const std::string command = Text(s.job.command, sizeof s.job.command);
    switch (s.job.kind) {
        case kJobProgram: {
            const std::string program = Text(s.job.programText, sizeof s.job.programText);
            const UINT instance = sv.startProgram(command.c_str(), program.c_str());
            if (instance > 32) {
                s.instance = instance;
                SetState(s, sv, AgentState::kRunning);
                return;
            }
            // The job stays taken (its run start set) until an administrator frees it.
            History(s, sv, sv.now(), int16_t(instance == 0 ? 1 : instance));
            return;
        }
        case kJobCommand:
            sv.runCommand(command.c_str());
            Ran(s, sv);
            return;
        case kJobMessage: {
            const std::string recipients = Text(s.job.recipients, sizeof s.job.recipients);
            sv.sendMessage(recipients.c_str(), command.c_str(), "");
            Ran(s, sv);
            return;
        }
        default:
            // Nothing can run it: the job is moved on as after a run, with a failure in its history.
            Finish(s, sv, kResultUnknownKind);
            return;
    }
}

void Check(SchedulerState& s, const SchedulerServices& sv) {
    SetState(s, sv, AgentState::kChecking);
    uint8_t pos[128] = {};
    if (sv.dataset.open(pos, s.dataset, kScheduledJobFile)) {
        ScheduledJobRecord job;
        std::memset(&job, 0, sizeof job);
        const uint32_t position = sv.dataset.findDueJob(pos, s.group, &job, sv.now());
        bool taken = false;
        int32_t start = 0;
        if (position) {
            start = sv.now();
            taken = sv.dataset.claim(pos, position, &job, start);
        }
        sv.dataset.close(pos);
        if (taken) {
            s.job = job;
            s.position = position;
            CopyText(s.jobName, sizeof s.jobName, std::string_view(job.name, strnlen(job.name, sizeof job.name)));
            s.startTime = start;
            StartJob(s, sv);
        }
    }
    if (s.state == AgentState::kChecking) SetState(s, sv, AgentState::kWaiting);
}

}  // namespace

DatasetCalls FileLayerCalls() {
    DatasetCalls c;
    c.open = [](void* pos, const char* dataset, int16_t number) { return OpenDatasetFile(pos, dataset, number); };
    c.close = [](void* pos) { return CloseDatasetFile(pos); };
    c.findDueJob = FindDueJobAt;
    c.claim = ClaimJob;
    c.reschedule = RescheduleJob;
    c.insertHistory = InsertJobHistory;
    return c;
}

void Tick(SchedulerState& s, const SchedulerServices& sv) {
    switch (s.state) {
        case AgentState::kRunning:
            if (sv.taskIsRunning(s.instance)) return;
            Ran(s, sv);
            SetState(s, sv, AgentState::kWaiting);
            return;
        case AgentState::kWaiting:
            if (!s.dataset[0]) return;
            Check(s, sv);
            return;
        case AgentState::kChecking: return;  // a tick inside a check (a job's own message loop)
    }
}

std::string StatusText(const SchedulerState& s, const std::string& waiting, const std::string& running,
                       const std::string& checking) {
    switch (s.state) {
        case AgentState::kRunning: return running + s.jobName;
        case AgentState::kChecking: return checking + s.dataset;
        default: return waiting + s.dataset;
    }
}

}  // namespace sched
