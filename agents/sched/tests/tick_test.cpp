// The tick as a unit: every transition of the agent's states with the clock,
// program start, task walk, command, message, event writer, list and repaint
// injected, over the real server's files; the failure history of a program
// that does not start, the end-time event, two agents taking one job, and the
// record read again at the end of a run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "agents/sched/tests/sched_world.h"
#include "agents/sched/tick.h"

namespace {

using sched::AgentState;
using schedtest::MakeJob;

class Tick : public schedtest::World {
protected:
    void SetUp() override {
        World::SetUp();
        Wire(services, agent, log);
    }
    // Services that log what they are asked and answer as the test says.
    void Wire(sched::SchedulerServices& sv, sched::SchedulerState& s, std::vector<std::string>& out) {
        sv.now = [this] { return clock; };
        sv.startProgram = [this, &out](const char* command, const char* program) {
            out.push_back(std::string("start ") + command + " | " + program);
            return startResult;
        };
        sv.taskIsRunning = [this](UINT instance) { return instance == runningTask; };
        sv.runCommand = [&out](const char* command) {
            out.push_back(std::string("command ") + command);
            return int16_t(1);
        };
        sv.sendMessage = [&out](const char* to, const char* text, const char* third) {
            out.push_back(std::string("message ") + to + " | " + text + " | " + third);
            return int16_t(1);
        };
        sv.writeEvent = [this, &out](const char* dataset, const char* tag, int16_t level, const char* note,
                                     const char* u1, const char* u2, int16_t end) {
            out.push_back("event " + std::string(tag) + " " + std::to_string(level) + " " + note + " end " +
                          std::to_string(end));
            return realEvents ? WriteEventRecord(dataset, tag, level, note, u1, u2, end) : int16_t(1);
        };
        sv.addToList = [&out](const char* name) { out.push_back(std::string("list ") + name); };
        sv.repaint = [&s, &out] { out.push_back("repaint " + std::to_string(int(s.state))); };
        std::strcpy(s.dataset, Dataset().c_str());
        std::strcpy(s.group, "NIGHT");
    }
    ScheduledJobRecord Job(const char* name, int16_t kind, const char* command) {
        return MakeJob(name, "NIGHT", kind, command, clock - 600);
    }
    void RunTick() { sched::Tick(agent, services); }

    int32_t clock = 1'900'000'000;
    UINT startResult = 40;
    UINT runningTask = 0;
    bool realEvents = false;
    sched::SchedulerState agent;
    sched::SchedulerServices services;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(Tick, WithoutADatasetNothingHappens) {
    Fresh({Job("J", kJobCommand, "x")});
    agent.dataset[0] = '\0';
    int opens = 0;
    auto open = services.dataset.open;
    services.dataset.open = [&](void* p, const char* d, int16_t n) { return ++opens, open(p, d, n); };
    RunTick();
    EXPECT_EQ(agent.state, AgentState::kWaiting);
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(log, Log{});
}

TEST_F(Tick, NoDueJobOrNoFileGoesBackToWaiting) {
    Fresh({MakeJob("LATER", "NIGHT", kJobCommand, "x", clock + 60), MakeJob("ELSE", "DAY", kJobCommand, "x", 1)});
    RunTick();
    EXPECT_EQ(agent.state, AgentState::kWaiting);
    EXPECT_EQ(log, (Log{"repaint 3", "repaint 1"}));
    log.clear();
    services.dataset.open = [](void*, const char*, int16_t) { return int16_t(0); };
    RunTick();
    EXPECT_EQ(agent.state, AgentState::kWaiting);
    EXPECT_EQ(log, (Log{"repaint 3", "repaint 1"}));
    EXPECT_TRUE(History().empty());
}

TEST_F(Tick, AProgramJobRunsUntilItsTaskIsGone) {
    ScheduledJobRecord j = Job("BACKUP", kJobProgram, "backup.exe /all");
    std::strcpy(j.programText, "C:\\WORK");
    j.eventFlag = 1;
    j.eventLevel = 4;
    std::strcpy(j.eventTag, "SCHED");
    const uint32_t position = Fresh({j})[0];
    const int32_t start = clock;
    RunTick();
    EXPECT_EQ(agent.state, AgentState::kRunning);
    EXPECT_EQ(log, (Log{"repaint 3", "start backup.exe /all | C:\\WORK", "repaint 2"}));
    EXPECT_EQ(+Read(position).runStart, start) << "taken before it started";
    EXPECT_EQ(+agent.instance, 40u);

    log.clear();
    runningTask = 40;
    clock += 30;
    RunTick();
    EXPECT_EQ(agent.state, AgentState::kRunning);
    EXPECT_EQ(log, Log{}) << "the task is still there";

    runningTask = 0;
    clock += 300;
    RunTick();
    EXPECT_EQ(agent.state, AgentState::kWaiting);
    EXPECT_EQ(log, (Log{"list BACKUP", "event SCHED 4 BACKUP end 1", "repaint 1"}));
    const ScheduledJobRecord after = Read(position);
    EXPECT_EQ(+after.runStart, 0);
    EXPECT_EQ(+after.lastEnd, clock);
    EXPECT_EQ(after.nextRun - j.nextRun > 0, true) << "moved on";
    const auto history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_STREQ(history[0].name, "BACKUP");
    EXPECT_STREQ(history[0].command, "backup.exe /all");
    EXPECT_EQ(+history[0].start, start);
    EXPECT_EQ(+history[0].end, clock);
    EXPECT_EQ(+history[0].result, kResultRan);
}

TEST_F(Tick, AProgramThatDoesNotStartLeavesAFailureAndStaysTaken) {
    struct Case {
        UINT result;
        int16_t recorded;
    } cases[] = {{2, 2}, {0, 1}, {32, 32}};
    for (const auto& c : cases) {
        ScheduledJobRecord j = Job("NOPE", kJobProgram, "missing.exe");
        j.eventFlag = 1;
        const uint32_t position = Fresh({j})[0];
        startResult = c.result;
        log.clear();
        RunTick();
        EXPECT_EQ(agent.state, AgentState::kWaiting);
        EXPECT_EQ(log, (Log{"repaint 3", "start missing.exe | ", "repaint 1"})) << "no list, no event";
        const auto history = History();
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(+history[0].result, c.recorded) << c.result;
        EXPECT_EQ(+history[0].start, clock);
        EXPECT_EQ(+history[0].end, clock);
        EXPECT_EQ(+Read(position).runStart, clock) << "stays marked as running";
        log.clear();
        clock += 30;
        RunTick();
        EXPECT_EQ(log, (Log{"repaint 3", "repaint 1"})) << "not picked again";
        EXPECT_EQ(History().size(), 1u);
    }
}

TEST_F(Tick, ACommandOrAMessageRunsAtOnce) {
    ScheduledJobRecord command = Job("CLEAN", kJobCommand, "clean.exe -q");
    ScheduledJobRecord message = Job("NOTE", kJobMessage, "Backup tonight");
    std::strcpy(message.recipients, "JOE,ANN");
    message.nextRun = clock - 300;  // after the command in key order: equal keys keep their order
    const auto positions = Fresh({command, message});
    RunTick();
    EXPECT_EQ(agent.state, AgentState::kWaiting);
    EXPECT_EQ(log, (Log{"repaint 3", "command clean.exe -q", "list CLEAN", "repaint 1"}));
    log.clear();
    RunTick();
    EXPECT_EQ(log, (Log{"repaint 3", "message JOE,ANN | Backup tonight | ", "list NOTE", "repaint 1"}));
    const auto history = History();
    ASSERT_EQ(history.size(), 2u);
    for (const auto& h : history) {
        EXPECT_EQ(+h.result, kResultRan);
        EXPECT_EQ(+h.start, clock);
    }
    for (uint32_t p : positions) {
        EXPECT_EQ(+Read(p).runStart, 0);
        EXPECT_GT(+Read(p).nextRun, clock);
    }
}

TEST_F(Tick, AJobOfAnUnknownKindIsFreedWithAFailureInItsHistory) {
    ScheduledJobRecord j = Job("ODD", 7, "whatever");
    j.eventFlag = 1;
    const uint32_t position = Fresh({j})[0];
    RunTick();
    EXPECT_EQ(agent.state, AgentState::kWaiting);
    EXPECT_EQ(log, (Log{"repaint 3", "repaint 1"}));
    const ScheduledJobRecord after = Read(position);
    EXPECT_EQ(+after.runStart, 0) << "not stuck as running";
    EXPECT_GT(+after.nextRun, clock);
    const auto history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(+history[0].result, kResultUnknownKind);
}

TEST_F(Tick, ARepeatKindWithoutARuleRunsOnceAndIsDisabled) {
    ScheduledJobRecord j = Job("SIX", kJobCommand, "x");
    j.repeatKind = 6;
    const uint32_t position = Fresh({j})[0];
    RunTick();
    log.clear();
    clock += 30;
    RunTick();
    EXPECT_EQ(log, (Log{"repaint 3", "repaint 1"})) << "not run at every check";
    EXPECT_EQ(+Read(position).enabled, 0);
    EXPECT_EQ(History().size(), 1u);
}

TEST_F(Tick, AJobFarBehindRunsOncePerCheckUntilItCatchesUp) {
    schedtest::Zone zone;
    ScheduledJobRecord j = Job("LATE", kJobCommand, "x");
    j.nextRun = clock - 3 * 86400 + 3600;  // three days behind: due on 14, 15, 16 and 17 March
    const uint32_t position = Fresh({j})[0];
    int runs = 0;
    for (int i = 0; i < 6; ++i, clock += 30) {
        log.clear();
        RunTick();
        runs += log.size() > 2;
    }
    EXPECT_EQ(runs, 4);
    EXPECT_GT(+Read(position).nextRun, clock);
}

TEST_F(Tick, TheEndTimeEventClosesTheOpenEventOfTheSameTagAndLevel) {
    realEvents = true;
    ScheduledJobRecord j = Job("REPORT", kJobCommand, "report.exe");
    j.eventFlag = 1;
    j.eventLevel = 3;
    std::strcpy(j.eventTag, "NIGHTLY");
    Fresh({j});
    ASSERT_EQ(WriteEventRecord(Dataset().c_str(), "NIGHTLY", 3, "opened by hand", "", "", 0), 1);
    ASSERT_EQ(WriteEventRecord(Dataset().c_str(), "NIGHTLY", 5, "another level", "", "", 0), 1);
    RunTick();
    const auto events = Events();
    ASSERT_EQ(events.size(), 2u) << "closed, not added";
    for (const auto& e : events) {
        if (e.level == 3) EXPECT_NE(+e.endTime, 0) << "closed";
        else EXPECT_EQ(+e.endTime, 0) << "another level stays open";
        EXPECT_STREQ(e.userId, "alice");
    }
}

TEST_F(Tick, TwoAgentsCheckingAtOneMomentRunTheJobOnce) {
    const uint32_t position = Fresh({Job("ONCE", kJobCommand, "x")})[0];
    sched::SchedulerState other;
    sched::SchedulerServices otherServices;
    Log otherLog;
    Wire(otherServices, other, otherLog);
    // The other agent checks between this one's scan and its taking the job.
    auto find = services.dataset.findDueJob;
    services.dataset.findDueJob = [&](void* p, const char* g, ScheduledJobRecord* j, int32_t now) {
        const uint32_t found = find(p, g, j, now);
        sched::Tick(other, otherServices);
        return found;
    };
    RunTick();
    EXPECT_EQ(otherLog, (Log{"repaint 3", "command x", "list ONCE", "repaint 1"}));
    EXPECT_EQ(log, (Log{"repaint 3", "repaint 1"})) << "this agent found it taken";
    EXPECT_EQ(History().size(), 1u);
    EXPECT_EQ(+Read(position).runStart, 0);
}

TEST_F(Tick, AFailedTakeStartsNothing) {
    Fresh({Job("J", kJobCommand, "x")});
    services.dataset.claim = [](void*, uint32_t, ScheduledJobRecord*, int32_t) { return false; };
    RunTick();
    EXPECT_EQ(log, (Log{"repaint 3", "repaint 1"}));
    EXPECT_TRUE(History().empty());
}

TEST_F(Tick, TheEndOfARunKeepsWhatAnAdministratorChangedMeanwhile) {
    ScheduledJobRecord j = Job("EDIT", kJobProgram, "edit.exe");
    const uint32_t position = Fresh({j})[0];
    RunTick();
    ASSERT_EQ(agent.state, AgentState::kRunning);
    ScheduledJobRecord changed = Read(position);
    std::strcpy(changed.command, "edit.exe /new");
    changed.hour = 5;
    std::memset(changed.toolData, 0x5A, sizeof changed.toolData);
    Write(position, changed);
    clock += 60;
    RunTick();
    ASSERT_EQ(agent.state, AgentState::kWaiting);
    const ScheduledJobRecord after = Read(position);
    EXPECT_STREQ(after.command, "edit.exe /new");
    EXPECT_EQ(+after.toolData[0], 0x5A);
    EXPECT_EQ(+after.hour, 5);
    EXPECT_EQ(+after.lastEnd, clock);
    EXPECT_EQ(+after.runStart, 0);
    const auto history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_STREQ(history[0].command, "edit.exe") << "the command that ran";
}

TEST_F(Tick, TheStatusLineFollowsTheState) {
    std::strcpy(agent.jobName, "BACKUP");
    EXPECT_EQ(sched::StatusText(agent, "W: ", "R: ", "C: "), "W: " + Dataset());
    agent.state = AgentState::kRunning;
    EXPECT_EQ(sched::StatusText(agent, "W: ", "R: ", "C: "), "R: BACKUP");
    agent.state = AgentState::kChecking;
    EXPECT_EQ(sched::StatusText(agent, "W: ", "R: ", "C: "), "C: " + Dataset());
}

}  // namespace
